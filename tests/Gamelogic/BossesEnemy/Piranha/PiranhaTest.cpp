// The Piranha: the count of the living members of its group, the teleport
// switches posted to the whole group, the hero-only hits, its set-up and
// the weightless death while it counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Skink/CreatureBossRig.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"
#include "Gamelogic/BossesEnemy/Piranha/Piranha.h"

namespace PiranhaTest_cpp {

namespace {

using namespace creaturebossrig;

// Object3d gives an object whose logic is attached but not yet constructed. Member constructs it
// at once, while ReadyPiranha has to create the parameter block first.
class PiranhaTest : public CreatureBossRig {
protected:
    // A listed, active 3D object with one logic instance of the class.
    GOGameObj* Object3d(const char* className)
    {
        auto* model = new GO3dObj(0);
        // The hierarchy is allocated without source data, which is enough to make this a 3D object
        // for the test.
        model->AllocateGeometryHierarchy(nullptr, nullptr, 0);
        model->GetHandle();
        model->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        model->AddLogicInstance(instance);
        // Registered last, when the handle, the active flags and the logic instance are already in
        // place.
        mGameObjMgr->Register(model);
        return model;
    }

    // A group member that answers whether it is dead.
    GOGameObj* Member(const char* name, uint8_t dead, bool inGroup = true)
    {
        GOGameObj* member = Object3d("TestLogic");
        Instance(member)->Constructor();
        Logic(member)->mName = std::string(name);
        // The dead flag is captured by value because the handler is called long after Member has
        // returned. Every message is answered with 1, but only the death question writes through
        // the data pointer.
        Logic(member)->mOnMessage = [dead](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Piranha::kMsgIsDead && data != nullptr)
                *static_cast<uint8_t*>(data) = dead;
            return 1;
        };
        // Membership is nothing more than this mask; a member made with false stays an outsider
        // that counts and group posts should pass over.
        if (inGroup)
            GLAPIGameObj::AddGroupMask(member->GetHandle(), nullptr, Piranha::kGroupMask);
        return member;
    }

