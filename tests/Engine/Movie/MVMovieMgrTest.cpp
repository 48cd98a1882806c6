#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Engine/Movie/3ds/MVColourConversionStandIn.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Movie/MovieTestFixture.h"

namespace {

using Ids = std::vector<unsigned>;

// Whether another thread could take the lock now.
bool IsFreeForOthers(BUCriticalSection& lock)
{
    bool free = false;
    std::thread([&] {
        free = lock.TryEnter();
        if (free)
            lock.Leave();
    }).join();
    return free;
}

class MVMovieMgrTest : public MovieTestFixture {
protected:
    void SetUp() override
    {
        MovieTestFixture::SetUp();
        MvMovieDecoder::SetPassHook(&MVMovieMgrTest::OnPass, this);
        mManager = std::make_unique<MVMovieMgr>();
    }

    void TearDown() override
    {
        mManager.reset();
        MvMovieDecoder::SetPassHook(nullptr, nullptr);
        MovieTestFixture::TearDown();
    }

    static void OnPass(MvMovieDecoder*, void* cookie)
    {
        auto* self = static_cast<MVMovieMgrTest*>(cookie);
        std::lock_guard guard(self->mMutex);
        ++self->muiPasses;
        self->mPassed.notify_all();
    }

    uint32_t Passes()
    {
        std::lock_guard guard(mMutex);
        return muiPasses;
    }

    // Waits for the decoding thread to finish passes beyond the given count.
    void WaitForPassesAfter(uint32_t count)
    {
        std::unique_lock guard(mMutex);
        mPassed.wait(guard, [&] { return muiPasses > count + 1; });
    }

    // Runs the movie of the handle until it plays.
    MvMovieDecoder* StartPlaying(MovieHandle handle)
    {
        mManager->GetMovie(handle)->Play(Params());
        mManager->Update(kStep);
        MvMovieDecoder* decoder = ReadyDecoder();
        mManager->Update(kStep);
        return decoder;
    }

