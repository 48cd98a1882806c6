/*
 * Drives the movie decoder and the sound bridge without a movie object around them. The decoder
 * tests write a movie, or a damaged one, to the card and then alternate decoding passes with
 * draining the stream worker, so every read completes on the test's thread at a known point.
 * Pictures are asked for by loop number and time and checked by grey level, while audio is pulled
 * from the other end and compared sample by sample with what the writer's encoder reported. The
 * bridge tests at the end need no card or decoder: they feed the bridge from a counting callback,
 * so each expected sample can be worked out by hand.
 */
#include "Engine/Movie/3ds/MvMovieDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../Audio2/ADTestAudioEvents.h"
#include "../Audio2/ADTestAudioInput.h"
#include "../Streaming/STIOTestFixture.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Movie/3ds/MVMobiclipToSnd.h"
#include "Engine/Movie/3ds/MvMovieSound.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "support/audio/AudioInputPluginRecorder.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/MovieWriter.h"

namespace MvMovieDecoderTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::MovieWriter;

constexpr uint32_t kEventId = 0x1234;

// Holds the audio manager and the one event the movie sounds post. Decoders and sounds are locals
// of the test bodies, so they are gone before TearDown ends the decoder's static state.
class MvMovieDecoderTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        MvMovieDecoder::StaticInit();
        // The frame counter and the sound recorder are static state shared by the tests, so
        // without a reset a test would start with the counts and trace left by the one before.
        GRFrameCounterStandIn::Reset();
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        // Published through the global pointer before the event is added and before a test builds
        // a sound.
        gpAudio2MgrPtr = mAudio.get();
        mEvents = std::make_unique<ADTestAudioEvents>();
        kEvent = mEvents->Add(kEventId);
    }

    void TearDown() override
    {
        // The manager is destroyed before the events, the reverse of the order in which SetUp made
        // them.
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mEvents.reset();
        SoundEngineRecorder::Reset();
        MvMovieDecoder::StaticTerminate();
        STIOTest::TearDown();
    }

    // Runs decoding passes (with the worker's reads) until done says so.
    template <class Done>
    bool Pump(MvMovieDecoder& decoder, Done done, MvMovieSound* sound = nullptr)
    {
        // The limit turns a decoder that never gets there into a failed expectation instead of a
        // hung test.
        for (int pass = 0; pass < 400; ++pass) {
            // Checked before the pass, so a condition that already holds costs no decoding, and
            // once more after the last pass. The callable may therefore run 401 times, which
            // matters because several tests fetch a frame and advance the frame counter inside it.
            if (done())
                return true;
            decoder.ExecuteDecoding(sound, nullptr);
            Drain();
        }
        return done();
    }

    // True also when the decoder has failed, so that a failure ends the wait at once. Tests that
    // need a working movie check HasFailed separately.
    bool PumpUntilReady(MvMovieDecoder& decoder)
    {
        return Pump(decoder, [&] {
            return decoder.HasFailed() || (decoder.IsAllBuffersFilled() && decoder.IsFirstFrameReady());
        });
    }

    // Byte offset of pixel (x, y) in a converted picture: rows of 8 x 8
    // tiles, Z order inside a tile.
    static uint32_t PixelOffset(uint32_t x, uint32_t y, uint32_t textureWidth)
    {
        // Interleaves the low three bits of x and y, with x in the even places. For x = 5 and y =
        // 3, x gives 1 + 16 and y gives 2 + 8, so the pixel is number 27 of its tile.
        uint32_t morton = 0;
        for (uint32_t bit = 0; bit < 3; ++bit)
            morton |= (((x >> bit) & 1u) << (2 * bit)) | (((y >> bit) & 1u) << (2 * bit + 1));
        // Full tile rows above, then whole tiles to the left, then the place in the tile, at 3
        // bytes a pixel. For (399, 239) in a 512 wide texture: 29 * 12288 + (49 * 64 + 63) * 3 =
        // 365949, inside the 368640 bytes of the buffer.
        return (y / 8) * textureWidth * 8 * 3 + ((x / 8) * 64 + morton) * 3;
    }

    // Expands video range luma, where 16 is black and 235 is white, to 0..255 in fixed point: 1192
    // / 1024 is about 255 / 219 and the 512 rounds. Luma 100 gives 100640 >> 10 = 98. Values below
    // 16 go negative in int and are clamped to 0.
    static uint8_t LumaToGrey(uint8_t y)
    {
        return static_cast<uint8_t>(std::clamp(((y - 16) * 1192 + 512) >> 10, 0, 255));
    }

    std::unique_ptr<ADAudio2Mgr> mAudio;
    std::unique_ptr<ADTestAudioEvents> mEvents;
    ResourceHandle kEvent = kNoResourceHandle;
};

