/*
 * Takes the interaction module through its whole course against stub objects that answer its
 * questions. An object is found or forced, PreInitInteraction takes its description, and Activate
 * sends the hero to the spot by a slide or a walk; intro, loops and outro follow until ground
 * movement takes over. The tests stand in for the engine: they call Activate, Enter, Update and
 * HandleAnimEnd themselves and then read the messages and plays recorded by FakeHeroWorld. Button
 * presses come from a static set behind the global input table, and the carried object is kept in
 * the static player record, so SetUp and TearDown put these back.
 */
#include "Gamelogic/BaseGameplay/Objects/WebRopeRecorder.h"
#include "Gamelogic/BaseVantor/PC/VantorInteraction.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorInteractionTest_cpp {

namespace {

// The three numbers need only differ from each other, since PlaysOf and EndOf tell the animations
// apart by them.
constexpr ResourceHandle kIntro = 0x2001;
constexpr ResourceHandle kLoop = 0x2002;
constexpr ResourceHandle kOutro = 0x2003;
constexpr uint32_t kMainCue = VantorHurtHelper::kHeroMainCue;

// An interactive object of the test: where it stands, what it answers and
// the messages it received.
struct StubObject {
    GameObjHandle mhHandle = kNoGameObjHandle;
    // Copied out whenever the module asks for the description, so a test has to fill it in before
    // PreInitInteraction or ForceInteraction. The flags below are read at each question and can
    // change midway.
    InteractionParams mData;
    uint8_t mbAvailable = 1;
    uint8_t mbAlongForward = 1;
    uint8_t mbAgreesToStop = 0;
};

// Holds one hero, one world and any number of stub objects. Nothing advances by itself, so a test
// makes each step of the interaction happen by a call.
class VantorInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mInput = {};
        mInput.FillNotInit();
        // Set after FillNotInit so that this entry is the one that stays. The function captures
        // nothing and reaches the pressed buttons through the static set; a press asked for on
        // another layer is answered with false.
        mInput.IsInputDown = [](uint32_t index, uint32_t layer) -> bool {
            return layer == VantorInteraction::kInputLayer && Down().count(index) != 0;
        };
        // The global pointer is saved because mInput dies with the fixture and TearDown has to
        // point the global back at something that lives on.
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        // The set is static and may still hold a press from the test before.
        Down().clear();
        PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
        PlayerData::smPlayerInfo.mhCarrier = kNoGameObjHandle;
    }
    void TearDown() override
    {
        // Some tests leave an object on the hero's back or as his carrier, and the static record
        // would carry that into the next test.
        PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
        PlayerData::smPlayerInfo.mhCarrier = kNoGameObjHandle;
        gpAPIInput = mpSavedInput;
    }

    static std::set<uint32_t>& Down()
    {
        static std::set<uint32_t> down;
        return down;
    }

    // A listed object of the interactive class at that place, facing +z.
    StubObject& AddObject(const BXVector3& position, uint32_t group = VantorInteraction::kQueryGroup)
    {
        GOGameObj* object = new GOGameObj(GOGameObj::kNoName, GAMEOBJ_BASE);
        object->GetHandle();
        // The object is made active, given its group and registered before it is placed, because
        // SetPos reaches it by handle.
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->groupId = group;
        gpGameObjMgrPtr->Register(object);
        const GameObjHandle handle = object->GetHandle();
        GLAPIGameObj::SetPos(handle, nullptr, nullptr, nullptr, &position);
        // References to elements of a std::map stay valid when others are inserted. Both the
        // answer function below and the caller rely on that when a test adds several objects.
        StubObject& stub = mObjects[handle];
        stub.mhHandle = handle;
        stub.mData.mhObject = handle;
        mWorld.mAnswers[handle] = [&stub](uint32_t id, void* data) -> uint32_t {
            // Four questions are answered through the data pointer. Any other id gets 0, and tests
            // find such notices in the recorded messages instead.
            switch (id) {
            case VantorInteraction::kMsgDescribe:
                // The whole struct is written, so the asker has to pass room for a full
                // InteractionParams.
                std::memcpy(data, &stub.mData, sizeof(stub.mData));
                return 1;
            case VantorInteraction::kMsgCanInteract:
                *static_cast<uint8_t*>(data) = stub.mbAvailable;
                return 1;
            case VantorInteraction::kMsgFacesObject:
                *static_cast<uint8_t*>(data) = stub.mbAlongForward;
                return 1;
            case VantorInteraction::kMsgAskStop:
                *static_cast<uint8_t*>(data) = stub.mbAgreesToStop;
                return 1;
            default:
                return 0;
            }
        };
        return stub;
    }

    // The ids the object received, in order.
    std::vector<uint32_t> ReceivedBy(GameObjHandle object) const
    {
        // The record covers all receivers, so it is filtered by handle; order and repeats are
        // kept.
        std::vector<uint32_t> ids;
        for (const FakeHeroWorld::Message& message : mWorld.mMessages)
            if (message.to == object)
                ids.push_back(message.id);
        return ids;
    }
    uint32_t Count(GameObjHandle object, uint32_t id) const
    {
        uint32_t count = 0;
        for (uint32_t received : ReceivedBy(object))
            count += received == id ? 1 : 0;
        return count;
    }

    uint32_t PlaysOf(ResourceHandle anim) const
    {
        uint32_t count = 0;
        // Plays on other cues are left out, so an overlay or a turn elsewhere cannot be counted as
        // the interaction's own animation.
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            count += play.cue == kMainCue && play.resource == anim ? 1 : 0;
        return count;
    }

    // Reports that an animation on the main cue has ended. The module takes its next step inside
    // this call, so intro, loop and outro can be run through without any time passing.
    void EndOf(ResourceHandle anim)
    {
        AnimCueEnd_MsgData end;
        end.muiCueName = kMainCue;
        end.muiCue = anim;
        Interaction().HandleAnimEnd(&end);
    }

    // Tests call this after the module has been queued, in place of the switch the running game
    // would make. No previous module is named.
    void Activate()
    {
        LogicModuleEnabled_MsgData enabled{nullptr};
        Interaction().Activate(enabled);
    }

    VantorInteraction& Interaction() { return mHero->GetInteraction(); }
    uint32_t NextState() { return Interaction().GetNextState(0); }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    std::map<GameObjHandle, StubObject> mObjects;
};

} // namespace

