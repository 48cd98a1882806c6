// The clock of a music tree: once per audio frame it advances the tree's
// time, processes the top-level context, reports the music callbacks of
// every schedule window the frame overlaps, plays stingers in answer to
// triggers and places delayed state changes on musical sync points.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/ISeTriggerAware.h"
#include "SoundEngine/SeMusicEngine/SeAssociatedAction.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeMatrixAwareCtx;
class CSeRegisteredObj;
class CSeScheduleWindow;
struct CSeStinger;

// A stinger scheduled or recently played.
struct SeStingerRecord {
    SeStingerRecord* pNextLightItem;
    // Held; null once finished, or for a stinger without segment.
    CSeMatrixAwareCtx* pStingerCtx;
    // 0 once cancelled.
    SeUniqueID triggerID;
    SeUniqueID segmentID;
    // In the owner's time line.
    int64_t iSyncTime;
    uint32_t uDontRepeatTime;
    int32_t iLookAheadDuration;
    int32_t iRelativeStopTime;
    bool bCanBeRescheduled;
};

class CSeMatrixSequencer : public ISeTriggerAware {
public:
    enum SeDelayedStateHandlingResult : uint8_t {
        SE_DelayedStateSyncFound = 0,
        SE_DelayedStateCannotSync = 1,
        SE_DelayedStateImmediate = 2,
        SE_DelayedStateNotHandled = 3,
    };
    static constexpr uint32_t kMusicSyncFlags = SE_MusicSyncAll;

    // Listens to the triggers of the game object; holds a reference on it
    // and on the user parameters' external sources.
    CSeMatrixSequencer(CSeMatrixAwareCtx* owner, const UserParams& userParams, CSeRegisteredObj* gameObj);
    ~CSeMatrixSequencer() override;
    CSeMatrixSequencer(const CSeMatrixSequencer&) = delete;
    CSeMatrixSequencer& operator=(const CSeMatrixSequencer&) = delete;

    // One audio frame. The owner's release at its end may destroy the tree
    // and this sequencer with it.
    void Execute(uint32_t in_uNumSamples);
    void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples);
    void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj) override;
    void HandleTrigger(SeUniqueID triggerID, bool in_bReschedule);
    SERESULT ScheduleStingerForPlayback(const CSeScheduleWindow& window, CSeMatrixAwareCtx* in_pStingerCtx,
                                        const CSeStinger* stinger, int64_t in_iSyncTime, int32_t in_iLookAheadDuration,
                                        bool in_bScheduledInCurrentSegment);
    void ProcessStingers(int64_t in_iCurrentTime, uint32_t in_uNumSamples);
    // Takes and frees the actions.
    void RescheduleCancelledActions(SeAssociatedActionList& actions);
    void RemoveAllPendingStingers();
    void OnStopped() { RemoveAllPendingStingers(); }
    uint32_t GetMusicSyncFlags() const;
    int64_t QueryStateChangeDelay(SeUniqueID groupID, uint32_t& out_uSegmentLookAhead, int64_t& out_iSyncTime);
    SeDelayedStateHandlingResult GetEarliestStateSyncTime(const CSeScheduleWindow& window, SeUniqueID groupID,
                                                          int64_t& out_iSyncTime);
    SERESULT ProcessDelayedStateChange(void* in_pCookie, uint32_t in_uSegmentLookAhead, int64_t in_iSyncTime);

    uint64_t Time() const { return m_uTime; }
    CSeRegisteredObj* GameObj() const { return m_pGameObj; }
    UserParams& GetUserParams() { return m_UserParams; }
    // The length of the frame being processed.
    uint32_t CurTimeWindowSize() const { return m_uCurTimeWindowSize; }
    const SeStingerRecord* PendingStingers() const { return m_listPendingStingers; }

private:
    // The owner's current local time.
    int64_t CurrentTime() const;
    bool IsPending(const SeStingerRecord* record) const;
    // The stinger context's look-ahead; false when the stinger names a
    // segment of which no context can be made. The context comes with a
    // reference for the caller.
    bool MakeStingerContext(const CSeStinger& stinger, CSeMatrixAwareCtx*& outCtx, int32_t& outLookAhead);

    uint64_t m_uTime = 0;
    CSeMatrixAwareCtx* m_pOwner;
    UserParams m_UserParams;
    CSeRegisteredObj* m_pGameObj;
    SeStingerRecord* m_listPendingStingers = nullptr;
    uint32_t m_uCurTimeWindowSize = 0;
};