TEST_F(MvMovieDecoderTest, PicturesOfAWrittenMovieComeOutInOrderAtTheirTimes)
{
    romwriter::TestMovieParams params;
    params.width = 400;
    params.height = 240;
    params.pictures = 8;
    params.channels = 0;
    Mount({{"Data/intro.moflex", romwriter::MakeTestMovie(params)}});
    MvMovieDecoder decoder("L:/intro.moflex", false, nullptr);
    ASSERT_TRUE(PumpUntilReady(decoder));
    ASSERT_FALSE(decoder.HasFailed());
    // The 400 pixel width is padded to the next power of two, but the height stays 240, as the
    // buffer size on the next line shows.
    EXPECT_EQ(decoder.GetTextureWidth(), 512u);
    EXPECT_EQ(decoder.GetFrameBufferSize(), 512u * 240u * 3u);
    EXPECT_EQ(decoder.GetDurationUs(), 8u * 1000000u / 30u);
    for (uint32_t picture = 0; picture < params.pictures; ++picture) {
        // A millisecond past the picture's start, so float rounding can't put the time just before
        // it and select the previous picture.
        const float time = static_cast<float>(picture) / 30.0f + 0.001f;
        void* frame = nullptr;
        // An earlier picture may still be returned while the wanted one is being decoded, so
        // frames are fetched until the grey matches. Each try counts as a new screen frame.
        ASSERT_TRUE(Pump(decoder, [&] {
            frame = decoder.GetVideoFrame(0, time);
            uint8_t grey = frame != nullptr ? static_cast<uint8_t*>(frame)[0] : 0;
            GRFrameCounterStandIn::Advance(1);
            return frame != nullptr && grey == LumaToGrey(romwriter::TestMovieLuma(picture));
        })) << picture;
        // The last pixel of the picture is of the same colour.
        const uint8_t* bytes = static_cast<uint8_t*>(frame);
        // The last visible pixel checks the tile order and the padded row length too. The + 1
        // picks the middle one of its three bytes.
        EXPECT_EQ(bytes[PixelOffset(399, 239, 512) + 1], LumaToGrey(romwriter::TestMovieLuma(picture))) << picture;
    }
    EXPECT_TRUE(Pump(decoder, [&] { return decoder.IsFinished(); }));
    EXPECT_FALSE(decoder.HasFailed());
}

// The movie is far smaller than one ring slot: every lap is a read of its own.
TEST_F(MvMovieDecoderTest, LoopingMoviePicturesOfTheNextLoopWaitForTheClockToWrap)
{
    romwriter::TestMovieParams params;
    params.pictures = 4;
    params.channels = 0;
    Mount({{"Data/loop.moflex", romwriter::MakeTestMovie(params)}});
    MvMovieDecoder decoder("L:/loop.moflex", true, nullptr);
    ASSERT_TRUE(PumpUntilReady(decoder));
    // Late in loop 0 the pictures of loop 1 are not shown yet.
    Pump(decoder, [&] {
        // Four pictures at 30 a second last 0.133 s, so 0.12 s falls in the last one, picture 3,
        // which starts at 0.1 s. The first argument is the clock's loop.
        decoder.GetVideoFrame(0, 0.12f);
        GRFrameCounterStandIn::Advance(1);
        return decoder.GetLoopCounter() >= 1;
    });
    // The result of the wait above is ignored, so this is where a reader that never wrapped is
    // caught.
    ASSERT_GE(decoder.GetLoopCounter(), 1u);
    // The reader has wrapped; the pictures of loop 1 are decoded in the
    // next passes, and still the last picture of loop 0 stays.
    for (int pass = 0; pass < 10; ++pass) {
        void* late = decoder.GetVideoFrame(0, 0.12f);
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(late)[0], LumaToGrey(romwriter::TestMovieLuma(3))) << pass;
        GRFrameCounterStandIn::Advance(1);
        decoder.ExecuteDecoding(nullptr, nullptr);
        Drain();
    }
    // Once the clock has wrapped, loop 1 starts again at its first picture.
    void* wrapped = decoder.GetVideoFrame(1, 0.001f);
    ASSERT_NE(wrapped, nullptr);
    // Only the loop number passed in tells this request from one at the start of loop 0. Getting
    // picture 0 shows that the pictures of loop 1 were kept while loop 0 was still on screen.
    EXPECT_EQ(static_cast<uint8_t*>(wrapped)[0], LumaToGrey(romwriter::TestMovieLuma(0)));
    EXPECT_FALSE(decoder.IsFinished());
}