// The first search stores the squared distance, 2 x 2 = 4, so that the 0 after the failed one is
// known to be a reset and not a starting value.
TEST_F(VantorInteractionTest, NoAvailableObjectStartsNothingAndForgetsTheDistance)
{
    StubObject& lever = AddObject(BXVector3(0.0f, 0.0f, 2.0f));
    GameObjHandle found = kNoGameObjHandle;
    EXPECT_TRUE(Interaction().CheckAvailableInteraction(&found));
    EXPECT_FLOAT_EQ(Interaction().GetDistanceSq(), 4.0f);

    lever.mbAvailable = 0;
    // The button is down, so the missing object is the reason that nothing starts.
    Down().insert(VantorInteraction::kInputInteract);
    EXPECT_FALSE(Interaction().CheckInteraction(0.016f));
    EXPECT_FLOAT_EQ(Interaction().GetDistanceSq(), 0.0f);
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

// The press is tested before the search: without it the object does not even receive the question
// whether it is available.
TEST_F(VantorInteractionTest, WithoutThePressNoObjectIsAsked)
{
    StubObject& lever = AddObject(BXVector3(0.0f, 0.0f, 2.0f));
    EXPECT_FALSE(Interaction().CheckInteraction(0.016f));
    EXPECT_TRUE(ReceivedBy(lever.mhHandle).empty());
}

// Two nearer objects have to lose, one because it is unavailable and one because its group is not
// the queried one. Of the rest, the one at distance 3 (squared 9) beats the one at 5.
TEST_F(VantorInteractionTest, TheNearestAvailableObjectOfTheClassIsChosen)
{
    StubObject& nearButBusy = AddObject(BXVector3(0.0f, 0.0f, 1.0f));
    nearButBusy.mbAvailable = 0;
    AddObject(BXVector3(0.0f, 0.0f, 0.5f), VantorInteraction::kQueryGroup + 1);
    StubObject& far = AddObject(BXVector3(0.0f, 0.0f, 5.0f));
    StubObject& middle = AddObject(BXVector3(3.0f, 0.0f, 0.0f));
    GameObjHandle chosen = kNoGameObjHandle;
    EXPECT_TRUE(Interaction().CheckAvailableInteraction(&chosen));
    EXPECT_EQ(chosen, middle.mhHandle);
    EXPECT_FLOAT_EQ(Interaction().GetDistanceSq(), 9.0f);
    EXPECT_EQ(Count(far.mhHandle, VantorInteraction::kMsgCanInteract), 1u);
}

// Two ways lead to the spot. From 0.9 away the module slides the hero there itself; a farther spot
// is handed to ground movement as an automatic walk that names this module as the next one.
TEST_F(VantorInteractionTest, ANearObjectIsReachedBySlidingAFarOneByTheApproach)
{
    StubObject& near = AddObject(BXVector3(0.0f, 0.0f, 0.9f));
    Interaction().PreInitInteraction(near.mhHandle);
    EXPECT_EQ(mHero.NextMain(), &Interaction());
    Activate();
    EXPECT_EQ(NextState(), static_cast<uint32_t>(VantorInteraction::STATE_SLIDE));
    EXPECT_FALSE(mHero->GetGroundMove().IsAutoMoving());

    StubObject& far = AddObject(BXVector3(0.0f, 0.0f, 3.0f));
    // The object faces +z and the spot lies 1 in front of it, so the walk's target is at 3 + 1 =
    // 4.
    far.mData.mfDistance = 1.0f;
    Interaction().PreInitInteraction(far.mhHandle);
    Activate();
    const VantorGroundMove& ground = mHero->GetGroundMove();
    ASSERT_TRUE(ground.IsAutoMoving());
    EXPECT_EQ(ground.GetAutoMoveNext(), &Interaction());
    EXPECT_FLOAT_EQ(ground.GetAutoMoveEndDist(), VantorInteraction::kfAutoMoveEndDist);
    EXPECT_NEAR(ground.GetAutoMoveTarget().GetTranslation().z, 4.0f, 1e-5f);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
    EXPECT_TRUE(Interaction().IsApproachRunning());
    // The object is told of the start when the walk begins, and the same count after the return
    // shows that it is not told again.
    EXPECT_EQ(Count(far.mhHandle, VantorInteraction::kMsgObjectStart), 1u);

    // Back from the approach (the walk ended): the spot is kept, no second
    // walk is asked for and the slide finishes.
    mHero->GetGroundMove().EnableAutoMove(false, false);
    // The hero has not been moved in the test, so the distance alone would ask for another walk.
    // The module has to remember across Deactivate that the approach was made.
    LogicModuleDisabled_MsgData disabled{nullptr};
    Interaction().Deactivate(disabled);
    Activate();
    EXPECT_EQ(NextState(), static_cast<uint32_t>(VantorInteraction::STATE_SLIDE));
    EXPECT_FALSE(ground.IsAutoMoving());
    EXPECT_FALSE(Interaction().IsApproachRunning());
    EXPECT_EQ(Count(far.mhHandle, VantorInteraction::kMsgObjectStart), 1u);
}

// The module is entered at once but picks no state while the wait flag is set. The go message
// clears the flag, so the interaction does not wait a second time, and starts the slide.
TEST_F(VantorInteractionTest, ForcedOnAnObjectItWaitsForTheGoWhenAsked)
{
    StubObject& gate = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    gate.mData.muiFlags = InteractionParams::kFlagWaitForGo;
    Interaction().ForceInteraction(gate.mhHandle);
    EXPECT_EQ(mHero.NextMain(), &Interaction());
    Activate();
    EXPECT_EQ(NextState(), static_cast<uint32_t>(BaseObject::kNoState));
    // The go is delivered to a module marked as active, which the direct call to Activate is
    // followed up with here.
    Interaction().AddFlags(BaseObject::kFlagActive);
    Interaction().HandleMessage(VantorInteraction::kMsgGo, nullptr);
    EXPECT_EQ(NextState(), static_cast<uint32_t>(VantorInteraction::STATE_SLIDE));
    EXPECT_EQ(Interaction().GetData().muiFlags & InteractionParams::kFlagWaitForGo, 0u);
}

// The hero stands at the origin, and the spot takes his height instead of the object's: objects at
// height 2 still give a spot at 0.
TEST_F(VantorInteractionTest, TheSpotFollowsThePlacementKind)
{
    struct Case {
        const char* name;
        uint32_t kind;
        uint8_t type;
        uint8_t alongForward;
        float distance;
        BXVector3 object;
        BXVector3 spot;
        BXVector3 forward;
    };
    // The object at z 5 faces +z, so with distance 1 the front spot is z 6 looking back, and the
    // far side is z 4 looking ahead. In the last case the way to (3, 4) has length 5 and direction
    // (0.6, 0.8); one unit back from the object gives (2.4, 3.2).
    const Case cases[] = {
        {"in front, facing back", 0, 0, 1, 1.0f, {0, 0, 5}, {0, 0, 6}, {0, 0, -1}},
        {"far side", 0, InteractionParams::kTypeFarSide, 1, 1.0f, {0, 0, 5}, {0, 0, 4}, {0, 0, 1}},
        {"toward the hero", 0, 0, 0, 1.0f, {0, 2, 5}, {0, 0, 4}, {0, 0, 1}},
        {"surface, at the object", 7, 0, 1, 0.0f, {3, 2, 4}, {3, 0, 4}, {0, 0, 1}},
        {"surface, pulled back", 7, 0, 1, 1.0f, {3, 2, 4}, {2.4f, 0, 3.2f}, {0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        StubObject& object = AddObject(c.object);
        object.mData.muiPlacementKind = c.kind;
        object.mData.mucType = c.type;
        object.mData.mfDistance = c.distance;
        object.mbAlongForward = c.alongForward;
        Interaction().PreInitInteraction(object.mhHandle);
        // Called directly instead of through Activate, since only the computed spot and facing are
        // of interest and not the choice between slide and walk.
        Interaction().InitInteraction();
        const BXVector3 spot = Interaction().GetTargetPos();
        const BXVector3 forward = Interaction().GetTargetForward();
        EXPECT_NEAR(spot.x, c.spot.x, 1e-5f) << c.name;
        EXPECT_NEAR(spot.y, c.spot.y, 1e-5f) << c.name;
        EXPECT_NEAR(spot.z, c.spot.z, 1e-5f) << c.name;
        EXPECT_NEAR(forward.x, c.forward.x, 1e-5f) << c.name;
        EXPECT_NEAR(forward.z, c.forward.z, 1e-5f) << c.name;
        // Messages of the earlier cases are still in the record, so the last one is the one to
        // check. It has to be posted and not sent directly.
        const auto posted = mWorld.Of(VantorInteraction::kMsgObjectStart);
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.back().to, object.mhHandle) << c.name;
        EXPECT_TRUE(posted.back().posted) << c.name;
    }
}

// The end of the intro starts the first loop. With a count of 3, the first two loop ends start
// another play and the third starts the outro, while the intro, loop and outro notices reach the
// object once each.
TEST_F(VantorInteractionTest, TheLoopPlaysItsCountBeforeTheOutro)
{
    struct Case {
        uint32_t count;
        uint32_t plays;
    };
    // A count of 0 plays the loop once rather than forever.
    for (const Case& c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
        // Play counts go by animation and not by object, so the plays of the previous round have
        // to be dropped.
        mWorld.mPlays.clear();
        mWorld.mMessages.clear();
        StubObject& door = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
        door.mData.mhIntroAnim = kIntro;
        door.mData.mhLoopAnim = kLoop;
        door.mData.mhOutroAnim = kOutro;
        door.mData.muiLoopCount = c.count;
        Interaction().PreInitInteraction(door.mhHandle);
        EndOf(kIntro);
        // The limit of 10 lets the test fail instead of hanging if the outro does not come.
        for (int i = 0; i < 10 && PlaysOf(kOutro) == 0; ++i)
            EndOf(kLoop);
        EXPECT_EQ(PlaysOf(kLoop), c.plays) << "count " << c.count;
        EXPECT_EQ(PlaysOf(kOutro), 1u) << "count " << c.count;
        EXPECT_EQ(Count(door.mhHandle, VantorInteraction::kMsgIntroEnded), 1u);
        EXPECT_EQ(Count(door.mhHandle, VantorInteraction::kMsgLoopStarted), 1u);
        EXPECT_EQ(Count(door.mhHandle, VantorInteraction::kMsgOutroStarted), 1u);
        // The end of the outro finishes the interaction: the object is told and the hero goes back
        // to ground movement.
        EndOf(kOutro);
        EXPECT_EQ(Count(door.mhHandle, VantorInteraction::kMsgOutAnimEnd), 1u);
        EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
    }
}

// An endless loop is one play with the loop flag, so its end messages neither start another play
// nor lead to the outro; it takes the stop message to do that.
TEST_F(VantorInteractionTest, AnEndlessLoopRunsUntilStopped)
{
    StubObject& wheel = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    wheel.mData.mhIntroAnim = kIntro;
    wheel.mData.mhLoopAnim = kLoop;
    wheel.mData.mhOutroAnim = kOutro;
    wheel.mData.muiLoopCount = InteractionParams::kEndlessLoop;
    Interaction().PreInitInteraction(wheel.mhHandle);
    EndOf(kIntro);
    ASSERT_EQ(PlaysOf(kLoop), 1u);
    EXPECT_EQ(mWorld.mPlays.back().flags, AnimCueParams::kLoop);
    for (int i = 0; i < 5; ++i)
        EndOf(kLoop);
    EXPECT_EQ(PlaysOf(kOutro), 0u);
    Interaction().HandleMessage(VantorInteraction::kMsgStopInteract, nullptr);
    EXPECT_EQ(PlaysOf(kOutro), 1u);
    // Stopping again while the outro plays does not restart it.
    Interaction().HandleMessage(VantorInteraction::kMsgStopInteract, nullptr);
    EXPECT_EQ(PlaysOf(kOutro), 1u);
}

// With no intro, loop or outro there is no end message to wait for, so the call itself has to tell
// the object and release the hero, or he would be stuck in the module.
TEST_F(VantorInteractionTest, WithoutAnimationsTheObjectHearsTheEndAtOnce)
{
    StubObject& button = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    Interaction().PreInitInteraction(button.mhHandle);
    Interaction().PlayInteractionInAnim(nullptr, nullptr, 0.2f);
    EXPECT_EQ(Count(button.mhHandle, VantorInteraction::kMsgEndedWithoutOutro), 1u);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

// The object gets a notice with an id of its own, and the return value of 0 leaves the hit
// unclaimed by this module.
TEST_F(VantorInteractionTest, AHitDuringTheInteractionTellsTheObjectAndGoesOn)
{
    StubObject& panel = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    Interaction().PreInitInteraction(panel.mhHandle);
    EXPECT_EQ(Interaction().HandleMessageWhenActive(VantorInteraction::kMsgHit, nullptr), 0u);
    EXPECT_EQ(Count(panel.mhHandle, VantorInteraction::kMsgHitDuringInteraction), 1u);
}

// These two types do not queue the interaction module. The first just posts the start to the
// object with a payload of 1; the second queues the web sensor module and gives it the object
// without any parameters.
TEST_F(VantorInteractionTest, TypesFourAndFiveLeaveTheHeroToOthers)
{
    StubObject& console = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    console.mData.mucType = InteractionParams::kTypeObjectOnly;
    Interaction().PreInitInteraction(console.mhHandle);
    EXPECT_EQ(mHero.NextMain(), nullptr);
    const auto started = mWorld.Of(VantorInteraction::kMsgObjectStart);
    // Checked before the second object is added, so the single start message belongs to the first.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(started[0]), 1u);

    StubObject& web = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    web.mData.mucType = InteractionParams::kTypeWebSensor;
    Interaction().PreInitInteraction(web.mhHandle);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetWebSensor());
    EXPECT_EQ(mHero->GetWebSensor().GetSensorObj(), web.mhHandle);
    EXPECT_EQ(mHero->GetWebSensor().GetSensorParams(), nullptr);
}

// Switching off saves the current friction, 0.4. The second call finds 0 and must not save that
// over it, or switching on again would leave the hero without friction.
TEST_F(VantorInteractionTest, FrictionSwitchedOffTwiceComesBackAsItWas)
{
    mWorld.mParams.friction = 0.4f;
    Interaction().EnableFriction(false);
    Interaction().EnableFriction(false);
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.0f);
    Interaction().EnableFriction(true);
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.4f);
    // Friction is changed alone; the gravity in the same parameters has to keep its value.
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f);

    LogicModuleDisabled_MsgData disabled{nullptr};
    Interaction().Deactivate(disabled);
    // Deactivate drops the saved value and leaves the marker for none, so the next switch-on uses
    // the default instead of the old 0.4.
    EXPECT_FLOAT_EQ(Interaction().GetSavedFriction(), VantorInteraction::kfNoSavedFriction);
    Interaction().EnableFriction(true);
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, VantorInteraction::kfDefaultFriction);
}

