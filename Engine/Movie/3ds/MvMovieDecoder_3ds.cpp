/*
 * Decodes a movie in short passes and hands its pictures and sound to other callers.
 * ExecuteDecoding pulls packets from the reader through the demultiplexer, unpacks audio into
 * locked queues and feeds video to a decoder, whose pictures are deblocked and converted to RGB by
 * the y2r hardware into a ring of slots. GetVideoFrame takes pictures from that ring by time, and
 * GetAudioData empties the queues. The two sides meet in the atomic muiFlags, the slot flags and
 * mAudioLock. StaticInit must come before the first decoder, and the streams must be known before
 * sizes or textures mean anything.
 */
#include "Engine/Movie/3ds/MvMovieDecoder.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"
#include "Engine/Movie/3ds/GEMobiclipMalloc.h"
#include "Engine/Movie/3ds/MvMovieAudioFrameBuf.h"
#include "Engine/Movie/3ds/MvMovieFsReader.h"
#include "Engine/Movie/3ds/MvMovieSound.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "mw/mo/deblock.h"
#include "mw/mo/imaadpcm.h"
#include "mw/mo/moviefile.h"
#include "nn/os.h"
#include "nn/y2r.h"
#include "nngx.h"

namespace demux = mw::mo::demux;

namespace {

// Demultiplexing stops once this many frames wait: video with audio, video
// alone, audio alone.
constexpr uint32_t kVideoWithAudio = 3;
constexpr uint32_t kAudioWithVideo = 7;
constexpr uint32_t kVideoAlone = 7;
constexpr uint32_t kAudioAlone = 9;
// A pass reads no more packets than this, whatever the movie holds.
constexpr uint32_t kMaxPacketsPerPass = 256;
constexpr uint32_t kFrameBufferAlignment = 128;
constexpr uint32_t kBytesPerPixel = 3;
constexpr uint32_t kConversionLines = 8;
// Pictures are timed as if there were thirty a second, whatever the rate of the movie's own
// timestamps.
constexpr double kPictureTime = 1.0 / 30.0;
constexpr auto kConversionWait = nn::os::TimeSpan::FromMilliSeconds(1);

std::atomic<uint32_t> suiStaticInits{0};

// Starts at 8, so the result is also a whole number of conversion rows: 5 gives 8, 400 gives 512.
// InitMovieStreams bounds the picture sides before this runs; above 0x80000000 the shift would
// reach zero and the loop would not end.
uint32_t PowerOfTwo(uint32_t value)
{
    uint32_t result = kConversionLines;
    while (result < value)
        result <<= 1;
    return result;
}

// Rounds up to whole rows of eight lines: 236 gives 243 / 8 * 8 = 240, and 240 stays 240.
uint32_t RoundToLines(uint32_t height)
{
    return (height + kConversionLines - 1) / kConversionLines * kConversionLines;
}

// Gives the end of a heap block back to its heap.
void ShrinkBlock(void* block, uint32_t size)
{
    if (gpMemoryMgr == nullptr || !gpMemoryMgr->Owns(block))
        return;
    // The result is ignored and the caller keeps its old pointer, so this may only be used to
    // shrink a block, which has to stay where it is.
    MMNode::FromData(block)->GetHeap()->Realloc(block, size);
}

} // namespace

void MvMovieDecoder::StaticInit()
{
    // Calls are counted: the first one sets the libraries up, later ones only add to the count,
    // and StaticTerminate must be called as often.
    if (suiStaticInits.fetch_add(1) != 0)
        return;
    MvMovieAudioFrameBuf::StaticInit();
    nn::y2r::Initialize();
    demux::Initialize(&GEMobiclipMalloc, &GEMobiclipFree);
    mw::mo::deblock::Initialize(&GEMobiclipMalloc, &GEMobiclipFree);
    mw::mo::mobiclip::Initialize(&GEMobiclipMalloc, &GEMobiclipFree);
    mw::mo::imaadpcm::Initialize(&GEMobiclipMalloc, &GEMobiclipFree);
}