// Whatever the file holds, the decoder fails or ends: it never reads past
// the data (the sanitizers watch) and never hangs.
TEST_F(MvMovieDecoderTest, TruncatedOrHostileMoviesEndCleanly)
{
    romwriter::TestMovieParams params;
    params.pictures = 3;
    const Bytes good = romwriter::MakeTestMovie(params);
    // Returns a copy of the good movie with one 32-bit word replaced, lowest byte first. The
    // offset must leave four bytes before the end.
    auto withWord = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // Byte 60: 12 bytes of header and three entries of 16 bytes come before the first frame. The
    // rows below patch the frame's stream number at that offset and its size 4 bytes later.
    const size_t firstFrame = 12 + 3 * 16;
    // The last column separates two outcomes. Damage in the header or stream table makes the
    // decoder fail, while damage in the frames only ends the movie early, without a failure.
    const struct {
        const char* name;
        Bytes bytes;
        bool fails;
    } rows[] = {
        {"empty", {}, true},
        {"half a header", Bytes(good.begin(), good.begin() + 8), true},
        {"no stream table", Bytes(good.begin(), good.begin() + 20), true},
        {"bad version", withWord(4, 0x00010009), true},
        {"huge frame limit", withWord(8, 0x7FFFFFFF), true},
        {"picture too wide", withWord(12 + 4, 2000), true},
        {"odd picture", withWord(12 + 4, 63), true},
        {"cut in a frame", Bytes(good.begin(), good.end() - 10), false},
        {"frame larger than the limit", withWord(firstFrame + 4, 0x00FFFFFF), false},
        {"frame of an unknown stream", withWord(firstFrame, 7), false},
    };
    for (const auto& row : rows) {
        // The row's index, taken from its address in the array, gives each movie its own name. The
        // decoder's path drops the five characters of "Data/", so row 0 is opened as
        // "L:/m0.moflex".
        const std::string name = std::string("Data/m") + std::to_string(&row - rows) + ".moflex";
        Mount({{name, row.bytes}});
        MvMovieDecoder decoder(("L:/" + name.substr(5)).c_str(), false, nullptr);
        EXPECT_TRUE(Pump(decoder, [&] {
            // 100 seconds is far beyond a three picture movie, so no picture is held back for its
            // time and the end can be reached.
            decoder.GetVideoFrame(0, 100.0f);
            GRFrameCounterStandIn::Advance(1);
            return decoder.IsFinished();
        })) << row.name;
        EXPECT_EQ(decoder.HasFailed(), row.fails) << row.name;
        // Each row mounts a card of its own under the same name.
        nn::fs::Unmount("ROM:");
    }
}

TEST_F(MvMovieDecoderTest, MissingFileFailsInsteadOfStopping)
{
    // The card is mounted but empty, so the drive exists and just the file is missing.
    Mount({});
    MvMovieDecoder decoder("L:/nowhere.moflex", false, nullptr);
    EXPECT_TRUE(Pump(decoder, [&] { return decoder.HasFailed(); }));
}

// Unlike the bad version row above, which keeps the first four bytes of a good movie and fails, a
// file of other content counts as playable: 400 x 240, black, with a duration above zero.
TEST_F(MvMovieDecoderTest, AnotherKindOfFilePlaysAsABlackPlaceholder)
{
    Mount({{"Data/other.moflex", Pattern(5000)}});
    MvMovieDecoder decoder("L:/other.moflex", false, nullptr);
    ASSERT_TRUE(PumpUntilReady(decoder));
    ASSERT_FALSE(decoder.HasFailed());
    EXPECT_EQ(decoder.GetPictureWidth(), 400u);
    EXPECT_EQ(decoder.GetPictureHeight(), 240u);
    EXPECT_GT(decoder.GetDurationUs(), 0u);
    void* frame = decoder.GetVideoFrame(0, 0.0f);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(frame)[0], 0u);
}

