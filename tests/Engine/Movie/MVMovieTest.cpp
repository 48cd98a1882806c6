#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Graphics/GRTextureStandIn.h"
#include "Engine/Movie/MovieTestFixture.h"
#include "host/host.h"

namespace {

using Ids = std::vector<unsigned>;

class MVMovieTest : public MovieTestFixture {
protected:
    static constexpr MovieHandle kHandle = 3;

    // Plays until the decoder exists.
    MvMovieDecoder* Start(const MovieParams& params)
    {
        mMovie.Play(params);
        mMovie.Update(kStep);
        return mDecoders.empty() ? nullptr : mDecoders.back();
    }

    // Runs the movie until it plays.
    MvMovieDecoder* StartPlaying(const MovieParams& params, uint64_t durationUs = 2000000)
    {
        Start(params);
        MvMovieDecoder* decoder = ReadyDecoder(durationUs);
        mMovie.Update(kStep);
        return decoder;
    }

    MVMovie mMovie{kHandle};
};

TEST_F(MVMovieTest, NamesAreTakenFromTheCardRootWithTheExtensionAddedWhenMissing)
{
    const struct {
        const char* name;
        const char* path;
    } rows[] = {
        {"intro", "/intro.moflex"},
        {"intro.MOFLEX", "/intro.MOFLEX"},
        {"intro.moflex", "/intro.moflex"},
        {"Movies\\credits", "/Movies/credits.moflex"},
    };
    for (const auto& row : rows) {
        mDecoders.clear();
        MVMovie movie(1);
        movie.Play(Params(row.name));
        movie.Update(kStep);
        ASSERT_EQ(mDecoders.size(), 1u) << row.name;
        EXPECT_STREQ(mDecoders[0]->GetPath(), row.path) << row.name;
    }
}

TEST_F(MVMovieTest, PlayedMovieStartsPostsMessage87AndEndsWithMessage14Once)
{
    MovieParams params = Params();
    params.mhSubtitleString = 0x00300002;
    params.muiSubtitleParam = 7;
    MvMovieDecoder* decoder = Start(params);
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStarting);
    // Nothing plays before the data is buffered and a picture is decoded.
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.IsPlaying());

    ReadyDecoder(2000000);
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    EXPECT_TRUE(decoder->muiFlags.load() & MvMovieDecoder::kFlagAudioStarted);
    EXPECT_FLOAT_EQ(mMovie.GetMovieDuration(), 2.0f);
    EXPECT_EQ(HUDTxtMgrBC::GetAnnouncementCount(), 1u);
    EXPECT_EQ(HUDTxtMgrBC::GetLastAnnouncement().mhString, 0x00300002u);
    EXPECT_EQ(HUDTxtMgrBC::GetLastAnnouncement().muiParam, 7u);
    EXPECT_FLOAT_EQ(HUDTxtMgrBC::GetLastAnnouncement().mfDuration, 2.0f);

    mMovie.Update(kStep);
    EXPECT_EQ(DelayedMessages(), Ids({87}));
    const GLPostedMessage* started = mLogicMgr->GetDelayedList().GetHead();
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(started->muiLength, 4u);
    EXPECT_EQ(*static_cast<const uint32_t*>(started->mpPayload), kHandle);
    // The first picture makes the texture and the quad, and is shown.
    ASSERT_NE(mMovie.GetMovieTexture(), nullptr);
    EXPECT_EQ(mMovie.GetMovieTexture()->GetTextureData(), mFrame);
    EXPECT_EQ(mMovie.GetMovieTexture()->GetHeader().muiWidth, 512u);
    EXPECT_EQ(mMovie.GetMovieTexture()->GetHeader().muiHeight, 256u);
    EXPECT_NE(mMovie.GetQuadBuf(), nullptr);
    EXPECT_EQ(GRRenderMovie::GetRequestCount(), 1u);
    EXPECT_EQ(GRRenderMovie::GetLastRequest().muiWidth, 400u);
    EXPECT_EQ(GRRenderMovie::GetLastRequest().muiHeight, 240u);

    // Without sound the movie runs on its own clock; its end is noticed by
    // the decoder once the pictures run out.
    decoder->muiFlags.fetch_or(MvMovieDecoder::kFlagFinished);
    mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
    EXPECT_EQ(mRecorder.mHandles.back(), kHandle);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagEnding);
    // The renderer may still draw it for three graphics frames.
    for (int frame = 0; frame < 3; ++frame) {
        GRFrameCounterStandIn::Advance(1);
        mMovie.Update(kStep);
        EXPECT_NE(mMovie.GetDecoder(), nullptr) << frame;
    }
    GRFrameCounterStandIn::Advance(1);
    mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetDecoder(), nullptr);
    EXPECT_EQ(mMovie.GetMovieTexture(), nullptr);
    EXPECT_EQ(mMovie.GetQuadBuf(), nullptr);
    EXPECT_EQ(mMovie.GetFlags(), 0u);
    EXPECT_EQ(Messages(), Ids({14}));
}