void MvMovieDecoder::StaticTerminate()
{
    // The load keeps an unmatched call from wrapping the count below zero. Only the call that
    // takes the count from 1 to 0 shuts the libraries down, in the reverse order of their start.
    if (suiStaticInits.load() == 0 || suiStaticInits.fetch_sub(1) != 1)
        return;
    mw::mo::imaadpcm::Finalize();
    mw::mo::mobiclip::Finalize();
    mw::mo::deblock::Finalize();
    demux::Finalize();
    nn::y2r::Finalize();
}

MvMovieDecoder::MvMovieDecoder(const char* path, bool loop, RZBinaryData* resource)
{
    for (uint64_t& timestamp : maTimestamps)
        timestamp = kNoTimestamp;
    mpReader = new (std::nothrow) MvMovieFsReader(loop, resource);
    // With a resource the path is not opened and may be null. A failure leaves a constructed
    // object that reports HasFailed and whose passes do nothing.
    if (mpReader == nullptr || (resource == nullptr && (path == nullptr || !mpReader->Open(path)))) {
        Fail();
        return;
    }
    mpDemuxer = demux::Create(&MvMovieFsReader::GetCallbacks(), mpReader);
    mpVideoDecoder = new (std::nothrow) mw::mo::mobiclip::Decoder;
    if (mpDemuxer == nullptr || mpVideoDecoder == nullptr)
        Fail();
}

MvMovieDecoder::~MvMovieDecoder()
{
    // A running conversion writes into a slot buffer and reads decoder pictures, so it has to end
    // before either is freed. Nothing here takes mAudioLock: the decoding thread and the sound
    // callback must be done with the object by now.
    WaitForConversion();
    delete mpVideoDecoder;
    mw::mo::deblock::Release(mpDeblocking);
    for (uint32_t queue = 0; queue < kAudioQueues; ++queue) {
        delete mapAudioDecoders[queue];
        FreeAudioQueue(maAudioQueues[queue]);
    }
    // The demultiplexer was created on the reader's callbacks, so it goes before the reader.
    demux::Release(mpDemuxer);
    delete mpReader;
    for (FrameSlot& slot : maSlots)
        STIOBuffer::FreeBlock(slot.buffer);
}

void MvMovieDecoder::Fail()
{
    // Finished is set along with failed, so that the next ExecuteDecoding returns at once.
    muiFlags.fetch_or(kFlagFailed | kFlagFinished);
}

bool MvMovieDecoder::ExecuteDecoding(MvMovieSound* background, MvMovieSound* soundtrack)
{
    const uint32_t flags = muiFlags.load();
    if (flags & kFlagFinished)
        return false;
    // A stop is carried out here, on the thread that uses the reader, and not by whoever asks for
    // it. The request is turned into the finished state, which ends all later passes.
    if (flags & kFlagStopRequested) {
        mpReader->Close();
        muiFlags.fetch_and(~kFlagStopRequested);
        muiFlags.fetch_or(kFlagFinished);
        return false;
    }
    Demultiplex();
    if (!(muiFlags.load() & kFlagStreamsKnown)) {
        // The data ended before a video stream was found.
        if (muiFlags.load() & kFlagEndOfData)
            Fail();
        // Still waiting for the streams counts as progress; only a failure ends it.
        return !HasFailed();
    }
    TakeTimeline();
    if (muiFlags.load() & kFlagAudioStarted) {
        DecodeAudio(background, soundtrack);
        DrainUnplayedAudio(background, soundtrack);
    }
    const bool progress = UpdateVideoDecoding();
    // A conversion under way counts as progress even when no new video packet was taken, since a
    // later pass has to finish it.
    return progress || (muiFlags.load() & kFlagConverting) != 0;
}

void MvMovieDecoder::Demultiplex()
{
    for (uint32_t packets = 0; packets < kMaxPacketsPerPass; ++packets) {
        mpReader->UpdateStreaming();
        // A reader failure is fatal only until the streams are known. After that, packets and
        // pictures already held can still be used.
        if (mpReader->HasFailed() && !(muiFlags.load() & kFlagStreamsKnown)) {
            Fail();
            return;
        }
        // The reader belongs to this thread: the main thread asks the flag.
        const bool filled = mpReader->IsAllBuffersFilled();
        if (filled)
            muiFlags.fetch_or(kFlagBuffersFilled);
        else
            muiFlags.fetch_and(~kFlagBuffersFilled);
        const bool known = (muiFlags.load() & kFlagStreamsKnown) != 0;
        // Until the streams are known, packets are read only while the reader's buffers are full.
        // Afterwards the number of waiting frames decides.
        if (!known && !filled)
            return;
        if (known && HasEnoughFrames())
            return;
        const int result = demux::ReadPacket(mpDemuxer);
        if (result != demux::kResultOk) {
            if (result == demux::kResultEnd)
                muiFlags.fetch_or(kFlagEndOfData);
            return;
        }
        if (!known)
            InitMovieStreams();
        if (HasFailed())
            return;
    }
}

