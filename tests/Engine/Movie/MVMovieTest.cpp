/*
 * Checks a single movie object from the request to play it until it is idle again, using small
 * movies written in memory. No decoding thread runs here: a test mounts its files, asks for a
 * start, and then alternates Update calls with decoding passes, so each change of state happens at
 * a known step. A start needs one Update to make the decoder, passes until it is ready, and
 * another Update to begin playing. An end needs the decoder to finish, an Update to report it, and
 * graphics frames to go by before the picture objects are let go. Requester messages are recorded
 * and compared as whole lists, so an extra or repeated one fails the test. The last tests cover
 * how parameter records are read and copied.
 */
#include <bit>
#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../Audio2/ADTestAudioInput.h"
#include "Engine/Audio2/ADAudioInput.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Hud/HUDTestStrings.h"
#include "Engine/Movie/MovieTestFixture.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"
#include "host/host.h"

namespace MVMovieTest_cpp {

namespace {

using Ids = std::vector<unsigned>;
using romwriter::Bytes;
using romwriter::MovieWriter;

// Audio frames of 1,024 samples make a tenth of a second at this rate.
constexpr uint32_t kAudioRate = 10240;
constexpr uint32_t kAudioFrameSamples = 1024;

// A movie of 64 x 32 pictures at 30 a second for the duration, with audio
// streams of the given channel counts carrying audioSeconds of a tone.
Bytes AudioMovie(float seconds, float audioSeconds, std::vector<uint32_t> channels)
{
    // Streams are added in the order of the channels list, and that order gives the audio index
    // the tests use: {2, 1} makes stereo stream 0 and mono stream 1.
    MovieWriter writer;
    const uint32_t video = writer.AddVideoStream(64, 32);
    std::vector<uint32_t> audio;
    for (uint32_t count : channels)
        audio.push_back(writer.AddAudioStream(kAudioRate, count));
    const uint32_t timeline = writer.AddTimelineStream();
    // Times are in microseconds. The added half rounds to the nearest whole number instead of
    // cutting off, so 1.5 seconds gives 1500000.
    writer.AddFrame(timeline, 0, MovieWriter::Timeline(static_cast<uint64_t>(seconds * 1e6f + 0.5f)));
    // Rounded to whole audio frames: 0.2 seconds is 2048 samples, so 2 frames, and 1.6 seconds
    // gives 16. The length of the audio is independent of the duration in the timeline, which lets
    // a test make a movie whose sound runs out early.
    const uint32_t audioFrames = static_cast<uint32_t>(audioSeconds * kAudioRate / kAudioFrameSamples + 0.5f);
    const uint32_t pictures = static_cast<uint32_t>(seconds * 30.0f + 0.5f);
    // Runs to the longer of the two counts. Audio frame i is written beside picture i although it
    // covers three times as long, so audio lies ahead of the pictures in the file: frame 3, at 0.3
    // seconds, comes with picture 3, at 0.1 seconds.
    for (uint32_t i = 0; i < pictures || i < audioFrames; ++i) {
        for (size_t stream = 0; stream < audio.size(); ++stream) {
            if (i >= audioFrames)
                continue;
            // A stream declared with three channels is filled with mono data, as only one or two
            // channels are encoded here. The declared count is still three.
            const uint32_t count = channels[stream] == 2 ? 2 : 1;
            std::vector<int16_t> pcm(count * kAudioFrameSamples);
            // A repeating ramp between -2000 and 1999, the same in every frame: the first values
            // are -2000, -1903 and -1806.
            for (size_t s = 0; s < pcm.size(); ++s)
                pcm[s] = static_cast<int16_t>((s * 97) % 4000 - 2000);
            writer.AddFrame(audio[stream], uint64_t{i} * 100000, MovieWriter::EncodeAudio(pcm, count, nullptr));
        }
        if (i < pictures) {
            // The time is worked out from the index and not by adding steps, so the rounding does
            // not build up: 0, 33333, 66666, 100000. Each picture is one flat grey chosen by its
            // index, which lets a test tell from a single byte which picture is shown.
            writer.AddFrame(video, uint64_t{i} * 1000000 / 30,
                            MovieWriter::EncodeSolidPicture(64, 32, romwriter::TestMovieLuma(i), 128, 128));
        }
    }
    return writer.Finish();
}

// Fixture with one movie that the tests step by hand. Start stops at the decoder, StartPlaying
// goes on until pictures run, and PlayAudioUntil moves a sound forward without touching the
// movie's clock, so a test can set the played time and then see what one Update makes of it.
class MVMovieTest : public MovieTestFixture {
protected:
    // The messages must carry this handle back, both in the payload of 87 and in what the
    // requester receives.
    static constexpr MovieHandle kHandle = 3;

    // Plays until the decoder exists.
    MvMovieDecoder* Start(const MovieParams& params)
    {
        // The decoder is looked up after an Update because that is where the request is carried
        // out. The result is null when the start failed.
        mMovie.Play(params);
        mMovie.Update(kStep);
        return mMovie.GetDecoder();
    }

    // Runs the movie until it plays.
    MvMovieDecoder* StartPlaying(const MovieParams& params)
    {
        // The first Update, inside Start, makes the decoder and the one below turns a ready movie
        // into a playing one. The checks are EXPECT and not ASSERT because a fatal gtest check
        // cannot be used in a function that returns a value.
        MvMovieDecoder* decoder = Start(params);
        EXPECT_TRUE(DecodeUntilReady(mMovie));
        mMovie.Update(kStep);
        EXPECT_TRUE(mMovie.IsPlaying());
        return decoder;
    }