TEST_F(MVMovieTest, PreparedMovieSendsMessage114OnceAndPlaysOnlyWhenTold)
{
    mMovie.Prepare(Params());
    mMovie.Update(kStep);
    ReadyDecoder();
    for (int frame = 0; frame < 4; ++frame)
        mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({114}));
    EXPECT_EQ(mRecorder.mHandles.back(), kHandle);
    EXPECT_FALSE(mMovie.IsPlaying());
    EXPECT_TRUE(DelayedMessages().empty());

    mMovie.PlayPrepared();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    EXPECT_FALSE(mMovie.GetFlags() & (MVMovie::kFlagPrepared | MVMovie::kFlagReadySent));
    mMovie.Update(kStep);
    EXPECT_EQ(DelayedMessages(), Ids({87}));
    EXPECT_EQ(Messages(), Ids({114}));
}

// A start that cannot happen tells the requester 115 then 14 and leaves the
// movie idle, ready for another one.
TEST_F(MVMovieTest, StartThatCannotHappenSends115Then14)
{
    enum class Failure { MissingFile, FailsWhileStarting, MissingMovieResource, MissingTextureResource };
    for (Failure failure : {Failure::MissingFile, Failure::FailsWhileStarting, Failure::MissingMovieResource,
                            Failure::MissingTextureResource}) {
        mRecorder.mCalls.clear();
        mDecoders.clear();
        MVMovie movie(2);
        MovieParams params = Params();
        mbFailDecoders = failure == Failure::MissingFile;
        if (failure == Failure::MissingTextureResource)
            params.mhTextureResource = 0x00010001;
        if (failure == Failure::MissingMovieResource)
            movie.PlayFromResource(0x00020001, params);
        else
            movie.Play(params);
        movie.Update(kStep);
        if (failure == Failure::FailsWhileStarting) {
            ASSERT_EQ(mDecoders.size(), 1u);
            EXPECT_TRUE(movie.GetFlags() & MVMovie::kFlagStarting);
            mDecoders[0]->mbFailed = true;
            movie.Update(kStep);
        }
        const int row = static_cast<int>(failure);
        EXPECT_EQ(Messages(), Ids({115, 14})) << row;
        EXPECT_EQ(movie.GetFlags(), 0u) << row;
        EXPECT_EQ(movie.GetDecoder(), nullptr) << row;

        mbFailDecoders = false;
        movie.Play(Params());
        movie.Update(kStep);
        EXPECT_TRUE(movie.GetFlags() & MVMovie::kFlagStarting) << row;
    }
}

TEST_F(MVMovieTest, MissingFileOnTheCardFailsTheStartWithoutStopping)
{
    MvMovieDecoder::SetObserver(nullptr, nullptr);
    mMovie.Play(Params("nowhere"));
    mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({115, 14}));
    EXPECT_EQ(mMovie.GetFlags(), 0u);
}

TEST_F(MVMovieTest, PauseWhileStartingHoldsTheStartUntilUnpaused)
{
    Start(Params());
    mMovie.GLPause();
    mMovie.Update(kStep);
    ReadyDecoder();
    mMovie.Update(kStep);
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.IsPlaying());
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPaused);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPauseRequested);

    // Unpausing while starting only clears paused: the start goes on.
    mMovie.GLUnPause();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.GetFlags() &
                 (MVMovie::kFlagsPaused | MVMovie::kFlagPauseRequested | MVMovie::kFlagUnpauseRequested));
}

TEST_F(MVMovieTest, PauseAndUnpauseWhilePlaying)
{
    StartPlaying(Params());
    mMovie.GLPause();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagPaused);
    EXPECT_FALSE(mMovie.GetFlags() & MVMovie::kFlagPauseRequested);
    EXPECT_TRUE(mMovie.IsPlaying());

    mMovie.GLUnPause();
    mMovie.Update(kStep);
    EXPECT_FALSE(mMovie.GetFlags() & (MVMovie::kFlagsPaused | MVMovie::kFlagUnpauseRequested));
}

