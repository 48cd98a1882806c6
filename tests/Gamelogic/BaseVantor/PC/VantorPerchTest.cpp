// The perch: where each activation starts and which cues it plays, the push
// off the perch with its ramp, the ledge-run round trip, the turn that the
// perch camera starts, and the hero carried on a moving perch object. The
// perch camera is an override object of the hero whose messages are
// recorded; the camera manager names it active.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorPerch.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "VantorTraversalFixture.h"

namespace VantorPerchTest_cpp {

namespace {

using Perch = VantorPerch;

class VantorPerchTest : public VantorTraversalFixture {
protected:
    // A step exact in binary, so that sums of steps are exact.
    static constexpr float kfStep = 1.0f / 64.0f;
    static constexpr uint32_t kMsgCameraOverride = 0xB6E55EFC;
    static constexpr uint32_t kPerchCameraType = 1;

    struct CameraOverride {
        uint8_t muiType;
        uint32_t mhCamera;
    };

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        // Dropping off needs the obstacle avoidance's drop animations.
        mHero->GetObstacleAvoidance().InitAnimHandle();
        mWorld.mPlaying.clear();
        mWorld.mPlays.clear();
        mWorld.mMessages.clear();
        mPressed.clear();
        // Each play starts its own sub-tree: what plays is kept by tree and
        // blender, so the perch tree and the overlay tree stay apart.
        mPlayingByTree.clear();
        gpAPIAnimation->AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                         const AnimCuePlayParams* play) { return Self()->Played(cue, *play); };
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                             const AnimCuePlayParams* play,
                                             unsigned int) { return Self()->Played(cue, *play); };
        gpAPIAnimation->AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            const auto& playing = Self()->mPlayingByTree;
            auto found = playing.find({cue.muiTree, cue.muiNameCRC});
            return found != playing.end() ? found->second : kNoResourceHandle;
        };
        gpAPIAnimation->AnimCueGetPlayingAnim = gpAPIAnimation->AnimCueGetPlaying;
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Module().InitAnimHandle();
        mHero->SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP0);
        // The perch camera, named active by the camera manager.
        mhCamera = AddObject(BXVector3(0.0f, 3.0f, -4.0f), 0)->GetHandle();
        mhManager = AddObject(BXVector3::sZero, 0)->GetHandle();
        PlayerData::smPlayerInfo.mhCameraManager = mhManager;
        CameraOverride record{kPerchCameraType, mhCamera};
        mHero->HandleMessage(kMsgCameraOverride, &record);
        const GameObjHandle camera = mhCamera;
        mWorld.mAnswers[mhManager] = [camera](uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetActiveCamHandle || data == nullptr)
                return 0;
            *static_cast<GameObjHandle*>(data) = camera;
            return 1;
        };
        PlaceHero(BXVector3(0.0f, 2.0f, 0.0f), mvZ);
        BXMatrix3 ori = BXMatrix3::sIdentity;
        Module().SetForcedPerch(BXVector3(0.0f, 2.0f, 0.0f), ori, kNoGameObjHandle);
        mHero.Run(&Module());
    }

    static VantorPerchTest* Self() { return static_cast<VantorPerchTest*>(Current()); }
    Perch& Module() { return mHero->GetPerch(); }

    unsigned int Played(const AnimCueGetParams& cue, const AnimCuePlayParams& play)
    {
        mWorld.mPlays.push_back({cue.muiNameCRC, play.muiCue, play.muiFlags, cue.muiTree});
        mPlayingByTree[{cue.muiTree, cue.muiNameCRC}] = play.muiCue;
        return ++muiLastTree;
    }

    // Leaves no push under way: a push in another direction, then one
    // turned from it by more than 10 degrees.
    void ClearPush()
    {
        const BXVector3 side(1.0f, 0.0f, 0.0f);
        PlaceHero(mHeroPos, side);
        Push(side, 1.0f);
        Module().UpdateDetach(kfStep);
        Module().UpdateDetach(kfStep);
        PlaceHero(mHeroPos, mvZ);
        Push(mvZ, 1.0f);
        Module().UpdateDetach(kfStep);
        SetStick(0.0f, 0.0f);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    }
    uint32_t State() { return Module().GetCurrentState(0); }

    void Activate(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Module().Activate(enabled);
        Settle(BaseObject::kNoState);
    }
    void Deactivate(BaseObject* next)
    {
        LogicModuleDisabled_MsgData disabled{next};
        Module().Deactivate(disabled);
    }

    // Enters the requested states as the runtime does: Perched, the parent
    // of Idle and Turn, is entered when one of them is entered from
    // outside it, and left when the module leaves both.
    void Settle(uint32_t previous)
    {
        for (uint32_t next = Module().GetNextState(0); next != BaseObject::kNoState; next = Module().GetNextState(0)) {
            Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
            const bool wasPerched = IsPerched(previous);
            if (previous != BaseObject::kNoState)
                Call(previous, &BaseObjectStateEntry::mExit, next);
            if (wasPerched && !IsPerched(next))
                Call(Perch::STATE_PERCHED, &BaseObjectStateEntry::mExit, next);
            FakeHero::SetState(Module(), next);
            if (!wasPerched && IsPerched(next))
                Call(Perch::STATE_PERCHED, &BaseObjectStateEntry::mEnter, previous);
            Call(next, &BaseObjectStateEntry::mEnter, previous);
            previous = next;
        }
    }
    static bool IsPerched(uint32_t state) { return state == Perch::STATE_IDLE || state == Perch::STATE_TURN; }
    void Call(uint32_t state, BaseObjectStateEntry::TransitionFn BaseObjectStateEntry::*which, uint32_t other)
    {
        const BaseObjectStateEntry* entry = Module().GetStateEntry(state);
        if (entry != nullptr && entry->*which != nullptr)
            (Module().*(entry->*which))(other);
    }
    void Frame(float dt = kfStep)
    {
        const uint32_t state = State();
        FakeHero::Update(Module(), state, dt);
        Settle(state);
    }

    // The stick pushed along the world direction.
    void Push(const BXVector3& direction, float magnitude)
    {
        SetStick(1.0f, 0.0f);
        const BXVector3 x = StickDirection(Module());
        SetStick(0.0f, 1.0f);
        const BXVector3 y = StickDirection(Module());
        SetStick((direction * x) * magnitude, (direction * y) * magnitude);
    }
    bool Dropped() { return mHero.NextMain() == &mHero->GetObstacleAvoidance(); }
    // Frames of pushing along the facing until the hero drops; -1 when he
    // has not after the limit.
    int FramesToDrop(int limit)
    {
        Push(mvZ, 1.0f);
        for (int frame = 1; frame <= limit; ++frame) {
            Module().UpdateDetach(kfStep);
            if (Dropped())
                return frame;
        }
        return -1;
    }

    bool Played(uint32_t blender, ResourceHandle cue) const
    {
        return std::any_of(mWorld.mPlays.begin(), mWorld.mPlays.end(),
                           [&](const FakeHeroWorld::Play& p) { return p.cue == blender && p.resource == cue; });
    }
    size_t CameraMessages(uint32_t id) const
    {
        size_t count = 0;
        for (const FakeHeroWorld::Message& m : mWorld.Of(id))
            count += m.to == mhCamera ? 1 : 0;
        return count;
    }

    // The perch camera's frame looking along front.
    void CameraUpdate(const BXVector3& front)
    {
        Perch::CameraUpdate_MsgData update{};
        update.mFrame.FromAtAndWantedUp(front, BXVector3::sUnitY);
        Module().HandleMessageWhenActive(Perch::kMsgUpdatePerch, &update);
        Settle(State());
    }

    std::map<std::pair<uint32_t, uint32_t>, ResourceHandle> mPlayingByTree;
    unsigned int muiLastTree = 0;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhManager = kNoGameObjHandle;
    const BXVector3 mvZ{0.0f, 0.0f, 1.0f};
};