// Tells Demultiplex when to stop reading. With audio, 3 video and 7 audio frames are enough; 3 and
// 6 are not, and reading goes on until audio reaches 7 or video reaches 7 alone. Nine audio frames
// also stop it, even without video. The fullest audio stream is the one that counts.
bool MvMovieDecoder::HasEnoughFrames() const
{
    const uint32_t video = demux::GetFrameCount(mpDemuxer, muiVideoStreamId);
    uint32_t audio = 0;
    for (uint32_t i = 0; i < muiAudioStreamCount; ++i) {
        const uint32_t count = demux::GetFrameCount(mpDemuxer, maAudioStreamIds[i]);
        audio = count > audio ? count : audio;
    }
    if (muiAudioStreamCount == 0)
        return video >= kVideoWithAudio;
    return (video >= kVideoWithAudio && audio >= kAudioWithVideo) || video >= kVideoAlone || audio >= kAudioAlone;
}

// Runs after each packet until a video stream turns up, starting its search afresh each time. Once
// one is found the call ends in streams known or in failure, and Demultiplex does not come back
// here after either, so the picture buffers are allocated once.
void MvMovieDecoder::InitMovieStreams()
{
    const uint32_t count = demux::GetStreamCount(mpDemuxer);
    if (count == 0)
        return;
    demux::StreamInfo video;
    muiAudioStreamCount = 0;
    muiVideoStreamId = kNoStream;
    muiTimelineStreamId = kNoStream;
    for (uint32_t stream = 0; stream < count; ++stream) {
        demux::StreamInfo info;
        if (!demux::GetStreamInfo(mpDemuxer, stream, info))
            continue;
        if (info.type == mw::mo::file::kStreamVideo) {
            muiVideoStreamId = stream;
            video = info;
        } else if (info.type == mw::mo::file::kStreamAudio && muiAudioStreamCount < kMaxAudioStreams) {
            maAudioStreamIds[muiAudioStreamCount] = stream;
            maAudioInfos[muiAudioStreamCount++] = {info.type, info.codec, info.sampleRate, info.channelCount};
        } else if (info.type == mw::mo::file::kStreamTimeline) {
            muiTimelineStreamId = stream;
        }
    }
    // Without video the audio count goes back to zero, so that streams found so far are not
    // offered before the movie is set up.
    if (muiVideoStreamId == kNoStream) {
        muiAudioStreamCount = 0;
        return;
    }
    muiPictureWidth = video.width;
    muiPictureHeight = video.height;
    // The size comes from the file: it sizes the picture memory.
    if (video.width > kMaxPictureSide || video.height > kMaxPictureSide || !InitMovieTexture() ||
        !mpVideoDecoder->Create(video.width, video.height, kVideoQueue)) {
        Fail();
        return;
    }
    mpDeblocking = mw::mo::deblock::Create(video.width, video.height);
    if (mpDeblocking == nullptr) {
        Fail();
        return;
    }
    // Set last, so that whoever sees the flag finds sizes, slot buffers, decoder and deblocking
    // ready.
    muiFlags.fetch_or(kFlagStreamsKnown);
}

// Four picture buffers in device memory, a power of two wide, each block
// given back down to the lines the conversion writes.
bool MvMovieDecoder::InitMovieTexture()
{
    muiTextureWidth = PowerOfTwo(muiPictureWidth);
    // For 400 by 240 this asks for 512 * 256 * 3 = 393216 bytes, and the shrink below keeps 512 *
    // 240 * 3 = 368640.
    const uint32_t allocated = muiTextureWidth * PowerOfTwo(muiPictureHeight) * kBytesPerPixel;
    for (FrameSlot& slot : maSlots) {
        slot.buffer =
            static_cast<unsigned char*>(STIOBuffer::AllocBlock(allocated, kFrameBufferAlignment, MEMHEAP_DEVICE));
        // Buffers already allocated stay in their slots; the destructor frees them.
        if (slot.buffer == nullptr)
            return false;
        ShrinkBlock(slot.buffer, GetFrameBufferSize());
    }
    return true;
}

