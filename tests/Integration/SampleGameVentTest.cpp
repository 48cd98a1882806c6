// The sample game's vent duct on the traversal course's street, in this
// process on a fresh save folder with its input script
// (input/SampleGameVent.txt): past the front end into a new game; once the
// level has long loaded, the hero is placed in the street a few steps in
// front of the duct's near mouth, facing along the street, and the stick
// walks him into the zone before it: the duct's crawl spline takes him
// through the duct, on the street's level and within its walls, and out
// of its far mouth onto the wall it opens in, where he clings beside the
// mouth. The level's first frames follow the real time its packages take
// to load: the run is checked by what happens, not against a golden
// trace; a failure shows the rows taken every frame from the placing on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "SampleProgramTest.h"

namespace SampleGameVentTest_cpp {

namespace {

using namespace samplehero::course6;
using samplehero::kFloorY;

constexpr const char* kScript = "input/SampleGameVent.txt";
// The level has long loaded by the placing; the stick from frame 850 (the
// script), the cling at the far mouth some 60 frames later.
constexpr unsigned kFrames = 960;
constexpr int64_t kPlaceAt = 820;
// The hero's teleport message and its record: his orientation's rows
// (right, up, front, each padded to four floats) and his position.
constexpr uint32_t kMsgTeleport = 0xDE9BD958;
struct TeleportRecord {
    float mafRows[3][4];
    float mafPos[3];
};
// No frames are looked at.
constexpr int64_t kNoDumps = 1 << 20;
// Where he is placed: this far before the zone in front of the mouth.
constexpr float kPlaceBeforeZone = 3.0f;
// A hero on a surface is within this of its height; clinging to a wall
// after a climb from the floor, he is this close to it.
constexpr float kStanding = 0.1f;
constexpr float kWallIdleReach = 1.0f;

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

class SampleGameVentTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kNoDumps; }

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
            const BXVector3 at = Offset(kVentX, kFloorY, kVentZoneMinZ - kPlaceBeforeZone);
            TeleportRecord record = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
                                     {at.x, at.y, at.z}};
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgTeleport, &record);
            mPlaced = true;
            return;
        }
        const BXVector3 at(HeroObject()->worldMatrix.GetRow(3));
        const uint32_t module = hero->GetCurrentMainModuleType();
        if (module == Vantor::VNMODULE_CRAWL && hero->GetCrawl().IsSplineMode()) {
            mSplineFrom = std::min(mSplineFrom, at.z);
            mSplineTo = std::max(mSplineTo, at.z);
            mSplineHighest = std::max(mSplineHighest, std::fabs(at.y - Offset(0, kFloorY, 0).y));
            mSplineWidest = std::max(mSplineWidest, std::fabs(at.x - Offset(kVentX, 0, 0).x));
        }
        if (module == Vantor::VNMODULE_WALLIDLE && mClingAt < 0) {
            mClingAt = frame;
            mCling = at;
        }
        mLastModule = module;
        char row[140];
        std::snprintf(row, sizeof row, "frame %lld at %.3f %.3f %.3f module %u crawl %u idle %u\n",
                      static_cast<long long>(frame), at.x, at.y, at.z, module, hero->GetCrawl().GetCurrentState(0),
                      hero->GetWallIdle().GetCurrentState(0));
        mTrace += row;
    }

    bool mPlaced = false;
    float mSplineFrom = std::numeric_limits<float>::max();
    float mSplineTo = std::numeric_limits<float>::lowest();
    float mSplineHighest = 0.0f;
    float mSplineWidest = 0.0f;
    int64_t mClingAt = -1;
    BXVector3 mCling;
    uint32_t mLastModule = 0;
    std::string mTrace;
};

TEST_F(SampleGameVentTest, HeCrawlsThroughTheVentAndClingsToTheWallBesideItsFarMouth)
{
    PlayScript(kScript);
    ASSERT_TRUE(mPlaced) << "never in the level";
    // Through the duct on its spline, from its near mouth to past its
    // middle, on the street and inside its walls.
    const float near = Offset(0, 0, kVentMinZ).z, far = Offset(0, 0, kVentMaxZ).z;
    EXPECT_LT(mSplineFrom, near) << mTrace;
    EXPECT_GT(mSplineTo, (near + far) / 2) << mTrace;
    EXPECT_LE(mSplineTo, far) << mTrace;
    EXPECT_LE(mSplineHighest, kStanding) << mTrace;
    EXPECT_LT(mSplineWidest, kVentHalfWidth) << mTrace;
    // Out of the far mouth, clinging beside it in front of its wall to the
    // end of the run.
    ASSERT_GE(mClingAt, 0) << mTrace;
    EXPECT_GT(std::fabs(mCling.x - Offset(kVentX, 0, 0).x), kVentMouthHalfWidth) << mTrace;
    EXPECT_GT(mCling.z, far + kVentFaceDepth) << mTrace;
    EXPECT_LT(mCling.z, far + kVentFaceDepth + kWallIdleReach) << mTrace;
    EXPECT_EQ(mLastModule, Vantor::VNMODULE_WALLIDLE) << mTrace;
}

} // namespace

} // namespace SampleGameVentTest_cpp