// Where an activation starts, and whether the entry cue and the perched
// pose play.
TEST_F(VantorPerchTest, ActivationStartsInOrIdleByWhereTheHeroComesFrom)
{
    struct Case {
        const char* name;
        BaseObject* (*previous)(Vantor&);
        bool skipIntro;
        bool forceIntro;
        uint32_t start;
        bool entryCue;
        bool perchedPose;
    };
    const auto ground = [](Vantor& h) -> BaseObject* { return &h.GetGroundMove(); };
    const auto rush = [](Vantor& h) -> BaseObject* { return &h.GetWebRush(); };
    const auto photo = [](Vantor& h) -> BaseObject* { return &h.GetPhoto(); };
    const auto none = [](Vantor&) -> BaseObject* { return nullptr; };
    const Case cases[] = {
        {"spawn at a perch", ground, true, false, Perch::STATE_IN, false, false},
        {"from the ground move", ground, false, false, Perch::STATE_IN, true, false},
        {"from nothing", none, false, false, Perch::STATE_IN, false, false},
        {"from a web rush", rush, false, false, Perch::STATE_IDLE, false, true},
        {"from photo mode", photo, false, false, Perch::STATE_IDLE, false, true},
        {"forced intro from a web rush", rush, false, true, Perch::STATE_IN, true, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Module().SetSkipIntro(c.skipIntro);
        Module().SetEntryFlags(false, c.forceIntro);
        LogicModuleEnabled_MsgData enabled{c.previous(*mHero)};
        Module().Activate(enabled);
        EXPECT_EQ(Module().GetNextState(0), c.start) << c.name;
        Settle(BaseObject::kNoState);
        // Every start ends in Idle within the activation unless an entry
        // cue plays.
        EXPECT_EQ(State(), c.entryCue ? Perch::STATE_IN : Perch::STATE_IDLE) << c.name;
        EXPECT_EQ(Played(Perch::kBlenderPerch, Perch::kInAnimName), c.entryCue) << c.name;
        EXPECT_EQ(Played(Perch::kBlenderPerch, Perch::kPerchedAnimName), c.perchedPose) << c.name;
    }
}

// The spawn's skip lives for one activation only.
TEST_F(VantorPerchTest, SkipIntroLastsOneActivation)
{
    Module().SetSkipIntro(true);
    Activate(&mHero->GetGroundMove());
    EXPECT_FALSE(Module().IsPlayIntro());
    Deactivate(&mHero->GetGroundMove());
    Activate(&mHero->GetGroundMove());
    EXPECT_TRUE(Module().IsPlayIntro());
    EXPECT_EQ(State(), Perch::STATE_IN);
}

// The entry cue's end, or its blend-in notice, moves In to Idle; the cue the
// handing module chose plays instead of the default one.
TEST_F(VantorPerchTest, EntryCueEndsInIdle)
{
    constexpr ResourceHandle kChosenEntry = 0x3C11;
    Module().SetEntryAnim(kChosenEntry, 0.4f);
    Activate(&mHero->GetGroundMove());
    ASSERT_EQ(State(), Perch::STATE_IN);
    EXPECT_TRUE(Played(Perch::kBlenderPerch, kChosenEntry));
    EXPECT_FALSE(Played(Perch::kBlenderPerch, Perch::kInAnimName));
    AnimCueEnd_MsgData end;
    end.muiCue = kChosenEntry;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 1u);
    Settle(Perch::STATE_IN);
    EXPECT_EQ(State(), Perch::STATE_IDLE);
    // The deactivation resets the chosen cue and its blend.
    Deactivate(&mHero->GetGroundMove());
    EXPECT_EQ(Module().GetEntryAnim(), kNoResourceHandle);
    EXPECT_FLOAT_EQ(Module().GetEntryBlend(), Perch::kfDefaultEntryBlend);
}

