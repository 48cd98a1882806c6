// The sound engine's way to the engine's files: the stream manager's file
// location resolver and the low-level hook of its single (deferred) device.
// The sound engine opens files by id only: banks kept in loaded packages
// (codec 0), streamed files of "L:/Streams2.dat" and indirect streams whose
// owner hands the bytes over (codecs 1 to 5). Every read becomes a file task
// in one of four pending lists; the "FileReaderStreaming" thread performs
// the streamed and indirect ones, the resource manager's discardable-data
// loader the package ones (through ProcessPriority), and the main thread
// reports the completions, at most 16 a step.
//
// Lock order: the audio manager's streaming-device lock (Open, Read), then
// the bank manager's registry lock or the pending-list lock; a task's lock
// inside the pending-list lock; the open-handle table lock alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"
#include "Engine/Audio2/ADSndFileReaderThread.h"
#include "Engine/Audio2/ADSndIOHooks.h"
#include "Engine/Resources/RZLoadingManager.h"

class PKPackage;
class STIOStream;
struct ADCachedFileStream;
struct ADStreamFileOffset;
struct ADSndFileHandle;
struct ADSndFileTask;
struct ADSndInMemoryFileHandle;
struct ADSndIndirectStreamFileHandle;
struct ADSndStreamingFileHandle;

