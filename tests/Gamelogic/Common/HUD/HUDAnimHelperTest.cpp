// The window animation object: its rectangle frame by frame, its end notice
// and self-kill, kills that place the window, and unscaled time.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDAnimHelper.h"
#include "HUDWorld.h"

namespace HUDAnimHelperTest_cpp {

namespace {

// Drives the animation object by messages and single frames, and compares the rectangle of one
// real HUD window after each step. SetUp fills a shared record, mInfo, which tests edit before
// Started sends it with the activate message; a hook on the target object copies the record of
// every end notice into mDone. The engine table is swapped for a local one whose delta time comes
// from mfUnscaled, and TearDown puts the earlier table back.
class HUDAnimHelperTest : public UtilityObjFixture {
protected:
    // The API entries are plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer. It is set in SetUp and null again after TearDown.
    static HUDAnimHelperTest*& Current()
    {
        static HUDAnimHelperTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        // Only DELTA_CLAMPED answers mfUnscaled; any other clock reads 0, so an animation that
        // asked for the wrong one would stand still.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) {
            return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f;
        };
        gpAPIEngine = &mEngine;
        mWindow.Create(0);
        GOGameObj* target = Built("target");
        mhTarget = target->GetHandle();
        // The hook copies the record while the message is being handled, then passes the message
        // on. The qualified call goes straight to the base handler without virtual dispatch.
        Logic(target)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == HUDAnimHelper::kMsgAnimDone)
                Current()->mDone.push_back(*static_cast<HUDAnimInfo*>(data));
            return logic.BaseLogic::HandleMessage(id, data);
        };
        mInfo.mhWindow = mWindow.GetHandle();
        mInfo.mStart = BURect(0.0f, 0.0f, 0.2f, 0.2f);
        // X, y and width change by different amounts and height stays put, so mixed-up fields
        // show: halfway is x 0.2, y 0.4, width 0.4, height 0.2.
        mInfo.mEnd = BURect(0.4f, 0.8f, 0.6f, 0.2f);
        mInfo.mfDuration = 1.0f;
        mInfo.mhTarget = mhTarget;
    }

    void TearDown() override
    {
        // The global must stop pointing at mEngine before this fixture object is destroyed.
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // The record goes out as it stands at the call, so a test makes its changes to mInfo first.
    GOGameObj* Started()
    {
        GOGameObj* helper = Game("HUDAnimHelper");
        Send(helper, HUDAnimHelper::kMsgActivate, &mInfo);
        return helper;
    }

    static void ExpectRect(const BURect& actual, const BURect& expected)
    {
        EXPECT_FLOAT_EQ(actual.mX, expected.mX);
        EXPECT_FLOAT_EQ(actual.mY, expected.mY);
        EXPECT_FLOAT_EQ(actual.mWidth, expected.mWidth);
        EXPECT_FLOAT_EQ(actual.mHeight, expected.mHeight);
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    HUD mWindow;
    GameObjHandle mhTarget = kNoGameObjHandle;
    HUDAnimInfo mInfo;
    std::vector<HUDAnimInfo> mDone;
};

TEST_F(HUDAnimHelperTest, RectangleTraceThenOneNoticeAndSelfKill)
{
    GOGameObj* helper = Started();
    // The steps add up to 0.25, 0.5, 0.75 and 1.25 seconds of a 1 second animation. The last one
    // overshoots, and the rectangle must stop at the end: x is 0.4, not the 0.5 that plain
    // extrapolation would give.
    struct Row {
        float step;
        BURect rect;
        bool done;
    } const rows[] = {{0.25f, BURect(0.1f, 0.2f, 0.3f, 0.2f), false},
                      {0.25f, BURect(0.2f, 0.4f, 0.4f, 0.2f), false},
                      {0.25f, BURect(0.3f, 0.6f, 0.5f, 0.2f), false},
                      {0.5f, BURect(0.4f, 0.8f, 0.6f, 0.2f), true}};
    for (const Row& row : rows) {
        Frame(helper, row.step);
        ExpectRect(mWindow.GetSizeAndPos(), row.rect);
        EXPECT_EQ(Killed(helper), row.done);
        EXPECT_EQ(mDone.size(), row.done ? 1u : 0u);
    }
    ASSERT_EQ(mDone.size(), 1u);
    // The notice carries the full time added up, 1.25, not a value clamped to the duration.
    EXPECT_FLOAT_EQ(mDone[0].mfElapsed, 1.25f);
    EXPECT_EQ(mDone[0].mhWindow, mWindow.GetHandle());
}

TEST_F(HUDAnimHelperTest, ZeroDurationEndsOnItsFirstFrame)
{
    mInfo.mfDuration = 0.0f;
    GOGameObj* helper = Started();
    // Elapsed time and duration are both 0 here, so a plain division for the progress would be 0 /
    // 0; the end rectangle is expected instead.
    Frame(helper, 0.0f);
    ExpectRect(mWindow.GetSizeAndPos(), mInfo.mEnd);
    EXPECT_TRUE(Killed(helper));
    EXPECT_EQ(mDone.size(), 1u);
}

TEST_F(HUDAnimHelperTest, KillPlacesTheWindowByItsFlags)
{
    // Each kill comes at half the duration. The start wins when both flags are set, and with no
    // flag the window stays at its halfway rectangle.
    struct Case {
        uint32_t flags;
        BURect rect;
    } const cases[] = {{HUDAnimHelper::kKillToStart, BURect(0.0f, 0.0f, 0.2f, 0.2f)},
                       {HUDAnimHelper::kKillToStart | HUDAnimHelper::kKillToEnd, BURect(0.0f, 0.0f, 0.2f, 0.2f)},
                       {HUDAnimHelper::kKillToEnd, BURect(0.4f, 0.8f, 0.6f, 0.2f)},
                       {0, BURect(0.2f, 0.4f, 0.4f, 0.2f)}};
    for (const Case& c : cases) {
        GOGameObj* helper = Started();
        Frame(helper, 0.5f);
        uint32_t flags = c.flags;
        Send(helper, HUDAnimHelper::kMsgKill, &flags);
        ExpectRect(mWindow.GetSizeAndPos(), c.rect);
        EXPECT_TRUE(Killed(helper));
    }
    // A kill sends no end notice, whichever flags it has.
    EXPECT_TRUE(mDone.empty());
}

TEST_F(HUDAnimHelperTest, UnscaledTimeKeepsItMovingWhileTheGameClockStands)
{
    mInfo.mbUnscaled = 1;
    mfUnscaled = 0.5f;
    GOGameObj* helper = Started();
    Frame(helper, 0.0f);
    ExpectRect(mWindow.GetSizeAndPos(), BURect(0.2f, 0.4f, 0.4f, 0.2f));
    // The unscaled clock still offers 0.5 seconds, but with the flag off it must not count. The
    // window was left halfway by the first helper, so finding it at the start shows that the
    // second one placed it.
    mInfo.mbUnscaled = 0;
    GOGameObj* scaled = Started();
    Frame(scaled, 0.0f);
    ExpectRect(mWindow.GetSizeAndPos(), mInfo.mStart);
    EXPECT_FALSE(Killed(scaled));
}

// The custom function runs instead of the rectangles until it says done.
TEST_F(HUDAnimHelperTest, CustomFunctionRunsUntilItIsDone)
{
    mInfo.mpCustom = [](float, HUDAnimInfo* info) { return info->mfElapsed >= 1.0f; };
    // This width of 0.1 lies outside the 0.2 to 0.6 range of the record, so any interpolated
    // rectangle would be noticed.
    mWindow.SetSizeAndPos(BURect(0.5f, 0.5f, 0.1f, 0.1f));
    GOGameObj* helper = Started();
    Frame(helper, 0.5f);
    EXPECT_FALSE(Killed(helper));
    ExpectRect(mWindow.GetSizeAndPos(), BURect(0.5f, 0.5f, 0.1f, 0.1f));
    Frame(helper, 0.5f);
    EXPECT_TRUE(Killed(helper));
    EXPECT_EQ(mDone.size(), 1u);
    // The alpha pulse: (sin(pi * elapsed) + 1) / 2, never done.
    HUDAnimInfo pulse = mInfo;
    // At 0.5 the sine is 1 and alpha becomes (1 + 1) / 2 = 1, up from the 0 set below. The 0.1
    // step is not added to the elapsed time: 0.6 would give about 0.976.
    pulse.mfElapsed = 0.5f;
    mWindow.SetColor(BXVector4(1.0f, 1.0f, 1.0f, 0.0f), false);
    EXPECT_FALSE(HUDAnimHelper::AnimSinAlpha(0.1f, &pulse));
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 1.0f);
}

} // namespace

