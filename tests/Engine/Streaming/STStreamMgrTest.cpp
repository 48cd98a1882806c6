/*
 * Checks how the stream manager maps drives to paths, shares files among requests for one path,
 * and ends or requeues tasks. References carry most of it: a request takes one on the file, a task
 * takes its own on file and buffer, and the count tells when a file object goes or a buffer is
 * left to the test. The tests on StreamingTest work on the manager alone and call its task
 * callbacks by hand. The stepped test also looks into the worker's queue, which stays still
 * because no thread runs it.
 */
#include "Engine/Streaming/STStreamMgr.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOTask.h"
#include "STIOTestFixture.h"
#include "StreamingTestFixture.h"
#include "host/host.h"

namespace STStreamMgrTest_cpp {

namespace {

using STStreamMgrTest = StreamingTest;

constexpr uint32_t kOpenPackage = STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenReadAhead;
// With this flag a refused open comes back as STIOERROR_MISSING_FILE, the result by which the
// one-file test below sees that the card has no room.
constexpr uint32_t kOpenMaybe = kOpenPackage | STStreamMgrBC::kOpenMayBeMissing;

// A returned file carries a reference for the caller, to be given back with UnregisterFileAccess
// once per call, even where two calls returned the same object.
STFile* Request(STStreamMgr& mgr, const char* path)
{
    return mgr.RequestFileAccess(path, kOpenPackage, 0, 0, nullptr, 0, 0);
}

TEST_F(STStreamMgrTest, TranslatePathThroughTheDriveMap)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"L:/Main.pak", "/Data/Main.pak"},
        {"L:Main.pak", "/Data/Main.pak"},
        {"l:/Main.pak", "/Data/Main.pak"},
        {"L:\\Sub\\A.pak", "/Data/Sub/A.pak"},
        {"D:\\video\\x.moflex", "/video/x.moflex"},
        {"S:/a", "/a"},
        {"S://a", "//a"},
        {"T:log.txt", "/Debug/log.txt"},
        {"X:/a", "X:/a"},
        {"X:\\a\\b", "X:/a/b"},
        {"Data\\Sub\\a.pak", "Data/Sub/a.pak"},
        {"L", "L"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[STStreamMgrBC::kMaxPath];
        EXPECT_TRUE(Mgr().TranslatePath(out, c.in)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST_F(STStreamMgrTest, TranslatedPathsThatDoNotFitAreRefused)
{
    // "/Data/" + rest: 259 characters fit with the terminator, 260 do not.
    const std::string fits = "L:" + std::string(259 - 6, 'a');
    // The two characters "L:" give way to the six of "/Data/", so 253 letters make 259 characters
    // and 254 make 260.
    const std::string tooLong = "L:" + std::string(260 - 6, 'a');
    char out[STStreamMgrBC::kMaxPath];
    EXPECT_TRUE(Mgr().TranslatePath(out, fits.c_str()));
    EXPECT_EQ(std::string(out).size(), 259u);
    EXPECT_FALSE(Mgr().TranslatePath(out, tooLong.c_str()));
    // A refused path leaves an empty string, neither a cut path nor the result of the call before.
    EXPECT_STREQ(out, "");
    // A path without a drive is only copied, yet the same limit holds for it.
    EXPECT_FALSE(Mgr().TranslatePath(out, std::string(260, 'b').c_str()));
    // The request translates the path first, so a path that does not fit yields no file and there
    // is no reference to give back.
    EXPECT_EQ(Request(Mgr(), tooLong.c_str()), nullptr);
}

TEST_F(STStreamMgrTest, InitMapsTheGameCardDrives)
{
    EXPECT_STREQ(Mgr().GetDrivePath('D'), "/");
    EXPECT_STREQ(Mgr().GetDrivePath('L'), "/Data/");
    EXPECT_STREQ(Mgr().GetDrivePath('S'), "/");
    EXPECT_STREQ(Mgr().GetDrivePath('T'), "/Debug/");
    EXPECT_EQ(Mgr().GetDrivePath('A'), nullptr);
    // The byte streams keep a table of their own, indexed by the letter's distance from 'A';
    // mapping a drive must fill both.
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['L' - 'A'], "/Data/");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['T' - 'A'], "/Debug/");
}

TEST_F(STStreamMgrTest, MapDeviceDriveKeepsBothTablesInStep)
{
    // The lower-case letter reaches the entry of 'T', and the missing slash at the end is added,
    // since file names are appended directly.
    Mgr().MapDeviceDrive('t', "/Logs");
    EXPECT_STREQ(Mgr().GetDrivePath('T'), "/Logs/");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['T' - 'A'], "/Logs/");

