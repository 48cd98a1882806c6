// Two gangs of two fixture enemies in a level with the three-way fight
// manager: each enemy registers with its side when it activates and asks
// for the nearest opponent; the first gang asks before the second exists
// and is answered when it arrives. A death of the second gang (posted as
// the death module does) tells the first gang: its enemies that fought the
// dead one turn back to the hero, ask again and get the remaining
// opponent. The trace holds the side lists and every enemy's threat target
// after each step.
#include <gtest/gtest.h>

#include "EnemyFightRig.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"

namespace GangFightTraceTest_cpp {

namespace {

using Manager = ThreeWayFightManager;

class GangFightTraceTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        TestLogicClasses::Add("ThreeWayFightManager", &GLInstanciateThreeWayFightManager);
        Manager::smZoneArray.Clear();
        mpManagerObject = PlaceLogic("ThreeWayFightManager");
        Instance(mpManagerObject)->Init();
        mpManager = LogicOf<Manager>(mpManagerObject);
        AddEnemyPackage();
    }

    void TearDown() override
    {
        Manager::smZoneArray.Clear();
        EnemyFightRig::TearDown();
    }

    GOGameObj* Gangster(const char* name, uint32_t side, float x)
    {
        GOGameObj* object = Place({{BaseEnemy::kArgSide, side}});
        const BUVector3 position(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        mNames.emplace_back(object->GetHandle(), name);
        return object;
    }

    std::string Name(GameObjHandle handle) const
    {
        if (handle == Hero())
            return "hero";
        for (const auto& [known, name] : mNames)
            if (known == handle)
                return name;
        return "-";
    }

    std::string State() const
    {
        std::string line;
        for (uint32_t side = 0; side < Manager::kSideCount; ++side) {
            line += "side" + std::to_string(side) + ":";
            for (const Manager::EnemyInfo& entry : mpManager->GetSide(side))
                line += " " + Name(entry.mhEnemy);
            line += " | ";
        }
        for (const auto& [handle, name] : mNames) {
            const BaseEnemy& enemy = *Enemy(ObjectOf(handle));
            line += name + "->" +
                    (enemy.mpTargetSensor != nullptr ? Name(enemy.mpTargetSensor->GetThreatTarget()) : "hero") + " ";
        }
        return line;
    }

    GOGameObj* ObjectOf(GameObjHandle handle) const
    {
        for (GOGameObj* object : mGangsters)
            if (object->GetHandle() == handle)
                return object;
        return nullptr;
    }

    GOGameObj* mpManagerObject = nullptr;
    Manager* mpManager = nullptr;
    std::vector<std::pair<GameObjHandle, std::string>> mNames;
    std::vector<GOGameObj*> mGangsters;
};

TEST_F(GangFightTraceTest, TwoGangsPickTheNearestOpponentAndMoveOnWhenOneDies)
{
    std::vector<std::string> trace;
    mGangsters.push_back(Gangster("a0", BaseEnemy::kSideFirst, 0.0f));
    mGangsters.push_back(Gangster("a1", BaseEnemy::kSideFirst, 1.0f));
    trace.push_back(State());
    mGangsters.push_back(Gangster("b0", BaseEnemy::kSideSecond, 9.0f));
    trace.push_back(State());
    mGangsters.push_back(Gangster("b1", BaseEnemy::kSideSecond, 4.0f));
    trace.push_back(State());

    // b0 dies.
    Manager::Fighter_MsgData death{mGangsters[2]->GetHandle(), BaseEnemy::kSideSecond};
    gpAPILogic->PostMessage(Manager::smhThreeWayFight, nullptr, Manager::kMsgUnregister, &death, sizeof(death),
                            ENGINE_STATE_CURRENT_PHASE);
    FlushAll();
    trace.push_back(State());

    const std::vector<std::string> golden = {
        "side0: a0 a1 | side1: | a0->hero a1->hero ",
        "side0: a0 a1 | side1: b0 | a0->b0 a1->b0 b0->a1 ",
        "side0: a0 a1 | side1: b0 b1 | a0->b0 a1->b0 b0->a1 b1->a1 ",
        "side0: a0 a1 | side1: b1 | a0->b1 a1->b1 b0->a1 b1->a1 ",
    };
    EXPECT_EQ(trace, golden);
}

} // namespace

} // namespace GangFightTraceTest_cpp
