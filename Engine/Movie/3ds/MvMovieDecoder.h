// Turns a movie (a file on the card or a binary-data resource holding one)
// into RGB pictures for the renderer and PCM for the movie sound. Decoding
// passes run on the movie decoding thread; the main thread takes pictures
// (GetVideoFrame) and the sound engine's audio thread takes audio
// (GetAudioData).
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "mw/mo/demux.h"
#include "mw/mo/mobiclip.h"

class GRTexture;
class MvMovieAudioFrameBuf;
class MvMovieFsReader;
class MvMovieSound;
class RZBinaryData;

namespace mw::mo::deblock {
struct Filter;
}
namespace mw::mo::imaadpcm {
class Decoder;
}

class MvMovieDecoder {
public:
    static constexpr uint32_t kFlagFailed = 0x2;
    static constexpr uint32_t kFlagStreamsKnown = 0x10;
    static constexpr uint32_t kFlagAudioStarted = 0x20;
    static constexpr uint32_t kFlagConverting = 0x40;
    static constexpr uint32_t kFlagDropPicture = 0x100;
    // The reader's buffers were full at the decoding thread's last look.
    static constexpr uint32_t kFlagBuffersFilled = 0x200;
    static constexpr uint32_t kFlagStopRequested = 0x1000;
    static constexpr uint32_t kFlagEndOfData = 0x4000;
    static constexpr uint32_t kFlagFinished = 0x8000;
    static constexpr uint32_t kFlagTimeline = 0x100000;

    static constexpr uint32_t kFrameSlots = 4;
    static constexpr uint32_t kTimestampSlots = 6;
    static constexpr uint32_t kVideoQueue = 6;
    static constexpr uint32_t kAudioQueues = 2;
    static constexpr uint32_t kMaxAudioStreams = 8;
    // Larger pictures are refused.
    static constexpr uint32_t kMaxPictureSide = 1024;
    // Audio decoding stops while this much is queued for a sound.
    static constexpr uint32_t kMaxQueuedAudio = 51200;
    // A picture slot is reused only this many frames after it was shown.
    static constexpr uint32_t kSlotReuseFrames = 2;

    static void StaticInit();
    static void StaticTerminate();

    // Opens the path unless the data is the resource's.
    MvMovieDecoder(const char* path, bool loop, RZBinaryData* resource);
    ~MvMovieDecoder();
    MvMovieDecoder(const MvMovieDecoder&) = delete;
    MvMovieDecoder& operator=(const MvMovieDecoder&) = delete;

    // The movie is missing, unusable or memory ran short: it starts no more
    // (or ends).
    bool HasFailed() const { return (muiFlags.load() & kFlagFailed) != 0; }
    // One decoding pass (decoding thread); true when it made progress.
    bool ExecuteDecoding(MvMovieSound* background, MvMovieSound* soundtrack);
    bool IsAllBuffersFilled() const;
    bool IsFirstFrameReady() const;
    bool IsFinished() const { return (muiFlags.load() & kFlagFinished) != 0; }
    // The picture to show at time (seconds) of the given loop, or null.
    void* GetVideoFrame(uint32_t loop, float time);
    // From the timeline; 0 without one.
    uint64_t GetDurationUs() const;
    uint32_t GetAudioStreamCount() const { return muiAudioStreamCount; }
    uint32_t GetAudioChannelCount(uint32_t index) const;
    uint32_t GetAudioSampleRate(uint32_t index) const;
    // Creates the audio decoder of a sound's index (0 background); false for
    // an audio stream it cannot decode.
    bool InitMovieAudio(uint32_t index);
    // Hands over the oldest decoded audio of the index, growing the
    // caller's buffer when it is too small; size 0 when there is none.
    void GetAudioData(uint32_t index, unsigned char*& buffer, uint32_t& capacity, uint32_t& size);
    // The movie sound's data callback: the decoder is the cookie.
    static bool GetAudioData(void* cookie, uint32_t index, unsigned char*& buffer, uint32_t& capacity, uint32_t& size);
    void SetAudioStarted() { muiFlags.fetch_or(kFlagAudioStarted); }
    GRTexture* CreateMovieTexture();
    uint32_t GetPictureWidth() const { return muiPictureWidth; }
    uint32_t GetPictureHeight() const { return muiPictureHeight; }
    uint32_t GetTextureWidth() const { return muiTextureWidth; }
    // Bytes of each picture buffer.
    uint32_t GetFrameBufferSize() const;
    uint32_t GetFlags() const { return muiFlags.load(); }
    uint32_t GetLoopCounter() const { return muiLoopCounter; }
    void Stop() { muiFlags.fetch_or(kFlagStopRequested); }
    // Stops a conversion in flight; the picture is converted again later.
    void EnterHomeMenu();

private:
    static constexpr uint32_t kSlotReady = 0x1;
    static constexpr uint32_t kSlotShown = 0x2;
    static constexpr uint32_t kNeverShown = 0xFFFFFFFFu;
    static constexpr uint64_t kNoTimestamp = ~0ull;
    static constexpr uint32_t kNoStream = 0xFFFFFFFFu;

