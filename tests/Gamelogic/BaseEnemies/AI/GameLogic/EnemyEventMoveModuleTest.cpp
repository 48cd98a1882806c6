// The scripted move (enemy event 9) and the invulnerability switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../NPC/BaseEnemyRig.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"

namespace EnemyEventMoveModuleTest_cpp {

namespace {

// Every test starts with one placed enemy that has been through Init and PostInit. What setup
// logged is taken out of the log at the end, so a later search finds only messages the test itself
// caused.
class EnemyEventMoveModuleTest : public BaseEnemyRig {
protected:
    void SetUp() override
    {
        BaseEnemyRig::SetUp();
        AddEnemyPackage();
        mpObject = Place();
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        FlushAll();
        TakeLogicLog();
    }

    static bool Listed(GameObjHandle enemy)
    {
        const auto& list = WebshotTargetModule::smTargetList;
        return std::find(list.begin(), list.end(), enemy) != list.end();
    }

    // Sends the destination ahead of the event, so the module already holds it when the event
    // starts the move. One frame then lets the enemy take the event up, and the module's own logic
    // instance gets its state transition by hand, so a test can check the navigation values
    // straight after this call.
    void Move(const BXVector3& destination)
    {
        float xyz[3] = {destination.x, destination.y, destination.z};
        Send(mpObject, kMsgSetMoveDestination, xyz);
        uint8_t event = BaseEnemy::EVENT_SCRIPTED_MOVE;
        Send(mpObject, BaseEnemy::kMsgThrowEvent, &event);
        Frame(mpObject, kStep);
        AsEnemy(mpObject, [](FixtureEnemy& enemy) {
            GLLogicInstance* own = GLLogicMgrBC::GetCurrentLogicInstance()->GetModuleRecursive(&enemy.mScriptedMove);
            if (own != nullptr)
                own->HandleStateTransition();
        });
    }

    static constexpr uint32_t kMsgSetMoveDestination = 0x54064C58;
    static constexpr float kStep = 0.1f;
    GOGameObj* mpObject = nullptr;
};

TEST_F(EnemyEventMoveModuleTest, AScriptedMoveWalksAtItsOwnSpeedAndEndsOnArrival)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    // A factor other than 1 shows that the scripted move does not scale its speed by the enemy's
    // own: the wanted speed must still equal kfMoveSpeed.
    enemy.mOwnNavigation.mfSpeedFactor = 0.25f;
    const BXVector3 destination(3.0f, 0.0f, 4.0f);
    Move(destination);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_SCRIPTED_MOVE);
    EXPECT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), &enemy.mScriptedMove);
    EXPECT_FLOAT_EQ(enemy.mScriptedMove.mNavigation.mfWantedSpeed, EnemyEventMoveModule::kfMoveSpeed);
    EXPECT_FLOAT_EQ(enemy.mScriptedMove.mNavigation.mDestination.x, destination.x);
    EXPECT_FLOAT_EQ(enemy.mScriptedMove.mNavigation.mDestination.z, destination.z);

    // Arrival is faked by writing the navigation state, so no walking is simulated; the next
    // UpdateMoving must see it and end the event.
    enemy.mScriptedMove.mNavigation.mucState = NavigationHelper::STATE_ARRIVED;
    AsEnemy(mpObject, [&](FixtureEnemy& self) { self.mScriptedMove.UpdateMoving(kStep); });
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);

    // The destination stays for the next move, which starts afresh.
    EXPECT_FLOAT_EQ(enemy.mScriptedMove.mvDestination.x, destination.x);
}

TEST_F(EnemyEventMoveModuleTest, InvulnerabilityTellsTheCombatTableAndTheWebShotListOnlyWhenAsked)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    const GameObjHandle self = enemy.mhSelf;
    // The target list is static and outlives a test, so it is cleared here and again at the end.
    // The enemy is entered by hand because the first two rows expect it to be listed still.
    WebshotTargetModule::smTargetList.Clear();
    WebshotTargetModule::smTargetList.PushBack(self);
    const struct {
        bool invulnerable;
        bool webshot;
        uint32_t message;
        bool listed;
    } cases[] = {
        {true, false, CombatTableManager::kMsgNotTargetable, true},
        {false, false, CombatTableManager::kMsgTargetable, true},
        {true, true, CombatTableManager::kMsgNotTargetable, false},
        {false, true, CombatTableManager::kMsgTargetable, true},
    };
    // The rows run in order on one enemy and build on each other: the first two leave the list
    // alone, the third takes the enemy out and the fourth puts it back. Taking the log in each
    // pass keeps a message from an earlier row from satisfying a later one.
    for (const auto& c : cases) {
        AsEnemy(mpObject, [&](FixtureEnemy& e) { e.SetInvulnerable(c.invulnerable, c.webshot); });
        FlushAll();
        EXPECT_EQ(enemy.mbIgnoringHits, c.invulnerable ? 1 : 0);
        const std::vector<std::string> log = TakeLogicLog();
        EXPECT_NE(std::find(log.begin(), log.end(), Msg("table", c.message)), log.end())
            << c.invulnerable << c.webshot;
        EXPECT_EQ(Listed(self), c.listed) << c.invulnerable << c.webshot;
    }
    WebshotTargetModule::smTargetList.Clear();
}

} // namespace

} // namespace EnemyEventMoveModuleTest_cpp
