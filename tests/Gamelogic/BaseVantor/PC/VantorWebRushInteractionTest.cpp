// The hero's side of a web-rush prop interaction, on the fixture crate:
// freezing and the start of both animations, the exit opened by the
// animation event, the exits by end mode, the once-per-activation award,
// the interaction ropes and the clean-up; and the whole road from the
// landing to the settled crate.
#include <vector>

#include <gtest/gtest.h>

#include "../Object/WebRushCrateFixture.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushInteraction.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

namespace VantorWebRushInteractionTest_cpp {

using M = VantorWebRushInteraction;
using P = WebRushPropsModule;

// Put into CurrencyManager::smhMyHandle for the length of a test, so that awards can be picked out
// of the message log by their target.
constexpr GameObjHandle kCurrency = 0x7C0AC0C0;

// Adds the hero's side to the crate fixture: Land brings a crate to the point where its
// interaction module is running, and the tests drive that module directly.
class InteractionTest : public WebRushCrateFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because SelectorBusy needs the hero it makes.
        WebRushCrateFixture::SetUp();
        mhSavedCurrency = CurrencyManager::smhMyHandle;
        CurrencyManager::smhMyHandle = kCurrency;
        SelectorBusy(false);
    }
    void TearDown() override
    {
        // Undone before the base is torn down, in the reverse order of SetUp.
        CurrencyManager::smhMyHandle = mhSavedCurrency;
        WebRushCrateFixture::TearDown();
    }

    // Forces the selector's state without running it. Tests set it busy so that an exit check has
    // something to find, and idle again before the next landing.
    void SelectorBusy(bool busy)
    {
        FakeHero::SetState((*mpHero)->GetWebRushSelector(),
                           busy ? VantorWebRushSelector::STATE_SLOW : VantorWebRushSelector::STATE_WAITINSTANTGHOST);
    }

    // The crate chosen and landed on; the hero runs the module it handed
    // over, in Interact.
    M& Land(uint32_t endMode)
    {
        Options options;
        options.endMode = endMode;
        P& crate = MakeCrate(options);
        WebRushGhost chosen;
        // The crate is chosen first and landed on second, the order of a real rush; the landing
        // message is what fills in the module to run.
        crate.HandleMessage(P::kMsgChosen, &chosen);
        WebRushInteractionData land;
        crate.HandleMessage(P::kMsgWebRushLand, &land);
        EXPECT_EQ(land.mpModule, &crate.GetInteraction());
        M& module = crate.GetInteraction();
        // The module belongs to the crate, not to the hero, so it has to be given its owner before
        // it can act on him.
        module.RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        mpHero->Run(&module);
        Activate(module);
        // A reference into the crate's own module, not a copy.
        return module;
    }

    // Names the web rush as the module being left, then settles the pending state so that the
    // module stands in Interact. Calling it again on the same module counts as a new activation.
    void Activate(M& module)
    {
        LogicModuleEnabled_MsgData enabled{&(*mpHero)->GetWebRush()};
        module.Activate(enabled);
        Settle(module);
    }

    // Sends the animation event that permits leaving and returns whether the module took it.
    static uint32_t OpenExit(M& module)
    {
        AnimEvent_MsgData event{0, M::kEventCanLeave, 0, nullptr, 0.0f};
        return module.HandleAnimEvent(&event);
    }

    // Ground rays of the exit pose.
    size_t ExitRays() const
    {
        size_t count = 0;
        // The log also holds rays cast for other reasons; only those with the exit pose's object
        // mask and its exact downward length count.
        for (const PSRayIntersectionIn& ray : mWorld.mRays)
            count += ray.objectMask == M::kGroundRayObjectMask && ray.rayVector.y == -M::kfGroundRayLength ? 1 : 0;
        return count;
    }

    GameObjHandle mhSavedCurrency = kNoGameObjHandle;
};

// --- Activation and the start ------------------------------------------------------------------