TEST_F(MVMovieTest, StopWhilePlayingEndsThroughTheDecoder)
{
    MvMovieDecoder* decoder = StartPlaying(Params());
    mMovie.Stop();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopping);
    EXPECT_TRUE(decoder->muiFlags.load() & MvMovieDecoder::kFlagStopRequested);
    EXPECT_TRUE(Messages().empty());

    // The next decoding pass closes the reader and reports the end.
    EXPECT_FALSE(mMovie.ExecuteDecoding());
    mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetFlags(), 0u);
}

TEST_F(MVMovieTest, StopRequestedWhileStartingStopsAsSoonAsItPlays)
{
    MvMovieDecoder* decoder = Start(Params());
    mMovie.Stop();
    mMovie.Update(kStep);
    ReadyDecoder();
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopping);
    EXPECT_FALSE(mMovie.GetFlags() & MVMovie::kFlagStopRequested);
    EXPECT_TRUE(decoder->muiFlags.load() & MvMovieDecoder::kFlagStopRequested);
}

TEST_F(MVMovieTest, CancelledMovieEndsWithoutMessages)
{
    MvMovieDecoder* decoder = StartPlaying(Params());
    mMovie.Cancel();
    mMovie.Update(kStep);
    decoder->muiFlags.fetch_or(MvMovieDecoder::kFlagFinished);
    mMovie.Update(kStep);
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(mMovie.GetFlags(), 0u);
}

TEST_F(MVMovieTest, PlayWhilePlayingStopsTheCurrentMovieFirst)
{
    StartPlaying(Params("first"));
    mMovie.Play(Params("second"));
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStopRequested);
    mMovie.Update(kStep);
    mMovie.ExecuteDecoding();
    mMovie.Update(kStep);
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    mMovie.Update(kStep);
    ASSERT_EQ(mDecoders.size(), 2u);
    EXPECT_STREQ(mDecoders[1]->GetPath(), "/second.moflex");
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagStarting);
}

TEST_F(MVMovieTest, SoundsStartWithPlaybackOnTheirAudioStreams)
{
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = 0x00050001;
    params.mhSoundtrackAudioEvent = 0x00060001;
    params.muiSecondAudioTrack = 1;
    Start(params);
    MvMovieDecoder* decoder = ReadyDecoder(1500000);
    decoder->muiAudioStreamCount = 2;
    decoder->muiSampleRate = 32000;
    mMovie.Update(kStep);
    ASSERT_EQ(mSounds.size(), 2u);
    EXPECT_EQ(mMovie.GetBackgroundSound(), mSounds[0]);
    EXPECT_EQ(mMovie.GetSoundtrackSound(), mSounds[1]);
    EXPECT_EQ(mSounds[0]->mhEvent, 0x00050001u);
    EXPECT_EQ(mSounds[1]->muiIndex, 1u);
    EXPECT_EQ(mSounds[0]->muiTotalSamples, 48000u);
    EXPECT_EQ(mSounds[0]->mpCookie, decoder);
    EXPECT_EQ(decoder->muiAudioInitMask, 0x3u);
}

TEST_F(MVMovieTest, SecondTrackOutsideTheStreamsOrFailingSoundsAreLeftOut)
{
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = 0x00050001;
    params.mhSoundtrackAudioEvent = 0x00060001;
    params.muiSecondAudioTrack = 2;
    Start(params);
    ReadyDecoder()->muiAudioStreamCount = 2;
    MvMovieSound::SetObserver([](MvMovieSound* sound, void*) { sound->mbFailInit = true; }, nullptr);
    mMovie.Update(kStep);
    EXPECT_TRUE(mMovie.IsPlaying());
    EXPECT_EQ(mMovie.GetBackgroundSound(), nullptr);
    EXPECT_EQ(mMovie.GetSoundtrackSound(), nullptr);
}

// The picture follows the sound: three quarters of a step past the played
// time, asked of the decoder two steps ahead.
TEST_F(MVMovieTest, PictureFollowsThePlayedTimeOfTheSound)
{
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = 0x00050001;
    Start(params);
    MvMovieDecoder* decoder = ReadyDecoder(4000000);
    decoder->muiAudioStreamCount = 1;
    mMovie.Update(kStep);
    ASSERT_EQ(mSounds.size(), 1u);
    MvMovieSound* sound = mSounds[0];
    sound->mbExpectingData = true;
    sound->mfTimePlayed = 1.0f;
    mMovie.Update(kStep);
    EXPECT_NEAR(mMovie.GetMovieTime(), 1.0f + 0.75f * kStep, 1e-5f);
    EXPECT_NEAR(decoder->mfAskedTime, 1.0f + 0.75f * kStep + 2.0f * kStep, 1e-5f);

    // Without a picture the movie time stays.
    decoder->mpFrame = nullptr;
    sound->mfTimePlayed = 1.5f;
    mMovie.Update(kStep);
    EXPECT_NEAR(mMovie.GetMovieTime(), 1.0f + 0.75f * kStep, 1e-5f);
}