// Pushing along the facing: 0.05 s at full ramp (four steps of 1/64 s);
// from a zero ramp rising at 4/s it takes ten steps, about 0.16 s. The first
// frame of a push only takes its direction.
TEST_F(VantorPerchTest, PushOffThePerchTiming)
{
    struct Case {
        const char* name;
        bool fromLedge;
        int frames;
    };
    const Case cases[] = {
        {"full ramp", false, 1 + 4},
        {"ramp from zero", true, 10},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ClearPush();
        Activate(c.fromLedge ? static_cast<BaseObject*>(&mHero->GetLedgeRun()) : &mHero->GetGroundMove());
        EXPECT_FLOAT_EQ(Module().GetDetachRamp(), c.fromLedge ? 0.0f : 1.0f) << c.name;
        EXPECT_EQ(FramesToDrop(100), c.frames) << c.name;
    }
}

// A turn of the hero by more than 10 degrees restarts the push; within 10
// it goes on; a stick at 0.1 or less keeps what was gathered.
TEST_F(VantorPerchTest, PushRestartsOnTurnAndKeepsOnWeakStick)
{
    struct Case {
        const char* name;
        float turnDegrees;
        float stick;
        bool kept;
    };
    const Case cases[] = {
        {"turned 11 degrees", 11.0f, 1.0f, false},
        {"turned 9 degrees", 9.0f, 1.0f, true},
        {"stick at 0.1", 0.0f, 0.1f, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ClearPush();
        Activate(&mHero->GetGroundMove());
        Push(mvZ, 1.0f);
        Module().UpdateDetach(kfStep);
        Module().UpdateDetach(kfStep);
        Module().UpdateDetach(kfStep);
        const float gathered = Module().GetDetachTime();
        ASSERT_NEAR(gathered, 2.0f * kfStep, 1e-6f) << c.name;
        const float angle = c.turnDegrees * 3.14159265f / 180.0f;
        const BXVector3 facing(std::sin(angle), 0.0f, std::cos(angle));
        PlaceHero(mHeroPos, facing);
        Push(facing, c.stick);
        Module().UpdateDetach(kfStep);
        if (c.kept)
            EXPECT_GE(Module().GetDetachTime(), gathered) << c.name;
        else
            EXPECT_EQ(Module().GetDetachTime(), 0.0f) << c.name;
        EXPECT_FALSE(Dropped()) << c.name;
    }
}

// Coming back from the ledge run the perch was left for keeps the ledge
// camera and the full ramp; leaving for another module makes the next
// arrival from the ledge register the perch camera again.
TEST_F(VantorPerchTest, LedgeRunRoundTrip)
{
    VantorLedgeRun& ledge = mHero->GetLedgeRun();
    Activate(&ledge);
    EXPECT_FALSE(Module().IsLedgeCamActive());
    EXPECT_FLOAT_EQ(Module().GetDetachRamp(), 0.0f);
    Deactivate(&ledge);
    Activate(&ledge);
    EXPECT_TRUE(Module().IsLedgeCamActive());
    EXPECT_FLOAT_EQ(Module().GetDetachRamp(), 1.0f);
    Deactivate(&mHero->GetGroundMove());
    Activate(&ledge);
    EXPECT_FALSE(Module().IsLedgeCamActive());
    EXPECT_FLOAT_EQ(Module().GetDetachRamp(), 0.0f);
}

// Leaving for obstacle avoidance keeps the ledge run's ignored spline; for
// the ledge run all of its spline; for anything else none of it.
TEST_F(VantorPerchTest, LeavingKeepsTheLedgeSplinesByNextModule)
{
    struct Case {
        const char* name;
        BaseObject* (*next)(Vantor&);
        bool keepsIgnored;
        bool keepsSpline;
    };
    const Case cases[] = {
        {"to the ledge run", [](Vantor& h) -> BaseObject* { return &h.GetLedgeRun(); }, true, true},
        {"to obstacle avoidance", [](Vantor& h) -> BaseObject* { return &h.GetObstacleAvoidance(); }, true, false},
        {"to the ground move", [](Vantor& h) -> BaseObject* { return &h.GetGroundMove(); }, false, false},
    };
    constexpr GameObjHandle kSpline = 0x5B1;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        VantorLedgeRun& ledge = mHero->GetLedgeRun();
        // The ledge run left for the perch: its spline is the ignored one.
        ledge.SetEntrySpline(kSpline);
        LogicModuleDisabled_MsgData toPerch{&Module()};
        ledge.Deactivate(toPerch);
        ASSERT_EQ(ledge.GetIgnoredSpline(), kSpline) << c.name;
        Activate(&ledge);
        Deactivate(c.next(*mHero));
        EXPECT_EQ(ledge.GetIgnoredSpline(), c.keepsIgnored ? kSpline : kNoGameObjHandle) << c.name;
        EXPECT_EQ(ledge.GetSpline(), c.keepsSpline ? kSpline : kNoGameObjHandle) << c.name;
    }
}