TEST_F(InteractionTest, ActivationFreezesTheHeroAndStartsBothAnimations)
{
    // Given nonzero values first, so that the zeros below are the work of the activation.
    mWorld.mVelocity = BUVector3(3.0f, 0.0f, 0.0f);
    mWorld.mParams.friction = 0.75f;
    M& module = Land(M::ENDMODE_GROUND);
    EXPECT_EQ(module.GetModuleType(), 34u);
    EXPECT_EQ(module.GetStateFlag(), 2u);
    EXPECT_EQ(module.GetCurrentState(0), M::STATE_INTERACT);
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_INTERACTION));
    EXPECT_FALSE((*mpHero)->GetCombat().IsHeroAttackable());
    ASSERT_FALSE(mCrate3d.activationStates.empty());
    // The first state set on the crate's body is checked, not the last, since later steps may set
    // others.
    EXPECT_EQ(mCrate3d.activationStates.front(), PSBody::kStateOutside);
    // Frozen.
    EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.0f);
    // The crate plays its own animation and becomes active.
    EXPECT_EQ(mpCrate->GetNextState(0), P::STATE_ACTIVE);
    EXPECT_EQ(module.GetHeroAnim(), kHeroAnim);
    bool heroPlayed = false;
    // Blender, animation and flags must all match in one play; the crate's own animation is in the
    // same log.
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        heroPlayed |= play.cue == M::kHeroCue && play.resource == kHeroAnim && play.flags == M::kPlayFlags;
    EXPECT_TRUE(heroPlayed);
    EXPECT_FLOAT_EQ(module.GetPropPos().x, 10.0f);
    // The rush camera: animated step, holder position, then registered.
    EXPECT_EQ(To(mhRushCamera, CameraWebRush::kMsgStepAnimated).size(), 1u);
    EXPECT_EQ(To(mhRushCamera, M::kMsgHolderPosition).size(), 1u);
    const auto registered = To(kCameraManager, CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    const RegisterCamData request = FakeHeroWorld::PayloadAs<RegisterCamData>(registered[0]);
    EXPECT_EQ(request.muiPriority, M::kCameraPriority);
    EXPECT_EQ(request.mhCamera, mhRushCamera);
}

TEST_F(InteractionTest, DeactivationUndoesTheFreezeAndTheCamera)
{
    M& module = Land(M::ENDMODE_GROUND);
    // Leaves only the messages of the deactivation to be counted.
    mWorld.mMessages.clear();
    LogicModuleDisabled_MsgData disabled{&(*mpHero)->GetGroundMove()};
    module.Deactivate(disabled);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, M::kfGravity);
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_INTERACTION));
    EXPECT_TRUE((*mpHero)->GetCombat().IsHeroAttackable());
    // The last state set counts here: the body has to end up active again.
    EXPECT_EQ(mCrate3d.activationStates.back(), PSBody::kStateActive);
    const auto unregistered = To(kCameraManager, CameraMsg::kUnregister);
    ASSERT_EQ(unregistered.size(), 1u);
    // The unregistration is posted, not sent at once, and uses its own priority and layer instead
    // of those of the registration.
    EXPECT_TRUE(unregistered[0].posted);
    const RegisterCamData request = FakeHeroWorld::PayloadAs<RegisterCamData>(unregistered[0]);
    EXPECT_EQ(request.muiPriority, M::kCameraUnregisterPriority);
    EXPECT_EQ(request.muiLayer, M::kCameraUnregisterLayer);
}

// --- Leaving -----------------------------------------------------------------------------------

TEST_F(InteractionTest, NoExitIsCheckedBeforeTheExitEvent)
{
    for (const uint32_t endMode : {M::ENDMODE_AIR, M::ENDMODE_GROUND}) {
        M& module = Land(endMode);
        // With the selector busy an exit is there to be found from the first frame, so three
        // frames without a choice show that the missing event alone holds it back.
        SelectorBusy(true);
        for (int frame = 0; frame < 3; ++frame)
            FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
        EXPECT_EQ(module.GetNextModule(), nullptr) << "end mode " << endMode;
        EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState) << "end mode " << endMode;

        EXPECT_EQ(OpenExit(module), 1u);
        EXPECT_TRUE(module.CanLeave());
        // The same update that found nothing before now chooses a module, and only the event lies
        // between the two.
        FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
        EXPECT_NE(module.GetNextModule(), nullptr) << "end mode " << endMode;
        // Choosing and switching are separate steps: the module remembers its choice and asks for
        // InteractDone, and the hero's main module changes from there.
        EXPECT_EQ(mpHero->NextMain(), &module) << "the switch waits for InteractDone";
        EXPECT_EQ(module.GetNextState(0), M::STATE_INTERACTDONE);
        SelectorBusy(false);
    }
}

TEST_F(InteractionTest, OtherEventsAreNotTaken)
{
    M& module = Land(M::ENDMODE_GROUND);
    // An event the module does not take returns 0 and must neither register a ghost nor open the
    // exit.
    AnimEvent_MsgData event{0, M::kEventRegisterGhost, 0, nullptr, 0.0f};
    EXPECT_EQ(module.HandleAnimEvent(&event), 0u);
    EXPECT_FALSE(module.IsGhostRegistered());
    EXPECT_FALSE(module.CanLeave());
}

