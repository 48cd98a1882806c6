// The CatBurglar: its phases, the stun projectile and its three answers,
// the dodge questions of the hero's combat, the hit that resets the dodge
// count, the teleport that needs both of its modules, and the destruction
// of a held weapon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Skink/CreatureBossRig.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BossesEnemy/CatBurglar/CatBurglar.h"

namespace CatBurglarTest_cpp {

namespace {

using namespace creaturebossrig;

// One name serves as both the thrown projectile and the held weapon, so the copies counted in the
// tests below all come from the template registered under it.
constexpr uint32_t kGrenadeName = 0xCA7B0001;

class CatBurglarTest : public CreatureBossRig {
protected:
    GOGameObj* Ready() { return ReadyBoss("CatBurglar"); }
    static CatBurglar& C(GOGameObj* object) { return Boss<CatBurglar>(object); }

    // Builds the action as four raw words, with the caller's argument last, and hands it straight
    // to HandleAction. The context only points into the vector, so the vector has to live until
    // the call is done. The answer starts at 0, so a 1 seen by a test was returned by the handler.
    static uint32_t Act(GOGameObj* object, uint32_t action, uint32_t word = 0)
    {
        const std::vector<uint32_t> words{16, action, 1, word};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        uint32_t answer = 0;
        Run<CatBurglar>(object, [&](CatBurglar& c) { answer = c.HandleAction(&context); });
        return answer;
    }
    // The module comes back through the setup info: AddAttackModule fills mpModule, which is why
    // the same info object is read after the call. Callers that rely on the module assert that it
    // is not null.
    static AttackModule* AddAttack(GOGameObj* object, Enums::EnemyCombatModule_e kind)
    {
        BaseEnemy::AttackBehaviorSetupInfo info{nullptr, kind};
        Run<CatBurglar>(object, [&](CatBurglar& c) { c.AddAttackModule(info); });
        return info.mpModule;
    }
    // Runs one knowledge update of kFrame, the step that copies the current phase into the combat
    // bank.
    static void Knowledge(GOGameObj* object)
    {
        Run<CatBurglar>(object, [](CatBurglar& c) { c.UpdateKnowledge(kFrame); });
    }
};

TEST_F(CatBurglarTest, PhasesComeFromActionsAndReachTheBankEveryFrame)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    EXPECT_EQ(cat.GetPhase(), CatBurglar::kPhaseFirst);
    EXPECT_EQ(cat.GetNextState(CatBurglar::kSlotKnowledge), static_cast<uint32_t>(CatBurglar::STATE_KNOWLEDGE));
    Knowledge(object);
    EXPECT_EQ(cat.mCombatBank.miCurrentPhase, 1);
    struct Case {
        uint32_t action;
        int phase;
    } const cases[] = {{CatBurglar::kActionPhaseSecond, 2}, {CatBurglar::kActionPhaseLast, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Act(object, c.action), 1u);
        EXPECT_EQ(cat.GetPhase(), c.phase);
        // Wiped so that the phase found below can only come from this update. In the first pass
        // the action sets phase 2, the bank goes to 0, and the update must bring it back to 2.
        cat.mCombatBank.miCurrentPhase = 0;
        Knowledge(object);
        EXPECT_EQ(cat.mCombatBank.miCurrentPhase, c.phase);
    }
}

TEST_F(CatBurglarTest, TheStunProjectileIsCopiedLaunchedAndAnswered)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    // The template has to exist before the launch message, since the launch makes a copy of it;
    // the handle is what the copies are counted by.
    const GameObjHandle grenade = EffectCopies::Template(kGrenadeName, GAMEOBJ_3DOBJ);
    // Any value other than 0 would do: it makes the reset by the launch visible.
    cat.mCombatBank.mfTimerSignature = 4.0f;
    uint32_t name = kGrenadeName;
    EXPECT_EQ(Send(object, BaseMiniBoss::kMsgLaunchProjectile, &name), 1u);
    EXPECT_EQ(EffectCopies::Of(grenade).size(), 1u);
    EXPECT_EQ(cat.mCombatBank.mfTimerSignature, 0.0f);
    EXPECT_EQ(cat.mCombatBank.mbStunGrenadeLaunched, 1);