// Idle turns to Turn when the camera looks at the hero's front or side
// while the idle cue already plays; Turn's yaw is on the side the camera
// looks from; an idle-return cue's end goes back to Idle and tells the
// camera.
TEST_F(VantorPerchTest, CameraFromTheFrontStartsTurn)
{
    struct Case {
        const char* name;
        BXVector3 view;
        bool turn;
        float yaw;
    };
    const Case cases[] = {
        {"from behind", BXVector3(0.0f, 0.0f, 1.0f), false, 0.0f},
        {"from the front", BXVector3(0.2f, 0.0f, -1.0f), true, -1.5707964f},
        {"from the right side", BXVector3(-1.0f, 0.0f, 0.0f), true, 1.5707964f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Activate(&mHero->GetWebRush());
        ASSERT_EQ(State(), Perch::STATE_IDLE) << c.name;
        BXVector3 view = c.view;
        view.Normalize();
        // The first update starts the idle cue: no turn yet.
        CameraUpdate(view);
        EXPECT_EQ(State(), Perch::STATE_IDLE) << c.name;
        CameraUpdate(view);
        EXPECT_EQ(State(), c.turn ? Perch::STATE_TURN : Perch::STATE_IDLE) << c.name;
        if (!c.turn)
            continue;
        EXPECT_FLOAT_EQ(Module().GetTurnYaw(), c.yaw) << c.name;
        AnimCueEnd_MsgData end;
        end.muiCue = Perch::kIdleReturnAnimBName;
        EXPECT_EQ(Module().HandleAnimEnd(&end), 1u) << c.name;
        Settle(Perch::STATE_TURN);
        EXPECT_EQ(State(), Perch::STATE_IDLE) << c.name;
        EXPECT_TRUE(Module().IsAlignToCamera()) << c.name;
        EXPECT_EQ(CameraMessages(Perch::kMsgCamIdleReturn), 1u) << c.name;
    }
}

// On a moving object the hero is carried to the perch point after the
// frame's physics and the camera is told how far; not when another module
// is already next.
TEST_F(VantorPerchTest, MovingPerchCarriesTheHero)
{
    GOGameObj* platform = AddObject(BXVector3(0.0f, 1.5f, 0.0f), 0);
    Module().SetForcedPerch(BXVector3(0.5f, 2.0f, 0.0f), BXMatrix3::sIdentity, platform->GetHandle());
    Activate(&mHero->GetWebRush());
    ASSERT_EQ(State(), Perch::STATE_IDLE);
    PlaceHero(BXVector3(0.5f, 2.0f, 0.0f), mvZ);
    platform->worldMatrix.SetRow(3, BXVector3(2.0f, 1.5f, -1.0f));
    mWorld.mMessages.clear();
    Frame();
    const std::vector<FakeHeroWorld::Message> posted = mWorld.Of(Perch::kMsgPlaceOnPerch);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].posted);
    mWorld.mSendSizes[Perch::kMsgCamPerchMoved] = sizeof(BXVector3);
    EXPECT_EQ(Module().HandleMessageWhenActive(Perch::kMsgPlaceOnPerch, nullptr), 1u);
    const std::vector<FakeHeroWorld::Message> moved = mWorld.Of(Perch::kMsgCamPerchMoved);
    ASSERT_EQ(moved.size(), 1u);
    const BXVector3 step = FakeHeroWorld::PayloadAs<BXVector3>(moved[0]);
    EXPECT_NEAR(step.x, 2.0f, 1e-5f);
    EXPECT_NEAR(step.y, 0.0f, 1e-5f);
    EXPECT_NEAR(step.z, -1.0f, 1e-5f);
    GameObjHandle object = kNoGameObjHandle;
    Module().HandleMessageWhenActive(Perch::kMsgGetPerchObject, &object);
    EXPECT_EQ(object, platform->GetHandle());

    mHero->SafeSetNextMainModule(&mHero->GetGroundMove());
    Module().HandleMessageWhenActive(Perch::kMsgPlaceOnPerch, nullptr);
    EXPECT_EQ(mWorld.Of(Perch::kMsgCamPerchMoved).size(), 1u);
}

