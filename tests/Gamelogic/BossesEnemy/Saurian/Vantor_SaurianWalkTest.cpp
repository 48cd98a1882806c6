// The hero's walk on the Saurian's back: the stick's threshold both ways,
// the straight walk toward the phase-2 goal at 1.5 a second in all three
// axes, the landing on the goal, and the facing set on standing only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "SaurianPhase1Rig.h"

namespace Vantor_SaurianWalkTest_cpp {

namespace {

using namespace saurianphase1;
using V = Vantor_SaurianWalk;

class SaurianWalkTest : public Phase1Rig {
protected:
    V& Start(GOGameObj* object)
    {
        RecordingSaurian& boss = Boss(object);
        V& walk = boss.mWalk;
        walk.Init(object->GetHandle(), &boss);
        As(mpHero, [&] {
            LogicModuleEnabled_MsgData enabled{nullptr};
            walk.Activate(enabled);
        });
        return walk;
    }
};

TEST_F(SaurianWalkTest, ABossHeldGroundModule)
{
    V walk;
    EXPECT_EQ(walk.GetModuleType(), static_cast<uint32_t>(Vantor::VNMODULE_BOSSFIGHT));
    EXPECT_EQ(walk.GetStateFlag(), 0x1u);
    EXPECT_EQ(walk.HandleAnimEnd(nullptr), 0u);
    EXPECT_EQ(walk.GetCurrentState(0), BaseObject::kNoState);
}

TEST_F(SaurianWalkTest, TheStickStartsAndStopsTheWalkBeyondAQuarter)
{
    struct Case {
        uint32_t from;
        float stick;
        uint32_t next;
    } const cases[] = {
        {V::STATE_IDLE, -0.3f, V::STATE_WALK},        {V::STATE_IDLE, -0.25f, BaseObject::kNoState},
        {V::STATE_IDLE, 0.5f, BaseObject::kNoState},  {V::STATE_WALK, -0.25f, BaseObject::kNoState},
        {V::STATE_WALK, -0.3f, BaseObject::kNoState}, {V::STATE_WALK, -0.2f, V::STATE_IDLE},
    };
    GOGameObj* object = ReadyPhase1();
    V& walk = Start(object);
    EXPECT_EQ(walk.GetTarget(), mpGoal->GetHandle());
    for (const Case& c : cases) {
        walk.SetNextState(c.from, 0);
        sfStick = 0.0f;
        Step(mpHero, walk);
        walk.SetNextState(BaseObject::kNoState, 0);
        sfStick = c.stick;
        Step(mpHero, walk);
        EXPECT_EQ(walk.GetNextState(0), c.next) << c.from << " " << c.stick;
    }
}

TEST_F(SaurianWalkTest, TheWalkGoesStraightToTheGoalAndLandsOnIt)
{
    GOGameObj* object = ReadyPhase1();
    Put(Hero(), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Put(mpGoal->GetHandle(), {4.0f, 3.0f, 0.0f});
    V& walk = Start(object);
    std::vector<std::string> trace;
    auto note = [&] { trace.push_back(Where(PosOf(Hero())) + " facing " + Where(FrontOf(Hero()))); };
    Step(mpHero, walk);
    note();
    EXPECT_EQ(sPlays.back(), Hex(S::kHeroLayer) + " " + std::to_string(V::kAnimIdle));
    sfStick = -1.0f;
    Step(mpHero, walk);
    Step(mpHero, walk, 1.0f);
    note();
    EXPECT_EQ(sPlays.back(), Hex(S::kHeroLayer) + " " + std::to_string(V::kAnimWalk));
    Put(Hero(), {3.8f, 3.0f, 0.1f}, {0.0f, 0.0f, 1.0f});
    Step(mpHero, walk, 1.0f);
    note();
    Step(mpHero, walk, 1.0f);
    note();
    const std::vector<std::string> golden = {
        "0.00 0.00 0.00 facing 1.00 0.00 0.00", // standing turns him to the goal, level
        "1.20 0.90 0.00 facing 1.00 0.00 0.00", // 1.5 along the straight line, height too
        "4.00 3.00 0.00 facing 0.00 0.00 1.00", // near: one step lands on it
        "4.00 3.00 0.00 facing 0.00 0.00 1.00", // and he stays there
    };
    EXPECT_EQ(trace, golden);
}

} // namespace

} // namespace Vantor_SaurianWalkTest_cpp
