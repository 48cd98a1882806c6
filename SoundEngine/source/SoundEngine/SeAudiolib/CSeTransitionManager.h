// Owns every live transition in two bounded lists, fades and state
// changes, and advances them once per audio frame. A full list makes room
// by ending its most advanced transition at once. Audio thread only, under
// g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

enum SeTransitionCategory : uint8_t {
    TC_Fade = 0,
    TC_State = 1,
};

class CSeTransitionManager {
public:
    // Transitions per list when none is configured.
    static constexpr uint32_t kDefaultMaxTransitions = 255;

    CSeTransitionManager() = default;
    CSeTransitionManager(const CSeTransitionManager&) = delete;
    CSeTransitionManager& operator=(const CSeTransitionManager&) = delete;

    // Reserves max entries per list (0: 255); SE_InsufficientMemory without memory.
    SERESULT Init(uint32_t max);
    // Finishes, terminates and frees every transition.
    void Term();

    // A new transition in the category's list (Running when start), or null
    // when none can be had.
    CSeTransition* AddTransitionToList(const TransitionParameters& params, bool start, SeTransitionCategory category);
    void ChangeParameter(CSeTransition* transition, TransitionTargets target, float newTarget, int32_t durationMs,
                         SeCurveInterpolation curve, SeValueMeaning meaning);
    SERESULT AddTransitionUser(CSeTransition* transition, ITransitionable* user);
    SERESULT RemoveTransitionUser(CSeTransition* transition, ITransitionable* user);
    void Pause(CSeTransition* transition);
    void Resume(CSeTransition* transition);
    bool IsTerminated(const CSeTransition* transition) const;

    // Advances the fades, then the state transitions, to tick.
    void ProcessTransitionsList(uint32_t tick);

    uint32_t MaxTransitions() const { return m_uMaxNumTransitions; }
    uint32_t NumTransitions(SeTransitionCategory category) const { return List(category).Length(); }

private:
    using TransitionList = CSeArray<CSeTransition*>;

    TransitionList& List(SeTransitionCategory category)
    {
        return category == TC_Fade ? m_ActiveTransitionsList_Fade : m_ActiveTransitionsList_State;
    }
    const TransitionList& List(SeTransitionCategory category) const
    {
        return category == TC_Fade ? m_ActiveTransitionsList_Fade : m_ActiveTransitionsList_State;
    }
    // Ends the list's most advanced transition and takes it out; null when
    // none has started.
    static CSeTransition* StealMostAdvanced(TransitionList& list);
    static void Destroy(CSeTransition* transition);
    static void ProcessList(TransitionList& list, uint32_t tick);
    static void TermList(TransitionList& list);

    uint32_t m_uMaxNumTransitions = 0;
    TransitionList m_ActiveTransitionsList_Fade;
    TransitionList m_ActiveTransitionsList_State;
};
