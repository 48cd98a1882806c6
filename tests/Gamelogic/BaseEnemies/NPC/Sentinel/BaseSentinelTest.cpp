// Sentinels: hits against the forcefield, the blast that switches it off
// for a while, the move between near and far rings, sleeping with a
// detector beam, self-destruct, and the modules a sentinel wires in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../EnemyFightRig.h"
#include "Gamelogic/BaseEnemies/NPC/Sentinel/SentinelAlpha.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace BaseSentinelTest_cpp {

namespace {

// The ring numbers are written into the navigation block and read back after Reset, so they must
// differ: a mix-up of the near and far offsets would then show up.
constexpr uint32_t kNearRing = 1;
constexpr uint32_t kFarRing = 2;
// The limit is inclusive: the ring test moves the sentinel to the near ring at exactly 6.0, and
// uses 8.0 as the distance outside it.
constexpr float kfNearDistance = 6.0f;
constexpr float kfReviewDelay = 5.0f;
// No object in these tests answers to this name, so a sentinel given it is set up to sleep but
// finds no beam to hold on to.
constexpr uint32_t kBeamName = 0xBEA3;

// Tests reach a sentinel in two ways: Send delivers a message through its instance, while Run
// calls its methods directly. Few of them step whole frames, so states that a frame would normally
// bring about are written by hand with PutInState.
class BaseSentinelTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // The kNav offsets count bytes from the start of the whole block, and the first 12 bytes
        // are not part of this vector. Offset 12 is therefore word 0 and offset 80 is word 17, the
        // last one. A smaller offset would wrap around, and a larger one would run past the end.
        std::vector<uint32_t> navigation(18, 0);
        const auto at = [&](uint32_t offset) -> uint32_t& { return navigation[(offset - 12) / 4]; };
        at(BaseSentinel::kNavNearRing) = kNearRing;
        at(BaseSentinel::kNavFarRing) = kFarRing;
        at(BaseSentinel::kNavNearDistance) = F(kfNearDistance);
        at(BaseSentinel::kNavReviewDelay) = F(kfReviewDelay);
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(SentinelNavigationModule::kParamsType, navigation)};
        // Forcefield: strength 3, web-shot damage 1.
        mReferencesExtras = {Block(BaseSentinel::kTypeForcefieldParams, {0, 0, F(1.0f), F(2.0f), 0, 1, 3, F(4.0f)}),
                             Block(BaseSentinel::kTypeSelfDestructParams, {F(3.0f)})};
        // Comes last, once the navigation, forcefield and self-destruct blocks above are filled
        // in.
        AddEnemyPackage();
    }

    // Takes a sentinel through Init and PostInit, delivers what they posted, then throws both logs
    // away so that a test sees only what it causes itself. With the default beam the sentinel has
    // no detector and does not start asleep.
    GOGameObj* ReadySentinel(uint32_t beam = kNone, const char* className = "SentinelAlpha")
    {
        GOGameObj* object =
            Place({{BaseSentinel::kArgBeamObject, beam}, {BaseSentinel::kArgBeamBone, kNone}}, {}, className);
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    // The cast is unchecked, so a className passed to ReadySentinel must name a SentinelAlpha or a
    // class derived from it.
    static SentinelAlpha& Sentinel(GOGameObj* object)
    {
        return *static_cast<SentinelAlpha*>(Instance(object)->GetLogic());
    }

    // Makes the object's instance the current one while fn runs, as needed when a logic method is
    // called outside message delivery. The result of fn is dropped, so a lambda has to hand values
    // out through a captured variable.
    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Sentinel(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    // Writes the current and the next state alike, which leaves no transition pending and runs no
    // enter or exit code. Slot 0 is the one the forcefield checks read through GetNextState(0).
    static void PutInState(BaseObject& object, uint32_t state, uint32_t slot = 0)
    {
        BaseObjectStateInfo* info = object.GetStateInfo(slot);
        info->muiCurrentState = static_cast<uint16_t>(state);
        info->muiNextState = static_cast<uint16_t>(state);
    }
};

TEST_F(BaseSentinelTest, ItWiresItsForcefieldSelfDestructAndIdleModules)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    EXPECT_EQ(sentinel.mForcefield.GetOwner(), &sentinel);
    EXPECT_EQ(sentinel.mSelfDestruct.GetOwner(), &sentinel);
    EXPECT_EQ(sentinel.mIdle.GetOwner(), &sentinel);
    EXPECT_NE(sentinel.mForcefield.mpForcefieldParams, nullptr);
    EXPECT_NE(sentinel.mSelfDestruct.mpSelfDestructParams, nullptr);
    EXPECT_EQ(sentinel.GetNextModule(BaseSentinel::kLayerForcefield), &sentinel.mForcefield);
    EXPECT_NE(sentinel.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged, 0u);

    // The ranged tree ends in the sentinel's own idle loop.
    const BTBaseNode* last = sentinel.mTree.mRoot.GetFirstChild();
    // Stops on the last sibling, or on null when the root has no children; the comparison below
    // then fails instead of crashing.
    while (last != nullptr && last->GetNextSibling() != nullptr)
        last = last->GetNextSibling();
    EXPECT_EQ(last, &sentinel.mIdleNode);
    bool needs = false;
    Run(object, [&](SentinelAlpha& s) { needs = s.ModuleNeedsDetection(&s.mIdle); });
    EXPECT_TRUE(needs);

    // The self-destruct action hands the tree to the self-destruct module
    // and the forcefield dies with the sentinel.
    const Bytes action = Block(BaseSentinel::kActionSelfDestruct, {});
    // The context only points into the bytes of action, so action has to stay alive until
    // HandleAction returns.
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action.data());
    Run(object, [&](SentinelAlpha& s) { s.HandleAction(&context); });
    EXPECT_EQ(sentinel.muiCurrentEvent, BaseSentinel::kEventSelfDestruct);
    EXPECT_EQ(sentinel.GetNextModule(BaseEnemy::kLayerBehavior), &sentinel.mSelfDestruct);
    // No frame has run since the action, so the requested next state is checked and not the
    // current one.
    EXPECT_EQ(sentinel.mForcefield.GetNextState(0), EnemyForcefield::STATE_ENEMY_DIED);
}