    std::unique_ptr<MVMovieMgr> mManager;
    std::mutex mMutex;
    std::condition_variable mPassed;
    uint32_t muiPasses = 0;
};

TEST_F(MVMovieMgrTest, EightSlotsWithThePermanentMovieInSlotZero)
{
    ASSERT_NE(mManager->GetMovie(0), nullptr);
    for (MovieHandle expected = 1; expected < MVMovieMgr::kSlotCount; ++expected)
        EXPECT_EQ(mManager->AddNewMovie(), expected);
    EXPECT_EQ(mManager->AddNewMovie(), kInvalidMovieHandle);
    EXPECT_EQ(mManager->GetMovie(8), nullptr);
    EXPECT_EQ(mManager->GetMovie(kInvalidMovieHandle), nullptr);

    // The permanent movie and bad handles are never released; an idle
    // movie goes at once and its slot is taken again.
    MVMovie* permanent = mManager->GetMovie(0);
    for (MovieHandle handle : {MovieHandle(0), kInvalidMovieHandle, MovieHandle(8)})
        mManager->ReleaseMovieHandle(handle);
    EXPECT_EQ(mManager->GetMovie(0), permanent);
    mManager->ReleaseMovieHandle(5);
    EXPECT_EQ(mManager->GetMovie(5), nullptr);
    EXPECT_EQ(mManager->AddNewMovie(), 5u);
}

TEST_F(MVMovieMgrTest, ReleasingAPlayingMovieDeletesItOnlyOnceItHasStopped)
{
    for (int i = 0; i < 3; ++i)
        mManager->AddNewMovie();
    MvMovieDecoder* decoder = StartPlaying(3);
    mManager->ReleaseMovieHandle(3);
    ASSERT_NE(mManager->GetMovie(3), nullptr);
    EXPECT_TRUE(mManager->GetMovie(3)->GetFlags() & MVMovie::kFlagReleaseRequested);

    mManager->Update(kStep);
    ASSERT_NE(mManager->GetMovie(3), nullptr);
    EXPECT_TRUE(decoder->muiFlags.load() & MvMovieDecoder::kFlagStopRequested);
    mManager->GetMovie(3)->ExecuteDecoding();
    mManager->Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
    ASSERT_NE(mManager->GetMovie(3), nullptr);
    GRFrameCounterStandIn::Advance(4);
    mManager->Update(kStep);
    EXPECT_EQ(mManager->GetMovie(3), nullptr);
    EXPECT_FALSE(mManager->IsAnyMovieStartingOrPlaying());
}

TEST_F(MVMovieMgrTest, ReleaseOfAStartingMovieWaitsForItToStop)
{
    mManager->AddNewMovie();
    mManager->GetMovie(1)->Play(Params());
    mManager->Update(kStep);
    EXPECT_TRUE(mManager->IsAnyMovieStartingOrPlaying());
    mManager->ReleaseMovieHandle(1);
    mManager->Update(kStep);
    ASSERT_NE(mManager->GetMovie(1), nullptr);
    EXPECT_TRUE(mManager->GetMovie(1)->GetFlags() & MVMovie::kFlagReleaseRequested);
}

TEST_F(MVMovieMgrTest, ReleaseRequestOnThePermanentMovieIsDropped)
{
    StartPlaying(0);
    mManager->GetMovie(0)->SetFlags(MVMovie::kFlagReleaseRequested);
    mManager->GetMovie(0)->Stop();
    mManager->Update(kStep);
    mManager->GetMovie(0)->ExecuteDecoding();
    mManager->Update(kStep);
    GRFrameCounterStandIn::Advance(4);
    mManager->Update(kStep);
    ASSERT_NE(mManager->GetMovie(0), nullptr);
    EXPECT_EQ(mManager->GetMovie(0)->GetFlags(), 0u);
}

TEST_F(MVMovieMgrTest, DecodingThreadDecodesStartingAndPlayingMovies)
{
    ASSERT_TRUE(mManager->Init());
    mManager->GetMovie(0)->Play(Params());
    mManager->Update(kStep);
    MvMovieDecoder* decoder = mDecoders.at(0);
    decoder->mbProgress = true;
    WaitForPassesAfter(Passes());
    EXPECT_NE(mManager->GetDecodingThread().GetDecodingThreadId(), 0u);

    // A stop is carried out by the next pass, which reports the end.
    ReadyDecoder();
    mManager->Update(kStep);
    mManager->GetMovie(0)->Stop();
    mManager->Update(kStep);
    WaitForPassesAfter(Passes());
    EXPECT_TRUE(decoder->IsFinished());
    mManager->Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
}

TEST_F(MVMovieMgrTest, HomeMenuHoldsTheSlotAndDecoderLocksUntilItCloses)
{
    ASSERT_TRUE(mManager->Init());
    mManager->AddNewMovie();
    mManager->GetMovie(1)->Play(Params());
    mManager->Update(kStep);
    MvMovieDecoder* decoder = mDecoders.at(0);
    WaitForPassesAfter(Passes());

    const unsigned closes = MVColourConversionStandIn::GetCloseCount();
    mManager->EnterHomeMenu();
    EXPECT_EQ(decoder->muiHomeMenuEntries.load(), 1u);
    EXPECT_FALSE(MVColourConversionStandIn::IsSessionOpen());
    EXPECT_EQ(MVColourConversionStandIn::GetCloseCount(), closes + 1);
    // The decoding thread can reach no movie: the main thread holds the
    // locks of every occupied slot and their decoder locks.
    MVMovie* movie = mManager->GetMovie(1);
    EXPECT_FALSE(IsFreeForOthers(mManager->GetSlotLock(0)));
    EXPECT_FALSE(IsFreeForOthers(mManager->GetSlotLock(1)));
    EXPECT_TRUE(IsFreeForOthers(mManager->GetSlotLock(2)));
    EXPECT_FALSE(IsFreeForOthers(movie->GetDecoderLock()));

    const uint32_t passes = Passes();
    mManager->LeaveHomeMenu();
    EXPECT_TRUE(MVColourConversionStandIn::IsSessionOpen());
    for (uint32_t slot = 0; slot < MVMovieMgr::kSlotCount; ++slot)
        EXPECT_TRUE(IsFreeForOthers(mManager->GetSlotLock(slot))) << slot;
    EXPECT_TRUE(IsFreeForOthers(movie->GetDecoderLock()));
    // Decoding goes on.
    WaitForPassesAfter(passes);
}

TEST_F(MVMovieMgrTest, IdleDecodingThreadStopsWithTheManager)
{
    ASSERT_TRUE(mManager->Init());
    mManager.reset();
    EXPECT_EQ(mDecoders.size(), 0u);
}

} // namespace