    struct FrameSlot {
        uint64_t timestamp = 0;
        uint32_t loop = 0;
        unsigned char* buffer = nullptr;
        std::atomic<uint32_t> flags{0};
        uint32_t shownFrame = kNeverShown;
    };

    struct AudioStreamInfo {
        uint8_t type = 0;
        uint8_t codec = 0;
        uint32_t sampleRate = 0;
        uint32_t channelCount = 0;
    };

    struct AudioQueue {
        MvMovieAudioFrameBuf* head = nullptr;
        MvMovieAudioFrameBuf* tail = nullptr;
        uint32_t count = 0;
        uint32_t bytes = 0;
    };

    void Fail();
    void Demultiplex();
    bool HasEnoughFrames() const;
    void InitMovieStreams();
    bool InitMovieTexture();
    void TakeTimeline();
    void DecodeAudio(MvMovieSound* background, MvMovieSound* soundtrack);
    bool UpdateAudioDecoding(uint32_t index);
    void DrainUnplayedAudio(MvMovieSound* background, MvMovieSound* soundtrack);
    bool UpdateVideoDecoding();
    void UpdateVideoFrame();
    void FinishConversion();
    void StartConversion(FrameSlot& slot);
    bool YUVtoRGB(const mwmofilterYuvImage& image, unsigned char* buffer);
    void WaitForConversion();
    void PushTimestamp(uint64_t timestamp);
    uint64_t PopTimestamp();
    bool IsBefore(const FrameSlot& slot, uint32_t loop, double limit) const;
    void ReleaseSlot(FrameSlot& slot);
    void FreeAudioQueue(AudioQueue& queue);
    MvMovieAudioFrameBuf* TakeAudioFrame(uint32_t index, unsigned char*& buffer, uint32_t& capacity);
    static uint32_t QueueOf(uint32_t index) { return index == 0 ? 0 : 1; }

    std::atomic<uint32_t> muiFlags{0};
    uint32_t muiTextureWidth = 0;
    uint32_t muiPictureWidth = 0;
    uint32_t muiPictureHeight = 0;
    FrameSlot maSlots[kFrameSlots];
    uint32_t muiLoopCounter = 0;
    uint64_t muiLastTimestamp = 0;
    uint8_t mucWriteSlot = 0;
    uint8_t mucReadSlot = 0;
    // The write slot's picture was stopped half-converted: it keeps its timestamp.
    bool mbReconvert = false;
    uint64_t maTimestamps[kTimestampSlots];
    uint8_t mucTimestampWrite = 0;
    uint8_t mucTimestampRead = 0;
    uint32_t muiAudioStreamCount = 0;
    uint32_t maAudioStreamIds[kMaxAudioStreams] = {};
    uint32_t muiVideoStreamId = kNoStream;
    uint32_t muiTimelineStreamId = kNoStream;
    AudioStreamInfo maAudioInfos[kMaxAudioStreams];
    uint8_t maTimeline[16] = {};
    MvMovieFsReader* mpReader = nullptr;
    mw::mo::demux::Demuxer* mpDemuxer = nullptr;
    mw::mo::mobiclip::Decoder* mpVideoDecoder = nullptr;
    mw::mo::deblock::Filter* mpDeblocking = nullptr;
    mw::mo::imaadpcm::Decoder* mapAudioDecoders[kAudioQueues] = {};
    AudioQueue maAudioQueues[kAudioQueues];
    // Guards the audio queues between the decoding and the sound threads.
    BUCriticalSection mAudioLock;
};
