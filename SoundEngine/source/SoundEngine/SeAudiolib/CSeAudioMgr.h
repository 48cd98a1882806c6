// The hand-over point between the game's threads and the audio thread.
// Public calls write messages into the queue; once per audio frame the audio
// thread's Perform executes the messages the game released with RenderAudio,
// launches delayed actions whose frame has come, and runs the frame. It also
// owns the waiting actions (pending and paused) and the filters through
// which stop, pause, resume and break reach them.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePendingMultimap.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeSparseChunkRing.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

class SePendingAction;
class CSeAction;
class CSeRegisteredObj;
class CSePBI;

// Ids of nodes an all-except filter leaves alone.
struct SeExceptionList {
    const SeUniqueID* pIDs;
    uint32_t uCount;
};

class CSeAudioMgr {
public:
    CSeAudioMgr() = default;
    CSeAudioMgr(const CSeAudioMgr&) = delete;
    CSeAudioMgr& operator=(const CSeAudioMgr&) = delete;

    SERESULT Init();
    // Drains the queue releasing what messages hold, aborts every waiting
    // action and frees the queue and the lists.
    void Term();
    // Signals the drain event and starts the audio thread, which calls
    // Perform once per DSP frame; SE_Fail when the thread cannot start.
    SERESULT Start();
    // Stops the audio thread after its current pass.
    void Stop();

    // Any game thread. Blocks while the queue is full; SE_CommandTooLarge for
    // a message larger than one chunk.
    SERESULT Enqueue(SeQueuedMsg& msg, uint32_t size);
    // Releases the messages queued so far to the next audio frame.
    SERESULT RenderAudio();
    // The audio thread's step: one audio frame.
    void Perform();

    // Runs the action now (the pending action is freed: false) or keeps it
    // until its launch frame (true).
    bool EnqueueOrExecuteAction(SePendingAction* pending);

    void StopPendingAction(SeUniqueID target, CSeRegisteredObj* obj, SePlayingID playingID);
    void BreakPendingAction(SeUniqueID target, CSeRegisteredObj* obj, SePlayingID playingID);
    void PausePendingAction(SeUniqueID target, CSeRegisteredObj* obj, bool masterResume, SePlayingID playingID);
    void ResumePausedPendingAction(SeUniqueID element, CSeRegisteredObj* obj, bool masterResume,
                                   SePlayingID playingID);
    void StopPendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions,
                                    SePlayingID playingID);
    void PausePendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions, bool masterResume,
                                     SePlayingID playingID);
    void ResumePausedPendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions,
                                            bool masterResume, SePlayingID playingID);
    void PausePendingItems(SePlayingID playingID);
    void ResumePausedPendingItems(SePlayingID playingID);
    void ClearPendingItems(SePlayingID playingID);
    void RemovePendingAction(SeUniqueID element);
    void RemovePausedPendingAction(SeUniqueID element);
    void StopPending(SePendingAction* pending);
    void PausePending(SePendingAction* pending);
    void ClearCrossFadeOccurence(CSePBI* pbi);
    static bool IsElementOf(SeUniqueID target, SeUniqueID id);
    static bool IsAnException(const CSeAction* action, const SeExceptionList* exceptions);

    uint32_t GetBufferTick() const { return m_uBufferTick; }
    uint32_t NumPending() const { return m_mmapPending.Length(); }
    uint32_t NumPaused() const { return m_mmapPausedPending.Length(); }
    // Pause count of the waiting copy of the action (first found), or -1.
    int64_t PausedCount(SeUniqueID actionID) const;
    uint32_t WriterFlag();
    uint32_t ReaderFlag() const { return m_ulReaderFlag; }
    // Whether a writer waits for the audio thread to drain the queue.
    bool IsDrainRequested();
    uint32_t NumQueueChunks();

    // Audio frames rendered so far.
    uint32_t m_uBufferTick = 0;

private:
    friend class CSeAudioMgrTestAccess;
    using Node = CSePendingMultimap::Node;

    // Executes the released messages (everything in drain mode).
    void ProcessMsgQueue();
    // Executes the messages of one contiguous stretch; true when a marker
    // ended the batch.
    bool ExecuteStretch(uint8_t* data, uint32_t available, uint32_t& consumed);
    void ExecuteMsg(const SeQueuedMsg& msg);
    void LaunchDueActions();
    void ExecuteNow(SePendingAction* pending);
    void AbortPending(SePendingAction* pending, bool wasPaused);
    void RemoveNode(CSePendingMultimap& list, Node* prev, Node*& node, bool wasPaused);
    bool InsertAsPaused(SeUniqueID element, SePendingAction* pending, uint32_t pauseCount);
    bool TransferToPending(SePendingAction* pending);
    void NotifyDelayAborted(SePendingAction* pending, bool wasPaused);
    void ReleaseMsg(const SeQueuedMsg& msg);

    void ProcessEvent(const SeQueuedMsg_Event& msg);
    void ProcessStopAll(const SeQueuedMsg_StopAll& msg);
    void ProcessActionOnEvent(const SeQueuedMsg_EventAction& msg);
    void ApplyToWaitingCopies(const CSeAction* action, SeActionOnEventType type, SePlayingID playingID);
    void ProcessSeek(const SeQueuedMsg_Seek& msg);
    void ProcessStopPlayingID(const SeQueuedMsg_StopPlayingID& msg);
    void ProcessSourcePluginAction(const SeQueuedMsg_SourcePluginAction& msg);
    void ProcessSetEffect(const SeQueuedMsg_SetEffect& msg);
    void ProcessDynamicSequenceCmd(const SeQueuedMsg_DynamicSequenceCmd& msg);
    void ProcessGameObjectMsg(const SeQueuedMsg& msg);
    void ProcessListenerMsg(const SeQueuedMsg& msg);
    void ProcessValueMsg(const SeQueuedMsg& msg);

    // Guards the queue, the use of the writer and reader flags and m_bDrainMsgQueue.
    CSeLock m_queueLock;
    SeSparseChunkRing m_MsgQueue;
    bool m_bDrainMsgQueue = false;
    CSePendingMultimap m_mmapPending;
    CSePendingMultimap m_mmapPausedPending;
    uint32_t m_ulWriterFlag = 0;
    uint32_t m_ulReaderFlag = 0;
    CSeAudioThread m_audioThread;
    // Signalled by the audio thread after it drained the queue.
    nn::os::Event m_hEventMgrThreadDrainEvent{true};
};

extern CSeAudioMgr* g_pAudioMgr;
