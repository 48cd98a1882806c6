// The play-and-continue action: made by continuous containers and their
// play instances to play the next item of a sequence, after a delay or with
// a cross-fade over the previous instance. It carries the container list to
// continue with, the play history, the fades that apply while it waits,
// and the path the sequence moves along.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionPlay.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"

class CSePath;
class CSeContinuationList;
class CSeContinuousPBI;
class CSeTransition;
class ITransitionable;

// Fades of a waiting continuation and whether each is running.
struct SePBTrans {
    CSeTransition* pvPSTrans;
    CSeTransition* pvPRTrans;
    bool bIsPSTransFading : 1;
    bool bIsPRTransFading : 1;
};

class CSeActionPlayAndContinue : public CSeActionPlay {
public:
    // Takes a reference on the list (which may be null); indexed when id is
    // not 0; null without memory.
    static CSeActionPlayAndContinue* Create(uint16_t type, SeUniqueID id, CSeContinuationList* list);
    // An unindexed action playing element next on list, with the pending
    // action for the object that will carry it (user parameters set, a
    // reference on the external sources); null, and no pending action,
    // without memory.
    static CSeActionPlayAndContinue* CreateContinuation(CSeContinuationList* list, SeUniqueID element,
                                                        CSeRegisteredObj* gameObj, const UserParams& userParams,
                                                        SePendingAction*& out_pending);

    SERESULT Execute(SePendingAction* pending) override;
    void GetHistArray(SeCntrHistArray& out) const override;

    void SetHistory(const PlayHistory& history) { m_PlayHistory = history; }
    const PlayHistory& History() const { return m_PlayHistory; }
    // Keeps the instigator with a reference.
    void SetInstigator(CSePBIAware* instigator);
    void StartAsPaused() { m_InitialPlaybackState = SePlaybackState_Paused; }
    void SetFadeBack(CSeContinuousPBI* previous, SeTimeMs crossFadeMs);
    void UnsetFadeBack(CSePBI* pbi);
    void SetPathInfo(const SePathInfo& info);
    SERESULT SetPlayStopTransition(CSeTransition* transition, bool fading, ITransitionable* owner);
    SERESULT SetPauseResumeTransition(CSeTransition* transition, bool fading, ITransitionable* owner);
    void SetSequenceID(uint32_t id) { m_SA_PBIID = id; }
    void SetIsFirstPlay(bool first) { m_bIsfirstPlay = first; }

    // A fading pause/resume transition is dropped.
    void Resume();
    // True when the waiting copy is to be removed; false when it found the
    // next item to play instead (retargeted, history updated).
    bool BreakToNode(SeUniqueID target, CSeRegisteredObj* obj, SePendingAction* pending);

    CSeContinuousPBI* PreviousPBI() const { return m_pPreviousPBI; }
    bool NeedNotifyDelay() const { return m_bNeedNotifyDelay; }
    CSeContinuationList* ContinuationList() const { return m_spContList; }

    SePBTrans m_PBTrans = {};
    uint32_t m_ulPauseCount = 0;

    CSeActionPlayAndContinue(uint16_t type, SeUniqueID id, CSeContinuationList* list);
    ~CSeActionPlayAndContinue() override;

private:
    // Moves the owner from the transition in slot to the new one.
    SERESULT SwapTransition(CSeTransition*& slot, CSeTransition* transition, ITransitionable* owner);
    void DropPath();
    void DropList();

    SePathInfo m_PathInfo = {};
    CSeContinuationList* m_spContList = nullptr;
    PlayHistory m_PlayHistory = {};
    CSeContinuousPBI* m_pPreviousPBI = nullptr;
    SeTimeMs m_FadeOutTimeForLast = 0;
    SePlaybackState m_InitialPlaybackState = SePlaybackState_Playing;
    uint32_t m_SA_PBIID = 0;
    bool m_bNeedNotifyDelay = true;
    bool m_bIsfirstPlay = false;
    ITransitionable* m_pTransitionOwner = nullptr;
    CSePBIAware* m_pInstigator = nullptr;
    CSeParameterNodeBase* m_pPathOwner = nullptr;
};