// The sound pulls the decoded tone through its audio input; what arrives is
// what the writer's encoder decodes to.
TEST_F(MvMovieDecoderTest, SoundDeliversTheDecodedAudioAndClocksTheMovie)
{
    MovieWriter writer;
    const uint32_t video = writer.AddVideoStream(16, 16);
    const uint32_t audio = writer.AddAudioStream(32000, 2);
    std::vector<int16_t> expected;
    // Each audio frame holds 1000 samples per channel, which at 32000 Hz last 31250 microseconds,
    // the step between timestamps.
    for (uint32_t frame = 0; frame < 6; ++frame) {
        std::vector<int16_t> pcm(2 * 1000);
        // The subtraction is unsigned and may wrap, but the cast brings it back to -10000..9999.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>((frame * 977 + i * 131) % 20000 - 10000);
        std::vector<int16_t> decoded;
        // Encoding may lose detail, so the expected samples are the decoded ones the encoder hands
        // back, not the source PCM.
        writer.AddFrame(audio, frame * 31250, MovieWriter::EncodeAudio(pcm, 2, &decoded));
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        writer.AddFrame(video, frame * 31250, MovieWriter::EncodeSolidPicture(16, 16, 100, 128, 128));
    }
    Mount({{"Data/tone.moflex", writer.Finish()}});
    MvMovieDecoder decoder("L:/tone.moflex", false, nullptr);
    ASSERT_TRUE(PumpUntilReady(decoder));
    // The stream's data must have been read first, hence the wait above. The sound is then
    // initialised, and only after that is the decoder told that audio has started.
    ASSERT_TRUE(decoder.InitMovieAudio(0));
    // The sound pulls through this callback with the decoder as its cookie. The decoder is
    // declared first and so outlives the sound.
    MvMovieSound sound(nullptr, kEvent, &MvMovieDecoder::GetAudioData, &decoder);
    // 6000 is the total per channel, 6 frames of 1000 samples, and the last argument turns looping
    // off.
    ASSERT_TRUE(sound.Init(0, 2, 32000, 6000, false));
    decoder.SetAudioStarted();
    const ADAudioHandle* posted = mAudio->ResolveHandle(sound.GetAudioHandle());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->GetEventId(), kEventId);
    EXPECT_NE(posted->GetPlayingId(), 0u);
    ADAudioInput* input = posted->GetInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetFormat().uChannelMask, 3u);

    std::vector<int16_t> left(256);
    std::vector<int16_t> right(256);
    std::vector<int16_t> got;
    bool more = true;
    float lastTime = 0.0f;
    // At 256 frames a pull, 6000 samples need at least 24 pulls. The larger limit leaves room for
    // pulls that bring fewer and still ends the loop if the input never does.
    for (int pull = 0; pull < 500 && more; ++pull) {
        decoder.ExecuteDecoding(&sound, nullptr);
        Drain();
        uint16_t frames = 0;
        more = PullAudioInput(*input, left.data(), right.data(), 256, 2, frames);
        for (uint16_t i = 0; i < frames; ++i) {
            // The input delivers separate planes, while the expected samples are interleaved.
            got.push_back(left[i]);
            got.push_back(right[i]);
        }
        const float time = sound.GetTimePlayed();
        EXPECT_GE(time, lastTime);
        lastTime = time;
    }
    EXPECT_FALSE(more);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(sound.GetBridge()->GetDeliveredSamples(), 6000u);
    // The movie's clock follows the samples delivered: 6000 / 32000 = 0.1875 s.
    EXPECT_FLOAT_EQ(sound.GetTimePlayed(), 6000.0f / 32000.0f);
    // Empties the trace, so that what is taken next holds only the calls made by Stop.
    SoundEngineRecorder::TakeTrace();
    sound.Stop();
    const std::vector<std::string> trace = SoundEngineRecorder::TakeTrace();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("ExecuteActionOnEvent ev=0x00001234 action=0"), std::string::npos) << trace[0];
    EXPECT_NE(trace[0].find("fade=0 curve=9"), std::string::npos) << trace[0];
}