// The button counts as held through both updates. The object is asked at the first and declines,
// so the loop goes on; once it agrees, the next update plays the outro.
TEST_F(VantorInteractionTest, ASecondPressStopsOnlyWhenTheObjectAgrees)
{
    StubObject& crank = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    crank.mData.mhLoopAnim = kLoop;
    crank.mData.mhOutroAnim = kOutro;
    crank.mData.muiLoopCount = InteractionParams::kEndlessLoop;
    Interaction().PreInitInteraction(crank.mhHandle);
    Down().insert(VantorInteraction::kInputInteract);
    FakeHero::Update(Interaction(), VantorInteraction::STATE_INTERACTING, 0.016f);
    EXPECT_EQ(Count(crank.mhHandle, VantorInteraction::kMsgAskStop), 1u);
    EXPECT_EQ(PlaysOf(kOutro), 0u);
    crank.mbAgreesToStop = 1;
    FakeHero::Update(Interaction(), VantorInteraction::STATE_INTERACTING, 0.016f);
    EXPECT_EQ(PlaysOf(kOutro), 1u);
}

// A carried civilian tells the hero it is attached: the hero carries it on
// his back (the drop module later releases it) and only the carrying group
// of modules may follow.
TEST_F(VantorInteractionTest, AnAttachedObjectIsCarriedOnTheBackAndEndsTheInteraction)
{
    // Two objects are used so that the one carried can be told from the one interacted with: the
    // message names the civilian, and he has to end up on the back.
    StubObject& lift = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    StubObject& civilian = AddObject(BXVector3(0.0f, 0.0f, 1.0f));
    Interaction().PreInitInteraction(lift.mhHandle);
    Interaction().HandleMessage(VantorInteraction::kMsgAttachToObject, &civilian.mhHandle);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhBackPack, civilian.mhHandle);
    EXPECT_EQ(mHero->GetAllowedGroup(), Vantor::VNALLOWED_GROUP1);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