    // The answers, each from a launched grenade.
    struct Case {
        uint32_t answer;
        int failed, success;
    } const cases[] = {{CatBurglar::kMsgProjectileStunned, 0, 1},
                       {CatBurglar::kMsgProjectileReset, 0, 0},
                       {CatBurglar::kMsgProjectileFailed, 1, 1}};
    for (const Case& c : cases) {
        // The three flags are set again for each answer, so no case depends on the one before.
        // With success at 1 and failed at 0, a reset must bring success down to 0, while a failure
        // must raise failed to 1 and leave success at 1.
        cat.mCombatBank.mbStunGrenadeLaunched = 1;
        cat.mCombatBank.mbStunGrenadeSuccess = 1;
        cat.mCombatBank.mbStunGrenadeFailed = 0;
        EXPECT_EQ(Send(object, c.answer, nullptr), 1u);
        EXPECT_EQ(cat.mCombatBank.mbStunGrenadeLaunched, 0);
        EXPECT_EQ(cat.mCombatBank.mbStunGrenadeFailed, c.failed);
        EXPECT_EQ(cat.mCombatBank.mbStunGrenadeSuccess, c.success);
    }
    EXPECT_EQ(Act(object, CatBurglar::kActionClearStunGrenade), 1u);
}

TEST_F(CatBurglarTest, TheThrowEventPostsTheLaunchOnlyInPhaseTwo)
{
    GOGameObj* object = ReadyBoss("CatBurglar");
    // The event's parameter block refers to these bytes, so they stay alive for the whole loop.
    const Bytes record = Block(kPlainType, {kGrenadeName});
    GLParamBlock held;
    held.SetParamBlock(reinterpret_cast<const BaseArgs*>(record.data()));
    // A 0 stands for sending no action, so the first pass runs in the starting phase. The same
    // object then moves on to the second and last phases, and the expected number of posted
    // launches is 0, 1, 0.
    for (uint32_t phaseAction : {0u, CatBurglar::kActionPhaseSecond, CatBurglar::kActionPhaseLast}) {
        if (phaseAction != 0)
            Act(object, phaseAction);
        AnimEvent_MsgData event = Event(CatBurglar::kAnimEventThrow, &held);
        Run<CatBurglar>(object, [&](CatBurglar& c) { EXPECT_TRUE(c.HandleAnimEvent(&event)); });
        const auto posted = PostedWith(BaseMiniBoss::kMsgLaunchProjectile);
        ASSERT_EQ(posted.size(), phaseAction == CatBurglar::kActionPhaseSecond ? 1u : 0u);
        if (!posted.empty()) {
            EXPECT_EQ(*static_cast<const uint32_t*>(posted[0]->mpPayload), kGrenadeName);
        }
        // The launch is withdrawn before the queue is flushed: this test checks only the posting
        // and registers no template to copy. It also keeps one pass's message from being counted
        // in the next.
        for (GLPostedMessage* message : posted)
            message->Cancel();
        FlushAll();
    }
}

TEST_F(CatBurglarTest, TheSignatureEventRestartsItsCounters)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    // Both counters start away from 0 so that the restart shows. The launched flag is expected at
    // 1 after the event, although this test sends no launch message.
    cat.mCombatBank.miHitsDodgedCount = 5;
    cat.mCombatBank.mfTimerSignature = 2.0f;
    AnimEvent_MsgData event = Event(CatBurglar::kAnimEventSignatureStart);
    Run<CatBurglar>(object, [&](CatBurglar& c) { EXPECT_TRUE(c.HandleAnimEvent(&event)); });
    EXPECT_EQ(cat.mCombatBank.miHitsDodgedCount, 0);
    EXPECT_EQ(cat.mCombatBank.mfTimerSignature, 0.0f);
    EXPECT_EQ(cat.mCombatBank.mbStunGrenadeLaunched, 1);
}

