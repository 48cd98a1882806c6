/*
 * Drives an enemy's spawn module through its entrance and exit actions and checks the order in
 * which events, activation and removal reach the enemy. Each test builds an enemy with
 * ReadySpawning, hands it an action block with DoAction, lets the module switch on with Run where
 * it needs to, and reports the end of the animation by hand with EndAnim. What happened is read
 * from the enemy's log and from the module's state. The fixture swaps the global physics table for
 * a copy whose ray test answers from a flag, so the ground is there or not as the test decides.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySpawn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace EnemySpawnTest_cpp {

namespace {

constexpr uint32_t kSpawnAnim = 0x9A01;
constexpr uint32_t kActionAnim = 0x9A02;

// An enemy that notes the events it catches, its activation and its
// removal (which it leaves to the test).
class SpawningEnemy : public FixtureEnemy {
public:
    explicit SpawningEnemy(const BaseArgs* args) : FixtureEnemy(args) {}

    void CatchEvent(BaseEnemyEvent_e event) override
    {
        // Logged before the base class acts, so whatever the base handler sets off in turn is
        // listed after its cause.
        mLog.push_back("event " + std::to_string(event));
        FixtureEnemy::CatchEvent(event);
    }
    void Activate() override
    {
        mLog.push_back("activate");
        FixtureEnemy::Activate();
    }
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        // The removal message stops here and does not reach the base class, so the object and its
        // log can still be read after an exit; the tests call Terminate themselves.
        if (id != kMsgRemoveInvalid)
            return FixtureEnemy::HandleMessage(id, data);
        mLog.push_back("remove");
        return 1;
    }

    std::vector<std::string> mLog;
};

class EnemySpawnTest : public EnemyFightRig {
public:
    // The ray lambda in SetUp captures nothing, so it finds the running fixture through this
    // pointer. It is valid only between SetUp and TearDown.
    static EnemySpawnTest*& Current()
    {
        static EnemySpawnTest* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        TestLogicClasses::Add("SpawningEnemy", &GLInstanciate<SpawningEnemy>);
        mpRigPhysic = gpAPIPhysic;
        // The whole table is copied and only RayIntersect replaced, so every other physics call
        // behaves as it does in the rig.
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& ray, PSRayIntersectionOut&) -> unsigned int {
            Current()->mRays.push_back(ray);
            // Only the result code is given; the output record is left untouched.
            return Current()->mbGround ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
        };
        gpAPIPhysic = &mPhysic;
        mAnimCues.insert(kActionAnim);
    }

    void TearDown() override
    {
        // mPhysic is a member of the fixture, so the global pointer must leave it before the
        // fixture is gone, and the base tear-down gets the rig's own table back.
        gpAPIPhysic = mpRigPhysic;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    // Builds a fully initialised enemy and keeps its object in mpObject for the other helpers. The
    // spawn animation goes into the slot before the package is added; without it the enemy has no
    // spawn animation of its own, and an action must name one.
    SpawningEnemy* ReadySpawning(bool withSpawnAnim)
    {
        if (withSpawnAnim)
            mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {
                AnimListBlock({{kSpawnAnim, EnemySpawn::kAnimKindSpawn}})};
        AddEnemyPackage();
        mpObject = Place({}, {}, "SpawningEnemy");
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        FlushAll();
        return As<SpawningEnemy>(mpObject);
    }

    void DoAction(uint32_t id, uint32_t skip, uint32_t anim)
    {
        // The context holds a bare pointer into this local block, so the block has to live until
        // HandleAction returns.
        const Bytes action = Block(id, {0, skip, anim});
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(action.data());
        AsEnemy(mpObject, [&](FixtureEnemy& e) { e.HandleAction(&context); });
    }

    // Hands the end message straight to the module, so no test has to play an animation through.
    void EndAnim(SpawningEnemy& enemy, ResourceHandle anim)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = anim;
        AsEnemy(mpObject,
                [&](FixtureEnemy&) { enemy.mSpawn.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEnd, &end); });
    }

    // The event's module switched on.
    void Run()
    {
        FlushAll();
        // A frame of zero seconds updates the enemy without letting time pass.
        Frame(mpObject, 0.0f);
        FlushAll();
    }

    APIPhysic mPhysic{};
    APIPhysic* mpRigPhysic = nullptr;
    std::vector<PSRayIntersectionIn> mRays;
    bool mbGround = true;
    GOGameObj* mpObject = nullptr;
};

// An entrance over nothing throws the fall before the entrance; over the
// ground only the entrance. The probe starts 0.2 m up and reaches 1.5 m down.
TEST_F(EnemySpawnTest, AnEntranceInTheAirFallsBeforeItsAnimation)
{
    for (bool ground : {true, false}) {
        mbGround = ground;
        SpawningEnemy* enemy = ReadySpawning(true);
        // The enemy is switched off first, so the "activate" in the expected log can only come
        // from the entrance.
        GLAPIGameObj::Activate(mpObject->GetHandle(), nullptr, GLAPIGameObj::kActivateOffUnregister);
        FlushAll();
        ASSERT_EQ(GLAPIGameObj::GetActivationState(mpObject->GetHandle(), nullptr) & 1u, 0u);
        enemy->mLog.clear();
        // Both passes share the list of rays, so it is emptied to count this pass's single probe.
        mRays.clear();
        DoAction(EnemySpawn::kActionEntrance, 0, kNone);
        ASSERT_EQ(mRays.size(), 1u);
        EXPECT_FLOAT_EQ(mRays[0].rayVector.y, -EnemySpawn::kfProbeLength);
        EXPECT_EQ(mRays[0].flags, EnemySpawn::kProbeFlags);
        // Event 12 is the fall and event 25 the spawn module's own event. Over ground the log is
        // activate, 25; in the air the fall is thrown even before the activation, giving 12,
        // activate, 25.
        const std::vector<std::string> expected = ground ? std::vector<std::string>{"activate", "event 25"}
                                                         : std::vector<std::string>{"event 12", "activate", "event 25"};
        EXPECT_EQ(enemy->mLog, expected) << ground;
        EXPECT_EQ(enemy->mSpawn.GetStateToEnter(), EnemySpawn::kStateSpawning);
        Instance(mpObject)->Terminate();
    }
}

// The entrance plays the spawn animation, the enemy untouchable and
// airborne; at its end the event ends and an enemy still high up falls.
TEST_F(EnemySpawnTest, TheEntranceEndsItsEventAndFallsWhenHighUp)
{
    SpawningEnemy* enemy = ReadySpawning(true);
    GLAPIGameObj::Activate(mpObject->GetHandle(), nullptr, GLAPIGameObj::kActivateOffUnregister);
    FlushAll();
    // The action names no animation, so the one from the enemy's list, kSpawnAnim, is played and
    // is the one whose end is reported below.
    DoAction(EnemySpawn::kActionEntrance, 0, kNone);
    Run();
    EXPECT_EQ(enemy->mSpawn.GetCurrentState(0), EnemySpawn::kStateSpawning);
    EXPECT_EQ(enemy->mbIgnoringHits, 1);
    // mbGround is still true here, so the entrance itself throws no fall. Event 12 comes only when
    // the animation ends, with the height in the bank at kfSpawnHeight.
    EXPECT_EQ(enemy->mEnemyBank.mfHeightAboveGround, EnemySpawn::kfSpawnHeight);
    EXPECT_NE(enemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagGroundDetection, 0u);
    enemy->mLog.clear();
    EndAnim(*enemy, kSpawnAnim);
    EXPECT_EQ(enemy->mLog, (std::vector<std::string>{"event 12"}));
    Instance(mpObject)->Terminate();
}

// An exit plays the action's own animation and removes the enemy at its
// end; an exit without any animation, or a skipped one, is ignored.
TEST_F(EnemySpawnTest, AnExitRemovesTheEnemyAndOneWithoutAnimationIsIgnored)
{
    SpawningEnemy* enemy = ReadySpawning(false);
    enemy->mLog.clear();
    // This enemy was built without a spawn animation, so an action that names none leaves nothing
    // to play. The next action does name one, but its skip word is 1.
    DoAction(EnemySpawn::kActionExit, 0, kNone);
    DoAction(EnemySpawn::kActionExit, 1, kActionAnim);
    FlushAll();
    EXPECT_TRUE(enemy->mLog.empty());

    DoAction(EnemySpawn::kActionExit, 0, kActionAnim);
    Run();
    // No "activate" appears, unlike at an entrance, since this enemy was never switched off.
    EXPECT_EQ(enemy->mLog, (std::vector<std::string>{"event 25"}));
    EXPECT_EQ(enemy->mSpawn.GetSpawnAnim(), kActionAnim);
    EXPECT_EQ(enemy->mSpawn.GetCurrentState(0), EnemySpawn::kStateDespawning);
    EndAnim(*enemy, kActionAnim);
    FlushAll();
    EXPECT_EQ(enemy->mLog, (std::vector<std::string>{"event 25", "remove"}));
    Instance(mpObject)->Terminate();
}

} // namespace

} // namespace EnemySpawnTest_cpp