// The attached object is the carrier the player record names (ground
// movement does not take it for ground under him) until the module stops.
TEST_F(VantorInteractionTest, TheAttachedObjectIsTheHerosCarrierUntilTheModuleStops)
{
    StubObject& civilian = AddObject(BXVector3(0.0f, 0.0f, 1.0f));
    Interaction().PreInitInteraction(civilian.mhHandle);
    // The module is really started here, so that the Deactivate below ends a running interaction.
    Activate();
    Interaction().HandleMessage(VantorInteraction::kMsgAttachToObject, &civilian.mhHandle);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhCarrier, civilian.mhHandle);
    LogicModuleDisabled_MsgData disabled{nullptr};
    Interaction().Deactivate(disabled);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhCarrier, kNoGameObjHandle);
}

// A null payload is allowed and means the object of the current interaction, so the module must
// not read through the pointer unchecked.
TEST_F(VantorInteractionTest, WithoutAPayloadTheInteractionObjectIsCarried)
{
    StubObject& civilian = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    Interaction().PreInitInteraction(civilian.mhHandle);
    Interaction().HandleMessage(VantorInteraction::kMsgAttachToObject, nullptr);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhBackPack, civilian.mhHandle);
}

// An outro alone does not place the hero, so the module moves him in a straight slide and plays
// the turn animation meanwhile. The time needed follows from the distance.
TEST_F(VantorInteractionTest, WithoutIntroOrLoopTheHeroSlidesAndTurnsIntoPlace)
{
    Interaction().InitAnimHandle();
    StubObject& switchBox = AddObject(BXVector3(0.0f, 0.0f, 2.0f));
    switchBox.mData.mhOutroAnim = kOutro;
    switchBox.mData.mhRopeTarget = 0x7A7;
    switchBox.mData.mucType = InteractionParams::kTypeAnimDriven;
    Interaction().PreInitInteraction(switchBox.mhHandle);
    Interaction().InitInteraction();
    FakeHero::Enter(Interaction(), VantorInteraction::STATE_SLIDE);
    EXPECT_TRUE(Interaction().IsSlideMode());
    // 2 m at 1.871 m/s; no turn, the object faces the way the hero does.
    EXPECT_NEAR(Interaction().GetMoveDuration(), 2.0f * VantorInteraction::kfMoveTimePerMetre, 1e-5f);
    EXPECT_EQ(PlaysOf(VantorInteraction::kTurnAnimName), 1u);
    // At 1.871 m/s the 2 m take about 1.07 s. After 0.5 s the slide is still under way and no
    // state is asked for; the further 0.6 s make 1.1 s and complete it.
    FakeHero::Update(Interaction(), VantorInteraction::STATE_SLIDE, 0.5f);
    EXPECT_EQ(NextState(), static_cast<uint32_t>(BaseObject::kNoState));
    FakeHero::Update(Interaction(), VantorInteraction::STATE_SLIDE, 0.6f);
    EXPECT_EQ(NextState(), static_cast<uint32_t>(VantorInteraction::STATE_INTERACTING));

    // The exit function is called through the state table by hand, because the test runs enter and
    // update without a real state change.
    const BaseObjectStateEntry* slide = Interaction().GetStateEntry(VantorInteraction::STATE_SLIDE);
    (Interaction().*(slide->mExit))(VantorInteraction::STATE_INTERACTING);
    EXPECT_EQ(mWorld.Of(VantorInteraction::kMsgSlideEnded).size(), 1u);
    // The notice goes to the rope target named in the description and not to the switch box
    // itself.
    EXPECT_EQ(mWorld.Of(VantorInteraction::kMsgSlideEnded)[0].to, 0x7A7u);
}