    // Feeds the sound engine's side: pulls the sound's audio input until
    // the sound has played the given samples, with decoding passes for more
    // data and the renderer taking the pictures of the played time (the
    // movie's clock is left alone).
    bool PlayAudioUntil(MvMovieSound* sound, uint32_t samples)
    {
        ADAudioInput* input = sound->GetBridge()->GetAudioInput(0);
        // Mask 3 is the left and right speaker bits together, so it means stereo. Any other mask
        // is pulled as one channel.
        const uint32_t channels = input->GetFormat().uChannelMask == 3u ? 2 : 1;
        int16_t left[256];
        int16_t right[256];
        // The limit turns a sound that stalls for good into a failed test instead of an endless
        // loop. Full pulls reach one second, 10240 samples, after 40 rounds.
        for (int pull = 0; pull < 4000; ++pull) {
            // Progress is read from the bridge and not from the frame count of the pull, so a pull
            // that brings nothing is simply tried again. Landing past the target counts as a
            // failure.
            const uint32_t delivered = sound->GetBridge()->GetDeliveredSamples();
            if (delivered >= samples)
                return delivered == samples;
            // Pictures have to be taken as the sound moves on, or they would fill the decoder's
            // buffers and hold back audio that lies further on in the file.
            Decode(mMovie);
            mMovie.GetDecoder()->GetVideoFrame(0, sound->GetTimePlayed());
            GRFrameCounterStandIn::Advance(1);
            // The last pull is cut to what is left, so that the played time ends exactly on the
            // target the tests calculate with.
            const uint32_t want = std::min<uint32_t>(256, samples - delivered);
            uint16_t frames = 0;
            PullAudioInput(*input, left, right, static_cast<uint16_t>(want), channels, frames);
        }
        return false;
    }

    // The first grey of the picture the movie's texture shows.
    uint8_t ShownGrey() const
    {
        // 0xFF stands for nothing to show. One byte is enough otherwise, because the whole picture
        // has the same grey.
        const GRTexture* texture = mMovie.GetMovieTexture();
        if (texture == nullptr || texture->GetTextureData() == nullptr)
            return 0xFF;
        return *static_cast<const uint8_t*>(texture->GetTextureData());
    }

    // The movie goes before the streaming that its reader uses; its stream
    // waits for its open to have run.
    void TearDown() override
    {
        Drain();
        mpMovie.reset();
        MovieTestFixture::TearDown();
    }

    // Held by pointer so that TearDown can destroy the movie while streaming still exists. A plain
    // member would live until the fixture's destructor, which runs after TearDown.
    std::unique_ptr<MVMovie> mpMovie = std::make_unique<MVMovie>(kHandle);
    // Must stay declared after mpMovie, since members are initialised in the order of declaration.
    // It refers to nothing once TearDown has reset the pointer.
    MVMovie& mMovie = *mpMovie;
};

// The extension is recognised whatever its case but kept as written, so "intro.MOFLEX" gets no
// second one. Backslashes become slashes and a leading slash is added.
TEST_F(MVMovieTest, NamesAreTakenFromTheCardRootWithTheExtensionAddedWhenMissing)
{
    Mount({{"intro.moflex", SilentMovie(3)},
           {"intro.MOFLEX", SilentMovie(3)},
           {"Movies/credits.moflex", SilentMovie(3)}});
    const struct {
        const char* name;
        const char* path;
    } rows[] = {
        {"intro", "/intro.moflex"},
        {"intro.MOFLEX", "/intro.MOFLEX"},
        {"intro.moflex", "/intro.moflex"},
        {"Movies\\credits", "/Movies/credits.moflex"},
    };
    // Each row has its own movie, which is destroyed at the end of the row. Decoding until ready
    // proves that the path leads to a mounted file and is not merely spelled as expected.
    for (const auto& row : rows) {
        MVMovie movie(1);
        movie.Play(Params(row.name));
        movie.Update(kStep);
        EXPECT_STREQ(movie.GetPathInUse(), row.path) << row.name;
        // The movie is found there.
        EXPECT_TRUE(DecodeUntilReady(movie)) << row.name;
    }
}

// Follows a silent movie of 12 pictures through its whole life: starting, playing, ending, and
// idle again with all flags clear.
TEST_F(MVMovieTest, PlayedMovieStartsPostsMessage87AndEndsWithMessage14Once)
{
    Mount({{"intro.moflex", SilentMovie(12, 400, 240)}});
    // The subtitle string: package 3, table 0, string 2.
    HUDTestStrings strings;
    // String 2 of this table is "Hello", and the two times given here must come back as the start
    // and end in the subtitle message.
    strings.Enter(3, {HUDTestStrings::Table({u"a", u"b", u"Hello"}, 0.25f, 1.5f)});
    MovieParams params = Params();
    params.mhSubtitleString = 0x00300002;
    params.muiSubtitleParam = 7;
    MvMovieDecoder* decoder = Start(params);
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStarting);
    // Nothing plays before the data is buffered and a picture is decoded.
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.IsPlaying());

