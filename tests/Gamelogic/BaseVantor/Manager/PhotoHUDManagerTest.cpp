/*
 * These tests drive the photo HUD manager against a fake HUD and check the messages, alphas,
 * colours and visibility that result. The fixture registers a screen object under the name the
 * manager uses and copies each move or show message that object receives into a vector. The HUD
 * windows are named before the manager is initialised, and the manager is shut down before the HUD
 * goes away. Each test then calls the manager directly, passing any frame time by hand, so timing
 * does not depend on a clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/HUD/HUDWorld.h"
#include "../../Common/Util/UtilityObjFixture.h"
#include "Gamelogic/BaseVantor/Manager/PhotoHUDManager.h"

namespace PhotoHUDManagerTest_cpp {

namespace {

// Owns the fake HUD, the manager under test and the recorded messages. The screen's handler has no
// captures, so it finds the running test through sTest, which is valid only between SetUp and
// TearDown.
class PhotoHUDManagerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        sTest = this;
        mHud = std::make_unique<HUDWorld>();
        // The photo screen object records what it is sent.
        GOGameObj* screen = new GOGameObj(PhotoHUDManager::kScreenObjectName, GAMEOBJ_BASE);
        screen->GetHandle();
        screen->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(screen);
        // Ties the name to this object's handle, so that a lookup by name leads to the recorder.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, PhotoHUDManager::kScreenObjectName, screen->GetHandle());
        auto* instance = new GLLogicInstance;
        // The code handle is set before the instance is attached and constructed. The logic is
        // fetched for its message hook only after that.
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        screen->AddLogicInstance(instance);
        instance->Constructor();
        // The payloads are copied out, because the pointer is only good for the duration of the
        // message.
        Logic(screen)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == PhotoHUDManager::kMsgScreenMove)
                sTest->mMoves.push_back(*static_cast<PhotoScreenMove_MsgData*>(data));
            if (id == PhotoHUDManager::kMsgScreenShow)
                sTest->mShows.push_back(*static_cast<PhotoScreenShow_MsgData*>(data));
            return 1;
        };
        // The returned windows are dropped here; the calls are made for their effect on the HUD
        // world. The top-left corner is missing from the list because the next statement names it.
        for (uint32_t name :
             {PhotoHUDManager::kReticleTRWindow, PhotoHUDManager::kReticleBLWindow, PhotoHUDManager::kReticleBRWindow,
              PhotoHUDManager::kVisibilityIndicatorWindow, PhotoHUDManager::kStandbyWindow,
              PhotoHUDManager::kStandbyHintWindow})
            mHud->Named(name);
        // The last two numbers are the corner's size, and the reticle test depends on them: an
        // overlap of 0.75 gives 0.04 * 0.75 = 0.03 across and 0.08 * 0.75 = 0.06 down.
        mHud->API().WndSetPos(mHud->Named(PhotoHUDManager::kReticleTLWindow), BURect{0.1f, 0.1f, kCornerW, kCornerH});
        mManager = std::make_unique<PhotoHUDManager>();
        mManager->Init();
        mManager->InitFreePhotoHUD();
    }

    void TearDown() override
    {
        // The manager lets go of its windows while the HUD world still exists, so these three
        // steps keep their order.
        mManager->DeInitFreePhotoHUD();
        mManager.reset();
        mHud.reset();
        sTest = nullptr;
        UtilityObjFixture::TearDown();
    }

    static constexpr float kCornerW = 0.04f;
    static constexpr float kCornerH = 0.08f;
    static inline PhotoHUDManagerTest* sTest = nullptr;
    std::unique_ptr<HUDWorld> mHud;
    std::unique_ptr<PhotoHUDManager> mManager;
    std::vector<PhotoScreenMove_MsgData> mMoves;
    std::vector<PhotoScreenShow_MsgData> mShows;
};

TEST_F(PhotoHUDManagerTest, ReticleCornersFrameTheRectangle)
{
    const struct {
        const char* name;
        float ratio;
        // x, y of the four corners: top-left, top-right, bottom-left, bottom-right.
        float expected[4][2];
    } cases[] = {
        // Without overlap the right and bottom corners sit exactly at max.
        {"ratio 0", 0.0f, {{0.2f, 0.3f}, {0.7f, 0.3f}, {0.2f, 0.9f}, {0.7f, 0.9f}}},
        // Three quarters of a corner outside: 0.03 x 0.06 out, 0.01 x 0.02 in.
        {"ratio 0.75", 0.75f, {{0.17f, 0.24f}, {0.69f, 0.24f}, {0.17f, 0.88f}, {0.69f, 0.88f}}},
    };
    // The order matters: move i is compared with window i and with row i of the expected
    // positions.
    const uint32_t corners[] = {PhotoHUDManager::kReticleTLWindow, PhotoHUDManager::kReticleTRWindow,
                                PhotoHUDManager::kReticleBLWindow, PhotoHUDManager::kReticleBRWindow};
    for (const auto& c : cases) {
        // Drops the four moves of the case before, otherwise the count below would grow with each
        // case.
        mMoves.clear();
        mManager->SetReticlePosition(BXVector2(0.2f, 0.3f), BXVector2(0.7f, 0.9f), c.ratio, c.ratio);
        // A fatal check, since the loop indexes four entries and must not run on a shorter vector.
        ASSERT_EQ(mMoves.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            const PhotoScreenMove_MsgData& m = mMoves[i];
            EXPECT_EQ(m.mHeader.muiScreen, 0u);
            EXPECT_EQ(m.mHeader.muiTarget, 0xFFFFFFFFu);
            EXPECT_EQ(m.muiWindow, corners[i]) << c.name;
            EXPECT_NEAR(m.mfX, c.expected[i][0], 1e-6f) << c.name << " corner " << i;
            EXPECT_NEAR(m.mfY, c.expected[i][1], 1e-6f) << c.name << " corner " << i;
            EXPECT_EQ(m.muiAnimate, 1u);
            EXPECT_FLOAT_EQ(m.mfTime, 0.5f);
        }
    }
}

// Compares component by component with non-fatal checks, so one failure shows every channel that
// differs; the label tells which call it came from.
void ExpectColour(const BXVector4& actual, const BXVector4& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
    EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
}

void ExpectPair(const BXVector2& actual, const BXVector2& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

TEST_F(PhotoHUDManagerTest, ShotFlashFadesOutInAFifthOfASecond)
{
    mManager->StartShotHUD();
    EXPECT_TRUE(mManager->IsShotRunning());
    EXPECT_TRUE(mManager->GetShotWindow().IsVisible());
    // The window is visible at once but still at alpha 0; the first update is what lifts it to its
    // bright value.
    EXPECT_EQ(mManager->GetShotWindow().GetAlpha(), 0.0f);
    // Each value is 1 - elapsed / 0.2, so after the first 0.05 step it is 1 - 0.25 = 0.75.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(mManager->IsShotDone()) << i;
        mManager->UpdateShotHUD(0.05f);
        EXPECT_NEAR(mManager->GetShotWindow().GetAlpha(), expected[i], 1e-5f) << i;
    }
    // Rounding may leave the sum of four steps a hair short of 0.2.
    if (!mManager->IsShotDone())
        mManager->UpdateShotHUD(1e-6f);
    EXPECT_TRUE(mManager->IsShotDone());

    // A second start must reset the elapsed time, and one step as long as the whole flash must
    // finish it with alpha at exactly 0.
    mManager->StartShotHUD();
    mManager->UpdateShotHUD(0.2f);
    EXPECT_TRUE(mManager->IsShotDone());
    EXPECT_EQ(mManager->GetShotWindow().GetAlpha(), 0.0f);
}

TEST_F(PhotoHUDManagerTest, IndicatorGreenWhenMetBlinksWhenPartial)
{
    // Reads the colour anew at each call, so one lambda serves after every update.
    const auto colour = [this] { return mManager->GetVisibilityIndicator().GetColor(); };
    // The first flag alone makes the indicator blink, while the second turns it green. The numbers
    // in the trailing comments are the timer's running total.
    mManager->UpdateVisibilityIndicator(0.5f, true, false);
    ExpectColour(colour(), PhotoHUDManager::skvPartiallyVisibleColor, "yellow");
    mManager->UpdateVisibilityIndicator(0.1f, true, false); // 0.6
    ExpectColour(colour(), PhotoHUDManager::skvPartiallyVisibleColor, "yellow");
    mManager->UpdateVisibilityIndicator(0.1f, true, false); // 0.7
    ExpectColour(colour(), PhotoHUDManager::skvNotVisibleColor, "white");
    mManager->UpdateVisibilityIndicator(0.6f, true, false); // 1.3: restarts
    ExpectColour(colour(), PhotoHUDManager::skvNotVisibleColor, "white");
    // The timer goes back to exactly 0 and does not carry over the excess past the period.
    EXPECT_EQ(mManager->GetIndicatorTimer(), 0.0f);
    mManager->UpdateVisibilityIndicator(0.1f, true, false);
    ExpectColour(colour(), PhotoHUDManager::skvPartiallyVisibleColor, "yellow");

    mManager->UpdateVisibilityIndicator(0.1f, true, true);
    ExpectColour(colour(), PhotoHUDManager::skvFullyVisibleColor, "green");
    EXPECT_EQ(mManager->GetIndicatorTimer(), 0.0f);
    // Gets the timer off 0 first, so that the reset checked after the next call is a real change.
    mManager->UpdateVisibilityIndicator(0.1f, true, false);
    mManager->UpdateVisibilityIndicator(0.1f, false, false);
    ExpectColour(colour(), PhotoHUDManager::skvNotVisibleColor, "white");
    EXPECT_EQ(mManager->GetIndicatorTimer(), 0.0f);
}

TEST_F(PhotoHUDManagerTest, StandbyShowsTheWholeScreenAndTheStandbyWindow)
{
    EXPECT_FALSE(mManager->IsStandbyShown());
    mManager->ShowStandbyHUD();
    // Exactly one message also proves that the set-up in SetUp sent no show message of its own.
    ASSERT_EQ(mShows.size(), 1u);
    EXPECT_EQ(mShows[0].mHeader.muiTarget, 0xFFFFFFFFu);
    EXPECT_EQ(mShows[0].muiShow, 1u);
    EXPECT_EQ(mShows[0].muiElementsToo, 1u);
    EXPECT_TRUE(mManager->IsStandbyShown());
    EXPECT_TRUE(HUD(PhotoHUDManager::kStandbyWindow).IsVisible());
    // Standby is still on at this point, so the reset has a state to clear.
    mManager->ResetFreePhotoHUD();
    EXPECT_FALSE(mManager->IsStandbyShown());
}

TEST_F(PhotoHUDManagerTest, TheStandbyHintHidesOnItsOwn)
{
    HUD hint(PhotoHUDManager::kStandbyHintWindow);
    // Shown by hand, so that hiding it is a visible change whatever state the window started in.
    hint.SetVisible(true);
    ASSERT_TRUE(hint.IsVisible());
    mManager->ShowStandbyHUD();
    mManager->HideStandbyHint();
    EXPECT_FALSE(hint.IsVisible());
    // Hiding the hint must leave the standby window itself alone.
    EXPECT_TRUE(HUD(PhotoHUDManager::kStandbyWindow).IsVisible());
}

TEST_F(PhotoHUDManagerTest, RunTimeSpritesAreMadeWhereTheyBelong)
{
    EXPECT_TRUE(mManager->GetShotWindow().IsValid());
    // Nothing of them shows before a shot or a review.
    for (const HUD* sprite : {&mManager->GetShotWindow(), &mManager->GetAcceptButton(), &mManager->GetRejectButton(),
                              &mManager->GetLoadingWindow()})
        EXPECT_FALSE(sprite->IsVisible());
    ExpectColour(mManager->GetAcceptButton().GetColor(), PhotoHUDManager::svHUDReviewAcceptColor, "accept");
    ExpectPair(mManager->GetAcceptButton().GetPos(), PhotoHUDManager::svHUDReviewAcceptPosition, "accept");
    ExpectPair(mManager->GetRejectButton().GetSize(), PhotoHUDManager::svHUDReviewRejectSize, "reject");
    // The loading window starts with no size at all, yet it already has its final position.
    ExpectPair(mManager->GetLoadingWindow().GetSize(), BXVector2(0.0f, 0.0f), "loading");
    ExpectPair(mManager->GetLoadingWindow().GetPos(), PhotoHUDManager::svHUDReviewLoadingPosition, "loading");
    // The reticle starts hidden.
    EXPECT_FALSE(HUD(PhotoHUDManager::kReticleTLWindow).IsVisible());
}

} // namespace

} // namespace PhotoHUDManagerTest_cpp