class ADSndFileReader : public ISeFileLocationResolver,
                        public ISeIOHookDeferred,
                        public RZLoadingManager {
public:
    // Task types: each performed by one thread, with its own read buffer.
    enum TaskType : unsigned { kTaskStreamed = 0, kTaskPackage = 1, kTaskTypeCount = 2 };

    static constexpr uint32_t kReadBufferSize = 0x8000;
    static constexpr uint32_t kBlockSize = 512;
    static constexpr unsigned kOpenHandleBuckets = 23;
    static constexpr unsigned kMaxCompletionsPerStep = 16;
    static constexpr int kThreadPriority = 15;
    static constexpr unsigned kThreadStackSize = 8 * 1024;
    static constexpr uint32_t kCodecPackageFile = 0;
    static constexpr uint32_t kCodecStreamedFirst = 1;
    static constexpr uint32_t kCodecStreamedLast = 5;
    // The sub-chunk of a streamed file that holds its extra header.
    static constexpr uint32_t kExtraHeaderChunk = 4607;
    static constexpr uint64_t kNoReadPosition = ~uint64_t{0};
    static constexpr int64_t kTermSliceMs = 10;
    static constexpr int64_t kCloseSliceMs = 1;
    static constexpr int64_t kIdleSliceMs = 5;
    static constexpr unsigned kCachedStreamBuckets = 23;
    // Prefetching keeps at most this far ahead of the sound engine's last
    // read while a stream is being prefetched, and starts on a stream only
    // when it is less than kPrefetchStartAhead ahead.
    static constexpr uint64_t kPrefetchAhead = 0x500000;
    static constexpr uint64_t kPrefetchStartAhead = 0x100000;
    static constexpr uint64_t kPrefetchBlock = 0x20000;
    // Streaming must have rested this long before prefetching starts.
    static constexpr double kPrefetchQuietSeconds = 0.2;
    static constexpr int64_t kPrefetchWaitMs = 1;
    static constexpr int64_t kPrefetchBusyMs = 10;

    ADSndFileReader();
    ~ADSndFileReader() override;

    // The device settings must ask for the deferred lined-up device alone
    // (SE_Fail otherwise, with no device made). The flag is not used.
    SERESULT Init(const SeDeviceSettings& settings, bool asyncOpen);
    // Cancels every task, drains them, stops the thread and drops the device.
    void Term();
    void CancelAllPendingIO(bool wait);
    // Every open indirect stream of the id closes and its tasks are cancelled.
    void CancelIndirectStreamCRC(uint32_t id);
    unsigned GetNbUrgentTasks();
    unsigned ProcessPriority(RZResDiscardablePriority_e priority, bool busy) override;

    // The resolver and the hook.
    SERESULT Open(const char* name, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen,
                  SeFileDesc& out) override;
    SERESULT Open(uint32_t fileID, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen, SeFileDesc& out) override;
    SERESULT Close(SeFileDesc& desc) override;
    uint32_t GetBlockSize(SeFileDesc& desc) override;
    SERESULT Read(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) override;
    SERESULT Write(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) override;
    void Cancel(SeFileDesc& desc, SeAsyncIOTransferInfo& info, bool& cancelAll) override;

    // Tasks.
    void PushPendingFileTask(ADSndFileTask* task, RZResDiscardablePriority_e priority);
    unsigned ProcessPendingTasks(RZResDiscardablePriority_e priority, bool streamed);
    // False: the task cannot be performed yet and stays pending.
    bool ProcessTask(ADSndFileTask* task, RZResDiscardablePriority_e priority, TaskType type);
    // One pass of the streaming thread; waits for its event when there is
    // nothing to do.
    void ProcessStreaming();
    // The completion step: the main thread's.
    void UpdatePendingFileTasks();

    // Cached file streams: one prefetch step of the streaming thread, when
    // no streamed read is pending; false when there was nothing to do.
    bool ProcessCaching();
    // The next stream worth prefetching, referenced and made current; null
    // when there is none.
    STIOStream* GetNextCachedFileStreamToProcess();
    // Under the cached-stream lock: the stream of the file id, or null.
    ADCachedFileStream* FindCachedStream(uint32_t fileID);
    unsigned GetCachedStreamCount();
    ADCachedFileStream* GetPrefetching() const { return mpPrefetching; }
    double GetActivityTime() const { return mdActivityTime.load(); }
    void StampActivity();
    PKPackage* AcquireTaskPackage(ADSndInMemoryFileHandle* handle, RZResDiscardablePriority_e priority, bool& busy);

    bool IsInitialised() const { return mbInitialised; }
    int32_t GetDeviceID() const { return miDeviceID; }
    unsigned GetOpenHandleCount();
    unsigned GetPendingCount(RZResDiscardablePriority_e priority);
    // The streaming thread asks to stop: wakes it.
    void WakeStreaming() { mWakeEvent.Signal(); }

private:
    struct PendingList {
        ADSndFileTask* mpHead = nullptr;
        ADSndFileTask* mpTail = nullptr;
        unsigned muiCount = 0;
    };
    // A type's last engine read: its buffer holds muiBytes bytes of that
    // open file from that position.
    struct LastRead {
        uint64_t muiPosition = kNoReadPosition;
        STIOStream* mpStream = nullptr;
        uint32_t muiOpenSerial = 0;
        uint32_t muiBytes = 0;
    };

    SERESULT OpenPackageFile(uint32_t fileID, SeFileDesc& out);
    SERESULT OpenStreamedFile(uint32_t fileID, SeFileDesc& out);
    void AddOpenHandle(ADSndFileHandle* handle);
    void RemoveOpenHandle(ADSndFileHandle* handle);
    void MarkTasksCancelled(bool (*match)(const ADSndFileTask&, const void*), const void* key);
    void DetachTasks(ADSndFileHandle* handle);
    bool HandleInProcess(const ADSndFileHandle* handle);
    void DrainPending();
    bool AnyPending();
    void Unlink(PendingList& list, ADSndFileTask* task);
    unsigned ProcessList(RZResDiscardablePriority_e priority, bool streamed);
    bool ProcessIndirect(ADSndFileTask* task, ADSndIndirectStreamFileHandle& handle);
    bool ReadTask(ADSndFileTask* task, STIOStream* stream, uint64_t offset, uint32_t openSerial, TaskType type);
    void ReadStreamedHeader(STIOStream& stream, ADSndStreamingFileHandle& handle);
    void Deliver(ADSndFileTask* task, const void* source);
    static void SleepMs(int64_t ms);
    static double NowSeconds();

    // The engine's frame number; without an engine, each completion step
    // counts as a frame.
    uint32_t CurrentFrame() const;
    ADCachedFileStream* AcquireCachedStream(const ADStreamFileOffset& record);
    void ReleaseCachedStream(ADSndStreamingFileHandle& handle);
    void DestroyReleasedCachedStreams(bool all);
    void StopPrefetching();
    bool ContinuesPrefetching(ADCachedFileStream& cached);
    bool PrefetchStep(ADCachedFileStream& cached);

    // Guards the four pending lists (links, counts, states as the lists see them).
    BUCriticalSection mPendingLock;
    PendingList maPending[RZ_DISCARDABLE_PRIORITY_COUNT];
    // Each used only by the thread that performs its task type.
    unsigned char maReadBuffers[kTaskTypeCount][kReadBufferSize];
    LastRead maLastRead[kTaskTypeCount];
    int32_t miDeviceID = SE_INVALID_DEVICE_ID;
    ADSndFileReaderThread mThread{*this};
    BUWaitableEvent mWakeEvent;
    // Guards the open-handle table and its count.
    BUCriticalSection mOpenLock;
    ADSndFileHandle* mapOpen[kOpenHandleBuckets] = {};
    unsigned muiOpenCount = 0;
    std::atomic<uint32_t> muiNextOpenSerial{1};
    bool mbInitialised = false;
    bool mbThreadStarted = false;

    // Guards the cached-stream table and its count.
    BUCriticalSection mCachedLock;
    ADCachedFileStream* mapCached[kCachedStreamBuckets] = {};
    unsigned muiCachedCount = 0;
    // The streaming thread's: the stream being prefetched (referenced).
    ADCachedFileStream* mpPrefetching = nullptr;
    std::atomic<double> mdActivityTime{0.0};
    std::atomic<uint32_t> muiCompletionSteps{0};
};