// The same tone played by the sound engine's audio-input source on its own
// audio thread: it finds the input through the sound's playing id and
// receives exactly the decoded PCM.
TEST_F(MvMovieDecoderTest, TheAudioInputSourcePlaysTheDecodedToneOnItsThread)
{
    // Declared first and so destroyed last, after the sound and the decoder, and also when an
    // ASSERT leaves the test early.
    struct PluginReset {
        ~PluginReset() { AudioInputPluginRecorder::Reset(); }
    } reset;
    MovieWriter writer;
    const uint32_t video = writer.AddVideoStream(16, 16);
    const uint32_t audio = writer.AddAudioStream(32000, 2);
    std::vector<int16_t> expected;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        std::vector<int16_t> pcm(2 * 1000);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>((frame * 331 + i * 97) % 16000 - 8000);
        std::vector<int16_t> decoded;
        writer.AddFrame(audio, frame * 31250, MovieWriter::EncodeAudio(pcm, 2, &decoded));
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        writer.AddFrame(video, frame * 31250, MovieWriter::EncodeSolidPicture(16, 16, 100, 128, 128));
    }
    Mount({{"Data/tone.moflex", writer.Finish()}});
    MvMovieDecoder decoder("L:/tone.moflex", false, nullptr);
    ASSERT_TRUE(PumpUntilReady(decoder));
    ASSERT_TRUE(decoder.InitMovieAudio(0));
    MvMovieSound sound(nullptr, kEvent, &MvMovieDecoder::GetAudioData, &decoder);
    ASSERT_TRUE(sound.Init(0, 2, 32000, 4000, false));
    decoder.SetAudioStarted();
    const ADAudioHandle* posted = mAudio->ResolveHandle(sound.GetAudioHandle());
    ASSERT_NE(posted, nullptr);
    const uint32_t playing = posted->GetPlayingId();
    AudioInputPluginRecorder::SetAudioInputCallbacks(&ADAudioInput::SeAudioInputPluginExecuteCallback,
                                                     &ADAudioInput::SeAudioInputPluginGetFormatCallback,
                                                     &ADAudioInput::SeAudioInputPluginGetGainCallback);
    // The source starts with an empty format, so the rate and channel mask checked next must have
    // come from the format callback.
    AudioInputPluginRecorder::StartSource(playing, SeAudioFormat{}, 256);
    EXPECT_EQ(AudioInputPluginRecorder::GetSourceFormat(playing).uSampleRate, 32000u);
    EXPECT_EQ(AudioInputPluginRecorder::GetSourceFormat(playing).uChannelMask, 3u);
    for (int frame = 0; frame < 500 && AudioInputPluginRecorder::IsPlaying(playing); ++frame) {
        // Decoding runs before each audio frame, so the source has new data to pull.
        decoder.ExecuteDecoding(&sound, nullptr);
        Drain();
        AudioInputPluginRecorder::RunFrames(1);
    }
    // Shows that the source stopped because the data ran out and not because the loop reached its
    // limit.
    EXPECT_EQ(AudioInputPluginRecorder::GetLastState(playing), AudioInputPluginRecorder::kNoMoreData);
    EXPECT_EQ(AudioInputPluginRecorder::TakeOutput(playing), expected);
    sound.Stop();
}

TEST_F(MvMovieDecoderTest, AudioStreamsWithoutAPlayableChannelCountGetNoSound)
{
    // The pictures must still become ready in both cases. Both the decoder and the sound have to
    // refuse such a stream, since each is asked separately.
    for (uint32_t channels : {0u, 3u}) {
        MovieWriter writer;
        writer.AddVideoStream(16, 16);
        writer.AddAudioStream(32000, channels);
        // Stream 0 is the video stream, added first. The audio stream gets no frames.
        writer.AddFrame(0, 0, MovieWriter::EncodeSolidPicture(16, 16, 100, 128, 128));
        const std::string name = "Data/c" + std::to_string(channels) + ".moflex";
        Mount({{name, writer.Finish()}});
        MvMovieDecoder decoder(("L:/" + name.substr(5)).c_str(), false, nullptr);
        ASSERT_TRUE(PumpUntilReady(decoder)) << channels;
        EXPECT_FALSE(decoder.InitMovieAudio(0)) << channels;
        MvMovieSound sound(nullptr, kEvent, &MvMovieDecoder::GetAudioData, &decoder);
        EXPECT_FALSE(sound.Init(0, channels, 32000, 100, false)) << channels;
        nn::fs::Unmount("ROM:");
    }
}

// A callback that hands out chunks of a counting pattern.
struct ChunkSource {
    // 4096 bytes are 2048 samples, or 1024 stereo frames.
    uint32_t chunkBytes = 4096;
    uint32_t chunks = 100;
    int16_t next = 0;

