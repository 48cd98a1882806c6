/*
 * Turns the decoder's interleaved 16-bit chunks into left and right planes when an audio input
 * asks for data. Each input calls GetAudioDataCallback with a cookie naming the bridge and the
 * output, and Serve takes mLock and picks the path. A single output reads the chunk directly
 * through GetAudioData; several outputs go through the shared chunks of MVMovieToSnd, which calls
 * GetAudioData only when a new chunk is needed. InitAudioInput must run after construction, since
 * the constructor makes no input.
 */
#include "Engine/Movie/3ds/MVMobiclipToSnd.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Movie/3ds/ADAudioBuffer.h"
#include "Engine/Streaming/STIOBuffer.h"

MVMobiclipToSnd::MVMobiclipToSnd(const ADSoundEngine::SeAudioFormat&, uint32_t index, MvAudioDataCallback callback,
                                 void* cookie, uint32_t totalSamples, uint32_t, bool loop)
    : mpCallback(callback), mpCookie(cookie), muiTotalSamples(totalSamples), muiIndex(index), mbLoop(loop)
{}

MVMobiclipToSnd::~MVMobiclipToSnd()
{
    // An input that still calls gets no data.
    {
        // Taking the lock waits for a Serve in progress; later calls find mpCallback null and
        // deliver no frames.
        BUScopedLock lock(mLock);
        mpCallback = nullptr;
        mpCookie = nullptr;
    }
    DeleteOutputs();
    STIOBuffer::FreeBlock(mpChunk);
}

void MVMobiclipToSnd::DeleteOutputs()
{
    // Inputs go first, because they were given pointers to the cookies and are served from the
    // chunks deleted after them. Also copes with what a failed InitAudioInput leaves behind.
    delete mpAudioInput;
    mpAudioInput = nullptr;
    if (mpOutputs == nullptr)
        return;
    for (uint32_t output = 0; output < mpOutputs->muiOutputCount; ++output)
        delete mpOutputs->mppInputs[output];
    while (mpOutputs->mpHead != nullptr) {
        ADAudioBuffer* next = mpOutputs->mpHead->mpNext;
        delete mpOutputs->mpHead;
        mpOutputs->mpHead = next;
    }
    delete[] mpOutputs->mppInputs;
    delete[] mpOutputs->mpCookies;
    delete mpOutputs;
    mpOutputs = nullptr;
}

bool MVMobiclipToSnd::InitAudioInput(const ADSoundEngine::SeAudioFormat& format, uint32_t outputCount)
{
    if (outputCount <= 1) {
        // The input keeps the address of this cookie, so it has to be a member and not a local.
        mSingleCookie = {this, 0};
        mpAudioInput = new (std::nothrow) ADAudioInput(format, &GetAudioDataCallback, &mSingleCookie);
        return mpAudioInput != nullptr;
    }
    mpOutputs = new (std::nothrow) ADMultipleOutputInfos;
    if (mpOutputs == nullptr)
        return false;
    mpOutputs->mpCookies = new (std::nothrow) MVMovieOutputCookie[outputCount];
    // Value-initialised to null, so DeleteOutputs can run over the whole array when a later input
    // could not be made.
    mpOutputs->mppInputs = new (std::nothrow) ADAudioInput*[outputCount]();
    if (mpOutputs->mpCookies == nullptr || mpOutputs->mppInputs == nullptr)
        return false;
    // Set only once both arrays exist; until then the count is 0 and DeleteOutputs touches no
    // entry.
    mpOutputs->muiOutputCount = outputCount;
    for (uint32_t output = 0; output < outputCount; ++output) {
        mpOutputs->mpCookies[output] = {this, output};
        mpOutputs->mppInputs[output] =
            new (std::nothrow) ADAudioInput(format, &GetAudioDataCallback, &mpOutputs->mpCookies[output]);
        if (mpOutputs->mppInputs[output] == nullptr)
            return false;
    }
    return true;
}

ADAudioInput* MVMobiclipToSnd::GetAudioInput(uint32_t output) const
{
    if (mpOutputs == nullptr)
        return output == 0 ? mpAudioInput : nullptr;
    return output < mpOutputs->muiOutputCount ? mpOutputs->mppInputs[output] : nullptr;
}

bool MVMobiclipToSnd::GetAudioDataCallback(const AudioDataCallbackParams* params, uint16_t& frames)
{
    frames = 0;
    const MVMovieOutputCookie* cookie =
        params != nullptr ? static_cast<MVMovieOutputCookie*>(params->pUserData) : nullptr;
    if (cookie == nullptr || cookie->mpBridge == nullptr)
        return true;
    return cookie->mpBridge->Serve(cookie->muiOutput, params->pChannel0, params->pChannel1, params->uMaxFrames,
                                   params->uChannelCount, frames);
}