    ASSERT_TRUE(DecodeUntilReady(mMovie));
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    // The flag is set although this movie plays no sound.
    EXPECT_TRUE(decoder->GetFlags() & MvMovieDecoder::kFlagAudioStarted);
    // Twelve pictures at 30 a second last 0.4 seconds.
    EXPECT_FLOAT_EQ(mMovie.GetMovieDuration(), 0.4f);
    ASSERT_EQ(mRecorder.mSubtitles.size(), 1u) << "the subtitle object is told at once";
    const HUDSubtitleMsgData& subtitle = mRecorder.mSubtitles[0];
    EXPECT_EQ(subtitle.mhString, 0x00300002u);
    EXPECT_EQ(subtitle.muiMovieValue, 7u);
    // The field is an unsigned integer that carries the bits of a float here, the movie's
    // duration, so it has to be cast back bit by bit and not converted.
    EXPECT_EQ(std::bit_cast<float>(subtitle.muiInfoOrTime), 0.4f);
    EXPECT_EQ(subtitle.muiSubStringCount, 1u);
    EXPECT_EQ(subtitle.mfStart, 0.25f);
    EXPECT_EQ(subtitle.mfEnd, 1.5f);

    mMovie.Update(kStep);
    // Message 87 goes to the delayed list and not straight to the requester, and it is looked for
    // one Update after playback began. Its payload is the four bytes of the movie's handle.
    EXPECT_EQ(DelayedMessages(), Ids({87}));
    const GLPostedMessage* started = mLogicMgr->GetDelayedList().GetHead();
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(started->muiLength, 4u);
    EXPECT_EQ(*static_cast<const uint32_t*>(started->mpPayload), kHandle);
    // The first picture makes the texture and the quad, and is shown.
    ASSERT_NE(mMovie.GetMovieTexture(), nullptr);
    EXPECT_EQ(ShownGrey(), PictureGrey(0));
    // The texture sides are the next powers of two, 400 to 512 and 240 to 256, while the quad
    // keeps the size of the picture.
    EXPECT_EQ(mMovie.GetMovieTexture()->GetHeader().muiWidth, 512u);
    EXPECT_EQ(mMovie.GetMovieTexture()->GetHeader().muiHeight, 256u);
    EXPECT_TRUE(QuadIs(mMovie, 400, 240, SCREEN_TOP));

    // Without sound the movie runs on its own clock; its end is noticed by
    // the decoder once the pictures run out.
    // The subtitle (59) went to the requester, which is also the subtitle object.
    ASSERT_TRUE(RunUntil(mMovie, [&] { return Received(14); }));
    EXPECT_EQ(Messages(), Ids({59, 14}));
    EXPECT_EQ(mRecorder.mHandles.back(), kHandle);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagEnding);
    // The last picture, index 11, stays visible while the movie is ending.
    EXPECT_EQ(ShownGrey(), PictureGrey(11));
    // The renderer may still draw it for three graphics frames.
    for (int frame = 0; frame < 2; ++frame) {
        // Update alone does not free anything: the decoder has to survive two graphics frames
        // after the end and is gone at the Update after the third.
        GRFrameCounterStandIn::Advance(1);
        mMovie.Update(kStep);
        EXPECT_NE(mMovie.GetDecoder(), nullptr) << frame;
    }
    GRFrameCounterStandIn::Advance(1);
    mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetDecoder(), nullptr);
    EXPECT_EQ(mMovie.GetMovieTexture(), nullptr);
    EXPECT_EQ(mMovie.GetQuadBuf(), nullptr);
    // No flags means idle. The message list is compared again afterwards to show that the clean-up
    // sends no second 14.
    EXPECT_EQ(mMovie.GetFlags(), 0u);
    EXPECT_EQ(Messages(), Ids({59, 14}));
}

// Prepare goes through the same buffering as Play but stops short of playback until PlayPrepared
// is called.
TEST_F(MVMovieTest, PreparedMovieSendsMessage114OnceAndPlaysOnlyWhenTold)
{
    Mount({{"intro.moflex", SilentMovie()}});
    mMovie.Prepare(Params());
    mMovie.Update(kStep);
    ASSERT_TRUE(DecodeUntilReady(mMovie));
    // Four more rounds while ready would expose a message 114 sent on each Update, or a movie that
    // starts by itself.
    for (int frame = 0; frame < 4; ++frame) {
        Decode(mMovie);
        mMovie.Update(kStep);
    }
    EXPECT_EQ(Messages(), Ids({114}));
    EXPECT_EQ(mRecorder.mHandles.back(), kHandle);
    EXPECT_FALSE(mMovie.IsPlaying());
    EXPECT_TRUE(DelayedMessages().empty());

    mMovie.PlayPrepared();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    // Both flags have to go when playback begins, so that the movie is no longer taken for one
    // that waits to be told.
    EXPECT_FALSE(mMovie.GetFlags() & (MVMovie::kFlagPrepared | MVMovie::kFlagReadySent));
    mMovie.Update(kStep);
    EXPECT_EQ(DelayedMessages(), Ids({87}));
    EXPECT_EQ(Messages(), Ids({114}));
}

