// Animated windows on a stepped clock: each timeline row is one update and
// what it must leave behind (notices sent, where the window stands).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "HUDWorld.h"

namespace AnimatedHUDTest_cpp {

namespace {

constexpr uint32_t kValue = 0x5A;
// The curve hook squares the time for this handle and returns -1 for any other. A track that
// looked up the wrong curve, or looked one up when it has none, would show a value far from the
// expected one.
constexpr ResourceHandle kSquareCurve = 0x7u;

struct Notice {
    GameObjHandle to;
    uint32_t id;
    uint32_t value;
};

class AnimatedHUDTest : public GLLogicObjFixture {
protected:
    // Static because the message hook captures nothing and cannot reach the fixture. It outlives
    // each test, so SetUp and TearDown both clear it.
    static std::vector<Notice>& Notices()
    {
        static std::vector<Notice> notices;
        return notices;
    }

    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mHudWorld = std::make_unique<HUDWorld>();
        Notices().clear();
        mpPreviousLogic = gpAPILogic;
        mLogic.FillNotInit();
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            // The payload is read as a 32-bit value without a check, so each message sent in these
            // tests has to carry one.
            Notices().push_back({to, id, *static_cast<uint32_t*>(data)});
            return 0;
        };
        gpAPILogic = &mLogic;
        mpPreviousCurve = gpAPICurve;
        mCurve.FillNotInit();
        mCurve.GetYFromXPercent = [](ResourceHandle curve, float t) { return curve == kSquareCurve ? t * t : -1.0f; };
        gpAPICurve = &mCurve;
        mhTarget = Object("TestLogic")->GetHandle();
    }

    void TearDown() override
    {
        // The tables are members of the fixture, so the global pointers go back to the earlier
        // ones before anything is torn down.
        gpAPICurve = mpPreviousCurve;
        gpAPILogic = mpPreviousLogic;
        Notices().clear();
        mHudWorld.reset();
        GLLogicObjFixture::TearDown();
    }