// INTERACT while perched on an object: the object's answer decides.
TEST_F(VantorPerchTest, InteractionAsksThePerchedOnObject)
{
    struct Case {
        const char* name;
        bool onObject;
        bool pressed;
        uint8_t answer;
        bool taken;
    };
    const Case cases[] = {
        {"object takes the hero", true, true, 1, true},
        {"object refuses", true, true, 0, false},
        {"not pressed", true, false, 1, false},
        {"no object", false, true, 1, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        GOGameObj* object = AddObject(BXVector3(0.0f, 1.5f, 0.0f), 0);
        Module().SetForcedPerch(BXVector3(0.0f, 2.0f, 0.0f), BXMatrix3::sIdentity,
                                c.onObject ? object->GetHandle() : kNoGameObjHandle);
        const uint8_t answer = c.answer;
        mWorld.mAnswers[object->GetHandle()] = [answer](uint32_t id, void* data) -> uint32_t {
            if (id == Perch::kMsgInteract && data != nullptr)
                *static_cast<uint8_t*>(data) = answer;
            return 1;
        };
        if (c.pressed)
            mPressed.push_back(Perch::kInputInteract);
        EXPECT_EQ(Module().CheckInteraction(kfStep), c.taken) << c.name;
    }
}

} // namespace

} // namespace VantorPerchTest_cpp