// A start that cannot happen tells the requester 115 then 14 and leaves the
// movie idle, ready for another one.
TEST_F(MVMovieTest, StartThatCannotHappenSends115Then14)
{
    const Bytes good = SilentMovie(3);
    // The broken file is the first 8 bytes of a good one: it can be opened, but no movie can be
    // read from it.
    Mount({{"intro.moflex", good}, {"broken.moflex", Bytes(good.begin(), good.begin() + 8)}});
    enum class Failure { NoStreams, MissingFile, UnusableFile, MissingMovieResource, MissingTextureResource };
    for (Failure failure : {Failure::NoStreams, Failure::MissingFile, Failure::UnusableFile,
                            Failure::MissingMovieResource, Failure::MissingTextureResource}) {
        const int row = static_cast<int>(failure);
        // The recorder is shared by all rows, so the calls of the row before have to be cleared
        // for the list below to match.
        mRecorder.mCalls.clear();
        MVMovie movie(2);
        MovieParams params = Params(failure == Failure::MissingFile    ? "nowhere"
                                    : failure == Failure::UnusableFile ? "broken"
                                                                       : "intro");
        if (failure == Failure::MissingTextureResource)
            params.mhTextureResource = 0x00010001;
        // Without streaming no reader can be made: the start fails at once.
        if (failure == Failure::NoStreams)
            gpStreamMgrPtr = nullptr;
        // Only this row starts from a resource. The others go by name, where the choice above
        // decides whether the file exists and is whole.
        if (failure == Failure::MissingMovieResource)
            movie.PlayFromResource(0x00020001, params);
        else
            movie.Play(params);
        movie.Update(kStep);
        // Streaming comes back before the file rows run their decoding passes and before the
        // second start below, both of which need it.
        gpStreamMgrPtr = mStreamMgr.get();
        // A file is found missing or unusable by the decoding passes, while
        // the movie starts.
        if (failure == Failure::MissingFile || failure == Failure::UnusableFile) {
            // The two file failures show up later than the rest: after the first Update the movie
            // is still starting and has sent nothing. The other three have already failed by now.
            EXPECT_TRUE(movie.GetFlags() & MVMovie::kFlagStarting) << row;
            EXPECT_TRUE(Messages().empty()) << row;
            EXPECT_FALSE(DecodeUntilReady(movie)) << row;
            movie.Update(kStep);
        }
        EXPECT_EQ(Messages(), Ids({115, 14})) << row;
        EXPECT_EQ(movie.GetFlags(), 0u) << row;
        EXPECT_EQ(movie.GetDecoder(), nullptr) << row;

        // The same object is started again with a good movie, to show that the failed start left
        // nothing behind that blocks the next one.
        movie.Play(Params());
        movie.Update(kStep);
        EXPECT_TRUE(movie.GetFlags() & MVMovie::kFlagStarting) << row;
        EXPECT_TRUE(DecodeUntilReady(movie)) << row;
    }
}

// A pause that arrives before playback cannot stop a running clock, so it keeps the ready movie
// from starting instead.
TEST_F(MVMovieTest, PauseWhileStartingHoldsTheStartUntilUnpaused)
{
    Mount({{"intro.moflex", SilentMovie()}});
    Start(Params());
    mMovie.GLPause();
    mMovie.Update(kStep);
    ASSERT_TRUE(DecodeUntilReady(mMovie));
    mMovie.Update(kStep);
    // A second Update shows that the start is held and not just one frame late.
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.IsPlaying());
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPaused);
    // The request stays pending next to the paused flag while the movie is starting. On a playing
    // movie, in the next test, one Update uses it up.
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPauseRequested);

    // Unpausing while starting only clears paused: the start goes on.
    mMovie.GLUnPause();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    mMovie.Update(kStep);
    // One Update after the start, no trace of the pause may be left, or the movie could stop again
    // on an old request.
    EXPECT_FALSE(mMovie.GetFlags() &
                 (MVMovie::kFlagsPaused | MVMovie::kFlagPauseRequested | MVMovie::kFlagUnpauseRequested));
}

TEST_F(MVMovieTest, PauseAndUnpauseWhilePlaying)
{
    Mount({{"intro.moflex", SilentMovie()}});
    StartPlaying(Params());
    mMovie.GLPause();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPaused);
    EXPECT_FALSE(mMovie.GetFlags() & MVMovie::kFlagPauseRequested);
    // A paused movie still counts as playing.
    EXPECT_TRUE(mMovie.IsPlaying());

    mMovie.GLUnPause();
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.GetFlags() & (MVMovie::kFlagsPaused | MVMovie::kFlagUnpauseRequested));
}

// A stop takes several steps: Update passes it to the decoder, a decoding pass carries it out, and
// a later Update reports it. That is why no message may have been sent after the first Update.
TEST_F(MVMovieTest, StopWhilePlayingEndsThroughTheDecoder)
{
    Mount({{"intro.moflex", SilentMovie()}});
    MvMovieDecoder* decoder = StartPlaying(Params());
    mMovie.Stop();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopping);
    EXPECT_TRUE(decoder->GetFlags() & MvMovieDecoder::kFlagStopRequested);
    EXPECT_TRUE(Messages().empty());

    // The next decoding pass closes the reader and reports the end.
    EXPECT_FALSE(mMovie.ExecuteDecoding());
    EXPECT_TRUE(decoder->IsFinished());
    mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
    // Four frames is past the three for which the renderer may still draw the picture, so the next
    // Update can let everything go.
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetFlags(), 0u);
}

// A stop during the start is remembered and not acted on at once. The Update that begins playback
// also takes up the request, so its flag is gone and the decoder has been told.
TEST_F(MVMovieTest, StopRequestedWhileStartingStopsAsSoonAsItPlays)
{
    Mount({{"intro.moflex", SilentMovie()}});
    MvMovieDecoder* decoder = Start(Params());
    mMovie.Stop();
    mMovie.Update(kStep);
    ASSERT_TRUE(DecodeUntilReady(mMovie));
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopping);
    EXPECT_FALSE(mMovie.GetFlags() & MVMovie::kFlagStopRequested);
    EXPECT_TRUE(decoder->GetFlags() & MvMovieDecoder::kFlagStopRequested);
}

