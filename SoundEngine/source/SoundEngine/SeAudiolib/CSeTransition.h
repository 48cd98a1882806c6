// A value moving from a start to a target over a number of audio frames
// along one of the curve shapes, pushed once per frame to its users. A
// decibel transition holds its start and target as gains, interpolates
// them, and gives its users decibels.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// How a new value combines with the current one.
enum SeValueMeaning : uint8_t {
    SeValueMeaning_Default = 0,
    SeValueMeaning_Independent = 1,
    SeValueMeaning_Offset = 2,
};

// A request for a transition.
struct TransitionParameters {
    ITransitionable* pUser;
    TransitionTargets eTarget;
    float fStartValue;
    float fTargetValue;
    int32_t lDuration; // ms
    SeCurveInterpolation eFadeCurve;
    bool bdBs;
    bool bUseReciprocalCurve;
};

// Milliseconds to audio frames: each millisecond counts a quarter frame.
uint32_t SeMsToBufferTicks(int32_t ms);

class CSeTransition {
public:
    enum State : uint8_t {
        Idle = 0,
        Running = 1,
        ToPause = 2,
        Paused = 3,
        ToResume = 4,
        Done = 5,
        ToRemove = 6,
    };

    // Most users of one transition.
    static constexpr uint32_t kMaxUsers = 255;
    // Bits of the targets whose retargeting keeps the shorter time.
    static constexpr uint32_t kPlaybackTargetsMask = 0x0F000000;

    // Start and target (as gains for decibels), curve, timing from tick, and
    // the user; SE_Fail when the user cannot be added.
    SERESULT InitParameters(const TransitionParameters& params, uint32_t tick);
    // Steps the value for tick and tells every user; true when finished.
    bool ComputeTransition(uint32_t tick);
    // Retargets a live transition from the audio manager's current tick.
    void ChangeParameter(TransitionTargets target, float newTarget, int32_t durationMs, SeCurveInterpolation curve,
                         SeValueMeaning meaning);
    // Finishes at once: the users receive the target with done.
    void Finish();
    // Forgets its users and its state.
    void Reset();
    // Frees the users' list.
    void Term();

    SERESULT AddUser(ITransitionable* user);
    SERESULT RemoveUser(ITransitionable* user);

    uint8_t m_eFadeCurve = 0;
    float m_fStartValue = 0.0f;
    float m_fTargetValue = 0.0f;
    float m_fCurrentValue = 0.0f;
    TransitionTargets m_eTarget = TransTarget_Volume;
    float m_fStartTimeInBufferTick = 0.0f;
    float m_fDurationInBufferTick = 0.0f;
    float m_fTimeRatio = 0.0f;
    uint32_t m_uLastBufferTickUpdated = 0;
    CSeArray<ITransitionable*> m_UsersList;
    uint8_t m_eState = Idle;
    bool m_bdBs = false;
    bool m_bCurrentValueSet = false;
    uint8_t m_iNumUsers = 0;

private:
    // The requested curve, mirrored for a falling reciprocal fade.
    void SetCurve(SeCurveInterpolation curve, bool reciprocal);
};