uint32_t MvMovieDecoder::GetFrameBufferSize() const
{
    return muiTextureWidth * RoundToLines(muiPictureHeight) * kBytesPerPixel;
}

void MvMovieDecoder::TakeTimeline()
{
    if (muiTimelineStreamId == kNoStream)
        return;
    const void* data = nullptr;
    uint32_t size = 0;
    uint64_t timestamp = 0;
    // Every waiting timeline packet is popped, but only the first one large enough is kept. The
    // flag goes up after the copy, so GetDurationUs does not read a half-filled array.
    while (demux::GetOldestFrame(mpDemuxer, muiTimelineStreamId, data, size, timestamp)) {
        if (size >= sizeof maTimeline && !(muiFlags.load() & kFlagTimeline)) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            for (uint32_t i = 0; i < sizeof maTimeline; ++i)
                maTimeline[i] = bytes[i];
            muiFlags.fetch_or(kFlagTimeline);
        }
        demux::PopFrame(mpDemuxer, muiTimelineStreamId);
    }
}

uint64_t MvMovieDecoder::GetDurationUs() const
{
    if (!(muiFlags.load() & kFlagTimeline))
        return 0;
    uint64_t duration = 0;
    // The duration is a little-endian 64-bit number at byte 8 of the timeline. Bytes 40 42 0F
    // (hex) followed by zeros give 0x0F4240 = 1000000, one second.
    for (uint32_t i = 0; i < 8; ++i)
        duration |= static_cast<uint64_t>(maTimeline[8 + i]) << (8 * i);
    return duration;
}

uint32_t MvMovieDecoder::GetAudioChannelCount(uint32_t index) const
{
    return index < muiAudioStreamCount ? maAudioInfos[index].channelCount : 0;
}

uint32_t MvMovieDecoder::GetAudioSampleRate(uint32_t index) const
{
    return index < muiAudioStreamCount ? maAudioInfos[index].sampleRate : 0;
}

bool MvMovieDecoder::InitMovieAudio(uint32_t index)
{
    if (index >= muiAudioStreamCount || maAudioInfos[index].codec != mw::mo::file::kCodecImaAdpcm)
        return false;
    // A reference into the array, so the delete and the new decoder act on the queue's own entry.
    // A decoder left from an earlier call is replaced, and after a failure the entry is null,
    // which makes UpdateAudioDecoding return false.
    mw::mo::imaadpcm::Decoder*& decoder = mapAudioDecoders[QueueOf(index)];
    delete decoder;
    decoder = new (std::nothrow) mw::mo::imaadpcm::Decoder;
    if (decoder != nullptr && decoder->Create(maAudioInfos[index].sampleRate, maAudioInfos[index].channelCount))
        return true;
    delete decoder;
    decoder = nullptr;
    return false;
}

void MvMovieDecoder::DecodeAudio(MvMovieSound* background, MvMovieSound* soundtrack)
{
    for (MvMovieSound* sound : {background, soundtrack}) {
        if (sound == nullptr)
            continue;
        // Unpacks until the stream has no packet left, the queue is full, or a frame fails; the
        // rest waits for the next pass.
        while (UpdateAudioDecoding(sound->GetAudioIndex())) {
        }
    }
}