// The movie becomes idle as after a stop, but the requester gets no message 14.
TEST_F(MVMovieTest, CancelledMovieEndsWithoutMessages)
{
    Mount({{"intro.moflex", SilentMovie()}});
    StartPlaying(Params());
    mMovie.Cancel();
    EXPECT_TRUE(RunUntil(mMovie, [&] { return mMovie.GetFlags() == 0; }));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MVMovieTest, PlayWhilePlayingStopsTheCurrentMovieFirst)
{
    Mount({{"first.moflex", SilentMovie()}, {"second.moflex", SilentMovie()}});
    StartPlaying(Params("first"));
    // The new parameters have to be kept until the first movie has gone. The steps below are the
    // usual end of a stopped movie, followed by one more Update for the start of the second.
    mMovie.Play(Params("second"));
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopRequested);
    mMovie.Update(kStep);
    mMovie.ExecuteDecoding();
    mMovie.Update(kStep);
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    mMovie.Update(kStep);
    EXPECT_STREQ(mMovie.GetPathInUse(), "/second.moflex");
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStarting);
    EXPECT_TRUE(DecodeUntilReady(mMovie));
}

TEST_F(MVMovieTest, SoundsStartWithPlaybackOnTheirAudioStreams)
{
    // The sounds have 0.2 seconds of data in a movie of 1.5 seconds, so the checks can tell the
    // promised length from what the file holds.
    Mount({{"intro.moflex", AudioMovie(1.5f, 0.2f, {2, 1})}});
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = kBackgroundEvent;
    params.mhSoundtrackAudioEvent = kSoundtrackEvent;
    params.muiSecondAudioTrack = 1;
    Start(params);
    ASSERT_TRUE(DecodeUntilReady(mMovie));
    ASSERT_EQ(mMovie.GetDecoder()->GetAudioStreamCount(), 2u);
    mMovie.Update(kStep);
    ASSERT_TRUE(mMovie.IsPlaying());
    MvMovieSound* background = mMovie.GetBackgroundSound();
    MvMovieSound* soundtrack = mMovie.GetSoundtrackSound();
    ASSERT_NE(background, nullptr);
    ASSERT_NE(soundtrack, nullptr);
    EXPECT_EQ(background->GetAudioIndex(), 0u);
    EXPECT_EQ(soundtrack->GetAudioIndex(), 1u);
    // The total comes from the movie's duration and not from the audio in the file: 1.5 seconds at
    // 10240 a second is 15360 samples, although only 2048 are there.
    EXPECT_EQ(background->GetBridge()->GetTotalSamples(), 15360u);
    EXPECT_EQ(soundtrack->GetBridge()->GetTotalSamples(), 15360u);
    const ADAudioHandle* first = SoundOf(background);
    const ADAudioHandle* second = SoundOf(soundtrack);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetEventHandle(), kBackgroundEvent);
    EXPECT_EQ(first->GetEventId(), kBackgroundEventId);
    EXPECT_NE(first->GetPlayingId(), 0u);
    EXPECT_EQ(second->GetEventHandle(), kSoundtrackEvent);
    EXPECT_EQ(second->GetEventId(), kSoundtrackEventId);
    EXPECT_NE(second->GetPlayingId(), 0u);
    EXPECT_EQ(first->GetInput()->GetFormat().uChannelMask, 3u);
    // Each sound is fed by the decoder.
    EXPECT_TRUE(PlayAudioUntil(background, 2048));
    EXPECT_TRUE(PlayAudioUntil(soundtrack, 2048));
}

// Neither sound can be made: stream 0 has three channels, and track 2 is past the end, as two
// streams have the indexes 0 and 1. The movie plays without them, and no audio handle may be left
// alive.
TEST_F(MVMovieTest, SecondTrackOutsideTheStreamsOrFailingSoundsAreLeftOut)
{
    // Three channels cannot be played: the background track gets no sound.
    Mount({{"intro.moflex", AudioMovie(0.5f, 0.2f, {3, 1})}});
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = kBackgroundEvent;
    params.mhSoundtrackAudioEvent = kSoundtrackEvent;
    params.muiSecondAudioTrack = 2;
    Start(params);
    ASSERT_TRUE(DecodeUntilReady(mMovie));
    ASSERT_EQ(mMovie.GetDecoder()->GetAudioStreamCount(), 2u);
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    EXPECT_EQ(mMovie.GetBackgroundSound(), nullptr);
    EXPECT_EQ(mMovie.GetSoundtrackSound(), nullptr);
    EXPECT_EQ(ADAudioHandle::sPool.GetLive(), 0u);
}

