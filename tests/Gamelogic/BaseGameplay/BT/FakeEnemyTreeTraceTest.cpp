// A fake enemy runs a two-level tree for 10 s of AI clock: it patrols, is
// alerted at 4 s, attacks for 2 s, then goes back to patrolling. The trace
// holds the tree's messages and the modules switched in layer 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BTFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/ExecuteAndWaitForCompletedBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/IntegerConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/DurationDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"
#include "Gamelogic/BaseGameplay/BT/Sensor/AIDefaultSensor.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace FakeEnemyTreeTraceTest_cpp {

namespace {

constexpr float kStep = 0.1f;
constexpr int kFrames = 100;
constexpr int kAlertFrame = 40;
constexpr float kPatrolTime = 3.0f;
constexpr float kAttackTime = 2.0f;

// Shared by the modules, the enemy and the test without passing a pointer around. It outlives each
// test, so SetUp has to clear it.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// A copy of the AI bank's clock for stamping notes. Think refreshes it; the bank remains the
// source of the time.
float& Clock()
{
    static float clock = 0.0f;
    return clock;
}

void Note(const std::string& what)
{
    char at[16];
    // Pads the time to four characters, so 0.1 becomes " 0.1". The leading blanks in the expected
    // trace come from this.
    std::snprintf(at, sizeof at, "%4.1f ", static_cast<double>(Clock()));
    Trace().push_back(at + what);
}

// Stands in for real behaviour: switching it on or off only leaves a note, so the trace shows when
// the owner's layer really changed.
class DummyModule : public BaseModule {
public:
    explicit DummyModule(const char* name) : BaseModule(0), mName(name) {}
    void Activate(LogicModuleEnabled_MsgData&) override { Note("on " + mName); }
    void Deactivate(LogicModuleDisabled_MsgData&) override { Note("off " + mName); }
    std::string mName;
};

class EnemyBank : public BaseKnowledgeBank {
public:
    EnemyBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_ENEMY)
    {
        // Exposed as an int in spite of its name, because the condition node below reads an
        // integer and a property of another type would read as 0.
        ExposeProperty(BUCRCGenerate("bAlerted"), {Enums::KNOWLEDGEBANKPROPERTYTYPE_INT, &miAlerted});
    }
    int miAlerted = 0;
};

// selector [ alerted == 1 [ attack ], sequence [ patrol, wait 1 s ] ]
class FakeEnemy : public BaseLogic {
public:
    // Child order is priority order. The alerted branch is added first, so the selector tries it
    // before the routine at each evaluation and it can interrupt a running patrol. The banks
    // passed on are members of this object and live as long as it does.
    explicit FakeEnemy(const BaseArgs* args) : BaseLogic(0, args)
    {
        mRoot.AddChild(mAlerted);
        mAlerted.AddChild(mAttack);
        mRoot.AddChild(mRoutine);
        mRoutine.AddChild(mPatrol);
        mRoutine.AddChild(mWait);
        BaseKnowledgeBank* banks[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {&mAIBank, &mBank, nullptr};
        mInfo.Fill(banks);
    }

    // Registers the modules before a message can ask for one of them, and gives the tree its root,
    // which PostInit needs.
    void Init() override
    {
        mAttackModule.RegisterOwner(this, nullptr, 0x80000001);
        mPatrolModule.RegisterOwner(this, nullptr, 0x80000001);
        mTree.SetBehaviorTree(mRoot);
    }

    void PostInit() override
    {
        mTree.InitNodes(mInfo);
        mTree.Reset(&mInfo);
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == BehaviorTreeModule::kMsgUpdateBehavior) {
            const auto* behavior = static_cast<const UpdateBehaviorMsgData*>(data);
            // Ignores behaviour meant for another tree. This message wraps the tree in a struct,
            // while the drop message below passes the tree's address as the data itself.
            if (behavior->mpTreeModule != &mTree)
                return 0;
            Note("UpdateBehavior " + static_cast<DummyModule*>(behavior->mpModule)->mName);
            // Only requests the module. The change happens in HandleStateTransition, after Think,
            // so the trace has "UpdateBehavior" before the "off" and "on" notes.
            SetNextModule(behavior->mpModule, 0);
            return 1;
        }
        if (id == BehaviorTreeModule::kMsgDropBehavior) {
            if (data != &mTree)
                return 0;
            Note("DropBehavior");
            // Moves layer 0 to a state without one of the dummy modules, so the trace shows "off
            // attack" with no "on" after it.
            SetNextState(kFirstSpecialState, 0);
            return 1;
        }
        return BaseLogic::HandleMessage(id, data);
    }