    // The Piranha itself as a 3D object, set up.
    GOGameObj* ReadyPiranha()
    {
        AddEnemyPackage();
        // Only the root parameters get a real name. The graphs, interludes, combat zone and side
        // are set to kNone, so the Piranha is set up without them.
        std::map<uint32_t, uint32_t> fields{{BaseEnemy::kArgRootParams, kRootName}};
        for (uint32_t offset : {BaseEnemy::kArgPatrolGraph, BaseEnemy::kArgAlertPatrolGraph, BaseEnemy::kArgInterludes,
                                BaseEnemy::kArgCombatZone, BaseEnemy::kArgSide})
            fields.emplace(offset, kNone);
        std::vector<uint32_t> words = WordsUpTo(kArgsEnd, fields);
        // Three header words go in front of the arguments, the first left at 0 until the full
        // length is known.
        words.insert(words.begin(), {0, 0xE4E, 1});
        // The size is in bytes and includes the header, so it can be set only after the insertion.
        // Act uses the same layout: three words, hence 12.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // Held through a pointer in mArgs, so the words keep their address when further blocks are
        // added.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object3d("Piranha");
        // The parameter block must exist before Constructor, Init and PostInit run in that order
        // on the instance.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        // Set-up traffic is delivered and both logs are emptied, so a test sees just the messages
        // it causes itself.
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    static Piranha& P(GOGameObj* object) { return Boss<Piranha>(object); }

    static uint32_t Act(GOGameObj* object, uint32_t action)
    {
        // A bare action without arguments: its size of 12 bytes, its id and 1. The words are
        // local, so the context is valid for this one call.
        const std::vector<uint32_t> words{12, action, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        uint32_t answer = 0;
        Run<Piranha>(object, [&](Piranha& p) { answer = p.HandleAction(&context); });
        return answer;
    }
};

TEST_F(PiranhaTest, TheCountHoldsEveryLivingGroupMemberItselfIncluded)
{
    // The expected 3 is the Piranha itself plus the two living members; the dead one answers 1 and
    // the outsider lacks the group mask.
    GOGameObj* object = ReadyPiranha();
    Member("alive", 0);
    Member("also alive", 0);
    Member("dead", 1);
    Member("outsider", 0, false);
    EXPECT_EQ(Act(object, Piranha::kActionStartCheckFriend), 1u);
    // The action only requests the state, so the next state of the slot is checked and the update
    // is then called directly for a single count.
    EXPECT_EQ(P(object).GetNextState(Piranha::kSlotCheckFriend), static_cast<uint32_t>(Piranha::STATE_CHECK_FRIEND));
    Run<Piranha>(object, [](Piranha& p) { p.UpdateCheckFriend(kFrame); });
    EXPECT_EQ(P(object).mCombatBank.miPiranhaCount, 3);
}

TEST_F(PiranhaTest, TeleportSwitchesGoToTheWholeGroup)
{
    GOGameObj* object = ReadyPiranha();
    Member("second", 0);
    Member("outsider", 0, false);
    // The messages are listed in the order in which they must arrive. Switching off sends one more
    // than switching on, the stop for a teleport under way.
    struct Case {
        uint32_t action;
        std::vector<uint32_t> messages;
        int canTeleport;
    } const cases[] = {
        {Piranha::kActionTeleportOff,
         {Teleport::kMsgStop, Piranha::kMsgTeleportOff, EnemyEvade::kMsgUseSecondHitRange},
         0},
        {Piranha::kActionTeleportOn, {Piranha::kMsgTeleportOn, EnemyEvade::kMsgUseFirstHitRange}, 1},
    };
    // Off comes before on, so the second case also shows that the Piranha's own flag returns from
    // 0 to 1.
    for (const Case& c : cases) {
        EXPECT_EQ(Act(object, c.action), 1u);
        FlushAll();
        std::vector<std::string> expected;
        for (uint32_t id : c.messages)
            expected.push_back(Msg("second", id));
        // The exact comparison also proves that the outsider received nothing, as its name would
        // appear in the log.
        EXPECT_EQ(TakeLogicLog(), expected);
        EXPECT_EQ(P(object).mCombatBank.mbCanTeleport, c.canTeleport);
    }
}

TEST_F(PiranhaTest, OnlyTheHeroHurtsIt)
{
    GOGameObj* object = ReadyPiranha();
    GOGameObj* other = Built("other");
    P(object).mHealth.muiMaximum = 100;
    P(object).mHealth.muiCurrent = 100;
    // Both hits carry the same values and differ only in their source, so the source alone
    // explains the different outcome.
    HitData fromOther = Hit(other->GetHandle(), 0, 0, 10, 0);
    // The hit is reported as handled although it costs no health: it is swallowed, not passed on.
    Run<Piranha>(object, [&](Piranha& p) { EXPECT_TRUE(p.HandleHit(&fromOther)); });
    EXPECT_EQ(P(object).mHealth.muiCurrent, 100u);
    HitData fromHero = Hit(Hero(), 0, 0, 10, 0);
    Run<Piranha>(object, [&](Piranha& p) { p.HandleHit(&fromHero); });
    // Just a loss is required, not an amount, so the test does not depend on how damage is worked
    // out.
    EXPECT_LT(P(object).mHealth.muiCurrent, 100u);
}

TEST_F(PiranhaTest, SetUpJoinsTheGroupAndADeathWhileCountingIsWeightless)
{
    GOGameObj* object = ReadyPiranha();
    EXPECT_NE(GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Piranha::kGroupMask, 0u);
    EXPECT_TRUE(P(object).mDeath.mbKeepReactionAnim);
    AnimEvent_MsgData swallowed = Event(Piranha::kAnimEventSwallowed);
    Run<Piranha>(object, [&](Piranha& p) { EXPECT_TRUE(p.HandleAnimEvent(&swallowed)); });

    for (bool counting : {false, true}) {
        // Gravity is shared physics state that the death may change, so each pass starts again
        // from -10.
        sPhysicParams.gravity = BUVector3(0.0f, -10.0f, 0.0f);
        if (counting) {
            // The action requests the counting state and the frame after it lets the Piranha enter
            // it; the death has to find the state active.
            Act(object, Piranha::kActionStartCheckFriend);
            Frame(object, kFrame);
        }
        Act(object, BaseMiniBoss::kActionDie);
        // A plain death leaves gravity at -10, while a death during the count sets its y to 0.
        EXPECT_EQ(sPhysicParams.gravity.y, counting ? 0.0f : -10.0f);
    }
}

} // namespace

} // namespace PiranhaTest_cpp
