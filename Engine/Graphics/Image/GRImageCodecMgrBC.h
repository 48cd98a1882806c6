// The image codec manager: the thread "Codec Manager" that runs queued
// image operations (encode, decode, file exists, delete) one at a time
// with the format's codec and tells the requesting object with message 158.
// The main thread queues, the codec thread takes; they share only the
// queue. After the front operation the most recently queued one runs next.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUSemaphore.h"
#include "Engine/Graphics/Image/GRImageCodecOperation.h"

class GRImageCodec;

class GRImageCodecMgrBC : public BUThreadImp {
public:
    static constexpr int kPriority = 17;
    static constexpr unsigned kStackSize = 0x8000;
    static constexpr int kMaxQueued = 0x7FFF;

    GRImageCodecMgrBC();
    ~GRImageCodecMgrBC() override;

    // Queues a copy of the operation and wakes the thread: 0. Operations
    // other than file checks of a format no codec encodes: 1, not queued.
    uint8_t AddOperation(GRImageCodecOperation& operation);
    // Starts the thread (the stop flag cleared first).
    void StartThread();
    // Ends the thread after the operation in progress; operations still
    // queued are dropped without a message.
    void Stop();
    void SetEncoderQuality(GRImageFormat_e format, EncoderQuality_e quality);
    // The format codec's bound of an encoded picture; 0 without a codec.
    unsigned GetEncodeMaxSize(GRImageFormat_e format, unsigned width, unsigned height);
    // The buffer a decode of the data needs; 0 when the codec cannot tell.
    unsigned ImageCodecDecodeGetRequiredSize(GRImageFormat_e format, void* data, unsigned size);

    int MainThreadEntryFn() override;
    virtual bool IsEncodingSupported(GRImageFormat_e format) = 0;
    virtual bool IsDecodingSupported(GRImageFormat_e format) = 0;
    virtual bool DynamicTextureFileExists(char* fileName) = 0;
    virtual uint8_t DynamicTextureDeleteFile(char* fileName) = 0;
    virtual GRImageCodec* GetCodec(GRImageFormat_e format) = 0;

    unsigned GetQueuedCount();

protected:
    // Runs one operation and posts its message 158.
    void ProcessOperationThreadFn(GRImageCodecOperation& operation);

private:
    bool TakeOperation(GRImageCodecOperation& operation);
    void DropQueued();

    // Counts queued operations; the thread sleeps on it.
    BUSemaphore mQueued{0, kMaxQueued};
    // Guards mQueue.
    BUCriticalSection mQueueCS;
    BUArray<GRImageCodecOperation> mQueue{1, 1, false};
    bool mbStarted = false;
};