// Each row starts at 30 health and takes a hit of 5: 25 means the damage counted, 30 that it was
// refused. The last two rows differ only in the blast flag, which turns the knock-back event into
// a plain hurt while the damage stays the same.
TEST_F(BaseSentinelTest, ShieldTable)
{
    // Marks a row whose shield must keep its starting state, whichever of the two that was.
    const uint32_t kStay = 0xFFFF;
    const struct {
        const char* name;
        bool shielded;
        bool byHero;
        uint32_t kind;
        uint32_t flags;
        uint32_t healthAfter;
        uint32_t shieldAfter;
        uint32_t eventAfter;
        float restart;
    } cases[] = {
        {"hero's ordinary hit is ignored", true, true, 0, 0, 30, kStay, BaseEnemy::EVENT_NONE, 0.0f},
        {"shield-breaking hit counts in full", true, true, 0, 0x20000, 25, EnemyForcefield::STATE_DESTROYED,
         BaseEnemy::EVENT_NONE, 0.0f},
        {"passing hit counts shielded", true, true, 0, 0x400, 25, kStay, BaseEnemy::EVENT_NONE, 0.0f},
        {"foreign blast switches the shield off", true, false, 0, 0x200000, 30, EnemyForcefield::STATE_INACTIVE,
         BaseEnemy::EVENT_NONE, 5.0f},
        {"blast without shield never knocks back", false, true, 3, 0x200000, 25, kStay, BaseEnemy::EVENT_HURT, 0.0f},
        {"knock-back without shield", false, true, 3, 0, 25, kStay, BaseEnemy::EVENT_KNOCKBACK, 0.0f},
    };
    for (const auto& c : cases) {
        // A new sentinel for each row, so no event, countdown or shield state carries over from
        // the row before.
        GOGameObj* object = ReadySentinel();
        SentinelAlpha& sentinel = Sentinel(object);
        sentinel.mHealth.muiMaximum = 100;
        sentinel.mHealth.muiCurrent = 30;
        PutInState(sentinel.mForcefield, c.shielded ? EnemyForcefield::STATE_ACTIVE : EnemyForcefield::STATE_DESTROYED);
        // The sender matters: the blast row uses the tokens object because it covers a hit that
        // does not come from the hero.
        HitData hit = Hit(c.byHero ? Hero() : mpTokens->GetHandle(), c.kind, 0, 5, c.flags);
        Send(object, HitData::kMsgHit, &hit);
        FlushAll();
        EXPECT_EQ(sentinel.mHealth.muiCurrent, c.healthAfter) << c.name;
        const uint32_t expected = c.shieldAfter == kStay
                                      ? (c.shielded ? EnemyForcefield::STATE_ACTIVE : EnemyForcefield::STATE_DESTROYED)
                                      : c.shieldAfter;
        EXPECT_EQ(sentinel.mForcefield.GetNextState(0), expected) << c.name;
        EXPECT_EQ(sentinel.muiCurrentEvent, c.eventAfter) << c.name;
        EXPECT_FLOAT_EQ(sentinel.mfForcefieldRestartCountdown, c.restart) << c.name;
    }
}