    // The order matters: the sensor advances the clock, the copy for the trace follows, and the
    // tree runs last. Updating the tree first would give its timed nodes and its notes the
    // previous frame's time.
    void Think(float dt)
    {
        mSensor.Update(dt, mAIBank);
        Clock() = mAIBank.mfClock;
        mTree.Update(dt, &mInfo);
    }

    DummyModule mAttackModule{"attack"};
    DummyModule mPatrolModule{"patrol"};
    BehaviorTreeModule mTree;
    AIBaseKnowledgeBank mAIBank;
    EnemyBank mBank;
    AIDefaultSensor mSensor;
    BehaviorTreeModuleUpdateInfo mInfo;
    BehaviorPrioritySelector mRoot;
    IntegerConditionBehavior mAlerted{Enums::KNOWLEDGEBANKTYPE_ENEMY, Enums::BTNUMBERCONDITION_EQUAL,
                                      BUCRCGenerate("bAlerted"), 1};
    ExecuteAndWaitForCompletedBehavior mAttack{&mAttackModule, 0xFFFF};
    BehaviorSequenceSelector mRoutine;
    ExecuteAndWaitForCompletedBehavior mPatrol{&mPatrolModule, 0xFFFF};
    // Equal bounds fix the pause at one second. Patrol is reported complete at 3.1 and noticed at
    // 3.2, so the pause would last beyond 4.2, and the alert at 4.0 falls inside it with the
    // patrol module still current.
    DurationDecorator mWait{1.0f, 1.0f};
};

class FakeEnemyTreeTraceTest : public BTFixture {
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        Trace().clear();
        Clock() = 0.0f;
        // Ties the class name to a factory, so that the object created under that name holds a
        // FakeEnemy; the cast in the test depends on it.
        TestLogicClasses::Add("FakeEnemy", &GLInstanciate<FakeEnemy>);
    }
};

TEST_F(FakeEnemyTreeTraceTest, PatrolAlertAttackAndBackOverTenSeconds)
{
    GOGameObj* object = Object("FakeEnemy");
    GLLogicInstance* instance = Instance(object);
    // These steps keep their order, because PostInit initialises the nodes of the tree that Init
    // has set.
    instance->Constructor();
    instance->Init();
    instance->PostInit();
    auto* enemy = static_cast<FakeEnemy*>(instance->GetLogic());

    float busy = 0.0f;
    const BaseObject* running = nullptr;
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (frame == kAlertFrame)
            enemy->mBank.miAlerted = 1;
        // Makes the enemy the current logic instance for both the tree's update and the module
        // switch that follows; the pop afterwards balances it.
        GLLogicMgrBC::PushLogicInstance(instance);
        enemy->Think(kStep);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
        // The current module reports its behaviour completed after its time.
        const BaseObject* current = enemy->GetCurrentModule(0);
        // The time restarts at 0 in the frame a module becomes current. Attack starts at 4.0 with
        // 0 and reaches 2.0 at clock 6.0.
        busy = current == running ? busy + kStep : 0.0f;
        running = current;
        const float needed = current == &enemy->mAttackModule ? kAttackTime : kPatrolTime;
        // The small tolerance absorbs rounding from adding 0.1 repeatedly. The flag check keeps a
        // module that stays current after completing, as patrol does during the pause, from being
        // reported again in each frame.
        if (current != nullptr && busy >= needed - 1e-4f && !enemy->mTree.IsBehaviorCompleted()) {
            Note("completed " + static_cast<const DummyModule*>(current)->mName);
            enemy->mTree.SetBehaviorCompleted(true);
            if (current == &enemy->mAttackModule)
                enemy->mBank.miAlerted = 0;
        }
    }
    EXPECT_NEAR(enemy->mAIBank.mfClock, 10.0f, 1e-3f);
    // The alert at 4 s interrupts the patrol; the attack's end fails the
    // tree once (the owner drops the attack) and the next evaluation
    // starts the patrol again.
    const std::vector<std::string> golden = {
        " 0.1 UpdateBehavior patrol", " 0.1 on patrol",    " 3.1 completed patrol",
        " 4.0 UpdateBehavior attack", " 4.0 off patrol",   " 4.0 on attack",
        " 6.0 completed attack",      " 6.1 DropBehavior", " 6.1 off attack",
        " 6.2 UpdateBehavior patrol", " 6.2 on patrol",    " 9.2 completed patrol",
    };
    // The list ends at 9.2 because the pause after the second patrol is still running when the
    // clock reaches 10.
    EXPECT_EQ(Trace(), golden);
    instance->Terminate();
}

} // namespace

} // namespace FakeEnemyTreeTraceTest_cpp