TEST_F(MVMovieTest, AudioEndingBeforeThePicturesStillReachesTheEnd)
{
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = 0x00050001;
    Start(params);
    MvMovieDecoder* decoder = ReadyDecoder(2000000);
    decoder->muiAudioStreamCount = 1;
    mMovie.Update(kStep);
    MvMovieSound* sound = mSounds.at(0);
    sound->mbExpectingData = true;
    sound->mfTimePlayed = 1.6f;
    mMovie.Update(kStep);
    const float base = 1.6f + 2.75f * kStep;
    // The played time stays: 10 frames later the clock jumps half a second.
    for (int frame = 1; frame < 10; ++frame) {
        mMovie.Update(kStep);
        EXPECT_NEAR(decoder->mfAskedTime, base, 1e-5f) << frame;
    }
    mMovie.Update(kStep);
    EXPECT_NEAR(decoder->mfAskedTime, base + 0.5f, 1e-5f);
    EXPECT_TRUE(decoder->IsFinished());
    mMovie.Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
}

TEST_F(MVMovieTest, StalledAudioFarFromTheEndDoesNotJump)
{
    MovieParams params = Params();
    params.mhBackgroundAudioEvent = 0x00050001;
    Start(params);
    MvMovieDecoder* decoder = ReadyDecoder(10000000);
    decoder->muiAudioStreamCount = 1;
    mMovie.Update(kStep);
    mSounds.at(0)->mbExpectingData = true;
    mSounds.at(0)->mfTimePlayed = 1.0f;
    for (int frame = 0; frame < 30; ++frame)
        mMovie.Update(kStep);
    EXPECT_NEAR(decoder->mfAskedTime, 1.0f + 2.75f * kStep, 1e-5f);
}

TEST_F(MVMovieTest, LoopingMovieOnItsOwnClockWrapsAndCountsLoops)
{
    MovieParams params = Params();
    params.muiFlags = MovieParams::kFlagLoop;
    Start(params);
    MvMovieDecoder* decoder = ReadyDecoder(100000);
    EXPECT_TRUE(decoder->IsLooping());
    EXPECT_TRUE(mMovie.GetFlags() & MVMovie::kFlagLoop);
    mMovie.Update(kStep);
    for (int frame = 0; frame < 4; ++frame)
        mMovie.Update(kStep);
    EXPECT_EQ(mMovie.GetLoopCount(), 1u);
    EXPECT_EQ(decoder->muiAskedLoop, 1u);
    EXPECT_NEAR(mMovie.GetMovieTime(), 4 * kStep - 0.1f, 1e-5f);
    EXPECT_FALSE(decoder->IsFinished());
}

TEST_F(MVMovieTest, MovieIntoATextureResourceDrawsIntoItsTexture)
{
    struct Textures : MVResourcesStandIn::Hooks {
        RZBinaryData* AcquireBinaryData(ResourceHandle) override { return nullptr; }
        RZResource* AcquireTexture(ResourceHandle handle, GRTexture*& texture) override
        {
            mhAsked = handle;
            texture = &mTexture;
            return reinterpret_cast<RZResource*>(&mTexture);
        }
        void ReleaseBinaryData(RZBinaryData*) override {}
        void ReleaseTexture(RZResource*) override { ++miReleases; }
        GRTexture mTexture;
        ResourceHandle mhAsked = 0;
        int miReleases = 0;
    } textures;
    CMTextureHeader3DS header;
    header.muiWidth = 256;
    header.muiHeight = 128;
    textures.mTexture.SetTextureHeader(header, 0);
    MVResourcesStandIn::SetHooks(&textures);
    MovieParams params = Params();
    params.mhTextureResource = 0x00070001;
    MvMovieDecoder* decoder = StartPlaying(params);
    mMovie.Update(kStep);
    EXPECT_EQ(textures.mhAsked, 0x00070001u);
    EXPECT_EQ(mMovie.GetTargetTexture(), &textures.mTexture);
    EXPECT_EQ(mMovie.GetDisplayMode(), MovieParams::kDisplayIntoTexture);
    EXPECT_EQ(GRRenderMovie::GetLastRequest().meMode, SCREEN_INTO_TEXTURE);
    EXPECT_EQ(GRRenderMovie::GetLastRequest().muiTargetWidth, 256u);
    EXPECT_EQ(GRRenderMovie::GetLastRequest().muiTargetHeight, 128u);

    decoder->muiFlags.fetch_or(MvMovieDecoder::kFlagFinished);
    mMovie.Update(kStep);
    GRFrameCounterStandIn::Advance(4);
    mMovie.Update(kStep);
    EXPECT_EQ(textures.miReleases, 1);
    EXPECT_EQ(mMovie.GetTargetTexture(), nullptr);
}