// Moves one packet from the demultiplexer to the end of the PCM queue; true asks DecodeAudio to
// call again. The limit is tested before decoding, so a queue can pass kMaxQueuedAudio by up to
// one frame.
bool MvMovieDecoder::UpdateAudioDecoding(uint32_t index)
{
    const uint32_t queue = QueueOf(index);
    mw::mo::imaadpcm::Decoder* decoder = mapAudioDecoders[queue];
    if (index >= muiAudioStreamCount || decoder == nullptr || maAudioQueues[queue].bytes >= kMaxQueuedAudio)
        return false;
    const uint32_t stream = maAudioStreamIds[index];
    const void* data = nullptr;
    uint32_t size = 0;
    uint64_t timestamp = 0;
    if (!demux::GetOldestFrame(mpDemuxer, stream, data, size, timestamp))
        return false;
    const void* pcm = nullptr;
    int bytes = 0;
    // A frame that does not decode is passed over.
    if (!decoder->UnpackFrame(data, static_cast<int>(size)) || !decoder->GetFrame(pcm, bytes)) {
        demux::PopFrame(mpDemuxer, stream);
        return false;
    }
    MvMovieAudioFrameBuf* frame = new MvMovieAudioFrameBuf;
    if (frame == nullptr || !frame->SetData(pcm, static_cast<uint32_t>(bytes))) {
        delete frame;
        // The packet is not popped here, so it is tried again on a later pass once memory is
        // available.
        return false;
    }
    {
        // Decoding and copying are done before the lock is taken, so the sound callback waits only
        // while the frame is linked in.
        BUScopedLock lock(mAudioLock);
        AudioQueue& q = maAudioQueues[queue];
        frame->mpPrev = q.tail;
        (q.tail != nullptr ? q.tail->mpNext : q.head) = frame;
        q.tail = frame;
        ++q.count;
        q.bytes += frame->muiBytes;
    }
    demux::PopFrame(mpDemuxer, stream);
    return true;
}

// Audio that no sound plays is dropped, so that it never holds up the
// demultiplexer.
void MvMovieDecoder::DrainUnplayedAudio(MvMovieSound* background, MvMovieSound* soundtrack)
{
    // HasEnoughFrames looks at the fullest audio stream, so nine packets left in a stream nobody
    // plays would stop all reading and starve the video. A sound that is not expecting data does
    // not count as playing.
    for (uint32_t index = 0; index < muiAudioStreamCount; ++index) {
        bool played = false;
        for (MvMovieSound* sound : {background, soundtrack}) {
            if (sound != nullptr && sound->IsExpectingData() && sound->GetAudioIndex() == index)
                played = true;
        }
        if (played)
            continue;
        while (demux::GetFrameCount(mpDemuxer, maAudioStreamIds[index]) != 0)
            demux::PopFrame(mpDemuxer, maAudioStreamIds[index]);
    }
}

void MvMovieDecoder::GetAudioData(uint32_t index, unsigned char*& buffer, uint32_t& capacity, uint32_t& size)
{
    size = 0;
    MvMovieAudioFrameBuf* frame = TakeAudioFrame(index, buffer, capacity);
    if (frame == nullptr)
        return;
    // The frame is already off the queue and belongs to this call, so the copy and the delete need
    // no lock.
    for (uint32_t i = 0; i < frame->muiBytes; ++i)
        buffer[i] = frame->mpData[i];
    size = frame->muiBytes;
    delete frame;
}

// The oldest frame of the stream's queue, taken off it once the buffer has
// room for it; null when there is none or the buffer cannot grow.
MvMovieAudioFrameBuf* MvMovieDecoder::TakeAudioFrame(uint32_t index, unsigned char*& buffer, uint32_t& capacity)
{
    BUScopedLock lock(mAudioLock);
    AudioQueue& q = maAudioQueues[QueueOf(index)];
    MvMovieAudioFrameBuf* frame = q.head;
    if (frame == nullptr)
        return nullptr;
    if (capacity < frame->muiBytes) {
        // The new block is obtained before the old one is freed. If that fails, the buffer, its
        // capacity and the queue are unchanged and the frame can be asked for again. The old bytes
        // are not copied, because the caller overwrites them.
        unsigned char* grown = static_cast<unsigned char*>(
            STIOBuffer::AllocBlock(frame->muiBytes, MvMovieAudioFrameBuf::kAlignment, MEMHEAP_CURRENT));
        if (grown == nullptr)
            return nullptr;
        STIOBuffer::FreeBlock(buffer);
        buffer = grown;
        capacity = frame->muiBytes;
    }
    BU_ASSERT(q.count > 0 && q.bytes >= frame->muiBytes, "audio queue counts behind its frames");
    // Taking the last frame leaves head null, and then tail must be cleared as well, or the next
    // frame would be linked to a deleted one.
    q.head = frame->mpNext;
    (q.head != nullptr ? q.head->mpPrev : q.tail) = nullptr;
    --q.count;
    q.bytes -= frame->muiBytes;
    return frame;
}