TEST_F(CatBurglarTest, InItsLastPhaseItDodgesTheHeroOnlyWhileASightRayIsPending)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    Act(object, CatBurglar::kActionPhaseLast);
    struct Case {
        // The lowest and the highest bit are tried on their own, so a test of one fixed bit would
        // fail; it is the whole byte being zero that refuses the dodge.
        uint8_t seen;
        uint8_t answer;
    } const cases[] = {{0x01, 1}, {0x80, 1}, {0x00, 0}};
    for (const Case& c : cases) {
        cat.mDetection.muiSeenMask = c.seen;
        // Neither 0 nor 1, so a handler that leaves the byte alone fails in every case. The
        // message itself returns 1 either way; the decision travels only in this byte.
        uint8_t answer = 0x5A;
        EXPECT_EQ(Send(object, VantorCombat::kMsgCanEvadeEngagement, &answer), 1u);
        EXPECT_EQ(answer, c.answer) << int(c.seen);
    }
}

TEST_F(CatBurglarTest, AnAcceptedHitSetsTheDodgeCountHigh)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    cat.mHealth.muiMaximum = 100;
    cat.mHealth.muiCurrent = 100;
    HitData hit = Hit(Hero(), 0, 0, 10, 0);
    bool handled = false;
    Run<CatBurglar>(object, [&](CatBurglar& c) { handled = c.HandleHit(&hit); });
    // Ties the count to the result of HandleHit: a refused hit would have to leave it at 0. The
    // next check then demands that this hit was accepted.
    EXPECT_EQ(cat.mCombatBank.miHitsDodgedCount, handled ? CatBurglar::kHitsDodgedOnHit : 0);
    EXPECT_TRUE(handled);
}

TEST_F(CatBurglarTest, WithoutItsTeleportAndHideModulesTheTeleportEventLeavesItInPlace)
{
    GOGameObj* object = Ready();
    // A place away from the origin, so that a move to a zero position would be noticed.
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where(3.0f, 0.0f, 4.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &where);
    AnimEvent_MsgData event = Event(CatBurglar::kAnimEventTeleport);
    Run<CatBurglar>(object, [&](CatBurglar& c) { EXPECT_TRUE(c.HandleAnimEvent(&event)); });
    BUVector3 pos;
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
    EXPECT_EQ(pos.x, 3.0f);
    EXPECT_EQ(pos.z, 4.0f);
}

TEST_F(CatBurglarTest, DestroyingAWeaponItDoesNotHoldChangesNothing)
{
    GOGameObj* object = Ready();
    // The action is answered with 1 even though no weapon matches the name.
    EXPECT_EQ(Act(object, CatBurglar::kActionDestroyWeapon, 0x1234), 1u);
    EXPECT_EQ(C(object).mCombat.GetWeaponCount(), 0u);
}

TEST_F(CatBurglarTest, ADestroyedWeaponLeavesTheThrowingHandFirst)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    constexpr uint8_t kThrowingBone = 3, kOtherBone = 4;
    cat.mauiBones[CatBurglar::kBoneThrowingHand] = kThrowingBone;
    cat.mauiBones[CatBurglar::kBoneOtherHand] = kOtherBone;
    const GameObjHandle weapon = EffectCopies::Template(kGrenadeName, GAMEOBJ_3DOBJ);
    GameObjHandle inOther = kNoGameObjHandle, inThrowing = kNoGameObjHandle;
    Run<CatBurglar>(object, [&](CatBurglar& c) {
        // The other hand is armed first and so takes slot 0, with the throwing hand in slot 1.
        // Destroying weapons in slot order would therefore remove the wrong one first.
        c.mCombat.ValidateAndCopyWeapon(kGrenadeName, kOtherBone, inOther);
        c.mCombat.ValidateAndCopyWeapon(kGrenadeName, kThrowingBone, inThrowing);
    });
    ASSERT_EQ(cat.mCombat.GetWeaponCount(), 2u);
    ASSERT_EQ(EffectCopies::Of(weapon).size(), 2u);

    // The slots after each of three destroy actions. The first empties slot 1, the throwing hand,
    // and leaves slot 0 as it was; the second empties slot 0; the third finds nothing left and
    // changes nothing.
    const GameObjHandle expected[][2] = {
        {inOther, kNoGameObjHandle}, {kNoGameObjHandle, kNoGameObjHandle}, {kNoGameObjHandle, kNoGameObjHandle}};
    for (const auto& handles : expected) {
        EXPECT_EQ(Act(object, CatBurglar::kActionDestroyWeapon, kGrenadeName), 1u);
        EXPECT_EQ(cat.mCombat.GetWeapon(0).mhCopy, handles[0]);
        EXPECT_EQ(cat.mCombat.GetWeapon(1).mhCopy, handles[1]);
    }
    // The copied objects must be gone too, not just the handles in the slots.
    EXPECT_TRUE(EffectCopies::Of(weapon).empty());
}