// When there is an intro, the move lasts as long as that animation and not as long as the distance
// would need, so no slide mode and no turn are used.
TEST_F(VantorInteractionTest, WithAnIntroTheHeroIsPlacedByItAndHeldAtTheSpot)
{
    mWorld.mfAnimDuration = 1.0f;
    StubObject& valve = AddObject(BXVector3(0.0f, 0.0f, 2.0f));
    valve.mData.mhIntroAnim = kIntro;
    Interaction().PreInitInteraction(valve.mhHandle);
    Interaction().InitInteraction();
    FakeHero::Enter(Interaction(), VantorInteraction::STATE_SLIDE);
    EXPECT_FALSE(Interaction().IsSlideMode());
    EXPECT_FLOAT_EQ(Interaction().GetMoveDuration(), 1.0f);
    EXPECT_EQ(PlaysOf(kIntro), 1u);
    EXPECT_EQ(Count(valve.mhHandle, VantorInteraction::kMsgIntroStarted), 1u);
    // No loop follows the intro: the object hears that at once too.
    EXPECT_EQ(Count(valve.mhHandle, VantorInteraction::kMsgLoopStarted), 1u);
    // Friction is taken off on entry and leftover velocity is cleared at each update, so the
    // animation alone decides where the hero goes.
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.0f);
    mWorld.mVelocity = BUVector3(1.0f, 0.0f, 0.0f);
    FakeHero::Update(Interaction(), VantorInteraction::STATE_SLIDE, 0.1f);
    EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 0.0f);
}