// The picture follows the sound: three quarters of a step past the played
// time, asked of the decoder two steps ahead.
TEST_F(MVMovieTest, PictureFollowsThePlayedTimeOfTheSound)
{
    Mount({{"intro.moflex", AudioMovie(4.0f, 4.0f, {1})}});
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = kBackgroundEvent;
    StartPlaying(params);
    MvMovieSound* sound = mMovie.GetBackgroundSound();
    ASSERT_NE(sound, nullptr);
    // Exactly one second of sound, so the expected time below is 1.0 plus three quarters of a
    // step.
    ASSERT_TRUE(PlayAudioUntil(sound, kAudioRate));
    mMovie.Update(kStep);
    EXPECT_NEAR(mMovie.GetMovieTime(), 1.0f + 0.75f * kStep, 1e-5f);
    // With the sound held, the pictures catch up with the asked time,
    // 1.0917 s: picture 32 (or 33, a picture early), never one before.
    for (int frame = 0; frame < 80; ++frame) {
        Decode(mMovie);
        GRFrameCounterStandIn::Advance(1);
        mMovie.Update(kStep);
    }
    EXPECT_NEAR(mMovie.GetMovieTime(), 1.0f + 0.75f * kStep, 1e-5f);
    // Picture 32 covers 1.0667 to 1.1 seconds, which includes the asked 1.0917.
    const uint8_t shown = ShownGrey();
    EXPECT_TRUE(shown == PictureGrey(32) || shown == PictureGrey(33)) << int(shown);
}

// The last tenth of the sound's data is missing: the sound waits for data
// that never comes.
TEST_F(MVMovieTest, AudioEndingBeforeThePicturesStillReachesTheEnd)
{
    // Sixty pictures last 2 seconds, but the 16 audio frames end at 1.6 seconds, or 16384 samples.
    Mount({{"intro.moflex", AudioMovie(2.0f, 1.6f, {1})}});
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = kBackgroundEvent;
    StartPlaying(params);
    MvMovieSound* sound = mMovie.GetBackgroundSound();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(PlayAudioUntil(sound, 16 * kAudioFrameSamples));
    EXPECT_TRUE(sound->IsExpectingData());
    mMovie.Update(kStep);
    // The played time stands at 1.6 seconds, and the usual three quarters of a step are added to
    // it.
    const float base = 1.6f + 0.75f * kStep;
    EXPECT_NEAR(mMovie.GetMovieTime(), base, 1e-5f);
    // The played time stays: 10 frames later the clock jumps half a second.
    for (int frame = 1; frame < 10; ++frame) {
        Decode(mMovie);
        mMovie.Update(kStep);
        EXPECT_NEAR(mMovie.GetMovieTime(), base, 1e-5f) << frame;
    }
    Decode(mMovie);
    mMovie.Update(kStep);
    // With a step of a thirtieth this is 2.125 seconds, past the duration of 2, which lets the
    // movie end although its sound never does.
    EXPECT_NEAR(mMovie.GetMovieTime(), base + 0.5f, 1e-5f);
    EXPECT_TRUE(RunUntil(
        mMovie, [&] { return Received(14); }, 60));
    EXPECT_EQ(Messages(), Ids({14}));
}

// Thirty Updates without progress are well over the number that causes the jump in the test
// before. At one second of four the clock must stay put, so that a slow read does not skip part of
// the movie.
TEST_F(MVMovieTest, StalledAudioFarFromTheEndDoesNotJump)
{
    Mount({{"intro.moflex", AudioMovie(4.0f, 4.0f, {1})}});
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = kBackgroundEvent;
    StartPlaying(params);
    ASSERT_TRUE(PlayAudioUntil(mMovie.GetBackgroundSound(), kAudioRate));
    for (int frame = 0; frame < 30; ++frame) {
        Decode(mMovie);
        mMovie.Update(kStep);
    }
    EXPECT_NEAR(mMovie.GetMovieTime(), 1.0f + 0.75f * kStep, 1e-5f);
}

TEST_F(MVMovieTest, LoopingMovieOnItsOwnClockWrapsAndCountsLoops)
{
    // Three pictures make a loop of 0.1 seconds, so three steps fill one loop and the fourth
    // Update goes past its end.
    Mount({{"intro.moflex", SilentMovie(3)}});
    MovieParams params = Params();
    params.muiFlags = MovieParams::kFlagLoop;
    StartPlaying(params);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagLoop);
    for (int frame = 0; frame < 4; ++frame)
        mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetLoopCount(), 1u);
    // The remainder is carried over and not reset to zero: 0.1333 less 0.1 leaves 0.0333. No
    // decoding pass runs in these four frames, so the wrap depends on the clock alone.
    EXPECT_NEAR(mMovie.GetMovieTime(), 4 * kStep - 0.1f, 1e-5f);
    EXPECT_FALSE(mMovie.GetDecoder()->IsFinished());

    // The pictures of the next loops come round again, and it never ends.
    bool firstAgain = false;
    for (int frame = 0; frame < 40; ++frame) {
        Decode(mMovie);
        GRFrameCounterStandIn::Advance(1);
        mMovie.Update(kStep);
        // Remembered once seen, because the first picture is replaced again shortly after. Asking
        // for two loops keeps the showing at the start from counting.
        firstAgain = firstAgain || (mMovie.GetLoopCount() >= 2 && ShownGrey() == PictureGrey(0));
    }
    EXPECT_TRUE(firstAgain);
    EXPECT_GE(mMovie.GetLoopCount(), 3u);
    EXPECT_TRUE(mMovie.IsPlaying());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MVMovieTest, MovieIntoATextureResourceDrawsIntoItsTexture)
{
    Mount({{"intro.moflex", SilentMovie(6)}});
    GRTexture target;
    CMTextureHeader3DS header;
    header.muiWidth = 256;
    header.muiHeight = 128;
    target.SetTextureHeader(header, 0);
    RZTexture::StaticInit();
    RZTexture* resource = new RZTexture(0x7E57);
    // The test's own reference, which makes the count 1. The movie adds a second while it plays
    // and has to give it back at the end.
    resource->Get();
    resource->SetHandle(RZResourceMgrBC::TakeHandle(resource));
    // The resource must be marked as loaded; the next test shows that a start on one that is not
    // fails.
    resource->SetFlags(RZResource::kFlagLoaded);
    resource->SetOverrideTexture(&target);
    MovieParams params = Params();
    params.mhTextureResource = resource->GetHandle();
    StartPlaying(params);
    mMovie.Update(kStep);
    EXPECT_EQ(resource->GetRefCount(), 2) << "the movie holds the resource while it plays";
    EXPECT_EQ(mMovie.GetTargetTexture(), &target);
    EXPECT_EQ(mMovie.GetDisplayMode(), MovieParams::kDisplayIntoTexture);
    ASSERT_NE(mMovie.GetDecoder(), nullptr);
    // The quad takes the size of the decoded picture and not that of the target texture, which is
    // 256 by 128.
    EXPECT_TRUE(QuadIs(mMovie, mMovie.GetDecoder()->GetPictureWidth(), mMovie.GetDecoder()->GetPictureHeight(),
                       SCREEN_INTO_TEXTURE));

    EXPECT_TRUE(RunUntil(mMovie, [&] { return mMovie.GetFlags() == 0; }));
    EXPECT_EQ(Messages(), Ids({14}));
    EXPECT_EQ(resource->GetRefCount(), 1);
    EXPECT_EQ(mMovie.GetTargetTexture(), nullptr);
    // The override points to a local texture, so it is removed before that goes out of scope. The
    // test then drops its own reference before deleting the resource.
    resource->SetOverrideTexture(nullptr);
    resource->Release();
    delete resource;
}