bool MvMovieDecoder::GetAudioData(void* cookie, uint32_t index, unsigned char*& buffer, uint32_t& capacity,
                                  uint32_t& size)
{
    size = 0;
    if (cookie == nullptr)
        return false;
    static_cast<MvMovieDecoder*>(cookie)->GetAudioData(index, buffer, capacity, size);
    // False means no sound for now: the queue was empty or the buffer could not grow.
    return size != 0;
}

void MvMovieDecoder::FreeAudioQueue(AudioQueue& queue)
{
    while (queue.head != nullptr) {
        MvMovieAudioFrameBuf* next = queue.head->mpNext;
        delete queue.head;
        queue.head = next;
    }
    // Resets tail and the counts too. No lock is taken, so nobody else may be using the queue.
    queue = AudioQueue();
}

// Feeds at most one packet to the video decoder, then moves the picture conversion on. A timestamp
// is pushed only for a packet that unpacks, which keeps the timestamp ring in step with the
// decoder's pictures.
bool MvMovieDecoder::UpdateVideoDecoding()
{
    int pushed = 0;
    mpVideoDecoder->GetNbPushedFrame(pushed);
    const bool room = pushed < mpVideoDecoder->GetQueueCapacity();
    bool hadFrame = false;
    if (room) {
        const void* data = nullptr;
        uint32_t size = 0;
        uint64_t timestamp = 0;
        hadFrame = demux::GetOldestFrame(mpDemuxer, muiVideoStreamId, data, size, timestamp);
        if (hadFrame) {
            // A picture that does not decode is passed over with its timestamp.
            if (mpVideoDecoder->UnpackFrame(data, size))
                PushTimestamp(timestamp);
            demux::PopFrame(mpDemuxer, muiVideoStreamId);
        }
    }
    UpdateVideoFrame();
    // A full decoder queue counts as progress, because its pictures are still to be converted.
    return room ? hadFrame : true;
}

void MvMovieDecoder::UpdateVideoFrame()
{
    // One conversion runs at a time. While the hardware is busy the pass gives up after a short
    // sleep and nothing below may touch the slot.
    if (muiFlags.load() & kFlagConverting) {
        if (nn::y2r::IsBusyConversion()) {
            nn::os::Thread::Sleep(kConversionWait);
            return;
        }
        FinishConversion();
    }
    int pushed = 0;
    mpVideoDecoder->GetNbPushedFrame(pushed);
    // GetVideoFrame asks for this when the display falls behind. The picture and its timestamp go
    // together, and only when more than one waits, so that one is left to show.
    if ((muiFlags.load() & kFlagDropPicture) && pushed > 1) {
        mpVideoDecoder->PopFrame();
        PopTimestamp();
        muiFlags.fetch_and(~kFlagDropPicture);
    }
    FrameSlot& slot = maSlots[mucWriteSlot];
    // The ring is full: the slot to write next has not been released by GetVideoFrame yet.
    if (slot.flags.load() & kSlotReady)
        return;
    // The GPU may still read a picture shown in the last frames.
    if (slot.shownFrame != kNeverShown && GRFrameCounterStandIn::Get() - slot.shownFrame < kSlotReuseFrames)
        return;
    mwmofilterYuvImage picture;
    if (mpVideoDecoder->GetFrame(picture)) {
        StartConversion(slot);
        return;
    }
    // Reached only with no conversion running and a free slot. Finished means decoding is over;
    // pictures already in ready slots can still be fetched.
    if (muiFlags.load() & kFlagEndOfData)
        muiFlags.fetch_or(kFlagFinished);
}

void MvMovieDecoder::FinishConversion()
{
    muiFlags.fetch_and(~kFlagConverting);
    mbReconvert = false;
    FrameSlot& slot = maSlots[mucWriteSlot];
    // The buffer update must come before the ready flag, since GetVideoFrame may hand out the slot
    // as soon as that flag is set.
    nngxUpdateBuffer(slot.buffer, static_cast<int>(muiTextureWidth * muiPictureHeight * kBytesPerPixel));
    slot.flags.fetch_or(kSlotReady);
    mucWriteSlot = static_cast<uint8_t>((mucWriteSlot + 1) % kFrameSlots);
    // The picture stays in the decoder until its conversion is done, so that one broken off by
    // EnterHomeMenu can be started again from it.
    mpVideoDecoder->PopFrame();
}