    // A window moving along x from 0 to 1 so that its x shows the applied time.
    AnimatedHUD Mover(float duration, float delay, uint32_t flags)
    {
        AnimatedHUD hud;
        hud.Create(0);
        hud.SetSizeAndPos(BURect(0.0f, 0.0f, 0.1f, 0.1f));
        hud.AnimSetTiming(duration, delay);
        hud.AnimSetTranslation(BXVector2(0.0f, 0.0f), BXVector2(1.0f, 0.0f), kNoResourceHandle, kNoResourceHandle);
        // The flags are added to those already present, because setting a track turns on flags of
        // its own. Overwriting them could switch the translation off.
        hud.SetFlags(hud.GetFlags() | flags);
        hud.AnimSetNotifications(mhTarget, kValue);
        return hud;
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    APILogic mLogic;
    APILogic* mpPreviousLogic = nullptr;
    APICurve mCurve;
    APICurve* mpPreviousCurve = nullptr;
    GameObjHandle mhTarget = kNoGameObjHandle;
};

// 'S' start notice, 'E' end notice. Each half of a ping-pong starts from a
// clock of 0, so each sends a start notice.
std::string Letters(const std::vector<Notice>& notices)
{
    std::string letters;
    for (const Notice& n : notices)
        letters += n.id == AnimatedHUD::kMsgAnimStarted ? 'S' : n.id == AnimatedHUD::kMsgAnimEnded ? 'E' : '?';
    return letters;
}

TEST_F(AnimatedHUDTest, TimelinesOnASteppedClock)
{
    // One update: the time passed in, the notices it must send in order, and the x it must leave.
    struct Step {
        float dt;
        const char* notices;
        float x;
    };
    // The end counts as reached only when the clock goes past the duration. In the first timeline
    // the clock stands at exactly 1.0 after the fifth step without a notice, and the next 0.1
    // sends the end. Time beyond the end is dropped: the loop overshoots by 0.25, yet the next 0.5
    // is used up entirely by the delay. A plain loop sends no end notice, while a looping
    // ping-pong sends one per round trip.
    struct Timeline {
        const char* name;
        float duration;
        float delay;
        uint32_t flags;
        float xAfterReset;
        std::vector<Step> steps;
    } const timelines[] = {
        {"delay then play once",
         1.0f,
         0.5f,
         0,
         0.0f,
         {{0.25f, "", 0.0f},
          {0.25f, "", 0.0f},
          {0.25f, "S", 0.25f},
          {0.5f, "", 0.75f},
          {0.25f, "", 1.0f},
          {0.1f, "E", 1.0f},
          {0.5f, "", 1.0f}}},
        {"loop waits the delay before each cycle",
         1.0f,
         0.5f,
         AnimatedHUD::kFlagLoop,
         0.0f,
         {{0.75f, "S", 0.25f}, {1.0f, "", 0.0f}, {0.5f, "", 0.0f}, {0.25f, "S", 0.25f}}},
        {"ping-pong once ends at the start values",
         1.0f,
         0.0f,
         AnimatedHUD::kFlagPingPong,
         0.0f,
         {{0.5f, "S", 0.5f},
          {0.75f, "", 1.0f},
          {0.5f, "S", 0.5f},
          {0.75f, "E", 0.0f},
          {0.5f, "", 0.0f},
          {2.0f, "", 0.0f}}},
        {"ping-pong turns back after a step that lands on the end",
         1.0f,
         0.0f,
         AnimatedHUD::kFlagPingPong,
         0.0f,
         {{0.5f, "S", 0.5f},
          {0.5f, "", 1.0f},
          {0.5f, "", 1.0f},
          {0.5f, "S", 0.5f},
          {0.5f, "", 0.0f},
          {0.5f, "E", 0.0f}}},
        {"ping-pong loop turns back without the delay",
         1.0f,
         0.5f,
         AnimatedHUD::kFlagPingPong | AnimatedHUD::kFlagLoop,
         0.0f,
         {{0.75f, "S", 0.25f}, {1.0f, "", 1.0f}, {0.5f, "S", 0.5f}, {0.75f, "E", 0.0f}, {0.25f, "S", 0.25f}}},
        {"reverse shows the end values first", 1.0f, 0.0f, AnimatedHUD::kFlagReverse, 1.0f, {{0.25f, "S", 0.75f}}},
        {"zero duration ends on the first positive update",
         0.0f,
         0.0f,
         0,
         0.0f,
         {{0.1f, "SE", 1.0f}, {0.1f, "", 1.0f}}},
        {"stopped does nothing", 1.0f, 0.0f, AnimatedHUD::kFlagStopped, 0.0f, {{0.5f, "", 0.0f}}},
    };
    for (const Timeline& timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        AnimatedHUD hud = Mover(timeline.duration, timeline.delay, timeline.flags);
        // The reset already applies the first values, so x is checked before any update. Only the
        // reversed timeline starts at 1.
        hud.AnimReset();
        EXPECT_FLOAT_EQ(hud.GetPosX(), timeline.xAfterReset);
        for (size_t i = 0; i < timeline.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = timeline.steps[i];
            // Emptied before each update, so a row sees only the notices of its own step.
            Notices().clear();
            hud.AnimUpdate(step.dt);
            EXPECT_EQ(Letters(Notices()), step.notices);
            EXPECT_FLOAT_EQ(hud.GetPosX(), step.x);
            for (const Notice& n : Notices()) {
                EXPECT_EQ(n.to, mhTarget);
                EXPECT_EQ(n.value, kValue);
            }
        }
        hud.Destroy();
    }
}

// Without a target the start notice still goes out (to no object); the end
// notice does not.
TEST_F(AnimatedHUDTest, WithoutATargetOnlyTheStartNoticeIsSent)
{
    AnimatedHUD hud = Mover(0.5f, 0.0f, 0);
    hud.AnimSetNotifications(kNoGameObjHandle, kValue);
    hud.AnimReset();
    // One update of 1.0 passes the whole duration of 0.5, so both notices fall due in the same
    // call and the missing one cannot simply be late.
    hud.AnimUpdate(1.0f);
    ASSERT_EQ(Letters(Notices()), "S");
    EXPECT_EQ(Notices()[0].to, kNoGameObjHandle);
    EXPECT_FLOAT_EQ(hud.GetPosX(), 1.0f);
}

TEST_F(AnimatedHUDTest, AlphaTrackClampsAndColourReachesGrandchildren)
{
    AnimatedHUD hud;
    hud.Create(0);
    HUD child, grandchild;
    child.Create(0);
    child.SetParent(hud);
    grandchild.Create(0);
    grandchild.SetParent(child);
    hud.AnimSetTiming(1.0f, 0.0f);
    hud.AnimSetAlpha(-0.25f, 1.0f, kNoResourceHandle);
    EXPECT_EQ(hud.GetFlags(), AnimatedHUD::kFlagColor | AnimatedHUD::kFlagAlphaOnly);
    struct Row {
        float t;
        float alpha;
    } const rows[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.5f, 0.375f}, {1.0f, 1.0f}};
    for (const Row& row : rows) {
        hud.AnimSetTime(row.t);
        EXPECT_FLOAT_EQ(hud.GetAlpha(), row.alpha);
        // Without the flag for children the grandchild keeps its own alpha.
        EXPECT_FLOAT_EQ(grandchild.GetAlpha(), 1.0f);
    }
    // Setting a full colour track has to clear the alpha-only flag left by the alpha track, or the
    // red, green and blue parts would not follow.
    hud.AnimSetColor(AnimatedHUD::kOpaqueBlack, AnimatedHUD::kTransparentWhite, kNoResourceHandle, false);
    EXPECT_EQ(hud.GetFlags() & AnimatedHUD::kFlagAlphaOnly, 0u);
    hud.SetFlags(hud.GetFlags() | AnimatedHUD::kFlagToChildren);
    hud.AnimSetTime(0.5f);
    const BXVector4 deep = grandchild.GetColor();
    // Halfway between opaque black and transparent white all four parts are 0.5, alpha included.
    EXPECT_FLOAT_EQ(deep.x, 0.5f);
    EXPECT_FLOAT_EQ(deep.y, 0.5f);
    EXPECT_FLOAT_EQ(deep.z, 0.5f);
    EXPECT_FLOAT_EQ(deep.w, 0.5f);
}

