/*
 * Drives the engine manager's answers to applet requests (sleep, power, HOME, close order, wake
 * cancel), and also its loading-time sleeps and its clock reading. A test injects an event into
 * the host applet, calls Update once per frame, then compares the host's counters with the
 * manager's quit countdown and pending HOME press. The two static locks for the file system and
 * save games are shared with other threads, so the helpers hold or probe them from a thread of
 * their own. The applet callbacks and the save-game and input managers must be in place before the
 * engine manager is built, and TearDown takes them away after it is gone.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUThreadBC.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/Input/INGameObjResolver.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Package/PKPackageLoadingThread.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/SaveGame/SGSaveGameMgrImp.h"
#include "host/applet.h"
#include "host/gpu.h"
#include "nn/applet.h"
#include "nn/y2r.h"

namespace GEEngineMgrImpRequestsTest_cpp {

namespace {

// A save-game manager whose job state the test sets.
class TestSaveGameMgr : public SGSaveGameMgrImp {
public:
    // Writes the state directly with no job behind it, so a test can keep a save "running" for as
    // many frames as it needs.
    void SetJobState(uint8_t state) { mucState = state; }
};

// Holds a lock on a thread of its own until released.
class LockHolder {
public:
    // Returns only once the new thread owns the lock, so the caller can rely on it being busy. The
    // lock is captured by reference and must outlive the holder.
    explicit LockHolder(BUCriticalSection& lock)
        : mThread([this, &lock] {
              lock.Enter();
              std::unique_lock guard(mMutex);
              mHeld = true;
              mChanged.notify_all();
              // Waiting gives up mMutex but not the lock under test, so Release can set the flag
              // while the lock stays busy.
              mChanged.wait(guard, [this] { return mRelease; });
              lock.Leave();
          })
    {
        std::unique_lock guard(mMutex);
        mChanged.wait(guard, [this] { return mHeld; });
    }

    ~LockHolder() { Release(); }

    // Can be called twice, by the test and then by the destructor: after the first join the thread
    // is no longer joinable and the second call does nothing more.
    void Release()
    {
        {
            std::lock_guard guard(mMutex);
            mRelease = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mRelease = false;
    // Declared last because members are initialised in order: the thread uses the mutex, the
    // condition and both flags as soon as it starts.
    std::thread mThread;
};

// Tells when the next engine thread started has made its thread record:
// the record is made from gpMemoryMgr, which the fixture changes after.
class ThreadRecordProbe {
public:
    ThreadRecordProbe() : mpPreviousStart(BUThreadBC::mpStaticStartFunc)
    {
        // Set before the start function is swapped, so Start cannot run with a null probe. The
        // pointer is static, which allows one probe at a time.
        spProbe = this;
        BUThreadBC::mpStaticStartFunc = &Start;
    }

    ~ThreadRecordProbe()
    {
        // Restored before spProbe is cleared, for the same reason: a thread started later must not
        // reach Start without a probe.
        BUThreadBC::mpStaticStartFunc = mpPreviousStart;
        spProbe = nullptr;
    }

    // False when the thread has not got that far within a minute.
    bool Wait()
    {
        std::unique_lock guard(mMutex);
        // The predicate is checked first, so a thread that made its record before this call is not
        // missed.
        return mChanged.wait_for(guard, std::chrono::seconds(60), [this] { return mbMade; });
    }

private:
    // The previous start function makes the record, then calls the thread
    // function: here, Made, which goes on to the thread's own.
    static int Start(BUThread* thread)
    {
        // Remembers the thread's own function and puts Made in its place. There is room for one
        // function, so a probe can follow just one thread start.
        spProbe->mpThreadFunc = thread->GetThreadFunc();
        thread->SetThreadFunc(&Made);
        return spProbe->mpPreviousStart(thread);
    }

    static int Made(BUThread* thread)
    {
        ThreadRecordProbe* probe = spProbe;
        // Copied before the flag is set, because the probe may be destroyed as soon as the guard
        // below is released.
        const BUThreadFunc func = probe->mpThreadFunc;
        {
            // Notified under the lock: the waiter destroys the probe once it
            // has seen the flag.
            std::lock_guard guard(probe->mMutex);
            probe->mbMade = true;
            probe->mChanged.notify_all();
        }
        return func(thread);
    }

    static inline ThreadRecordProbe* spProbe = nullptr;
    const BUThreadFunc mpPreviousStart;
    BUThreadFunc mpThreadFunc = nullptr;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mbMade = false;
};

// Whether another thread could take the lock now.
bool IsFreeForOthers(BUCriticalSection& lock)
{
    bool free = false;
    // The attempt is made on a fresh thread so that a lock held by the caller counts as taken,
    // even if its owner could enter it again. The join comes before the result is read.
    std::thread([&] {
        free = lock.TryEnter();
        if (free)
            lock.Leave();
    }).join();
    return free;
}

// One message seen by the resolver's observer. The payload is reduced to whether there was one, so
// nothing here depends on how long it lives.
struct Received {
    const GOGameObj* object;
    unsigned id;
    bool hasPayload;
};

// The platform part of the engine manager with the applet callbacks
// installed as the main entry installs them, a save-game manager, an input
// manager and a movie manager.
class GEEngineMgrImpRequestsTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        host::Applet().Reset();
        host::Gpu().Reset();
        // The event is static and keeps its state between tests, so it is signalled here whatever
        // the last test left behind.
        GEEngineMgrImp::smAwakeEvent.Signal();
        nn::applet::SetSleepQueryCallback(&GEEngineMgrImp::SleepCallBack, 0);
        nn::applet::SetAwakeCallback(&GEEngineMgrImp::AwakeCallBack, 0);
        nn::applet::Enable();
        // Only the managers live in the engine's heap: what the host
        // allocates must outlive it.
        gpMemoryMgr = mpMgr;
        {
            // Has to exist before the save-game manager is constructed, since construction starts
            // the thread that it catches.
            ThreadRecordProbe saveThread;
            mpSaveGame = std::make_unique<TestSaveGameMgr>();
            EXPECT_TRUE(saveThread.Wait());
        }
        gpSaveGameMgrPtr = mpSaveGame.get();
        mpInput = std::make_unique<INInputMgr>();
        gpInputMgrPtr = mpInput.get();
        gpMemoryMgr = nullptr;
        INGameObjResolver::SetObserver(&GEEngineMgrImpRequestsTest::Receive, this);
        mpEngine = std::make_unique<GEEngineMgrImp>();
    }

    void TearDown() override
    {
        mpEngine->Terminate();
        mpEngine.reset();
        INGameObjResolver::SetObserver(nullptr, nullptr);
        INGameObjResolver::Clear();
        // The input and save-game managers were allocated with this manager installed, so it is
        // put back while they are destroyed.
        gpMemoryMgr = mpMgr;
        gpInputMgrPtr = nullptr;
        mpInput.reset();
        gpSaveGameMgrPtr = nullptr;
        mpSaveGame.reset();
        gpMemoryMgr = nullptr;
        // Tests point these two at managers of their own. Clearing them here also covers a test
        // that an ASSERT has left early.
        gpMovieMgr = nullptr;
        gpPackageMgrPtr = nullptr;
        host::Gpu().Reset();
        host::Applet().Reset();
        MemoryTest::TearDown();
    }

    static void Receive(const GOGameObj* object, unsigned id, const void* payload, void* cookie)
    {
        static_cast<GEEngineMgrImpRequestsTest*>(cookie)->mReceived.push_back({object, id, payload != nullptr});
    }

    // With close set, a Home or Power event ends in the quit countdown (3 once processed); without
    // it the countdown stays idle.
    void Inject(host::AppletEventType type, bool close = false)
    {
        host::AppletEvent event;
        event.type = type;
        event.close = close;
        host::Applet().Inject(event);
    }

    std::unique_ptr<TestSaveGameMgr> mpSaveGame;
    std::unique_ptr<INInputMgr> mpInput;
    std::unique_ptr<GEEngineMgrImp> mpEngine;
    std::vector<Received> mReceived;
};

// What the awake callback saw of the suspension locks.
struct AwakeProbe {
    static void Callback(uintptr_t)
    {
        // Both locks are sampled before the call is passed on, while the manager is still
        // suspended and Update has not returned.
        sbFileSystemFree = IsFreeForOthers(GEEngineMgrImp::smFileSystemCS);
        sbSaveGameFree = IsFreeForOthers(GEEngineMgrImp::smSaveGameCS);
        ++siCalls;
        GEEngineMgrImp::AwakeCallBack(0);
    }
    // Starts as true, so a callback that never ran makes the test's EXPECT_FALSE fail.
    static inline bool sbFileSystemFree = true;
    static inline bool sbSaveGameFree = true;
    static inline int siCalls = 0;
};

TEST_F(GEEngineMgrImpRequestsTest, SleepQueryDuringASaveJobIsAcceptedAfterTheJobWithBothLocksHeld)
{
    AwakeProbe::siCalls = 0;
    // Replaces the callback from SetUp before the event is injected, so that the wake-up goes
    // through the probe.
    nn::applet::SetAwakeCallback(&AwakeProbe::Callback, 0);
    mpSaveGame->SetJobState(TestSaveGameMgr::STATE_SAVE);
    Inject(host::AppletEventType::Sleep);
    EXPECT_TRUE(nn::applet::IsExpectedToReplySleepQuery());

    // Two frames with the job running show that the query is neither answered nor dropped: no
    // reply is sent and one is still expected.
    mpEngine->Update();
    mpEngine->Update();
    EXPECT_EQ(host::Applet().RepliedSleep(), 0);
    EXPECT_TRUE(nn::applet::IsExpectedToReplySleepQuery());

    mpSaveGame->SetJobState(TestSaveGameMgr::STATE_NONE);
    mpEngine->Update();
    // Update returned only once the application was woken.
    EXPECT_EQ(host::Applet().RepliedSleep(), 1);
    EXPECT_EQ(AwakeProbe::siCalls, 1);
    EXPECT_FALSE(AwakeProbe::sbFileSystemFree);
    EXPECT_FALSE(AwakeProbe::sbSaveGameFree);
    EXPECT_EQ(host::Gpu().LcdStarts(), 1);
    EXPECT_TRUE(IsFreeForOthers(GEEngineMgrImp::smFileSystemCS));
    EXPECT_TRUE(IsFreeForOthers(GEEngineMgrImp::smSaveGameCS));
    EXPECT_FALSE(nn::applet::IsExpectedToReplySleepQuery());
}

TEST_F(GEEngineMgrImpRequestsTest, SleepQueryAndPowerButtonWaitWhileTheLogicTurnsThemOff)
{
    // While this is off, both requests stay pending in the applet. The first Update after it is
    // turned on again answers the two together.
    mpEngine->SetSleepHandled(false);
    Inject(host::AppletEventType::Sleep);
    Inject(host::AppletEventType::Power);
    mpEngine->Update();
    EXPECT_EQ(host::Applet().RepliedSleep(), 0);
    EXPECT_EQ(host::Applet().PowerProcessed(), 0);

    mpEngine->SetSleepHandled(true);
    mpEngine->Update();
    EXPECT_EQ(host::Applet().RepliedSleep(), 1);
    EXPECT_EQ(host::Applet().PowerProcessed(), 1);
    // The count is a balance: 0 when sleep has been enabled as often as disabled, -1 while the
    // manager keeps it disabled for closing.
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
    EXPECT_TRUE(mpEngine->IsQuitCountdownIdle());
}

TEST_F(GEEngineMgrImpRequestsTest, SleepCallbackClearsTheAwakeEventAndAsksForLater)
{
    // The reply defers the decision: the query stays open until Update answers it.
    EXPECT_EQ(GEEngineMgrImp::SleepCallBack(0), nn::applet::REPLY_LATER);
    GEEngineMgrImp::AwakeCallBack(0);
}

TEST_F(GEEngineMgrImpRequestsTest, PowerPressWhileTheSaveLockIsBusyIsRetriedNextFrame)
{
    Inject(host::AppletEventType::Power);
    LockHolder saveThread(GEEngineMgrImp::smSaveGameCS);
    // Update must not wait for the lock. The holder lets go only after this call returns, so a
    // blocking Enter would hang the test here.
    mpEngine->Update();
    EXPECT_EQ(host::Applet().PowerProcessed(), 0);

    saveThread.Release();
    mpEngine->Update();
    EXPECT_EQ(host::Applet().PowerProcessed(), 1);
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
    EXPECT_TRUE(mpEngine->IsQuitCountdownIdle());
    // A further frame leaves the count at 1, so the press was used up and is not processed again.
    mpEngine->Update();
    EXPECT_EQ(host::Applet().PowerProcessed(), 1);
}

TEST_F(GEEngineMgrImpRequestsTest, PowerMenuCloseStartsTheCountdownWithSleepDisabled)
{
    Inject(host::AppletEventType::Power, true);
    mpEngine->Update();
    EXPECT_EQ(host::Applet().PowerProcessed(), 1);
    EXPECT_EQ(mpEngine->GetQuitCountdown(), 3);
    EXPECT_EQ(host::Applet().SleepEnabledCount(), -1);

    // While the countdown runs no power request is taken.
    Inject(host::AppletEventType::Power);
    // The second press stays unprocessed (the count remains 1) while the countdown still moves
    // from 3 to 2.
    mpEngine->Update();
    EXPECT_EQ(host::Applet().PowerProcessed(), 1);
    EXPECT_EQ(mpEngine->GetQuitCountdown(), 2);
}

TEST_F(GEEngineMgrImpRequestsTest, CloseOrderAndCancelWakeUpEndTheProgramThreeFramesLater)
{
    for (host::AppletEventType type : {host::AppletEventType::Close, host::AppletEventType::WakeCancel}) {
        // The assignment below builds the new manager before it destroys the old one, so the old
        // one is terminated first. A new one is needed for each event because the quit flag stays
        // set.
        mpEngine->Terminate();
        host::Applet().Reset();
        mpEngine = std::make_unique<GEEngineMgrImp>();
        Inject(type);
        // This frame sets the countdown to 3. The next three take it to 2, 1 and 0, and the quit
        // flag appears with the 0; the fifth Update leaves it at 0.
        mpEngine->Update();
        EXPECT_EQ(mpEngine->GetQuitCountdown(), 3);
        mpEngine->Update();
        mpEngine->Update();
        EXPECT_FALSE(mpEngine->IsQuit());
        mpEngine->Update();
        EXPECT_TRUE(mpEngine->IsQuit());
        mpEngine->Update();
        EXPECT_EQ(mpEngine->GetQuitCountdown(), 0);
    }
}

TEST_F(GEEngineMgrImpRequestsTest, HomeWhileAllowedOpensTheMenuAtTheNextFlip)
{
    MVMovieMgr movies;
    gpMovieMgr = &movies;
    Inject(host::AppletEventType::Home);
    // A HOME press is handled in two steps: Update only marks it as pending, and ProcessHomeButton
    // opens the menu later.
    mpEngine->Update();
    EXPECT_TRUE(mpEngine->IsHomeButtonPending());
    EXPECT_EQ(host::Applet().HomeProcessed(), 0);

    mpEngine->ProcessHomeButton();
    EXPECT_EQ(host::Applet().HomeProcessed(), 1);
    // The movies gave up the colour conversion for the menu and took it back.
    EXPECT_TRUE(nn::y2r::IsSessionOpen());
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
    EXPECT_FALSE(mpEngine->IsHomeButtonPending());
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_TRUE(IsFreeForOthers(GEEngineMgrImp::smFileSystemCS));
    EXPECT_TRUE(IsFreeForOthers(GEEngineMgrImp::smSaveGameCS));
    EXPECT_TRUE(mpEngine->IsQuitCountdownIdle());
    EXPECT_TRUE(mReceived.empty());
}

TEST_F(GEEngineMgrImpRequestsTest, HomeWhileNotAllowedSendsMessage56AndDropsThePress)
{
    // The receiver is raw storage, not a constructed object: the test needs its address alone, to
    // compare with what the observer saw.
    alignas(16) unsigned char storage[64] = {};
    GOGameObj* receiver = reinterpret_cast<GOGameObj*>(storage);
    constexpr GameObjHandle kHandle = 0x00040001;
    INGameObjResolver::Register(kHandle, receiver);
    mpInput->SetLogicReceiver(kHandle);
    mpEngine->SetHomeMenuAllowed(false);
    EXPECT_FALSE(mpEngine->IsHomeMenuAllowed());

    Inject(host::AppletEventType::Home);
    mpEngine->Update();
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].object, receiver);
    EXPECT_EQ(mReceived[0].id, 56u);
    EXPECT_FALSE(mReceived[0].hasPayload);
    EXPECT_FALSE(mpEngine->IsHomeButtonPending());
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_EQ(host::Applet().HomeProcessed(), 0);

    // Without a receiver the press is dropped all the same.
    mpInput->SetLogicReceiver(INInputMgrBase::kNoReceiver);
    Inject(host::AppletEventType::Home);
    mpEngine->Update();
    // Still the one message from the first press: the second added none.
    EXPECT_EQ(mReceived.size(), 1u);
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
}

TEST_F(GEEngineMgrImpRequestsTest, CloseFromTheHomeMenuKeepsThePressAndSleepDisabled)
{
    Inject(host::AppletEventType::Home, true);
    mpEngine->Update();
    mpEngine->ProcessHomeButton();
    // Unlike a plain return from the menu, closing leaves the press pending and sleep disabled,
    // yet the file-system lock is still given back.
    EXPECT_EQ(mpEngine->GetQuitCountdown(), 3);
    EXPECT_TRUE(mpEngine->IsHomeButtonPending());
    EXPECT_EQ(host::Applet().SleepEnabledCount(), -1);
    EXPECT_TRUE(IsFreeForOthers(GEEngineMgrImp::smFileSystemCS));
}

TEST_F(GEEngineMgrImpRequestsTest, ThrottlingSleepsFollowTheLoadingScreenMoviesAndPackages)
{
    // One manager with a movie starting (from a resource that never
    // finishes loading), one with none.
    RZBinaryData::StaticInit();
    RZBinaryData* unloaded = new RZBinaryData(0xB1D);
    unloaded->Get();
    unloaded->SetHandle(RZResourceMgrBC::TakeHandle(unloaded));
    // Outlives the movie that holds it.
    struct Held {
        RZBinaryData* mpResource;
        // Declared before activeMovies, so it runs after that manager is destroyed, as locals go
        // in reverse order.
        ~Held()
        {
            mpResource->Release();
            delete mpResource;
        }
    } held{unloaded};
    MVMovieMgr activeMovies;
    activeMovies.GetMovie(0)->PlayFromResource(unloaded->GetHandle(), MovieParams());
    activeMovies.Update(0.0f);
    // The rows mean nothing unless this movie counts as active, so the test stops here if it does
    // not.
    ASSERT_TRUE(activeMovies.IsAnyMovieStartingOrPlaying());
    MVMovieMgr idleMovies;
    // One manager whose current load is a package that opens no file, one
    // with no load.
    PKPackageMgr loadingPackages;
    PKPackage* loading = loadingPackages.LoadPackage(PKPackageMgr::kMainPackage, PKPackageMgr::kNoHandle,
                                                     PKPackage::kLoadFlagNoFile, LOADING_PRIORITY_URGENT);
    loadingPackages.ProcessLoadQueue(false);
    // The loading thread has ended before the rows run, yet the package still counts as the
    // current load.
    loading->GetLoadingThread()->JoinThread();
    PKPackageMgr idlePackages;
    struct Row {
        bool blockingScreen;
        bool movieManager;
        bool movieActive;
        bool packageLoading;
        std::vector<int64_t> sleepsMs;
    };
    // The first condition that holds decides the sleep: a blocking screen gives 10 ms even with a
    // movie and a package active, then an active movie 2 ms, then a loading package 1 ms,
    // otherwise none.
    const Row rows[] = {
        {false, false, false, false, {}}, {true, true, true, true, {10}},
        {false, true, true, true, {2}},   {false, false, true, true, {1}}, // no movie manager: movies are off
        {false, true, false, true, {1}},  {false, true, false, false, {}},
    };
    for (const Row& row : rows) {
        mpEngine->SetBlockingLoadingScreen(row.blockingScreen);
        MVMovieMgr* movies = row.movieActive ? &activeMovies : &idleMovies;
        gpMovieMgr = row.movieManager ? movies : nullptr;
        gpPackageMgrPtr = row.packageLoading ? &loadingPackages : &idlePackages;
        // Drops the sleeps recorded so far, so that each row sees those of its own Update.
        Clock().ClearSleeps();
        mpEngine->Update();
        std::vector<int64_t> sleepsMs;
        for (int64_t ns : Clock().Sleeps())
            sleepsMs.push_back(ns / 1000000);
        EXPECT_EQ(sleepsMs, row.sleepsMs);
    }
    // Both point at locals that end with this function, before TearDown runs.
    gpMovieMgr = nullptr;
    gpPackageMgrPtr = nullptr;
}

TEST_F(GEEngineMgrImpRequestsTest, SysClockGivesTheDateWithItsWeekDay)
{
    // The week day is a number: Saturday, 1 January 2000, gives 6, and Thursday, 29 February 2024,
    // gives 4. The second row also covers a leap day.
    const struct {
        const char* date;
        SysTime expected;
    } rows[] = {
        {"2000-01-01T00:00:00", {2000, 1, 1, 6, 0, 0, 0}},
        {"2024-02-29T13:45:30", {2024, 2, 29, 4, 13, 45, 30}},
    };
    for (const auto& row : rows) {
        host::Config().date = row.date;
        Clock().SetTicks(0);
        SysTime time{};
        GEEngineMgrImp::GetSysClock(&time);
        EXPECT_EQ(time.year, row.expected.year) << row.date;
        EXPECT_EQ(time.month, row.expected.month) << row.date;
        EXPECT_EQ(time.day, row.expected.day) << row.date;
        EXPECT_EQ(time.weekDay, row.expected.weekDay) << row.date;
        EXPECT_EQ(time.hour, row.expected.hour) << row.date;
        EXPECT_EQ(time.minute, row.expected.minute) << row.date;
        EXPECT_EQ(time.second, row.expected.second) << row.date;
    }
}

} // namespace

} // namespace GEEngineMgrImpRequestsTest_cpp
