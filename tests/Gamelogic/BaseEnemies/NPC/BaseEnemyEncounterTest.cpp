// The first fight, scripted over 30 seconds: the enemy notices the hero,
// its main tree takes it into combat, a hurt interrupts the tree and the
// tree resumes when the hurt ends. The trace records what layer 0 runs,
// what the combat table is told and when the awareness and attacking flags
// change.
#include <gtest/gtest.h>

#include "EnemyFightRig.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/IdleBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/InCombatBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"

namespace BaseEnemyEncounterTest_cpp {

namespace {

// Main tree: stay in combat, then run the combat module.
class EncounterEnemy : public BaseEnemy {
public:
    explicit EncounterEnemy(const BaseArgs* args) : BaseEnemy(STATE_COUNT, args, mOwnNavigation, kLayerCount) {}

    void InitBehavior() override
    {
        mRoot.AddChild(mInCombat);
        mRoot.AddChild(mFight);
        mMainTree.SetBehaviorTree(mRoot);
    }

    EnemyHumanNavigationModule mOwnNavigation{mPathfinding, mAvoidance};
    BehaviorSequenceSelector mRoot;
    InCombatBehavior mInCombat;
    IdleBehavior mFight{&mCombat};
};

class BaseEnemyEncounterTest : public EnemyFightRig {
protected:
    static constexpr float kStep = 1.0f / 30.0f;
    static constexpr int kFrames = 30 * 30;

    std::string Running(const EncounterEnemy& enemy) const
    {
        const BaseObject* module = enemy.GetCurrentModule(BaseEnemy::kLayerBehavior);
        if (module == nullptr)
            return "nothing";
        if (module == &enemy.mCombat)
            return "combat";
        if (module == &enemy.mPatrol)
            return "patrol";
        if (module == &enemy.mWakeUp)
            return "EnemyWakeUp";
        if (module == &enemy.mScan)
            return "EnemyScan";
        if (module == &enemy.mHurt)
            return "EnemyHurt";
        if (module == &enemy.mDeath)
            return "EnemyDeath";
        if (module == &enemy.mForceAnim)
            return "EnemyForceAnim";
        if (module == &enemy.mTaunt)
            return "EnemyTaunt";
        if (module == &enemy.mReaction)
            return "EnemyReaction";
        if (module == &enemy.mSpawn)
            return "EnemySpawn";
        return "other";
    }
};

TEST_F(BaseEnemyEncounterTest, FirstFight)
{
    TestLogicClasses::Add("EncounterEnemy", &GLInstanciate<EncounterEnemy>);
    AddEnemyPackage();
    GOGameObj* object = Place({}, {}, "EncounterEnemy");
    Instance(object)->Init();
    Instance(object)->PostInit();
    FlushAll();
    TakeLogicLog();
    auto& enemy = *As<EncounterEnemy>(object);

    std::vector<std::string> trace;
    std::string running = Running(enemy);
    uint32_t flags = enemy.mEnemyBank.muiStateFlags;
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::string at = std::to_string(frame) + ": ";
        if (frame == 30) {
            // The hero walks into view.
            enemy.mAIBank.mhTarget = Hero();
            Send(object, 0x9B0B77A4, nullptr);
        }
        if (frame == 300) {
            uint8_t hurt = BaseEnemy::EVENT_HURT;
            Send(object, BaseEnemy::kMsgThrowEvent, &hurt);
        }
        if (frame == 330) {
            uint8_t hurt = BaseEnemy::EVENT_HURT;
            Send(object, 0x4AC7F675, &hurt);
        }
        Frame(object, kStep);
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        Instance(object)->UpdatePostLogicState(kStep);
        GLLogicMgrBC::PopLogicInstance();
        FlushAll();
        for (const std::string& line : TakeLogicLog())
            if (line.rfind("Message table", 0) == 0)
                trace.push_back(at + line);
        if (Running(enemy) != running) {
            running = Running(enemy);
            trace.push_back(at + "runs " + running);
        }
        const uint32_t watched = EnemyKnowledgeBank::kFlagsAware | EnemyKnowledgeBank::kFlagAttackingHero;
        if ((enemy.mEnemyBank.muiStateFlags & watched) != (flags & watched))
            trace.push_back(at + "flags " + EnemyRig::Hex(enemy.mEnemyBank.muiStateFlags & watched));
        flags = enemy.mEnemyBank.muiStateFlags;
    }

    const std::vector<std::string> golden = {
        // The tree runs at the first update after the reset; its choice
        // takes layer 0 at the next transition.
        "1: runs combat",
        // The hero is noticed. The tree stays on its running leaf, so the
        // combat leaf's attack switch waits for the tree's next evaluation.
        "30: flags 0000C200",
        // The hurt interrupts the tree and takes layer 0. The enemy was not
        // fighting yet, so the hurt takes it by surprise: the wake-up waits
        // behind the hurt.
        "300: runs EnemyHurt",
        // Its end starts the waiting wake-up.
        "330: runs EnemyWakeUp",
        // The rig has no waking-up animation, so the wake-up ends at once:
        // the enemy tells the combat table it now attacks the hero, and the
        // tree takes it back to combat.
        "331: Message table 1629390192",
        "331: flags 0000C280",
        "332: runs combat",
    };
    EXPECT_EQ(trace, golden);
    EXPECT_EQ(enemy.muiCurrentEvent, 0u);
    EXPECT_TRUE(enemy.mMainTree.IsActive());
}

} // namespace

} // namespace BaseEnemyEncounterTest_cpp