TEST_F(MVMovieTest, UnscaledMovieRunsOnTheStepDividedByTheTimeScale)
{
    // Without an engine the time scale is 1: the step is kept as it is.
    MovieParams params = Params();
    params.muiFlags = MovieParams::kFlagUnscaledTime;
    StartPlaying(params);
    const float before = mMovie.GetMovieTime();
    mMovie.Update(kStep);
    EXPECT_NEAR(mMovie.GetMovieTime() - before, kStep, 1e-6f);
}

class MVMoviePreVSyncTest : public MVMovieTest {
protected:
    void SetUp() override
    {
        MVMovieTest::SetUp();
        mClock = std::make_shared<host::ManualClock>();
        host::SetClock(mClock);
    }

    void TearDown() override
    {
        host::SetClock(nullptr);
        MVMovieTest::TearDown();
    }

    std::shared_ptr<host::ManualClock> mClock;
};

TEST_F(MVMoviePreVSyncTest, WaitsInMillisecondStepsForThePendingPictureAfterShortFrames)
{
    EXPECT_FALSE(mMovie.MoviePreVSync(0.01f));
    const struct {
        float frameTime;
        size_t sleeps;
    } rows[] = {{0.01f, 20}, {0.025f, 5}, {1.0f / 35.0f, 0}, {0.05f, 0}};
    for (const auto& row : rows) {
        MVMovie movie(4);
        movie.Play(Params());
        movie.Update(kStep);
        ReadyDecoder();
        movie.Update(kStep);
        ASSERT_TRUE(movie.IsPlaying());
        // No decoding pass has delivered the picture yet.
        mClock->ClearSleeps();
        EXPECT_TRUE(movie.MoviePreVSync(row.frameTime));
        const std::vector<int64_t> sleeps = mClock->Sleeps();
        EXPECT_EQ(sleeps.size(), row.sleeps) << row.frameTime;
        for (int64_t ns : sleeps)
            EXPECT_EQ(ns, 1000000) << row.frameTime;
        // Once per engine frame.
        mClock->ClearSleeps();
        movie.MoviePreVSync(row.frameTime);
        EXPECT_TRUE(mClock->Sleeps().empty()) << row.frameTime;
    }
}

TEST_F(MVMoviePreVSyncTest, NoWaitOnceTheDecodingPassHasDeliveredThePicture)
{
    StartPlaying(Params());
    mMovie.ExecuteDecoding();
    mClock->ClearSleeps();
    EXPECT_TRUE(mMovie.MoviePreVSync(0.0f));
    EXPECT_TRUE(mClock->Sleeps().empty());
}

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
        full.muiSize = row.size;
        std::memcpy(bytes.get(), &full, row.size);
        MovieParams params;
        params.SetFromRecord(*reinterpret_cast<const MovieParams*>(bytes.get()));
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
    src.muiFlags = MovieParams::kFlagNoSoundOption;
    src.muiEmitterCount = 3;
    src.mpEmitters = emitters;
    src.mpEmitterKeys = keys;
    MovieParams dst;
    MVMovieBC::CopyCommonMovieParams(dst, src);
    EXPECT_EQ(dst.mhRequester, mhRequester);
    EXPECT_EQ(dst.mucSoundOption, 0u);
    ASSERT_NE(dst.mpEmitters, nullptr);
    EXPECT_NE(dst.mpEmitters, emitters);
    EXPECT_EQ(dst.mpEmitterKeys[2], 22u);

    // A requester that is gone or unknown becomes none.
    for (GameObjHandle requester : {GameObjHandle(0x00001234), MovieParams::kNone}) {
        src.mhRequester = requester;
        src.muiEmitterCount = 0;
        MVMovieBC::CopyCommonMovieParams(dst, src);
        EXPECT_EQ(dst.mhRequester, MovieParams::kNone);
        EXPECT_EQ(dst.mpEmitters, nullptr);
    }
    MVMovieBC::FreeEmitterLists(dst);
}

} // namespace