TEST_F(VantorInteractionTest, RopesRunToTheBoneTheTargetNames)
{
    StubObject& hook = AddObject(BXVector3(0.0f, 0.0f, 2.0f));
    StubObject& anchor = AddObject(BXVector3(0.0f, 3.0f, 2.0f));
    hook.mData.mhRopeTarget = anchor.mhHandle;
    // Replaces the stub's own answers for the anchor, so that it can name bone 4 as the place
    // where the rope is tied.
    mWorld.mAnswers[anchor.mhHandle] = [](uint32_t id, void* data) -> uint32_t {
        if (id == VantorInteraction::kMsgRopeAttachPoint)
            *static_cast<uint8_t*>(data) = 4;
        return 1;
    };
    Interaction().PreInitInteraction(hook.mhHandle);
    ParamDescBlocks::StartWebRopeArgs args{};
    args.muiHand = 1;
    args.muiRopeIndex = 1;
    WebRopeData data;
    WebRopeRecorder ropes;
    ropes.Install(&WebRopeRecorder::PlainObject);
    // Taken before the call, so the check asks for one new rope whatever the recorder counted
    // earlier.
    const uint32_t created = ropes.Created();
    Interaction().CreateWebRope(&args, data);
    EXPECT_EQ(ropes.Created(), created + 1);
    // The rope has to end at the object the hook names as its target, at the bone that object
    // answered, and not at the hook.
    EXPECT_EQ(data.mEndPt.GetObjHandle(), anchor.mhHandle);
    EXPECT_EQ(data.mEndPt.GetBone(), 4u);
    // The request uses index 1, so slot 1 holds the new rope while slot 0 stays empty.
    EXPECT_NE(Interaction().GetWebRope(1), VantorModule::kNoRope);
    EXPECT_EQ(Interaction().GetWebRope(0), VantorModule::kNoRope);
}

// Events with other ids return 0 and go no further, while the one meant for the object is passed
// on once and answered with 1.
TEST_F(VantorInteractionTest, OnlyTheObjectsAnimationEventIsPassedToIt)
{
    StubObject& chest = AddObject(BXVector3(0.0f, 0.0f, 0.5f));
    Interaction().PreInitInteraction(chest.mhHandle);
    AnimEvent_MsgData other{0, 0x1234, 0, nullptr, 0.0f};
    EXPECT_EQ(Interaction().HandleAnimEvent(&other), 0u);
    AnimEvent_MsgData event{0, VantorInteraction::kEventForObject, 0, nullptr, 0.0f};
    EXPECT_EQ(Interaction().HandleAnimEvent(&event), 1u);
    EXPECT_EQ(Count(chest.mhHandle, VantorInteraction::kMsgAnimEventToObject), 1u);
}

} // namespace VantorInteractionTest_cpp