// A projectile that fails while the CatBurglar teleports or hides is not a
// failed throw: its knowledge stays as it was.
TEST_F(CatBurglarTest, AProjectileFailureDuringATeleportOrHideChangesNothing)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    AttackModule* teleport = AddAttack(object, Enums::ENEMYCOMBATMODULE_TELEPORT);
    AttackModule* hide = AddAttack(object, Enums::ENEMYCOMBATMODULE_HIDE);
    AttackModule* range = AddAttack(object, Enums::ENEMYCOMBATMODULE_RANGE_ATTACK);
    ASSERT_NE(teleport, nullptr);
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(range, nullptr);
    struct Case {
        AttackModule* current;
        // Also gives the launched flag, as 1 minus this value: under teleport or hide failed stays
        // 0 and launched stays 1, while under the range attack failed becomes 1 and launched 0.
        // Having no current module counts as a failed throw as well.
        int failed;
    } const cases[] = {{teleport, 0}, {hide, 0}, {range, 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current != nullptr ? static_cast<int>(c.current->GetKind()) : -1);
        // The current module is put in place directly, so the case does not depend on how the
        // combat would choose or start it.
        cat.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = c.current;
        cat.mCombatBank.mbStunGrenadeLaunched = 1;
        cat.mCombatBank.mbStunGrenadeFailed = 0;
        EXPECT_EQ(Send(object, CatBurglar::kMsgProjectileFailed, nullptr), 1u);
        EXPECT_EQ(cat.mCombatBank.mbStunGrenadeFailed, c.failed);
        EXPECT_EQ(cat.mCombatBank.mbStunGrenadeLaunched, 1 - c.failed);
    }
    cat.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = nullptr;
}

// With both modules the teleport event hands the fight to the hide module
// and stops the combat tree; a teleport without hiding nodes finds no
// place, and the CatBurglar hides from where it stands rather than at the
// world origin.
TEST_F(CatBurglarTest, ATeleportWithoutHidingNodesHidesWhereItStands)
{
    GOGameObj* object = Ready();
    CatBurglar& cat = C(object);
    AddAttack(object, Enums::ENEMYCOMBATMODULE_TELEPORT);
    AttackModule* hide = AddAttack(object, Enums::ENEMYCOMBATMODULE_HIDE);
    ASSERT_NE(hide, nullptr);
    // Position and facing both differ from zero values, so a teleport that used an unfilled place
    // would show up in either check below.
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(1.0f, 0.0f, 0.0f), where(3.0f, 0.0f, 4.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &where);
    AnimEvent_MsgData event = Event(CatBurglar::kAnimEventTeleport);
    Run<CatBurglar>(object, [&](CatBurglar& c) { EXPECT_TRUE(c.HandleAnimEvent(&event)); });
    BUVector3 pos, front;
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &front, &pos);
    EXPECT_EQ(pos.x, 3.0f);
    EXPECT_EQ(pos.z, 4.0f);
    // The facing is compared with a small tolerance, unlike the position, which must match
    // exactly.
    EXPECT_NEAR(front.x, 1.0f, 1e-6f);
    EXPECT_NEAR(front.z, 0.0f, 1e-6f);
    // The hide module is expected as the next one of the attack layer: the event lines it up, and
    // no update runs here to make it current.
    EXPECT_EQ(cat.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack), hide);
    EXPECT_FALSE(cat.mCombat.GetBrain().IsActive());
}

} // namespace

} // namespace CatBurglarTest_cpp
