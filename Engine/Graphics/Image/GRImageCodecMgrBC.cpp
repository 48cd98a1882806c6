/*
 * Queues picture operations and runs them one at a time on a codec thread. AddOperation copies an
 * operation into the queue under mQueueCS and raises mQueued; the thread waits on that count,
 * takes an operation, runs it with the lock free and posts the result to the object that asked. An
 * operation may hold an object, and the hold ends when the operation has run or is dropped by
 * Stop.
 */
#include "Engine/Graphics/Image/GRImageCodecMgrBC.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Graphics/GRDynamicTexture.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "Engine/Graphics/Image/GRImageCodec.h"

namespace {

// Any non-zero timeout waits until a count is free.
constexpr unsigned kWaitForever = 0xFFFFFFFFu;

bool IsFileCheck(uint8_t kind)
{
    return kind == GR_IMAGE_OP_FILE_EXISTS || kind == GR_IMAGE_OP_DELETE_FILE;
}

bool IsEncode(uint8_t kind)
{
    return kind == GR_IMAGE_OP_ENCODE_DATA_TO_DATA || kind == GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA ||
           kind == GR_IMAGE_OP_ENCODE_TEXTURE_TO_FILE;
}

// The type of each argument picks the setter overload, and the overload tells the codec which form
// it got. A new kind needs a case here as well as in ProcessOperationThreadFn; without one the
// codec would run on the arguments of the previous operation.
void SetCodecArguments(GRImageCodec& codec, GRImageCodecOperation& operation)
{
    GRImageCodecArg& in = operation.mInput;
    GRImageCodecArg& out = operation.mOutput;
    switch (operation.mucKind) {
    case GR_IMAGE_OP_ENCODE_DATA_TO_DATA:
    case GR_IMAGE_OP_DECODE_DATA_TO_DATA:
        codec.SetInputData(&in.mData);
        codec.SetOutputData(&out.mData);
        break;
    case GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA:
        codec.SetInputData(in.mpTexture);
        codec.SetOutputData(&out.mData);
        break;
    case GR_IMAGE_OP_DECODE_DATA_TO_TEXTURE:
        codec.SetInputData(&in.mData);
        codec.SetOutputData(out.mpTexture);
        break;
    case GR_IMAGE_OP_ENCODE_TEXTURE_TO_FILE:
        codec.SetInputData(in.mpTexture);
        codec.SetOutputData(out.mszName);
        break;
    case GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE:
        codec.SetInputData(in.mszName);
        codec.SetOutputData(out.mpTexture);
        break;
    default:
        break;
    }
}

// Every operation that leaves the queue must come through here once, or its object would stay
// held.
void EndHold(const GRImageCodecOperation& operation)
{
    if (operation.mpHeld != nullptr)
        operation.mpHeld->ReleaseFromOperation();
}

} // namespace

GRImageCodecMgrBC::GRImageCodecMgrBC() = default;

GRImageCodecMgrBC::~GRImageCodecMgrBC()
{
    Stop();
}

uint8_t GRImageCodecMgrBC::AddOperation(GRImageCodecOperation& operation)
{
    // File checks work on the name alone, so their format is not tested.
    if (!IsFileCheck(operation.mucKind) && !IsEncodingSupported(operation.meFormat))
        return GR_IMAGE_RESULT_UNSUPPORTED;
    {
        BUScopedLock lock(mQueueCS);
        const unsigned count = mQueue.GetCount();
        mQueue.SetCount(count + 1);
        // An operation that found no room is not passed to EndHold, so its hold is still the
        // caller's to end.
        if (mQueue.GetCount() != count + 1)
            return GR_IMAGE_RESULT_FAILED;
        mQueue[count] = operation;
        // A name that fills its field is cut, never left unterminated.
        mQueue[count].mInput.mszName[kGRImageNameBytes - 1] = 0;
        mQueue[count].mOutput.mszName[kGRImageNameBytes - 1] = 0;
    }
    // Raised only once the entry is stored and the lock is free, so the woken thread finds the
    // operation and need not wait for the lock.
    mQueued.Release();
    return GR_IMAGE_RESULT_QUEUED;
}

void GRImageCodecMgrBC::StartThread()
{
    if (mbStarted)
        return;
    // Must be cleared before Create: the new thread tests the flag first, and one left set by an
    // earlier Stop would end it at once.
    mbStopRequested.store(false, std::memory_order_release);
    mbStarted = true;
    Create(kPriority, kStackSize + BUThreadBC::GetExtraStackSize(), "Codec Manager");
}