    // Buffer and capacity are passed by reference because a buffer that is too small is replaced
    // here, using the STIOBuffer allocator for both the free and the new block. The old content
    // need not be copied, as the whole chunk is written afresh. When no chunks are left it returns
    // false with a size of 0.
    static bool Give(void* cookie, uint32_t, unsigned char*& buffer, uint32_t& capacity, uint32_t& size)
    {
        auto* self = static_cast<ChunkSource*>(cookie);
        size = 0;
        if (self->chunks == 0)
            return false;
        --self->chunks;
        if (capacity < self->chunkBytes) {
            STIOBuffer::FreeBlock(buffer);
            buffer = static_cast<unsigned char*>(STIOBuffer::AllocBlock(self->chunkBytes, 16, MEMHEAP_CURRENT));
            capacity = self->chunkBytes;
        }
        for (uint32_t i = 0; i < self->chunkBytes / 2; ++i, ++self->next)
            std::memcpy(buffer + 2 * i, &self->next, 2);
        size = self->chunkBytes;
        return true;
    }
};

TEST(MVMobiclipToSndTest, AChunkIsServedInPiecesOfTheRequestedFrames)
{
    ChunkSource source;
    MVMobiclipToSnd bridge(SeAudioFormat(), 0, &ChunkSource::Give, &source, 48000, 1, false);
    int16_t left[256];
    int16_t right[256];
    uint16_t frames = 0;
    EXPECT_TRUE(bridge.GetAudioData(left, right, 256, 2, frames));
    EXPECT_EQ(frames, 256u);
    // Even counts go left and odd ones right, so left[n] is 2n and left[255] is 510.
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(right[0], 1);
    EXPECT_EQ(left[255], 510);
    // The rest of the 4096 bytes (768 frames) comes on the next pulls.
    EXPECT_TRUE(bridge.GetAudioData(left, right, 256, 2, frames));
    EXPECT_EQ(frames, 256u);
    // Frame 256 of the chunk starts at sample 512, so nothing was skipped or repeated. The count
    // of 99 below shows that one chunk served both pulls.
    EXPECT_EQ(left[0], 512);
    EXPECT_EQ(source.chunks, 99u);
}

TEST(MVMobiclipToSndTest, DeliveryStopsAtTheTotalOrWrapsWhenLooping)
{
    for (bool loop : {false, true}) {
        ChunkSource source;
        // More chunks than the 47 pulls use, so the total ends delivery and not the source.
        source.chunks = 1000;
        MVMobiclipToSnd bridge(SeAudioFormat(), 0, &ChunkSource::Give, &source, 48000, 1, loop);
        int16_t left[1024];
        int16_t right[1024];
        uint16_t frames = 0;
        uint32_t total = 0;
        // 46 pulls of 1024 frames make 47104, still below the total of 48000.
        for (int pull = 0; pull < 46; ++pull) {
            EXPECT_TRUE(bridge.GetAudioData(left, right, 1024, 2, frames));
            total += frames;
        }
        // The 47th pull passes the total: 48128 frames.
        const bool more = bridge.GetAudioData(left, right, 1024, 2, frames);
        // The pull that crosses the total still delivers its full 1024 frames, even when it
        // returns false, so a caller must use the frames before it looks at the result.
        total += frames;
        EXPECT_EQ(total, 48128u) << loop;
        EXPECT_EQ(more, loop);
        // When looping, the count wraps by the total: 48128 - 48000 = 128.
        EXPECT_EQ(bridge.GetDeliveredSamples(), loop ? 128u : 48128u) << loop;
        if (!loop) {
            EXPECT_FALSE(bridge.GetAudioData(left, right, 1024, 2, frames));
            EXPECT_EQ(frames, 0u);
        }
    }
}

TEST(MVMobiclipToSndTest, MonoWritesOnlyTheLeftPlane)
{
    ChunkSource source;
    MVMobiclipToSnd bridge(SeAudioFormat(), 0, &ChunkSource::Give, &source, 48000, 1, false);
    int16_t left[16] = {};
    int16_t right[16] = {};
    uint16_t frames = 0;
    EXPECT_TRUE(bridge.GetAudioData(left, right, 16, 1, frames));
    EXPECT_EQ(frames, 16u);
    // With one channel, consecutive samples go to consecutive frames, so left[15] is 15 and not 30
    // as in stereo.
    EXPECT_EQ(left[15], 15);
    EXPECT_EQ(right[15], 0);
    // A request for zero channels is refused and resets the frame count left by the previous pull.
    EXPECT_FALSE(bridge.GetAudioData(left, right, 16, 0, frames));
    EXPECT_EQ(frames, 0u);
}

} // namespace

} // namespace MvMovieDecoderTest_cpp
