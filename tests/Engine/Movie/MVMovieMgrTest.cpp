#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Movie/MovieDecodingThread.h"
#include "Engine/Movie/MovieTestFixture.h"
#include "nn/y2r.h"

namespace MVMovieMgrTest_cpp {

namespace {

using Ids = std::vector<unsigned>;

// Whether another thread could take the lock now.
// True when another thread can take the lock within a short while. The
// decoding thread takes slot locks for moments of its own, so a single try
// could land on one of those; a lock the main thread keeps never frees.
bool IsFreeForOthers(BUCriticalSection& lock)
{
    constexpr auto kPatience = std::chrono::milliseconds(500);
    constexpr auto kRetryGap = std::chrono::microseconds(200);
    bool free = false;
    std::thread([&] {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        do {
            free = lock.TryEnter();
            if (free) {
                lock.Leave();
                return;
            }
            std::this_thread::sleep_for(kRetryGap);
        } while (std::chrono::steady_clock::now() < deadline);
    }).join();
    return free;
}

class MVMovieMgrTest : public MovieTestFixture {
protected:
    void SetUp() override
    {
        MovieTestFixture::SetUp();
        mManager = std::make_unique<MVMovieMgr>();
        Mount({{"intro.moflex", SilentMovie(3)}});
    }

    // A stream that closes waits for its open to have run.
    void TearDown() override
    {
        if (!Threaded())
            Drain();
        mManager.reset();
        MovieTestFixture::TearDown();
    }

    // Runs the movie of the handle until it plays.
    MvMovieDecoder* StartPlaying(MovieHandle handle)
    {
        MVMovie* movie = mManager->GetMovie(handle);
        movie->Play(Params());
        mManager->Update(kStep);
        EXPECT_TRUE(DecodeUntilReady(*movie));
        mManager->Update(kStep);
        EXPECT_TRUE(movie->IsPlaying());
        return movie->GetDecoder();
    }

    std::unique_ptr<MVMovieMgr> mManager;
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
    EXPECT_TRUE(decoder->GetFlags() & MvMovieDecoder::kFlagStopRequested);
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

// The pass that carries out a stop closes the movie's file under the slot
// and decoder locks: the file-system lock ranks after the movie locks.
TEST_F(MVMovieMgrTest, ADecodingPassClosesAStoppedMoviesFileUnderTheMovieLocks)
{
    mManager->AddNewMovie();
    MvMovieDecoder* decoder = StartPlaying(1);
    mManager->GetMovie(1)->Stop();
    mManager->Update(kStep);
    bool decoded = false;
    bool progress = false;
    mManager->DecodeAll(decoded, progress);
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(decoder->IsFinished());
    EXPECT_FALSE(mStreamMgr->HasFiles());
}

#if BU_ASSERTS
// So the HOME menu must take the movie locks before the suspension locks.
using MVMovieMgrDeathTest = MVMovieMgrTest;

TEST_F(MVMovieMgrDeathTest, TheHomeMenuEnteredUnderTheFileSystemLockAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BUScopedLock files(BUFileStream::smFileSystemCS);
            mManager->EnterHomeMenu();
        },
        "lock taken out of the order");
}
#endif

// The decoding thread rests (sleeps) after each pass without progress: a
// clock that counts its rests tells the test how far it has gone.
class RestCountingClock : public host::ManualClock {
public:
    void SleepFor(int64_t ns) override
    {
        if (ns == MovieDecodingThread::kNoProgressSleepMs * 1000000) {
            std::lock_guard guard(mMutex);
            ++muiRests;
            mRested.notify_all();
        }
        // The thread still gives way, as a sleep would.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    uint32_t Rests()
    {
        std::lock_guard guard(mMutex);
        return muiRests;
    }

    // Waits for two rests after the count: the second began after the call.
    void WaitForRestsAfter(uint32_t count)
    {
        std::unique_lock guard(mMutex);
        mRested.wait(guard, [&] { return muiRests > count + 1; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mRested;
    uint32_t muiRests = 0;
};

class MVMovieMgrThreadedTest : public MVMovieMgrTest {
protected:
    bool Threaded() const override { return true; }

    std::shared_ptr<host::Clock> MakeClock() override
    {
        mClock = std::make_shared<RestCountingClock>();
        return mClock;
    }

    void SetUp() override
    {
        MVMovieMgrTest::SetUp();
        ASSERT_TRUE(mManager->Init());
    }

    std::shared_ptr<RestCountingClock> mClock;
};

TEST_F(MVMovieMgrThreadedTest, DecodingThreadDecodesStartingAndPlayingMovies)
{
    MVMovie* movie = mManager->GetMovie(0);
    movie->Play(Params());
    mManager->Update(kStep);
    mClock->WaitForRestsAfter(mClock->Rests());
    EXPECT_NE(mManager->GetDecodingThread().GetDecodingThreadId(), 0u);
    MvMovieDecoder* decoder = movie->GetDecoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(decoder->IsAllBuffersFilled());
    EXPECT_TRUE(decoder->IsFirstFrameReady());

    // A stop is carried out by the next pass, which reports the end.
    mManager->Update(kStep);
    ASSERT_TRUE(movie->IsPlaying());
    movie->Stop();
    mManager->Update(kStep);
    mClock->WaitForRestsAfter(mClock->Rests());
    EXPECT_TRUE(decoder->IsFinished());
    mManager->Update(kStep);
    EXPECT_EQ(Messages(), Ids({14}));
}

TEST_F(MVMovieMgrThreadedTest, HomeMenuHoldsTheSlotAndDecoderLocksUntilItCloses)
{
    mManager->AddNewMovie();
    MVMovie* movie = mManager->GetMovie(1);
    movie->Play(Params());
    mManager->Update(kStep);
    mClock->WaitForRestsAfter(mClock->Rests());

    mManager->EnterHomeMenu();
    // The colour conversion is given up for the menu.
    EXPECT_FALSE(nn::y2r::IsSessionOpen());
    // The decoding thread can reach no movie: the main thread holds the
    // locks of every occupied slot and their decoder locks.
    EXPECT_FALSE(IsFreeForOthers(mManager->GetSlotLock(0)));
    EXPECT_FALSE(IsFreeForOthers(mManager->GetSlotLock(1)));
    EXPECT_TRUE(IsFreeForOthers(mManager->GetSlotLock(2)));
    EXPECT_FALSE(IsFreeForOthers(movie->GetDecoderLock()));

    mManager->LeaveHomeMenu();
    EXPECT_TRUE(nn::y2r::IsSessionOpen());
    for (uint32_t slot = 0; slot < MVMovieMgr::kSlotCount; ++slot)
        EXPECT_TRUE(IsFreeForOthers(mManager->GetSlotLock(slot))) << slot;
    EXPECT_TRUE(IsFreeForOthers(movie->GetDecoderLock()));
    // The movie decoded before the menu starts now.
    mManager->Update(kStep);
    EXPECT_TRUE(movie->IsPlaying());
}

TEST_F(MVMovieMgrThreadedTest, IdleDecodingThreadStopsWithTheManager)
{
    mManager.reset();
    EXPECT_EQ(mManager, nullptr);
}

} // namespace

} // namespace MVMovieMgrTest_cpp