TEST_F(InteractionTest, AnotherEndModeLeavesOnlyByAChosenModule)
{
    // 2 is neither ENDMODE_AIR nor ENDMODE_GROUND, so the update has no exit to check even with
    // the event given and the selector busy.
    M& module = Land(2);
    OpenExit(module);
    SelectorBusy(true);
    FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
    EXPECT_EQ(module.GetNextModule(), nullptr) << "end mode 2 checks nothing";
    BaseObject* before = mpHero->NextMain();
    // With nothing chosen and no end mode to name an exit, the call leaves the hero's main module
    // as it was.
    module.TransitionToNextModule();
    EXPECT_EQ(mpHero->NextMain(), before);
    // The check is called directly because the update skips it for this end mode. Once it has
    // stored a module, the same transition call takes it.
    ASSERT_TRUE(module.CheckControlTransitions(kfFrame, Vantor::CHECK_GROUNDMOVE));
    BaseObject* chosen = module.GetNextModule();
    module.TransitionToNextModule();
    EXPECT_EQ(mpHero->NextMain(), chosen);
}

TEST_F(InteractionTest, WithoutAChosenModuleTheEndModeNamesTheExit)
{
    // Ground: the ground move.
    {
        M& module = Land(M::ENDMODE_GROUND);
        module.TransitionToNextModule();
        EXPECT_EQ(mpHero->NextMain(), &(*mpHero)->GetGroundMove());
    }
    // Air: the fall, at the tracked bone's speed under gravity again.
    ASSERT_TRUE(mpHero->GiveLandingTarget());
    M& module = Land(M::ENDMODE_AIR);
    const uint32_t bone = (*mpHero)->GetBone(M::kTrackedBone);
    // Bone speed is the change of position between two updates over the frame time, so the first
    // update only sets the starting point. The second sees a rise of 1 m, giving 1 / kfFrame.
    mWorld.mBones[bone] = BUVector3(0.0f, 0.0f, 0.0f);
    FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
    mWorld.mBones[bone] = BUVector3(0.0f, 1.0f, 0.0f);
    FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
    EXPECT_FLOAT_EQ(module.GetBoneVelocity().y, 1.0f / kfFrame);
    module.TransitionToNextModule();
    EXPECT_EQ(mpHero->NextMain(), &(*mpHero)->GetFall());
    // The fall takes over the bone's speed, so the hero goes on moving as the animation did
    // instead of dropping from rest.
    EXPECT_FLOAT_EQ(mWorld.mVelocity.y, 1.0f / kfFrame);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, M::kfGravity);
    const VantorFall::EntryParams& entry = (*mpHero)->GetFall().GetEntryParams();
    // No entry cue: the fall blends in over kfFallEntryBlend without an animation of its own.
    EXPECT_EQ(entry.muiEntryCue, kNoResourceHandle);
    EXPECT_FLOAT_EQ(entry.mfBlendTime, M::kfFallEntryBlend);
    EXPECT_EQ(entry.mbGravityRamp, 1);
}

TEST_F(InteractionTest, InteractDoneAsksForTheShortLandDistance)
{
    M& module = Land(M::ENDMODE_GROUND);
    (*mpHero)->GetWebRush().SetWantedLandDistance(5.0f);
    // Runs the state's enter method directly. The distance was set to 5 just before, so the change
    // can only come from here.
    FakeHero::Enter(module, M::STATE_INTERACTDONE);
    EXPECT_FLOAT_EQ((*mpHero)->GetWebRush().GetWantedLandDistance(), M::kfWantedLandDistance);
}

TEST_F(InteractionTest, ExitPoseLooksForTheFloorOnlyForTheGroundMove)
{
    // rays is the number of floor rays that the exit pose should cast for the chosen module.
    struct Case {
        uint32_t endMode;
        bool selectorBusy;
        size_t rays;
    } const cases[] = {
        {M::ENDMODE_GROUND, true, 1}, // the ground move: floor ray 2 m down
        {M::ENDMODE_AIR, true, 0},    // the fall: lowered by 1 m
    };
    for (const Case& c : cases) {
        M& module = Land(c.endMode);
        OpenExit(module);
        SelectorBusy(c.selectorBusy);
        // Landing and activation may already have cast rays, so the count starts here.
        mWorld.mRays.clear();
        ASSERT_TRUE(module.CheckControlTransitions(kfFrame, c.endMode == M::ENDMODE_AIR ? Vantor::CHECK_FALL
                                                                                        : Vantor::CHECK_GROUNDMOVE));
        EXPECT_EQ(ExitRays(), c.rays) << "end mode " << c.endMode;
        SelectorBusy(false);
    }
    // The end of the hero's animation takes the same pose.
    M& module = Land(M::ENDMODE_GROUND);
    AnimCueEnd_MsgData other;
    other.muiEndedAnim = kPropAnim;
    // The crate's animation ends through the same message; taking it for the hero's would end the
    // interaction early.
    module.HandleAnimEnd(&other);
    EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState) << "another animation's end";
    AnimCueEnd_MsgData end;
    end.muiEndedAnim = kHeroAnim;
    // The result is 0 although the end was acted upon, so the requested state has to be checked
    // and not the return value.
    EXPECT_EQ(module.HandleAnimEnd(&end), 0u);
    EXPECT_EQ(module.GetNextState(0), M::STATE_INTERACTDONE);
}