namespace {

// Playing copies the template object and starts the copy with the record.
TEST_F(HUDAnimHelperTest, PlayCopiesTheTemplateAndStartsTheCopy)
{
    // Statics let the captureless lambdas below reach these values; the lists are cleared because
    // they outlive a single run of the test.
    static GameObjHandle sCopy = kNoGameObjHandle;
    static std::vector<std::pair<GameObjectTypes_e, unsigned int>> sFinds;
    static std::vector<GameObjHandle> sCopied;
    sFinds.clear();
    sCopied.clear();
    GOGameObj* copy = Game("HUDAnimHelper");
    sCopy = copy->GetHandle();
    APIGameObj* real = gpAPIGameObj;
    APIGameObj traced = *real;
    traced.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) {
        sFinds.push_back({type, name});
        // No object stands behind this handle; it only has to arrive at Copy unchanged.
        return static_cast<GameObjHandle>(0x7E7E);
    };
    traced.Copy = [](GameObjHandle from, GetObjParams*, const BaseArgs*, unsigned int) {
        sCopied.push_back(from);
        return sCopy;
    };
    gpAPIGameObj = &traced;
    const GameObjHandle played = HUDAnimHelper::PlayHUDAnim(mInfo);
    // The real table goes back at once, since traced is a local and the frame below needs the
    // normal functions.
    gpAPIGameObj = real;
    EXPECT_EQ(played, sCopy);
    ASSERT_EQ(sFinds.size(), 1u);
    EXPECT_EQ(sFinds[0].first, GAMEOBJ_BASE);
    EXPECT_EQ(sFinds[0].second, HUDAnimHelper::kTemplateName);
    ASSERT_EQ(sCopied.size(), 1u);
    EXPECT_EQ(sCopied[0], 0x7E7Eu);
    EXPECT_EQ(As<HUDAnimHelper>(copy)->GetInfo().mhWindow, mWindow.GetHandle());
    // The test sent no activate message itself, so movement here shows that PlayHUDAnim started
    // the copy.
    Frame(copy, 0.5f);
    ExpectRect(mWindow.GetSizeAndPos(), BURect(0.2f, 0.4f, 0.4f, 0.2f));
}

} // namespace

} // namespace HUDAnimHelperTest_cpp
