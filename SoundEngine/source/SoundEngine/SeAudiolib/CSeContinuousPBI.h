// The play instance of one item of a continuous chain. Besides playing its
// source it prepares the chain's next element and queues its play at the
// moment the container's transition mode asks for: a cross-fade starts it
// before this one ends and fades this one out, trigger rate after a fixed
// time, sample-accurate playback chains it onto this voice, a delay or no
// transition start it after this one ends. It hands its fades, pause state
// and path on through the continuation parameters. Audio thread only.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

class CSeActionPlayAndContinue;
class CSeContinuationList;
class CSePBIAware;
class SePendingAction;
struct ContParams;

class CSeContinuousPBI : public CSePBI {
public:
    // Cross-fades act only on items at least this long (ms).
    static constexpr float kMinCrossFadeItemMs = 50.0f;
    // Extra audio frames a successor waits after a failed start.
    static constexpr uint32_t kFailedStartExtraFrames = 80;

    // Takes over the parameters' fades (their pointers are cleared) and
    // references the list and the instigator.
    CSeContinuousPBI(CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj, ContParams& contParams,
                     const UserParams& userParams, const PlayHistory& history, bool isFirst, SeUniqueID seqID,
                     CSePBIAware* instigator, const PriorityInfoCurrent& priority, CSeLimiter* amLimiter,
                     CSeLimiter* busLimiter);
    ~CSeContinuousPBI() override;

    void _Stop(SePBIStopMode mode, bool isFromTransition, bool hasNotStarted) override;
    using CSePBI::_Stop;
    SERESULT Init(SePathInfo* pathInfo) override;
    void Term(bool failedToInit) override;
    void SetEstimatedLength(float lengthMs) override;
    void PlayToEnd(CSeParameterNodeBase* node) override;
    void SeekTimeAbsolute(int32_t ms, bool snapToMarker) override;
    void SeekPercent(float percent, bool snapToMarker) override;
    void PrepareSampleAccurateTransition() override;
    // Finds the next element of the chain once; the preliminary call does
    // not pass a multi-play item unless trigger rate follows it.
    virtual void PrepareNextToPlay(bool isPreliminary);

    SeTransitionMode TransitionMode() const { return m_eTransitionMode; }

    // Numbers continuous plays: the sequence id of a chain that has none.
    static uint32_t m_CalSeqID;

    CSeContinuationList* m_spContList = nullptr;
    PlayHistory m_PlayHistoryForNextToPlay;
    CSePBIAware* m_pInstigator;
    float m_fTransitionTime = 0.0f;
    SeUniqueID m_ulNextElementToPlay = 0;
    SeTransitionMode m_eTransitionMode = SeTransitionMode_Disabled;
    bool m_bIsFirstPlay;
    bool m_bIsContinuousPaused = false;
    bool m_bIsNextPrepared = false;
    // The instigator is asked for the next chain when this one ends.
    bool m_bAskInstigatorAtEnd = false;
    // The next element came from the instigator (and is started by this
    // instance, or was already): its wait in samples and whether it keeps
    // this chain's sequence id.
    bool m_bNextFromInstigator = false;
    bool m_bNextKeepsSequenceID = false;
    int32_t m_iNextDelay = 0;

private:
    // The play of the prepared element with the chain's common data; null
    // (and no pending action) without memory.
    CSeActionPlayAndContinue* CreateNextAction(SePendingAction*& out_pending);
    // Gives the action its fades (owned by the pending action); false when
    // one cannot be taken.
    bool SetTransitions(CSeActionPlayAndContinue* action, SePendingAction* pending, bool withPlayStop);
    void ReleaseList();
    // The list ends with a chain whose next container runs in trigger rate.
    static bool LeadsToTriggerRate(CSeContinuationList* list);
    bool IsSeekIgnored() const;
    // The successor's wait in Term.
    int32_t TermDelay(CSeActionPlayAndContinue* action, bool failedToInit) const;
    // Once the chain has run out: takes the instigator's next node with a
    // fresh continuation list; false when it has none.
    bool TakeInstigatorsNext(bool isPreliminary);
};