// A movie fails to start on a resource that is gone, of another type, or a
// texture that is not loaded; it holds none of them.
TEST_F(MVMovieTest, MovieOnAResourceItCannotUseFailsToStart)
{
    Mount({{"intro.moflex", SilentMovie(6)}});
    RZTexture::StaticInit();
    // This texture is registered under a handle but not marked as loaded, so it serves as both the
    // wrong type of resource and one that is not ready.
    RZTexture* texture = new RZTexture(0x7E58);
    texture->Get();
    texture->SetHandle(RZResourceMgrBC::TakeHandle(texture));
    GRTexture target;
    texture->SetOverrideTexture(&target);
    struct Case {
        const char* what;
        ResourceHandle movie;
        ResourceHandle into;
    };
    const Case cases[] = {
        {"no such movie resource", 0x00123456, MovieParams::kNone},
        {"a texture as the movie's data", texture->GetHandle(), MovieParams::kNone},
        {"a texture not loaded", MovieParams::kNone, texture->GetHandle()},
    };
    for (const Case& c : cases) {
        MVMovie movie(3);
        MovieParams params = Params();
        params.mhTextureResource = c.into;
        if (c.movie != MovieParams::kNone)
            movie.PlayFromResource(c.movie, params);
        else
            movie.Play(params);
        movie.Update(kStep);
        EXPECT_FALSE(movie.IsPlaying()) << c.what;
        EXPECT_EQ(movie.GetDecoder(), nullptr) << c.what;
        // A count of 1 is the test's own reference: a failed start must not keep the one it may
        // have taken.
        EXPECT_EQ(texture->GetRefCount(), 1) << c.what;
    }
    texture->SetOverrideTexture(nullptr);
    texture->Release();
    delete texture;
}

TEST_F(MVMovieTest, UnscaledMovieRunsOnTheStepDividedByTheTimeScale)
{
    // Without an engine the time scale is 1: the step is kept as it is.
    Mount({{"intro.moflex", SilentMovie()}});
    MovieParams params = Params();
    params.muiFlags = MovieParams::kFlagUnscaledTime;
    StartPlaying(params);
    // The difference is compared and not the time itself, so the check does not depend on where
    // the clock stood after the start.
    const float before = mMovie.GetMovieTime();
    mMovie.Update(kStep);
    EXPECT_NEAR(mMovie.GetMovieTime() - before, kStep, 1e-6f);
}

TEST_F(MVMovieTest, WaitsInMillisecondStepsForThePendingPictureAfterShortFrames)
{
    Mount({{"intro.moflex", SilentMovie()}});
    host::ManualClock& clock = host::TestClock();
    // An idle movie has nothing to wait for and answers false.
    EXPECT_FALSE(mMovie.MoviePreVSync(0.01f));
    const struct {
        float frameTime;
        size_t sleeps;
    } rows[] = {{0.01f, 20}, {0.025f, 5}, {1.0f / 35.0f, 0}, {0.05f, 0}};
    for (const auto& row : rows) {
        MVMovie movie(4);
        movie.Play(Params());
        movie.Update(kStep);
        ASSERT_TRUE(DecodeUntilReady(movie));
        movie.Update(kStep);
        ASSERT_TRUE(movie.IsPlaying());
        // No decoding pass has delivered the picture yet.
        clock.ClearSleeps();
        EXPECT_TRUE(movie.MoviePreVSync(row.frameTime));
        // The manual clock records the sleeps, so the waits can be counted and each must be one
        // millisecond. The call answers true even in the rows without a sleep.
        const std::vector<int64_t> sleeps = clock.Sleeps();
        EXPECT_EQ(sleeps.size(), row.sleeps) << row.frameTime;
        for (int64_t ns : sleeps)
            EXPECT_EQ(ns, 1000000) << row.frameTime;
        // Once per engine frame.
        clock.ClearSleeps();
        movie.MoviePreVSync(row.frameTime);
        EXPECT_TRUE(clock.Sleeps().empty()) << row.frameTime;
    }
}