// --- Award, regeneration and ropes -------------------------------------------------------------

TEST_F(InteractionTest, OneAwardPerActivationHoweverManyEnemiesAreHit)
{
    M& module = Land(M::ENDMODE_GROUND);
    // Each hit is acknowledged with 1, but only the first one of an activation pays out.
    for (int hit = 0; hit < 3; ++hit)
        EXPECT_EQ(module.HandleMessage(M::kMsgEnemyHit, nullptr), 1u);
    auto awards = To(kCurrency, CurrencyManager::kMsgCounterC);
    ASSERT_EQ(awards.size(), 1u);
    EXPECT_TRUE(awards[0].posted);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(awards[0]), M::kAwardAmount);
    // A new activation arms the award again. The log is not cleared, so the total becomes 2 after
    // two more hits, not 3.
    Activate(module);
    module.HandleMessage(M::kMsgEnemyHit, nullptr);
    module.HandleMessage(M::kMsgEnemyHit, nullptr);
    EXPECT_EQ(To(kCurrency, CurrencyManager::kMsgCounterC).size(), 2u);
    uint8_t regenerate = 0;
    EXPECT_EQ(module.HandleMessageWhenActive(M::kMsgMayRegenerate, &regenerate), 1u);
    EXPECT_EQ(regenerate, 1);
}

TEST_F(InteractionTest, RopesEndOnTheCrateOrTheirTargetAndIndicesPastFourAreIgnored)
{
    M& module = Land(M::ENDMODE_GROUND);
    // Laid out field by field like the rope arguments, because it is passed through a cast.
    // Reordering or resizing a member would make CreateWebRope read the wrong values.
    struct {
        BaseArgs header{};
        uint32_t hand = 0;
        uint32_t index = 0;
        uint32_t hasEnd = 0;
        uint32_t end = 0;
    } start;
    start.header = {sizeof(start), 0, 1};
    const auto* args = reinterpret_cast<const ParamDescBlocks::StartWebRopeArgs*>(&start);
    // 3 is the last valid index and 4 the first one past the end; the refused cases come first,
    // with 0 closing the list.
    struct Case {
        uint32_t index;
        bool asked;
    } const cases[] = {{4, false}, {9, false}, {3, true}, {0, true}};
    for (const Case& c : cases) {
        start.index = c.index;
        mWorld.mMessages.clear();
        WebRopeData rope;
        module.CreateWebRope(args, rope);
        EXPECT_EQ(To(mhCrate, P::kMsgRopeEnd).size(), c.asked ? 1u : 0u) << "index " << c.index;
        if (!c.asked) {
            // A refused index leaves the caller's rope untouched, with no start object set.
            EXPECT_EQ(rope.mStartPt.GetObjHandle(), kNoGameObjHandle) << "index " << c.index;
            continue;
        }
        // The crate is asked for the end and answers with a bone and a fade time of its own.
        EXPECT_EQ(rope.mEndPt.GetBone(), kRopeBoneBase) << "index " << c.index;
        EXPECT_FLOAT_EQ(rope.mfFadeTime, P::kfRopeEndFadeTime);
        EXPECT_NE(rope.muiFlags & WebRopeData::kFlagFollowStartVelocity, 0);
    }
    // The block's own end.
    ArgRecord own(0, 0x1C);
    own.Set<uint32_t>(0x10, 1);
    own.Set<uint32_t>(0x14, 1);
    own.SetPoint(0x18, 1.0f, 2.0f, 3.0f);
    mWorld.mMessages.clear();
    WebRopeData rope;
    module.CreateWebRope(reinterpret_cast<const ParamDescBlocks::StartWebRopeArgs*>(own.Args()), rope);
    EXPECT_TRUE(To(mhCrate, P::kMsgRopeEnd).empty());
    EXPECT_FLOAT_EQ(rope.mfFadeTime, M::kfTargetRopeFadeTime);
    EXPECT_FLOAT_EQ(rope.mEndPt.GetPos().z, 3.0f);
    struct {
        BaseArgs header{};
        uint32_t hand = 0;
        uint32_t index = 4;
    } stop;
    // Index 4 is out of range for stopping too; the call must not reach past the slots, and all of
    // them stay empty.
    stop.header = {sizeof(stop), 0, 1};
    module.DestroyWebRope(reinterpret_cast<const ParamDescBlocks::StopWebRopeArgs*>(&stop));
    for (uint32_t slot = 0; slot < M::kInteractRopeCount; ++slot)
        EXPECT_EQ(module.GetInteractRope(slot), kNoGameObjHandle);
}