void MvMovieDecoder::StartConversion(FrameSlot& slot)
{
    mwmofilterYuvImage picture;
    mwmofilterYuvImage filtered;
    if (!mpVideoDecoder->GetFrame(picture) || !mw::mo::deblock::Apply(mpDeblocking, picture, filtered)) {
        Fail();
        return;
    }
    muiFlags.fetch_or(kFlagConverting);
    // A repeated conversion already took its timestamp the first time. Taking another would shift
    // the times of all later pictures by one.
    if (!mbReconvert) {
        const uint64_t timestamp = PopTimestamp();
        // Timestamps that go back mean the movie started again.
        if (timestamp < muiLastTimestamp)
            ++muiLoopCounter;
        muiLastTimestamp = timestamp;
        slot.timestamp = timestamp;
        slot.loop = muiLoopCounter;
    }
    if (!YUVtoRGB(filtered, slot.buffer)) {
        muiFlags.fetch_and(~kFlagConverting);
        Fail();
    }
}

bool MvMovieDecoder::YUVtoRGB(const mwmofilterYuvImage& image, unsigned char* buffer)
{
    WaitForConversion();
    const uint32_t width = muiTextureWidth;
    const uint32_t height = muiPictureHeight;
    nn::y2r::SetInputFormat(nn::y2r::INPUT_YUV420_INDIV_8);
    nn::y2r::SetOutputFormat(nn::y2r::OUTPUT_RGB_24);
    nn::y2r::SetRotation(nn::y2r::ROTATION_NONE);
    nn::y2r::SetBlockAlignment(nn::y2r::BLOCK_8_BY_8);
    nn::y2r::SetTransferEndInterrupt(true);
    nn::y2r::SetInputLineWidth(static_cast<uint16_t>(width));
    nn::y2r::SetInputLines(static_cast<uint16_t>(height));
    nn::y2r::SetStandardCoefficient(nn::y2r::COEFFICIENT_ITU_R_BT_601);
    nn::y2r::SetAlpha(0xFF);
    // Whole texture lines are sent, not just the picture's width, and the last argument skips the
    // rest of each stride: a width of 512 in a stride of 1024 skips 512. The strides must
    // therefore be no smaller than the texture width.
    nn::y2r::SetSendingY(image.y, image.yStride * height, static_cast<int16_t>(width),
                         static_cast<int16_t>(image.yStride - width));
    // Each chroma plane has half the width and half the lines: 256 by 120 for a 512 by 240
    // conversion.
    nn::y2r::SetSendingU(image.u, image.uvStride * (height / 2), static_cast<int16_t>(width / 2),
                         static_cast<int16_t>(image.uvStride - width / 2));
    nn::y2r::SetSendingV(image.v, image.uvStride * (height / 2), static_cast<int16_t>(width / 2),
                         static_cast<int16_t>(image.uvStride - width / 2));
    // Output arrives in rows of eight lines. At a width of 512 that is 512 * 8 * 3 = 12288 bytes,
    // and 30 rows fill the 368640 bytes of a 240-line buffer.
    nn::y2r::SetReceiving(buffer, GetFrameBufferSize(), static_cast<int16_t>(width * kConversionLines * kBytesPerPixel),
                          0);
    return nn::y2r::StartConversion();
}

void MvMovieDecoder::WaitForConversion()
{
    // This breaks the conversion off and then waits for the hardware to go idle, so the slot may
    // hold part of a picture. UpdateVideoFrame polls instead when it wants the result.
    nn::y2r::StopConversion();
    while (nn::y2r::IsBusyConversion())
        nn::os::Thread::Sleep(kConversionWait);
}

void MvMovieDecoder::EnterHomeMenu()
{
    if (!(muiFlags.load() & kFlagConverting))
        return;
    WaitForConversion();
    muiFlags.fetch_and(~kFlagConverting);
    // The slot is still not ready and the picture is still in the decoder, so the next
    // UpdateVideoFrame converts the same picture into the same slot.
    mbReconvert = true;
}