TEST_F(MVMovieTest, NoWaitOnceTheDecodingPassHasDeliveredThePicture)
{
    // Short enough for all its pictures to be decoded without being shown.
    Mount({{"intro.moflex", SilentMovie(3)}});
    StartPlaying(Params());
    // Passes until one has nothing more to do.
    for (int pass = 0; pass < 50 && Decode(mMovie); ++pass) {
    }
    host::TestClock().ClearSleeps();
    // A frame time of zero is shorter than any in the test above, so a missing sleep can only come
    // from the picture being there already.
    EXPECT_TRUE(mMovie.MoviePreVSync(0.0f));
    EXPECT_TRUE(host::TestClock().Sleeps().empty());
}

// A record states its own size, and fields past that size have to keep their defaults and not be
// read.
TEST(MovieParamsTest, RecordOfAnotherSizeKeepsTheDefaultsOfWhatItLacks)
{
    MovieParams full;
    std::strcpy(full.mszName, "intro");
    full.mhRequester = 5;
    full.muiSecondAudioTrack = 3;
    full.mucSoundOption = 9;
    static uint32_t emitters[2] = {1, 2};
    full.muiEmitterCount = 2;
    full.mpEmitters = emitters;
    full.mpEmitterKeys = emitters;

    const struct {
        uint32_t size;
        uint32_t secondTrack;
        uint32_t emitterCount;
    } rows[] = {
        {offsetof(MovieParams, muiSecondAudioTrack), MovieParams::kNone, 0},
        {offsetof(MovieParams, mpEmitterKeys), 3, 0},
        {sizeof(MovieParams), 3, 2},
    };
    for (const auto& row : rows) {
        // A record of exactly the size it claims.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[row.size]);
        // The size has to be written before the copy, as the copied bytes carry it. The buffer is
        // no longer than that, so a read past the stated size would leave the allocation.
        full.muiSize = row.size;
        std::memcpy(bytes.get(), &full, row.size);
        MovieParams params;
        params.SetFromRecord(*reinterpret_cast<const MovieParams*>(bytes.get()));
        // The result reports the full size whatever the record claimed, because its missing fields
        // have been filled with defaults.
        EXPECT_EQ(params.muiSize, sizeof(MovieParams)) << row.size;
        EXPECT_STREQ(params.mszName, "intro") << row.size;
        EXPECT_EQ(params.mhRequester, 5u) << row.size;
        EXPECT_EQ(params.muiSecondAudioTrack, row.secondTrack) << row.size;
        EXPECT_EQ(params.muiEmitterCount, row.emitterCount) << row.size;
        EXPECT_EQ(params.mpEmitters != nullptr, row.emitterCount != 0) << row.size;
    }
}

TEST(MovieParamsTest, OversizedRecordIsReadOnlyToItsOwnSize)
{
    std::unique_ptr<MovieParams> record(new MovieParams);
    // The claimed size is far beyond the allocation, so the read has to be limited to the size of
    // the structure.
    record->muiSize = 0xFFFFFFFFu;
    std::strcpy(record->mszName, "credits");
    MovieParams params;
    params.SetFromRecord(*record);
    EXPECT_EQ(params.muiSize, sizeof(MovieParams));
    EXPECT_STREQ(params.mszName, "credits");
}

TEST_F(MVMovieTest, CopiedParametersResolveTheRequesterAndOwnTheirEmitterLists)
{
    uint32_t emitters[3] = {10, 11, 12};
    uint32_t keys[3] = {20, 21, 22};
    MovieParams src = Params();
    // With this flag the copy must end up with sound option 0.
    src.muiFlags = MovieParams::kFlagNoSoundOption;
    src.muiEmitterCount = 3;
    src.mpEmitters = emitters;
    src.mpEmitterKeys = keys;
    MovieParams dst;
    MVMovieBC::CopyCommonMovieParams(dst, src);
    EXPECT_EQ(dst.mhRequester, mhRequester);
    EXPECT_EQ(dst.mucSoundOption, 0u);
    ASSERT_NE(dst.mpEmitters, nullptr);
    // The copy has lists of its own, so the caller's arrays may go away while the movie still uses
    // them.
    EXPECT_NE(dst.mpEmitters, emitters);
    EXPECT_EQ(dst.mpEmitterKeys[2], 22u);

    // A requester that is gone or unknown becomes none.
    for (GameObjHandle requester : {GameObjHandle(0x00001234), MovieParams::kNone}) {
        src.mhRequester = requester;
        // The destination is used again while it may still hold lists from the copy before; a
        // count of zero must leave it with none.
        src.muiEmitterCount = 0;
        MVMovieBC::CopyCommonMovieParams(dst, src);
        EXPECT_EQ(dst.mhRequester, MovieParams::kNone);
        EXPECT_EQ(dst.mpEmitters, nullptr);
    }
    MVMovieBC::FreeEmitterLists(dst);
}

} // namespace

} // namespace MVMovieTest_cpp
