// The playing instance of a music switch container for one game object: it
// follows the container's group and, on each new value, makes the context
// of the new music and schedules a switch transition to it by the
// container's rules. It keeps the queue of these transitions in sync order,
// plays and stops their destinations as their times come, and serves the
// schedule windows that the scheduling walks.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchTransition.h"
#include "SoundEngine/SeMusicEngine/SeAssociatedAction.h"

class CSeMusicSwitchCntr;
class CSeScheduleWindow;

// Transitions in order of their sync times.
struct SeTransitionsQueue {
    void AddLast(CSeMusicSwitchTransition* item);
    // Unlinks the item; prev is the one before it (null for the first).
    void RemoveAfter(CSeMusicSwitchTransition* prev, CSeMusicSwitchTransition* item);

    CSeMusicSwitchTransition* m_pFirst = nullptr;
    CSeMusicSwitchTransition* m_pLast = nullptr;
    uint32_t m_uCount = 0;
};

// Transitions taken out of the queue, in order.
struct SeTransitionList {
    void AddLast(CSeMusicSwitchTransition* item);
    CSeMusicSwitchTransition* m_pFirst = nullptr;
    CSeMusicSwitchTransition* m_pLast = nullptr;
};

// Silence without end: a chain with one empty item at time 0.
class CSeNothingCtx : public CSeChainCtx {
public:
    explicit CSeNothingCtx(CSeMatrixAwareCtx* in_pParentCtx) : CSeChainCtx(in_pParentCtx) {}
    void OnStopped() override;
    CSeMusicNode* Node() override { return nullptr; }
    bool IsValid() const override { return true; }

    bool m_bWasReferenced = false;
};

class CSeMusicSwitchCtx : public CSeMatrixAwareCtx, public CSeSwitchAware {
public:
    // Rule-based attempts before the panic rule is used.
    static constexpr uint32_t kMaxRuleAttempts = 64;

    CSeMusicSwitchCtx(CSeMusicSwitchCntr* in_pSwitchNode, CSeMatrixAwareCtx* in_pParentCtx);
    ~CSeMusicSwitchCtx() override;

    SERESULT Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams, SeUniqueID in_ulGroupID,
                  SeGroupType in_eGroupType);
    void SetSwitch(SeUniqueID in_switchID, CSeRegisteredObj* in_pGameObj) override;

    void OnPlayed() override;
    void OnStopped() override;
    void EndInit() override;
    void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& io_cutoffInfo) override;
    int32_t Prepare(const SeMusicTransDestRule* in_pRule, int32_t in_iMinStartPosition, SeUniqueID& out_uSelectedCue,
                    SeUniqueID in_uCueHashForMatchSrc) override;
    void GetNextScheduleWindow(CSeScheduleWindow& io_window, bool in_bDoNotGrow) override;
    void RefreshWindow(CSeScheduleWindow& io_window) override;
    void QueryLookAheadInfo(int64_t& out_iPlayTime, int64_t& out_iPlayTimeAudible) override;
    CSeMusicNode* Node() override;
    bool CanRestartPlaying() override;
    void CancelPlayback(int64_t in_iCurrentTime) override;
    void PerformDelayedSwitchChange() override;

    // The node's context, or a nothing context; none without memory.
    CSeMatrixAwareCtx* CreateDestinationContext(SeUniqueID in_ID);
    // The node's context, or none.
    CSeMatrixAwareCtx* CreateMusicContext(SeUniqueID in_ID);
    void TryPropagateDelayedSwitchChange();
    bool HasOrAscendentHasPendingTransition() const;

    // A destination reached through its playlist starts at the rule's item;
    // a jump that fails cancels the new context (set to none).
    void JumpDestination(CSeChainCtx* chain, uint32_t jumpToID, CSeMatrixAwareCtx*& io_pNewContext);
    void ScheduleSwitchTransition(SeUniqueID in_nextNodeID, CSeMatrixAwareCtx*& io_pNewContext);
    void ScheduleTransition(int64_t in_iCurrentTime, CSeMusicSwitchTransition* in_pNewTransition,
                            const SeMusicTransSrcRule& in_ruleFrom, const SeMusicTransDestRule& in_ruleTo,
                            CSeScheduleWindow& in_source, int32_t in_iDestinationLookAhead, int64_t in_iSyncPoint,
                            bool in_bIsFromTransitionCtx, SeAssociatedActionList& io_listCancelledActions);
    void DequeueCancellableTransitions(CSeMusicSwitchTransition* in_pLastValidTransition,
                                       SeTransitionList& out_listCancelledTransitions);

    const SeTransitionsQueue& Transitions() const { return m_queueTransitions; }
    CSeMusicSwitchTransition* ActiveTransition() const { return m_itActiveSwitch; }
    SeUniqueID TargetSwitch() const { return m_targetSwitchID; }
    SeUniqueID DelayedSwitch() const { return m_delayedSwitchID; }

private:
    // cur of the scheduling: the sequencer's time on this context's time line.
    int64_t CurrentTime() const;
    bool IsActive() const { return m_eStatus <= SeMusicCtxStatus_Playing; }
    // Tells the game of the sync point when it asked for it.
    void NotifySyncPoint();
    // Resolves the value and schedules the move to its music.
    void ChangeSwitch(SeUniqueID in_switchID);
    // A transition to the destination appended to the queue and prepared.
    SERESULT AppendInitialTransition(CSeMatrixAwareCtx* destination);
    // Caps the window at the sync time of the transition after the branch.
    static void CapWindow(CSeScheduleWindow& io_window, const CSeMusicSwitchTransition* in_pBranch);
    // Clears their commands, cancels their music and frees them.
    static void DisposeCancelled(SeTransitionList& list, int64_t cur);
    // The transition after which later ones may be cancelled.
    CSeMusicSwitchTransition* FindLastValidTransition() const;
    static bool PlaysNode(CSeMatrixAwareCtx* ctx, SeUniqueID nodeID);
    // Ends a scheduling that placed nothing: the current music goes on.
    void EndScheduling(int64_t cur, CSeMatrixAwareCtx*& io_pNewContext, SeAssociatedActionList& actions,
                       SeTransitionList& cancelled);

    CSeMusicSwitchCntr* m_pSwitchCntrNode;
    SeUniqueID m_targetSwitchID = 0;
    SeGroupType m_eGroupType = SeGroupType_Switch;
    SeUniqueID m_delayedSwitchID = 0;
    SeTransitionsQueue m_queueTransitions;
    CSeMusicSwitchTransition* m_itActiveSwitch = nullptr;
    bool m_bWasReferenced = false;
};