void MvMovieDecoder::PushTimestamp(uint64_t timestamp)
{
    // There is no test for a full ring: kTimestampSlots must cover every picture the decoder can
    // hold.
    maTimestamps[mucTimestampWrite] = timestamp;
    mucTimestampWrite = static_cast<uint8_t>((mucTimestampWrite + 1) % kTimestampSlots);
}

// Reading past the last pushed entry gives kNoTimestamp, but the read position moves on all the
// same, so each call must match one picture.
uint64_t MvMovieDecoder::PopTimestamp()
{
    const uint64_t timestamp = maTimestamps[mucTimestampRead];
    maTimestamps[mucTimestampRead] = kNoTimestamp;
    mucTimestampRead = static_cast<uint8_t>((mucTimestampRead + 1) % kTimestampSlots);
    return timestamp;
}

bool MvMovieDecoder::IsAllBuffersFilled() const
{
    return (muiFlags.load() & kFlagBuffersFilled) != 0;
}

bool MvMovieDecoder::IsFirstFrameReady() const
{
    // GetVideoFrame keeps the slot it shows ready until a successor takes over, so this stays true
    // once the first picture is there.
    return (maSlots[mucReadSlot].flags.load() & kSlotReady) != 0;
}

bool MvMovieDecoder::IsBefore(const FrameSlot& slot, uint32_t loop, double limit) const
{
    // The loop decides first, so a late picture of loop 0 comes before an early one of loop 1.
    // Timestamps are microseconds and the limit is in seconds.
    return slot.loop < loop || (slot.loop == loop && static_cast<double>(slot.timestamp) * 1e-6 < limit);
}

void MvMovieDecoder::ReleaseSlot(FrameSlot& slot)
{
    // Frees the slot for writing but leaves shownFrame alone, which UpdateVideoFrame needs to wait
    // for the GPU.
    slot.flags.store(0);
}

void* MvMovieDecoder::GetVideoFrame(uint32_t loop, float time)
{
    uint32_t read = mucReadSlot;
    if (!(maSlots[read].flags.load() & kSlotReady))
        return nullptr;
    // The first step forward may be up to one picture early, further steps must be due. At time
    // 1.0 with pictures at 0.95, 0.98 and 1.01, the limit 1.033 admits 0.98, then the limit 1.0
    // stops before 1.01. Asked again at 1.0, it moves on to 1.01.
    double limit = static_cast<double>(time) + kPictureTime;
    for (;;) {
        const FrameSlot& next = maSlots[(read + 1) % kFrameSlots];
        // The current picture is released only when a ready successor replaces it, so a slow
        // decoder leaves the last picture on screen.
        if (!(next.flags.load() & kSlotReady) || !IsBefore(next, loop, limit))
            break;
        ReleaseSlot(maSlots[read]);
        read = (read + 1) % kFrameSlots;
        limit = time;
    }
    mucReadSlot = static_cast<uint8_t>(read);
    FrameSlot& chosen = maSlots[read];
    // The best picture is already more than one picture time old, such as 1.00 at time 1.05, so
    // the decoding side is told to skip one.
    if (chosen.loop == loop && static_cast<double>(chosen.timestamp) * 1e-6 + kPictureTime < time)
        muiFlags.fetch_or(kFlagDropPicture);
    // Written while the slot is still ready, so the decoding thread does not look at it until the
    // slot is released.
    chosen.shownFrame = GRFrameCounterStandIn::Get();
    chosen.flags.fetch_or(kSlotShown);
    return chosen.buffer;
}

GRTexture* MvMovieDecoder::CreateMovieTexture()
{
    GRTexture* texture = new GRTexture;
    if (texture == nullptr)
        return nullptr;
    CMTextureHeader3DS header;
    // The texture width is set by InitMovieTexture, so the streams must be known first. A 240-line
    // picture gets a header height of 256, while the data size covers just the 240 lines.
    header.muiWidth = static_cast<uint16_t>(muiTextureWidth);
    header.muiHeight = static_cast<uint16_t>(PowerOfTwo(muiPictureHeight));
    header.mucLevelCount = 1;
    header.mucPixelFormat = 1;
    texture->SetTextureHeader(header, muiTextureWidth * muiPictureHeight * kBytesPerPixel);
    return texture;
}