void GRImageCodecMgrBC::Stop()
{
    // The request comes before the release: a thread woken too early could see no request, find
    // the queue empty and wait again, and the join would never return. An operation already
    // running is finished first.
    RequestStop();
    mQueued.Release();
    if (mbStarted)
        JoinThread();
    mbStarted = false;
    // Once the thread is joined nothing else takes from the queue. Operations still waiting end
    // their holds here and post no finish message.
    DropQueued();
}

void GRImageCodecMgrBC::DropQueued()
{
    BUScopedLock lock(mQueueCS);
    for (unsigned i = 0; i < mQueue.GetCount(); ++i)
        EndHold(mQueue[i]);
    mQueue.SetCount(0);
}

unsigned GRImageCodecMgrBC::GetQueuedCount()
{
    BUScopedLock lock(mQueueCS);
    return mQueue.GetCount();
}

void GRImageCodecMgrBC::SetEncoderQuality(GRImageFormat_e format, EncoderQuality_e quality)
{
    if (GRImageCodec* codec = GetCodec(format))
        codec->SetEncoderQuality(quality);
}

unsigned GRImageCodecMgrBC::GetEncodeMaxSize(GRImageFormat_e format, unsigned width, unsigned height)
{
    const GRImageCodec* codec = GetCodec(format);
    return codec != nullptr ? codec->GetEncodeMaxSize(width, height) : 0;
}

unsigned GRImageCodecMgrBC::ImageCodecDecodeGetRequiredSize(GRImageFormat_e format, void* data, unsigned size)
{
    GRImageCodec* codec = GetCodec(format);
    // A result of 0 stands both for a format without a codec and for a size the codec cannot tell.
    if (codec == nullptr)
        return 0;
    GRImageData picture{};
    if (!codec->GetEncodedImageSize(data, size, picture.muiWidth, picture.muiHeight))
        return 0;
    return codec->GetDecodeSize(picture);
}

bool GRImageCodecMgrBC::TakeOperation(GRImageCodecOperation& operation)
{
    BUScopedLock lock(mQueueCS);
    const unsigned count = mQueue.GetCount();
    if (count == 0)
        return false;
    operation = mQueue[0];
    // The last entry fills the gap instead of shifting the rest, so the order is not kept: A, B, C
    // queued together are taken as A, C, B. A single entry is copied onto itself.
    mQueue[0] = mQueue[count - 1];
    mQueue.SetCount(count - 1);
    return true;
}

int GRImageCodecMgrBC::MainThreadEntryFn()
{
    while (!IsStopRequested()) {
        mQueued.WaitFor(kWaitForever);
        // Stop raises the count too, so waking up does not by itself mean there is work.
        if (IsStopRequested())
            break;
        GRImageCodecOperation operation;
        // The count can exceed the queue, as when Stop ran before the thread was ever started; an
        // empty queue then just leads back to the wait.
        if (TakeOperation(operation))
            ProcessOperationThreadFn(operation);
    }
    return 0;
}

void GRImageCodecMgrBC::ProcessOperationThreadFn(GRImageCodecOperation& operation)
{
    GRImageCodec* codec = GetCodec(operation.meFormat);
    uint8_t result = GR_IMAGE_RESULT_FAILED;
    unsigned size = 0;
    switch (operation.mucKind) {
    case GR_IMAGE_OP_ENCODE_DATA_TO_DATA:
    case GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA:
    case GR_IMAGE_OP_ENCODE_TEXTURE_TO_FILE:
    case GR_IMAGE_OP_DECODE_DATA_TO_DATA:
    case GR_IMAGE_OP_DECODE_DATA_TO_TEXTURE:
    case GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE:
        // Leaving the switch early still reaches EndHold and the finish message, with the result
        // at GR_IMAGE_RESULT_FAILED.
        if (codec == nullptr)
            break;
        SetCodecArguments(*codec, operation);
        result = IsEncode(operation.mucKind) ? codec->Encode(size, operation.mhNotify) : codec->Decode();
        break;
    case GR_IMAGE_OP_FILE_EXISTS:
        // A picture that is not there is reported as GR_IMAGE_RESULT_FAILED, the initial value,
        // and not as GR_IMAGE_RESULT_NOT_FOUND.
        if (DynamicTextureFileExists(operation.mInput.mszName))
            result = GR_IMAGE_RESULT_DONE;
        break;
    case GR_IMAGE_OP_DELETE_FILE:
        result = DynamicTextureDeleteFile(operation.mInput.mszName);
        break;
    default:
        break;
    }
    // The hold ends before the message is posted, so whoever receives it finds the object already
    // released by this operation.
    EndHold(operation);
    GRImageMessages::PostOperationFinished(operation.mhNotify, operation.mucKind, result);
}
