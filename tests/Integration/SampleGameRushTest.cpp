// The sample game's web rush to the traversal course's lamp post, in this
// process on a fresh save folder with its input script
// (input/SampleGameRush.txt): past the front end into a new game; once the
// level has long loaded, the hero is placed at the far roof's end of the
// traversal course facing along its street (which registers the post's top
// with the level's ghost manager), and a tap of L rushes him there: he
// travels over the street and perches on the post's top. The stick drops
// him into the street, and a touch on the lower screen's rush-back button
// rushes him back onto the post. The level's first frames follow the real
// time its packages take to load: the run is checked by what happens, not
// against a golden trace; a failure shows the rows taken every frame from
// the placing on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"

namespace SampleGameRushTest_cpp {

namespace {

using namespace samplehero::course6;

constexpr const char* kScript = "input/SampleGameRush.txt";
// The level has long loaded by the placing; the tap comes at frame 860
// (the script), the perch about 45 frames later; the stick drops him off
// from 930 to 958, and the touch on the button comes at 980.
constexpr unsigned kFrames = 1060;
constexpr int64_t kPlaceAt = 820;
constexpr int64_t kDropAt = 930;
constexpr int64_t kTouchAt = 980;
// The rush back starts within a few frames of the touch.
constexpr int64_t kBackWithin = 10;
// The hero's teleport message and its record: his orientation's rows
// (right, up, front, each padded to four floats) and his position.
constexpr uint32_t kMsgTeleport = 0xDE9BD958;
struct TeleportRecord {
    float mafRows[3][4];
    float mafPos[3];
};
// Frames are dumped this often; the one looked at shows him perched,
// the button on the lower screen.
constexpr int64_t kDumpEvery = 100;
constexpr int64_t kButtonShownAt = 900;
// The lower screen's size in pixels; the button's green.
constexpr float kLowerWidth = 320.0f, kLowerHeight = 240.0f;
constexpr uint8_t kGreenAtLeast = 100, kRedBlueAtMost = 80;
// Most of the button's box shows green (its word covers some of it).
constexpr float kGreenShare = 0.5f;
// Where he is placed: the far roof's end, a little past the zone that
// registers the post's top.
constexpr float kPlaceZ = 53.6f;
// A hero standing on a surface is within this of its height; the rush's
// fastest travel moves him this far between two frames at most.
constexpr float kStanding = 0.1f;
constexpr float kLongestRushStep = 0.6f;

const GOGameObj* HeroObject()
{
    const GameObjHandle handle = PlayerData::smPlayerInfo.mhHero;
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

Vantor* Hero()
{
    const GOGameObj* object = HeroObject();
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<Vantor*>(object->logicInstances->GetLogic());
}

BXVector3 Offset(float x, float y, float z)
{
    const auto& by = samplegame::kTraversalOffset;
    return BXVector3(x + by[0], y + by[1], z + by[2]);
}

class SampleGameRushTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }

    void TearDown() override
    {
        // His spawn marked him respawned; the next run starts as a fresh
        // process does.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        SampleProgramTest::TearDown();
    }

