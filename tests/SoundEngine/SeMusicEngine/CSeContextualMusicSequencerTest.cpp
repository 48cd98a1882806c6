// The segment context's action queue: time order with equal times kept in
// scheduling order, what falls due in a frame (late actions included), and
// the removal of one instance's stop actions.
#include "SoundEngine/SeMusicEngine/CSeContextualMusicSequencer.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace CSeContextualMusicSequencerTest_cpp {

namespace {

class CSeContextualMusicSequencerTest : public SeEngineTest {
protected:
    void TearDown() override
    {
        mQueue.Flush();
        SeEngineTest::TearDown();
    }

    static SeMusicAction* Stop(int32_t time, uintptr_t target)
    {
        return SeNew<SeMusicActionStop>(g_DefaultPoolId, time, reinterpret_cast<CSeMusicPBI*>(target));
    }

    static SeMusicAction* Play(int32_t time)
    {
        static const SeTrackSrc clip{};
        return SeNew<SeMusicActionPlay>(g_DefaultPoolId, time, nullptr, clip, 0u, 0u);
    }

    // Pops what falls due in the frame; the actions themselves are freed.
    std::vector<SeMusicAction*> PopAll(int32_t now, int32_t duration)
    {
        std::vector<SeMusicAction*> popped;
        SeMusicAction* action = nullptr;
        while (mQueue.PopImminentAction(now, duration, action) == SE_DataReady) {
            popped.push_back(action);
            action->Free();
        }
        EXPECT_EQ(action, nullptr);
        return popped;
    }

    CSeContextualMusicSequencer mQueue;
};

TEST_F(CSeContextualMusicSequencerTest, EqualTimesKeepTheirOrder)
{
    SeMusicAction* first10 = Stop(10, 1);
    SeMusicAction* at5 = Stop(5, 2);
    SeMusicAction* second10 = Play(10);
    mQueue.ScheduleAction(first10);
    mQueue.ScheduleAction(at5);
    mQueue.ScheduleAction(second10);
    const std::vector<SeMusicAction*> expected = {at5, first10, second10};
    EXPECT_EQ(PopAll(0, 160), expected);
    EXPECT_EQ(mQueue.Count(), 0u);
}

TEST_F(CSeContextualMusicSequencerTest, ImminentActionsOfAFrame)
{
    struct Case {
        int32_t time;
        bool due;
    } cases[] = {
        {259, true},  // now + duration - 1
        {260, false}, // now + duration
        {100, true},
        {-500, true}, // late: still run
    };
    for (const Case& c : cases) {
        mQueue.ScheduleAction(Play(c.time));
        EXPECT_EQ(PopAll(100, 160).size(), c.due ? 1u : 0u) << c.time;
        mQueue.Flush();
    }
    SeMusicAction* action = reinterpret_cast<SeMusicAction*>(1);
    EXPECT_EQ(mQueue.PopImminentAction(0, 160, action), SE_NoMoreData);
    EXPECT_EQ(action, nullptr);
}

TEST_F(CSeContextualMusicSequencerTest, ClearActionsByTargetLeavesTheRest)
{
    SeMusicAction* play = Play(20);
    SeMusicAction* other = Stop(30, 2);
    mQueue.ScheduleAction(Stop(10, 1));
    mQueue.ScheduleAction(play);
    mQueue.ScheduleAction(Stop(25, 1));
    mQueue.ScheduleAction(other);
    mQueue.ScheduleAction(Stop(40, 1));
    mQueue.ClearActionsByTarget(reinterpret_cast<CSeMusicPBI*>(1));
    EXPECT_EQ(mQueue.Count(), 2u);
    // The list's tail is still right: a later action goes last.
    SeMusicAction* last = Stop(50, 3);
    mQueue.ScheduleAction(last);
    const std::vector<SeMusicAction*> expected = {play, other, last};
    EXPECT_EQ(PopAll(0, 100), expected);
}

} // namespace

} // namespace CSeContextualMusicSequencerTest_cpp