// --- The whole road ----------------------------------------------------------------------------

TEST_F(InteractionTest, CrateFromLandingToSettled)
{
    UpgradeManager::smuiWebRushUpgradesUnlocked = 1u << 9;
    M& module = Land(M::ENDMODE_GROUND);
    P& crate = *mpCrate;
    // Performs the switch the landing left pending on the crate, which Land does not do.
    Settle(crate);
    ASSERT_EQ(crate.GetCurrentState(0), P::STATE_ACTIVE);
    EXPECT_TRUE(crate.IsDestroyed());

    // The crate's animation event: the area request, then each hit put back.
    mWorld.mMessages.clear();
    // The pivot bone is put 2 m beyond the crate's x of 10 and 3 m along z, so that the crate's
    // final place can be told from where it started.
    mCrate3d.bonePositions[kPivotBone] = BXVector3(12.0f, 0.0f, 3.0f);
    AnimEvent_MsgData event{0, P::kEventApplyDamage, 0, nullptr, 0.0f};
    crate.HandleMessage(P::kMsgAnimEvent, &event);
    ASSERT_EQ(To(AoeManager::mhMyHandle, AoeManager::kMsgAddArea).size(), 1u);
    // Near and far enemy are expected to take the same damage of 120.
    struct Hit {
        GameObjHandle enemy;
        uint32_t damage;
    } const hits[] = {{mhNearEnemy, 120}, {mhFarEnemy, 120}};
    for (const Hit& h : hits) {
        HitData hit;
        AoeHitData data;
        data.mhTarget = h.enemy;
        data.mCentre = TargetPoint();
        // The crate writes the damage through this pointer, so every enemy needs a fresh HitData
        // for the check to mean anything.
        data.mpHit = &hit;
        crate.HandleMessage(AoeManager::kMsgAoeHit, &data);
        EXPECT_EQ(static_cast<uint32_t>(hit.damage), h.damage);
        // Tells the hero's module of the hit by hand; two enemies still bring a single award.
        module.HandleMessage(M::kMsgEnemyHit, nullptr);
    }
    EXPECT_EQ(To(kCurrency, CurrencyManager::kMsgCounterC).size(), 1u);
    // Only after the damage is the crate moved to where its animation carried the pivot bone: x
    // 12, z 3.
    crate.HandleMessage(P::kMsgPostDamage, nullptr);
    const BXVector3 settled = PositionOf(mhCrate);
    EXPECT_FLOAT_EQ(settled.x, 12.0f);
    EXPECT_FLOAT_EQ(settled.z, 3.0f);

    // The hero leaves on the ground.
    OpenExit(module);
    SelectorBusy(true);
    FakeHero::Update(module, M::STATE_INTERACT, kfFrame);
    ASSERT_EQ(module.GetNextState(0), M::STATE_INTERACTDONE);
    // Enters InteractDone. The update after it is the one that hands the hero to the module chosen
    // earlier.
    Settle(module);
    FakeHero::Update(module, M::STATE_INTERACTDONE, kfFrame);
    EXPECT_EQ(mpHero->NextMain(), module.GetNextModule());
    LogicModuleDisabled_MsgData disabled{module.GetNextModule()};
    module.Deactivate(disabled);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, M::kfGravity);

    // Saved as played: a reload removes it.
    uint32_t word = 0;
    // The message takes the address of a write cursor, not of the word, so the crate writes its
    // saved state through the pointer it finds there.
    uint8_t* cursor = reinterpret_cast<uint8_t*>(&word);
    crate.HandleMessage(CompositeObject::kMsgSaveCursor, &cursor);
    EXPECT_EQ(word, P::kSavedDestroyed);
}

} // namespace VantorWebRushInteractionTest_cpp