TEST_F(BaseSentinelTest, ARefusedKnockBackStillKnocksBackAtNoCost)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    sentinel.mHealth.muiMaximum = 100;
    sentinel.mHealth.muiCurrent = 30;
    // With hits ignored the damage is refused and the send returns 0, yet the knock-back event is
    // still raised.
    sentinel.mbIgnoringHits = 1;
    HitData hit = Hit(Hero(), 3, 0, 5, 0);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 0u);
    EXPECT_EQ(sentinel.mHealth.muiCurrent, 30u);
    EXPECT_EQ(sentinel.muiCurrentEvent, BaseEnemy::EVENT_KNOCKBACK);
}

TEST_F(BaseSentinelTest, ABlastSwitchesTheShieldOffForFiveSecondsUnlessTheSentinelDies)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    sentinel.mHealth.muiMaximum = 100;
    sentinel.mHealth.muiCurrent = 30;
    PutInState(sentinel.mForcefield, EnemyForcefield::STATE_ACTIVE);
    HitData blast = Hit(mpTokens->GetHandle(), 0, 0, 5, 0x200000);
    Send(object, HitData::kMsgHit, &blast);
    // The blast only requested the inactive state; this completes the change without running a
    // frame, leaving the restart countdown as the blast set it.
    PutInState(sentinel.mForcefield, EnemyForcefield::STATE_INACTIVE);
    // 4.9 of the 5 seconds pass and the shield must still be off; the next 0.1 completes the time
    // and asks for it to come back.
    Run(object, [](SentinelAlpha& s) { s.AnalyseUpdate(4.9f); });
    EXPECT_EQ(sentinel.mForcefield.GetNextState(0), EnemyForcefield::STATE_INACTIVE);
    Run(object, [](SentinelAlpha& s) { s.AnalyseUpdate(0.1f); });
    EXPECT_EQ(sentinel.mForcefield.GetNextState(0), EnemyForcefield::STATE_WAITING_TO_ACTIVATE);

    // A killing hit stops the analysis update for good.
    Run(object, [](SentinelAlpha& s) { s.SetNextState(BaseSentinel::kStateAnalyse, BaseSentinel::kLayerAnalyse); });
    // Confirms the analysis layer is running first, since otherwise the check after the killing
    // hit could pass without the hit doing anything.
    EXPECT_EQ(sentinel.GetNextState(BaseSentinel::kLayerAnalyse), BaseSentinel::kStateAnalyse);
    // 50 damage against 30 health: the unsigned health must stop at 0 and not wrap around.
    HitData kill = Hit(Hero(), 0, 0, 50, 0x80);
    Send(object, HitData::kMsgHit, &kill);
    EXPECT_EQ(sentinel.mHealth.muiCurrent, 0u);
    EXPECT_GE(sentinel.GetNextState(BaseSentinel::kLayerAnalyse), BaseObject::kFirstSpecialState);
}

TEST_F(BaseSentinelTest, RingReviewFollowsTheHerosDistance)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    Run(object, [](SentinelAlpha& s) { s.Reset(); });
    EXPECT_EQ(sentinel.muiNearRing, kNearRing);
    EXPECT_EQ(sentinel.muiFarRing, kFarRing);
    sentinel.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    sentinel.mEnemyBank.muiWantedRing = kFarRing;
    // Starting at the full interval makes a review due at once, so the ring can change in the very
    // update that sees the hero come near.
    sentinel.mfRingReviewTimer = BaseSentinel::kfRingReviewInterval;
    const auto update = [&](float distance, float dt) {
        // The bank keeps the squared distance, so 8.0 is stored as 64 and 6.0 as 36.
        sentinel.mEnemyBank.mfDistanceToHeroSq = distance * distance;
        Run(object, [&](SentinelAlpha& s) { s.AnalyseUpdate(dt); });
        return sentinel.mEnemyBank.muiWantedRing;
    };
    // Far away in the far ring: nothing to do, every frame.
    EXPECT_EQ(update(8.0f, 0.1f), kFarRing);
    // The hero comes within the near distance.
    EXPECT_EQ(update(kfNearDistance, 0.1f), kNearRing);
    // The next review comes after the review delay.
    float waited = 0.0f;
    // Only updates that leave the near ring in place are counted. Ten steps of 0.5 give 5.0, and
    // the eleventh returns the far ring and ends the loop. The bound of 10 seconds keeps a review
    // that never comes from hanging the test.
    while (update(8.0f, 0.5f) == kNearRing && waited < 10.0f)
        waited += 0.5f;
    EXPECT_FLOAT_EQ(waited, kfReviewDelay);

    // The forcefield's call moves a fighting sentinel to ring 3, not an idle one.
    Send(object, BaseSentinel::kMsgRingThree, nullptr);
    EXPECT_EQ(sentinel.mEnemyBank.muiWantedRing, BaseSentinel::kRingThree);
    EXPECT_FLOAT_EQ(sentinel.mfRingReviewTimer, 0.0f);
    sentinel.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAttackingHero;
    // Put back to the far ring, because the earlier call left ring 3 here and a wrong second move
    // would otherwise go unnoticed.
    sentinel.mEnemyBank.muiWantedRing = kFarRing;
    Send(object, BaseSentinel::kMsgRingThree, nullptr);
    EXPECT_EQ(sentinel.mEnemyBank.muiWantedRing, kFarRing);
}