bool MVMobiclipToSnd::Serve(uint32_t output, void* left, void* right, uint16_t maxFrames, uint32_t channels,
                            uint16_t& frames)
{
    BUScopedLock lock(mLock);
    bool more = true;
    // Without shared outputs the caller's planes are filled directly. With them, a cleared
    // mpCallback leaves frames at the 0 set by GetAudioDataCallback.
    if (mpOutputs == nullptr)
        more = GetAudioData(left, right, maxFrames, channels, frames);
    else if (mpCallback != nullptr)
        more = GetAudioDataForMultipleOutputs(mpOutputs, left, right, maxFrames, channels, frames, output,
                                              kBytesPerSample);
    return more;
}

// Whole frames of the chunk, from its read offset, into the planes at
// framesDone.
void MVMobiclipToSnd::CopyFromChunk(uint32_t bytes, void* left, void* right, uint32_t channels, uint32_t framesDone)
{
    const uint32_t frameBytes = channels * kBytesPerSample;
    const uint32_t count = bytes / frameBytes;
    const unsigned char* source = mpChunk + muiChunkOffset;
    unsigned char* l = static_cast<unsigned char*>(left);
    unsigned char* r = static_cast<unsigned char*>(right);
    for (uint32_t frame = 0; frame < count; ++frame) {
        const unsigned char* sample = source + frame * frameBytes;
        // Each plane holds one channel, so its offset counts samples and not interleaved frames:
        // with framesDone 100 the first sample lands at byte 200, while the stereo source moves on
        // 4 bytes a frame.
        const uint32_t at = (framesDone + frame) * kBytesPerSample;
        if (l != nullptr)
            std::memcpy(l + at, sample, kBytesPerSample);
        if (channels == 2 && r != nullptr)
            std::memcpy(r + at, sample + kBytesPerSample, kBytesPerSample);
    }
}

// Uses up the rest of the current chunk, then asks the decoder for at most one more, so it may
// return fewer frames than maxFrames. Stereo example: 1000 frames want 4000 bytes; 1000 left over
// bytes give 250 frames, a new chunk of 2048 bytes gives 512, and frames becomes 762. Runs under
// mLock, taken by Serve.
bool MVMobiclipToSnd::GetAudioData(void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames)
{
    frames = 0;
    // A channel count the planes cannot take gives no data.
    if (mpCallback == nullptr || channels == 0 || channels > kMaxChannels ||
        (!mbLoop && GetDeliveredSamples() >= muiTotalSamples))
        return false;
    const uint32_t frameBytes = channels * kBytesPerSample;
    const uint32_t wanted = maxFrames * frameBytes;
    uint32_t copied = 0;
    if (muiChunkOffset < muiChunkSize) {
        uint32_t n = muiChunkSize - muiChunkOffset;
        // Rounded down to whole frames, so the left and right samples cannot swap places.
        n = (n < wanted ? n : wanted) / frameBytes * frameBytes;
        CopyFromChunk(n, left, right, channels, 0);
        muiChunkOffset += n;
        copied = n;
    }
    // A tail shorter than one frame is dropped. This also runs when the request is already met, in
    // which case the new chunk is kept whole for the next call.
    if (muiChunkSize - muiChunkOffset < frameBytes) {
        muiChunkSize = 0;
        muiChunkOffset = 0;
        // The callback may replace mpChunk and its capacity as well as the size, so no pointer
        // into the chunk is held across it.
        mpCallback(mpCookie, muiIndex, mpChunk, muiChunkCapacity, muiChunkSize);
        uint32_t n = muiChunkSize < wanted - copied ? muiChunkSize : wanted - copied;
        n = n / frameBytes * frameBytes;
        CopyFromChunk(n, left, right, channels, copied / frameBytes);
        muiChunkOffset = n;
        copied += n;
    }
    frames = static_cast<uint16_t>(copied / frameBytes);
    // Counts frames, whatever the channel count. With several outputs it grows once per shared
    // chunk, not once per output.
    uint32_t delivered = GetDeliveredSamples() + frames;
    bool more = mbLoop || delivered < muiTotalSamples;
    // Keeps a looping clock within one pass: with a total of 48000, 47900 + 300 becomes 200.
    if (delivered > muiTotalSamples && mbLoop && muiTotalSamples != 0)
        delivered -= muiTotalSamples;
    muiDelivered.store(delivered, std::memory_order_relaxed);
    return more;
}
