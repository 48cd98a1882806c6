#include "SoundEngine/SeAudiolib/CSePositionRepository.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SeEngineFixture.h"
#include "nn/os.h"

namespace CSePositionRepositoryTest_cpp {

namespace {

constexpr SePlayingID kPid = 12;
constexpr int64_t kTicksPerMs = nn::os::kTickFrequency / 1000;
constexpr uint32_t kRate = 32000;
constexpr uint32_t kCoreRate = 32728;

} // namespace

class CSePositionRepositoryTest : public SeEngineTest {
protected:
    CSePositionRepository& Repo() { return *g_pPositionRepository; }

    void AdvanceMs(int64_t ms) { Clock().SetTicks(Clock().Ticks() + ms * kTicksPerMs); }

    // What the lower engine does once per audio frame.
    void Stamp() { Repo().m_i64LastTimeUpdated = CSePositionRepository::CurrentTick(); }

    SeTimeMs Position(SePlayingID pid, bool extrapolate, SERESULT expected = SE_Success)
    {
        SeTimeMs position = -1;
        EXPECT_EQ(Repo().GetCurrPosition(pid, &position, extrapolate), expected);
        return position;
    }

    int mSource = 0;
    int mSuccessor = 0;
};

// A source plays, is paused, then resumes an octave up: between the
// frames that update it the position moves on at its rate, never past the
// media's end.
TEST_F(CSePositionRepositoryTest, PositionsAreExtrapolatedAtTheRateAndHeldAtTheEnd)
{
    struct Step {
        const char* name;
        int64_t advanceMs;
        // Frame updates: start frame, rate (negative: only the rate changes).
        bool update;
        uint32_t start;
        float rate;
        SeTimeMs extrapolated;
        SeTimeMs raw;
    };
    const Step steps[] = {
        {"first update", 0, true, 32000, 1.0f, 1000, 1000},
        {"100 ms later", 100, false, 0, 0.0f, 1100, 1000},
        {"paused at 1.1 s", 0, true, 35200, 0.0f, 1100, 1100},
        {"a second later", 1000, false, 0, 0.0f, 1100, 1100},
        {"five more", 5000, false, 0, 0.0f, 1100, 1100},
        {"resumed an octave up", 0, true, 35200, 2.0f, 1100, 1100},
        {"250 ms later", 250, false, 0, 0.0f, 1600, 1100},
        {"past the end", 10000, false, 0, 0.0f, 10000, 1100},
    };
    for (const Step& step : steps) {
        AdvanceMs(step.advanceMs);
        if (step.update) {
            Stamp();
            const SeBufferPosInformation info = {step.start, 1.0f, 10 * kRate, kRate};
            Repo().UpdatePositionInfo(kPid, &info, &mSource);
            Repo().SetRate(kPid, step.rate);
        }
        EXPECT_EQ(Position(kPid, true), step.extrapolated) << step.name;
        EXPECT_EQ(Position(kPid, false), step.raw) << step.name;
    }
}

// Sample counts times 1000 pass 32 bits after 131 s at the output rate.
TEST_F(CSePositionRepositoryTest, LongMediaReportTheirTruePositionsAndEnd)
{
    constexpr uint32_t kFrames200s = 200 * kCoreRate;
    struct Case {
        const char* name;
        uint32_t start;
        uint32_t end;
        uint32_t rate;
        int64_t advanceMs;
        SeTimeMs expected;
    };
    const Case cases[] = {
        {"start of a 200 s media", 0, kFrames200s, kCoreRate, 0, 0},
        {"183 s into it", 6000000, kFrames200s, kCoreRate, 0, 183329},
        {"held at its end", kFrames200s - 10, kFrames200s, kCoreRate, 5000, 200000},
        {"the longest media", UINT32_MAX - 1000, UINT32_MAX, 1, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        Stamp();
        const SeBufferPosInformation info = {c.start, 1.0f, c.end, c.rate};
        Repo().UpdatePositionInfo(kPid, &info, &mSource);
        AdvanceMs(c.advanceMs);
        EXPECT_EQ(Position(kPid, true), c.expected) << c.name;
    }
}

TEST_F(CSePositionRepositoryTest, UnknownIdsAndUnreportedRatesFail)
{
    EXPECT_EQ(Position(kPid, true, SE_Fail), 0);
    const SeBufferPosInformation info = {100, 1.0f, 1000, 0};
    Repo().UpdatePositionInfo(kPid, &info, &mSource);
    EXPECT_EQ(Position(kPid, true, SE_Fail), 0);
}

// Entries belong to the source that made them: a sample-accurate
// successor under the same playing id keeps its own.
TEST_F(CSePositionRepositoryTest, OnlyTheOwningSourceChangesOrRemovesItsEntry)
{
    const SeBufferPosInformation first = {1000, 1.0f, 100000, 1000};
    const SeBufferPosInformation second = {5000, 1.0f, 100000, 1000};
    Repo().AddSource(kPid, &mSource);
    Repo().UpdatePositionInfo(kPid, &first, &mSource);
    // Another source's update and removal leave it alone.
    Repo().UpdatePositionInfo(kPid, &second, &mSuccessor);
    Repo().RemoveSource(kPid, &mSuccessor);
    Repo().AddSource(kPid, &mSuccessor);
    EXPECT_EQ(Position(kPid, false), 1000);

    // The first source ends; its successor reports, then the first one's
    // late removal does not touch the successor's entry.
    Repo().RemoveSource(kPid, &mSource);
    EXPECT_EQ(Position(kPid, false, SE_Fail), 0);
    Repo().UpdatePositionInfo(kPid, &second, &mSuccessor);
    Repo().RemoveSource(kPid, &mSource);
    EXPECT_EQ(Position(kPid, false), 5000);

    // The playing id's end removes it whoever owns it.
    Repo().RemovePlayingID(kPid);
    EXPECT_EQ(Position(kPid, false, SE_Fail), 0);
    EXPECT_TRUE(Repo().IsEmpty());
}

TEST_F(CSePositionRepositoryTest, EntriesGrowPastTheFirstRoomAndAreFoundByTheirId)
{
    constexpr uint32_t kIds = 3 * CSePositionRepository::kInitialEntries;
    std::vector<int> sources(kIds);
    for (uint32_t i = 0; i < kIds; ++i) {
        const SeBufferPosInformation info = {i * 1000, 1.0f, 1000000, 1000};
        Repo().UpdatePositionInfo(100 + i, &info, &sources[i]);
    }
    for (uint32_t i = 0; i < kIds; i += 2)
        Repo().RemovePlayingID(100 + i);
    for (uint32_t i = 0; i < kIds; ++i) {
        const bool kept = i % 2 == 1;
        EXPECT_EQ(Position(100 + i, false, kept ? SE_Success : SE_Fail), kept ? SeTimeMs(i * 1000) : 0) << i;
    }
}

// The lower engine stamps the update time each audio frame while entries exist.
TEST_F(CSePositionRepositoryTest, TheAudioFrameStampsTheUpdateTime)
{
    AdvanceMs(7);
    Frame();
    EXPECT_EQ(Repo().m_i64LastTimeUpdated, 0);
    Repo().AddSource(kPid, &mSource);
    AdvanceMs(5);
    Frame();
    EXPECT_EQ(Repo().m_i64LastTimeUpdated, CSePositionRepository::CurrentTick());
    Repo().RemovePlayingID(kPid);
}

// Game threads ask for positions while the audio thread adds, updates and
// removes entries, growing the array on the way.
TEST_F(CSePositionRepositoryTest, OtherThreadsReadWhileTheAudioThreadWrites)
{
    constexpr SePlayingID kIds = 2 * CSePositionRepository::kInitialEntries;
    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            for (SePlayingID pid = 1; pid <= kIds; ++pid) {
                SeTimeMs position = -1;
                const SERESULT result = Repo().GetCurrPosition(pid, &position, true);
                // A whole entry: its position, held at its end (its start here).
                if (result == SE_Success && position != SeTimeMs(pid * 1000))
                    ADD_FAILURE() << "pid " << pid << " at " << position;
            }
        }
    });
    std::vector<int> sources(kIds);
    for (int round = 0; round < kRounds; ++round) {
        Stamp();
        for (SePlayingID pid = 1; pid <= kIds; ++pid) {
            const SeBufferPosInformation info = {pid * 1000, 1.0f, pid * 1000, 1000};
            Repo().UpdatePositionInfo(pid, &info, &sources[pid - 1]);
            Repo().SetRate(pid, round % 2 == 0 ? 0.0f : 2.0f);
        }
        for (SePlayingID pid = 1; pid <= kIds; pid += 1 + round % 3)
            Repo().RemoveSource(pid, &sources[pid - 1]);
        AdvanceMs(1);
    }
    done = true;
    reader.join();
    for (SePlayingID pid = 1; pid <= kIds; ++pid)
        Repo().RemovePlayingID(pid);
    EXPECT_TRUE(Repo().IsEmpty());
}

} // namespace CSePositionRepositoryTest_cpp
