// The fight course run as the game runs it: the yard, its walkable mesh,
// the managers and the two thugs, followed frame by frame.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanBrawler.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "HeroTraceTest.h"

namespace SampleFightCourseTest_cpp {

namespace {

using namespace samplehero;
using namespace samplehero::fight;

constexpr const char* kScript = "input/FightCourse.txt";
constexpr unsigned int kFrames = 60;
// The course writes the thugs' argument records at the enemy's offsets.
static_assert(kThugArgPatrolGraph == BaseEnemy::kArgPatrolGraph &&
              kThugArgSecondPatrolGraph == BaseEnemy::kArgSecondPatrolGraph &&
              kThugArgAlertPatrolGraph == BaseEnemy::kArgAlertPatrolGraph &&
              kThugArgInterludes == BaseEnemy::kArgInterludes && kThugArgRootParams == BaseEnemy::kArgRootParams &&
              kThugArgCombatZone == BaseEnemy::kArgCombatZone && kThugArgSide == BaseEnemy::kArgSide &&
              kThugArgsEnd > BaseEnemy::kArgVariationSeed);
// A thug standing on the yard is within this of its height.
constexpr float kStanding = 0.1f;

// A thug as the run leaves him.
struct ThugState {
    bool found = false;
    bool valid = false;
    uint32_t health = 0;
    uint32_t maximum = 0;
    BUVector3 at;
};

const GOGameObj* Object(const char* name)
{
    const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

EnemyHumanBrawler* Thug(const char* name)
{
    const GOGameObj* object = Object(name);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<EnemyHumanBrawler*>(object->logicInstances->GetLogic());
}

class SampleFightCourseTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_FIGHT_COURSE_DIR; }
    std::string Script() const override { return kScript; }

    void OnFrame(int64_t) override
    {
        for (uint32_t i = 0; i < kThugCount; ++i) {
            ThugState& state = mThugs[i];
            const GOGameObj* object = Object(kThugNames[i]);
            EnemyHumanBrawler* thug = Thug(kThugNames[i]);
            state.found = object != nullptr && thug != nullptr;
            if (!state.found)
                continue;
            state.valid = thug->GetParams().HasAllRequiredParams() &&
                          thug->GetNextState(BaseEnemy::kLayerBehavior) != BaseEnemy::STATE_INVALID_PARAMS;
            state.health = thug->mHealth.muiCurrent;
            state.maximum = thug->mHealth.muiMaximum;
            state.at = object->worldMatrix.GetRow(3);
        }
    }

    ThugState mThugs[kThugCount];
};

TEST_F(SampleFightCourseTest, TheThugsStandInTheYardWithAllTheirParameters)
{
    ASSERT_TRUE(RunEngine());
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        const ThugState& thug = mThugs[i];
        ASSERT_TRUE(thug.found);
        EXPECT_TRUE(thug.valid);
        EXPECT_EQ(thug.maximum, uint32_t(kThugHealth));
        EXPECT_EQ(thug.health, uint32_t(kThugHealth));
        EXPECT_NEAR(thug.at.x, kThugStart[i][0], kStanding);
        EXPECT_NEAR(thug.at.y, kFloorY, kStanding);
        EXPECT_NEAR(thug.at.z, kThugStart[i][2], kStanding);
    }
}

} // namespace

} // namespace SampleFightCourseTest_cpp