    // Too long for either table: both entries stay as they were.
    Mgr().MapDeviceDrive('T', std::string(200, 'x').c_str());
    EXPECT_STREQ(Mgr().GetDrivePath('T'), "/Logs/");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['T' - 'A'], "/Logs/");

    // Long enough for the manager only: the byte streams' short entries
    // refuse it rather than overrun.
    const std::string longest = "/" + std::string(197, 'y') + "/";
    // This path has 1 + 197 + 1 = 199 characters and already ends in a slash, so nothing is added
    // to it. From here on the two tables differ for 'T'.
    Mgr().MapDeviceDrive('T', longest.c_str());
    EXPECT_EQ(Mgr().GetDrivePath('T'), longest);
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['T' - 'A'], "/Logs/");

    // '1' lies 16 below 'A' and would index in front of a table; an empty path leaves its drive
    // unmapped.
    Mgr().MapDeviceDrive('1', "/x");
    Mgr().MapDeviceDrive('Q', "");
    EXPECT_EQ(Mgr().GetDrivePath('Q'), nullptr);
}

TEST_F(STStreamMgrTest, OnePathSharesOneFile)
{
    Mount({{"Data/Main.pak", Pattern(64)}, {"Data/Other.pak", Pattern(32)}});
    STFile* first = Request(Mgr(), "L:/Main.pak");
    // Sharing goes by the translated path, so another case of the drive letter and a backslash
    // still find the same file.
    STFile* second = Request(Mgr(), "l:\\Main.pak");
    STFile* other = Request(Mgr(), "L:/Other.pak");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_NE(other, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_STREQ(first->GetPath(), "/Data/Main.pak");
    // The access counter orders the requests.
    EXPECT_GT(other->GetAccessStamp(), first->GetAccessStamp());
    // first and second are one pointer, but each request took a reference, so it is given back
    // twice.
    Mgr().UnregisterFileAccess(first);
    Mgr().UnregisterFileAccess(second);
    Mgr().UnregisterFileAccess(other);
}

// The card is mounted for one open file at a time and the host enforces
// it, so a second open shows whether the first file is still open.
TEST_F(STStreamMgrTest, ThePlatformFileClosesWithTheLastReference)
{
    host::Config().strictRomLimits = true;
    Mount({{"Data/Main.pak", Pattern(64)}, {"Data/Other.pak", Pattern(32)}}, 1);
    STFile* first = Request(Mgr(), "L:/Main.pak");
    STFile* second = Request(Mgr(), "L:/Main.pak");
    // A request alone opens nothing on the card. The test does the open itself, and with it uses
    // up the single open file of the mount.
    ASSERT_EQ(first->Open(kOpenPackage), STIOERROR_NONE);
    first->SetOpened();

    // The second request's reference keeps the platform file open, so the open of the other file
    // has to fail.
    Mgr().UnregisterFileAccess(first);
    STFile* other = Mgr().RequestFileAccess("L:/Other.pak", kOpenMaybe, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(other->Open(kOpenMaybe), STIOERROR_MISSING_FILE);
    // The object whose open failed is dropped too, so the next request for this path does not meet
    // it again.
    Mgr().UnregisterFileAccess(other);

    // This was the last reference: the card's one place is free and the same open now succeeds.
    Mgr().UnregisterFileAccess(second);
    other = Mgr().RequestFileAccess("L:/Other.pak", kOpenMaybe, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(other->Open(kOpenMaybe), STIOERROR_NONE);
    EXPECT_EQ(other->GetSize(), 32u);

    // The released path gets a new, unopened file object.
    STFile* again = Request(Mgr(), "L:/Main.pak");
    // Had the old object been kept, it would still be marked open and know its size of 64.
    EXPECT_FALSE(again->IsOpened());
    EXPECT_EQ(again->GetSize(), STFileBC::kUnknownSize);
    Mgr().UnregisterFileAccess(again);
    Mgr().UnregisterFileAccess(other);
}

// Threads that take and drop one path at once: a file revived by one
// thread while another drops it is neither lost nor destroyed twice.
TEST_F(STStreamMgrTest, RequestsAndReleasesRaceSafely)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The threads wait here until all of them exist, so that their rounds overlap instead
            // of running one after the other.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                STFile* file = Request(Mgr(), "L:/Main.pak");
                // The request's own reference is held at this point, so a count below 1 would mean
                // an object already on its way to destruction.
                if (file == nullptr || file->GetRefCount() < 1)
                    failures.fetch_add(1);
                Mgr().UnregisterFileAccess(file);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    STFile* file = Request(Mgr(), "L:/Main.pak");
    // After 4 * 300 = 1200 takes and drops the count is that of this request alone; a lost release
    // would leave it higher.
    EXPECT_EQ(file->GetRefCount(), 1);
    Mgr().UnregisterFileAccess(file);
}

TEST_F(STStreamMgrTest, ATaskHoldsItsFileUntilItIsReleased)
{
    STFile* file = Request(Mgr(), "L:/Main.pak");
    auto* buffer = new STIOBuffer(STFileBC::kBlockSize);
    // The task adds its own reference to the test's on both objects. The buffer stands at 2, and
    // the file at 1 once the test has given up its own.
    auto* task = new STIOTask(file, 40, STIOTask::TYPE_READ, buffer, 0);
    Mgr().UnregisterFileAccess(file);
    EXPECT_EQ(file->GetRefCount(), 1);
    EXPECT_EQ(buffer->GetRefCount(), 2);

    // The state must be set before the report: a task reported complete while still "to run" is
    // queued again.
    task->SetState(STIOTask::STATE_DONE);
    // The report also gives up the task, so the test neither releases it nor touches it
    // afterwards.
    Mgr().OnTaskCompleted(task);
    EXPECT_TRUE(Mgr().IsIdle());
    EXPECT_EQ(buffer->GetRefCount(), 1);
    // The file went with the task's reference.
    STFile* fresh = Request(Mgr(), "L:/Main.pak");
    EXPECT_EQ(fresh->GetRefCount(), 1);
    Mgr().UnregisterFileAccess(fresh);
    buffer->Release();
}

// The worker's thread is not started: what is queued stays queued until the
// test takes it.
using STStreamMgrSteppedTest = STIOTest;

TEST_F(STStreamMgrSteppedTest, ACompletedTaskThatMustRunAgainIsQueuedAgain)
{
    STFile* file = Request(Mgr(), "L:/Main.pak");
    auto* buffer = new STIOBuffer(STFileBC::kBlockSize);
    // As if the worker had run it and it had re-armed itself for its next
    // block: its state is still "to run".
    auto* task = new STIOTask(file, 40, STIOTask::TYPE_READ, buffer, 0);
    Mgr().OnTaskCompleted(task);
    EXPECT_FALSE(Mgr().IsIdle());
    // The reference made with the task now belongs to the queue; no second one was added.
    EXPECT_EQ(task->GetRefCount(), 1);
    EXPECT_NE(task->GetFlags() & STIOTask::kFlagQueued, 0u);
    // It waits on the worker's queue, the only task there.
    STIOTask* queued = Worker().PopOptimalTask();
    EXPECT_EQ(queued, task);
    EXPECT_TRUE(Mgr().IsIdle());
    // It goes back on the queue so that Quit finds a task to cancel.
    Worker().PushTask(queued);

    // Shutting down hands it back cancelled: its buffer wakes, its
    // references go.
    buffer->ClearEvent();
    buffer->SetValidSize(0x20000);
    // The fixture's TearDown calls Quit once more, so it has to bear being called twice.
    Mgr().Quit();
    EXPECT_TRUE(Mgr().IsIdle());
    buffer->Wait();
    EXPECT_EQ(buffer->GetValidSize(), 0u);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(file->GetRefCount(), 1);
    // The file outlives Quit through the test's reference, which must go back while the manager
    // still exists.
    Mgr().UnregisterFileAccess(file);
    buffer->Release();
}

TEST_F(STStreamMgrTest, FailedAndCancelledTasksWakeEveryWaiter)
{
    STFile* file = Request(Mgr(), "L:/Main.pak");
    for (const bool failed : {true, false}) {
        auto* target = new STIOBuffer(STFileBC::kBlockSize);
        auto* decompression = new STIOBuffer(STFileBC::kBlockSize);
        auto* task = new STIOTask(file, 40, STIOTask::TYPE_READ, target, 0);
        task->SetDecompressionBuffer(decompression);
        for (STIOBuffer* buffer : {target, decompression}) {
            // Both buffers start unsignalled and with a size other than zero, so a buffer that the
            // report passes over would hang in Wait or fail the size check.
            buffer->ClearEvent();
            buffer->SetValidSize(1);
        }
        // A waiter sees the same end in both cases, a set event and no valid bytes; it cannot tell
        // failure from cancellation by the buffer alone.
        if (failed)
            Mgr().OnTaskFailed(task, STIOERROR_READ_FAILED);
        else
            Mgr().OnTaskCancelled(task);
        for (STIOBuffer* buffer : {target, decompression}) {
            buffer->Wait();
            EXPECT_EQ(buffer->GetValidSize(), 0u) << failed;
            EXPECT_EQ(buffer->GetRefCount(), 1) << failed;
            buffer->Release();
        }
        // Only the test's reference is left, which lets the next pass use the same file.
        EXPECT_EQ(file->GetRefCount(), 1) << failed;
    }
    Mgr().UnregisterFileAccess(file);
}

TEST_F(STStreamMgrTest, StateFlagsAccumulate)
{
    EXPECT_EQ(Mgr().GetStateFlags(), 0u);
    Mgr().SetStateFlags(STStreamMgr::kStateMainPackageLoaded);
    // The second call adds its bits to those already set; 0x15 is all the flags of both calls
    // together.
    Mgr().SetStateFlags(STStreamMgr::kStateStreamsParsed | STStreamMgr::kStateStreamsThreadDone);
    EXPECT_EQ(Mgr().GetStateFlags(), 0x15u);
}

} // namespace

} // namespace STStreamMgrTest_cpp