TEST_F(AnimatedHUDTest, CentredScalingKeepsTheCentre)
{
    AnimatedHUD hud;
    hud.Create(0);
    // The centre is at 0.4 + 0.1 = 0.5 and 0.3 + 0.1 = 0.4. As the size grows, the position has to
    // move back by half the growth: at the end the window is 0.4 by 0.6 and starts at 0.3, 0.1.
    hud.SetSizeAndPos(BURect(0.4f, 0.3f, 0.2f, 0.2f));
    hud.AnimSetTiming(1.0f, 0.0f);
    hud.AnimSetCenteredScaling(BXVector2(0.2f, 0.2f), BXVector2(0.4f, 0.6f), kNoResourceHandle, kNoResourceHandle);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        hud.AnimSetTime(t);
        const BURect rect = hud.GetSizeAndPos();
        EXPECT_FLOAT_EQ(rect.mX + rect.mWidth * 0.5f, 0.5f);
        EXPECT_FLOAT_EQ(rect.mY + rect.mHeight * 0.5f, 0.4f);
    }
    EXPECT_FLOAT_EQ(hud.GetWidth(), 0.4f);
    EXPECT_FLOAT_EQ(hud.GetHeight(), 0.6f);
}

TEST_F(AnimatedHUDTest, CurvesShapeTheirOwnTrackOnly)
{
    AnimatedHUD hud;
    hud.Create(0);
    hud.AnimSetTiming(1.0f, 0.0f);
    // Only x has a curve, so at 0.5 it stands at 0.25 while y stays linear at 0.5. The rotation is
    // curved as well and gives 2 * 0.25 = 0.5.
    hud.AnimSetTranslation(BXVector2(0.0f, 0.0f), BXVector2(1.0f, 1.0f), kSquareCurve, kNoResourceHandle);
    hud.AnimSetRotation(0.0f, 2.0f, kSquareCurve);
    hud.AnimSetTime(0.5f);
    EXPECT_FLOAT_EQ(hud.GetPosX(), 0.25f);
    EXPECT_FLOAT_EQ(hud.GetPosY(), 0.5f);
    EXPECT_FLOAT_EQ(hud.GetRotation(), 0.5f);
}

} // namespace

} // namespace AnimatedHUDTest_cpp