TEST_F(BaseSentinelTest, ASentinelWithABeamStartsAsleepAndTheFirstHitWakesIt)
{
    GOGameObj* object = ReadySentinel(kBeamName);
    SentinelAlpha& sentinel = Sentinel(object);
    // Falling asleep was asked for by InitParams.
    EXPECT_EQ(sentinel.GetNextState(BaseEnemy::kLayerBehavior), BaseSentinel::kStateAsleep);
    // Asleep: the tree is off until something wakes the sentinel.
    sentinel.mMainTree.Activate(false);
    // Cleared so that the check after the hit proves the hit itself made the sentinel aware of the
    // hero.
    sentinel.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;

    // A hit with 0 damage, which shows that waking does not depend on losing health.
    HitData hit = Hit(Hero(), 0, 0, 0, 0);
    Send(object, HitData::kMsgHit, &hit);
    EXPECT_TRUE(sentinel.mMainTree.IsActive());
    EXPECT_NE(sentinel.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u);
    // Leaving sleep is called directly, as no frame runs the transition. It raises the woken-up
    // event and gives the behaviour layer to the forced animation, which ends that same event.
    Run(object, [](SentinelAlpha& s) { s.ExitSleep(BaseObject::kNoState); });
    FlushAll();
    EXPECT_EQ(sentinel.muiCurrentEvent, BaseSentinel::kEventWokenUp);
    EXPECT_EQ(sentinel.mForceAnim.muiEventToEnd, BaseSentinel::kEventWokenUp);
    EXPECT_EQ(sentinel.GetNextModule(BaseEnemy::kLayerBehavior), &sentinel.mForceAnim);

    // Without wake on detection a beam detection does not wake it.
    sentinel.mMainTree.Activate(false);
    Send(object, BaseSentinel::kMsgBeamDetected, nullptr);
    EXPECT_FALSE(sentinel.mMainTree.IsActive());
}

TEST_F(BaseSentinelTest, ABeamNameMatchingNothingLeavesTheTreeOn)
{
    GOGameObj* object = ReadySentinel(kBeamName);
    SentinelAlpha& sentinel = Sentinel(object);
    // Entering sleep is where the beam is looked up. With no match the handle stays empty and the
    // tree is not switched off, which is why the waking test switches it off by hand.
    Run(object, [](SentinelAlpha& s) { s.EnterSleep(BaseObject::kNoState); });
    EXPECT_EQ(sentinel.mhDetectorBeam, kNoGameObjHandle);
    EXPECT_TRUE(sentinel.mMainTree.IsActive());
}

// Registrations made while objects are built or initialised come back to the
// calling enemy as posted messages; the enemy's target module must apply them.
TEST_F(BaseSentinelTest, DeferredTargetRegistrationsPostedToTheSentinelReachTheList)
{
    GOGameObj* object = ReadySentinel(kBeamName);
    const GameObjHandle self = Sentinel(object).mhSelf;
    const auto listed = [&] {
        // The list is static and shared between objects, so the test looks for this sentinel's own
        // handle and not at the list's size.
        const auto& list = WebshotTargetModule::smTargetList;
        return std::find(list.begin(), list.end(), self) != list.end();
    };
    const auto post = [&](uint32_t id) {
        // The message carries the handle itself as its data, and takes effect only when FlushAll
        // delivers it.
        gpAPILogic->PostMessage(object->GetHandle(), nullptr, id, &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
        FlushAll();
    };
    // The sentinel is already listed after its setup. Unregistering therefore has to come first,
    // as registering a listed handle would prove nothing.
    ASSERT_TRUE(listed());
    post(WebshotTargetModule::kMsgUnregisterTarget);
    EXPECT_FALSE(listed());
    post(WebshotTargetModule::kMsgRegisterTarget);
    EXPECT_TRUE(listed());
}

} // namespace

} // namespace BaseSentinelTest_cpp