    void OnEachFrame(int64_t frame) override
    {
        Vantor* hero = Hero();
        if (hero == nullptr || frame < kPlaceAt)
            return;
        if (frame == kPlaceAt) {
            // Sent, so that he handles it as his own logic.
            const BXVector3 at = Offset(kLedgeX, kFarBuilding.top, kPlaceZ);
            TeleportRecord record = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
                                     {at.x, at.y, at.z}};
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgTeleport, &record);
            mPlaced = true;
            return;
        }
        const BXVector3 at(HeroObject()->worldMatrix.GetRow(3));
        const uint32_t module = hero->GetCurrentMainModuleType();
        if (module == Vantor::VNMODULE_WEBRUSH && mRushing)
            mLongestRushStep = std::max(mLongestRushStep, std::sqrt((at - mLast).SquaredLength()));
        if (module == Vantor::VNMODULE_WEBRUSHBACK && mBackAt < 0)
            mBackAt = frame;
        if (frame == kDropAt - 1)
            mBeforeDrop = at;
        if (frame == kTouchAt - 1) {
            mBeforeTouch = at;
            mModuleBeforeTouch = module;
            mButtonsRegistered = ClickableHUDManager::smuiRegisteredHUD;
        }
        mRushing = module == Vantor::VNMODULE_WEBRUSH;
        mRushed = mRushed || mRushing;
        if (module == Vantor::VNMODULE_PERCH && mPerchedAt < 0) {
            mPerchedAt = frame;
            mPerch = at;
        }
        mLast = at;
        char row[120];
        std::snprintf(row, sizeof row, "frame %lld at %.3f %.3f %.3f module %u\n", static_cast<long long>(frame), at.x,
                      at.y, at.z, module);
        mTrace += row;
    }

    bool mPlaced = false;
    bool mRushing = false;
    bool mRushed = false;
    BXVector3 mLast;
    float mLongestRushStep = 0.0f;
    int64_t mPerchedAt = -1;
    BXVector3 mPerch;
    BXVector3 mBeforeDrop;
    BXVector3 mBeforeTouch;
    uint32_t mModuleBeforeTouch = 0;
    uint32_t mButtonsRegistered = 0;
    int64_t mBackAt = -1;
    std::string mTrace;
};

bool ButtonGreen(const uint8_t* rgb)
{
    return rgb[1] >= kGreenAtLeast && rgb[0] <= kRedBlueAtMost && rgb[2] <= kRedBlueAtMost;
}

TEST_F(SampleGameRushTest, ATapRushesHimToTheLampPostAndATouchOnTheButtonRushesHimBackOntoIt)
{
    PlayScript(kScript);
    ASSERT_TRUE(mPlaced) << "never in the level";
    EXPECT_TRUE(mRushed) << mTrace;
    EXPECT_LE(mLongestRushStep, kLongestRushStep) << mTrace;
    ASSERT_GE(mPerchedAt, 0) << mTrace;
    const BXVector3 top = Offset(kLampPost[0], kLampPost[1] + kLampPostHeight, kLampPost[2]);
    EXPECT_NEAR(mPerch.x, top.x, kStanding) << mTrace;
    EXPECT_NEAR(mPerch.y, top.y, kStanding) << mTrace;
    EXPECT_NEAR(mPerch.z, top.z, kStanding) << mTrace;
    // He stays on it until the stick drops him.
    EXPECT_NEAR(mBeforeDrop.y, top.y, kStanding) << mTrace;

    // Before the touch he stands in the street, the post behind him, and
    // the button is the one registered with the touch-button manager.
    EXPECT_EQ(mModuleBeforeTouch, uint32_t(Vantor::VNMODULE_GROUNDMOVE)) << mTrace;
    EXPECT_LT(mBeforeTouch.y, top.y - kLampPostHeight / 2.0f) << mTrace;
    EXPECT_EQ(mButtonsRegistered, 1u);
    // The touch starts the rush back, which carries him onto the post's top.
    ASSERT_GE(mBackAt, kTouchAt) << mTrace;
    EXPECT_LE(mBackAt, kTouchAt + kBackWithin) << mTrace;
    EXPECT_NEAR(mLast.x, top.x, kStanding) << mTrace;
    EXPECT_NEAR(mLast.y, top.y, kStanding) << mTrace;
    EXPECT_NEAR(mLast.z, top.z, kStanding) << mTrace;

    // The button shows on the lower screen where it lies.
    using namespace samplehero::hud;
    const PngPicture lower = Dump(kButtonShownAt, "lower");
    ASSERT_EQ(lower.width, uint32_t(kLowerWidth));
    const auto topRow = uint32_t(kRushBackTop * kLowerHeight);
    const auto bottomRow = uint32_t((kRushBackTop + kRushBackHeight) * kLowerHeight);
    const auto boxPixels = uint32_t(kRushBackWidth * kLowerWidth * kRushBackHeight * kLowerHeight);
    EXPECT_GE(samplescreens::Count(lower, ButtonGreen, topRow, bottomRow), uint32_t(kGreenShare * boxPixels));
    // Nothing that green elsewhere on the lower screen.
    EXPECT_EQ(samplescreens::Count(lower, ButtonGreen, 0, topRow), 0u);
}

} // namespace

} // namespace SampleGameRushTest_cpp
