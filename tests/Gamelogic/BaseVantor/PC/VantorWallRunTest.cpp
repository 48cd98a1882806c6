// The wall run: the swing's entry by the contact's slope and the direction
// of the push or the travel, the crawl's entry, the end on release (to the
// crawl, or over the top with someone on the back), a ceiling met while
// running, the run cue's variant and the other cue ends' chains, the
// top-out's launch and its contact timings, the obstacle probe's kinds, the
// floor camera, a release while hoisting, and runs up a tower of boxes to
// each kind of obstacle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRopeRecorder.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorWallRun.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "VantorTraversalFixture.h"

namespace VantorWallRunTest_cpp {

namespace {

using WallRun = VantorWallRun;

class VantorWallRunTest : public VantorTraversalFixture {
protected:
    static constexpr float kfStep = 1.0f / 64.0f;
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kInputJump = 53;
    static constexpr uint32_t kMaterialFlagsWord = 2;
    static constexpr float kfRunSpeed = 6.0f;
    static constexpr float kfLowReach = 1.0f;
    static constexpr float kfReach = 2.0f;

    static VantorWallRunTest* Self() { return static_cast<VantorWallRunTest*>(Current()); }

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
            VantorWallRunTest* test = Self();
            if (index == kInputWebSwing)
                return test->mfWebSwing;
            return index == kInputMoveX ? test->mafStick[0] : index == kInputMoveY ? test->mafStick[1] : 0.0f;
        };
        gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int {
            return static_cast<unsigned int>(Self()->mContacts.size());
        };
        gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            std::memcpy(out, Self()->mContacts.data(), Self()->mContacts.size() * sizeof(PSContactPoint_Info));
        };
        // The arc test over an obstacle meets its top at the scripted point.
        gpAPIPhysic->TestArcCircleCollision_Deprecated = [](const TestArcCircleCollisionInputData&, float&,
                                                            BUVector3& point) {
            if (!Self()->mbArcHit)
                return false;
            point = Self()->mArcPoint;
            return true;
        };
        mUtil = {};
        mUtil.FillNotInit();
        mpPreviousUtil = gpAPIUtil;
        mUtil.Rand = [] { return Self()->muiRand; };
        gpAPIUtil = &mUtil;
        std::vector<uint8_t>& params = mWorld.AddBlock(WallRun::kParamsName, 28);
        FakeHeroWorld::Set(params, WallRun::kRunSpeedOffset, kfRunSpeed);
        FakeHeroWorld::Set(params, WallRun::kTurnSpeedOffset, 90.0f);
        FakeHeroWorld::Set(params, WallRun::kLowObstacleReachOffset, kfLowReach);
        FakeHeroWorld::Set(params, WallRun::kObstacleReachOffset, kfReach);
        mHero->GetWallRun().InitAnimHandle();
        mHero->SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP0);
        PlayerData::smPlayerInfo.mbBackPackOn = 0;
    }

    void TearDown() override
    {
        gpAPIUtil = mpPreviousUtil;
        PlayerData::smPlayerInfo.mbBackPackOn = 0;
        VantorTraversalFixture::TearDown();
    }

    WallRun& Module() { return mHero->GetWallRun(); }

    // A contact with a runnable surface's material.
    static PSContactPoint_Info Contact(const BXVector3& normal, const BXVector3& point = BXVector3::sZero)
    {
        PSContactPoint_Info contact{};
        BXVector3 n = normal;
        n.Normalize();
        contact.normal = n;
        contact.worldPointA = point;
        contact.worldPointB = point;
        contact.material[kMaterialFlagsWord] = WallRun::kuiWallMaterialFlags;
        contact.materialIndex = 0;
        return contact;
    }
    // The stick pushed along the world direction (horizontal).
    void Push(const BXVector3& direction)
    {
        SetStick(1.0f, 0.0f);
        const BXVector3 x = StickDirection(Module());
        SetStick(0.0f, 1.0f);
        const BXVector3 y = StickDirection(Module());
        SetStick(direction * x, direction * y);
    }
    // The module runs in the state, as the hero's main module.
    void Running(uint32_t state)
    {
        mHero.Run(&Module());
        // The selector rests in its first state.
        FakeHero::SetState(mHero->GetWebRushSelector(), 0);
        LogicModuleEnabled_MsgData enabled{&mHero->GetWebSwing()};
        Module().Activate(enabled);
        FakeHero::SetState(Module(), state);
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
    }
    // One physics update with the contacts; the contact-ignored byte.
    uint8_t PhysicUpdate(const std::vector<PSContactPoint_Info>& contacts)
    {
        mContacts = contacts;
        PSRedirector_Update_MsgData update;
        update.manifold = reinterpret_cast<PSManifold*>(&mManifold);
        Module().HandlePhysicUpdate(&update);
        return update.result;
    }
    uint32_t NextState() { return Module().GetNextState(0); }

    std::vector<PSContactPoint_Info> mContacts;
    float mfWebSwing = 1.0f;
    bool mbArcHit = false;
    BUVector3 mArcPoint{0.0f, 0.0f, 0.0f};
    uint32_t muiRand = 0;
    uint32_t mManifold = 0;
    APIUtil mUtil;
    APIUtil* mpPreviousUtil = nullptr;
};

// The swing's contacts: a wall within the normal band, pushed into by the
// stick (when held) or travelled into (when not) within 30 degrees.
TEST_F(VantorWallRunTest, CheckWallRunBySlopeAndDirection)
{
    struct Case {
        const char* name;
        float normalY;
        BXVector3 stick;
        BXVector3 velocity;
        bool taken;
    };
    const BXVector3 none = BXVector3::sZero;
    const BXVector3 into(0.0f, 0.0f, 1.0f);
    const BXVector3 along(1.0f, 0.0f, 0.0f);
    const float c29 = std::cos(29.0f * 3.14159265f / 180.0f);
    const float s29 = std::sin(29.0f * 3.14159265f / 180.0f);
    const float c31 = std::cos(31.0f * 3.14159265f / 180.0f);
    const float s31 = std::sin(31.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {"wall, normal y 0.6", 0.6f, none, none, true},
        {"floor, normal y 0.61", 0.61f, none, none, false},
        {"overhang, normal y -0.77", -0.77f, none, none, true},
        {"ceiling, normal y -0.78", -0.78f, none, none, false},
        {"travel 29 degrees off", 0.0f, none, BXVector3(s29, 0.0f, c29) * 10.0f, true},
        {"travel 31 degrees off", 0.0f, none, BXVector3(s31, 0.0f, c31) * 10.0f, false},
        {"stick into, travel along", 0.0f, into, along * 10.0f, true},
        {"stick along, travel into", 0.0f, along, into * 10.0f, false},
        {"no speed", 0.0f, into, BXVector3(0.0f, 1.0e-4f, 0.0f), false},
    };
    for (const Case& c : cases) {
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mHero.Run(&mHero->GetWebSwing());
        SetStick(0.0f, 0.0f);
        if (c.stick.SquaredLength() > 0.0f)
            Push(c.stick);
        // The wall faces -z with the given slope; without a given velocity
        // the hero travels straight against its normal.
        const float horizontal = std::sqrt(1.0f - c.normalY * c.normalY);
        const BXVector3 normal(0.0f, c.normalY, -horizontal);
        mWorld.mVelocity = c.velocity.SquaredLength() > 0.0f ? c.velocity : normal * -10.0f;
        PSContactPoint_Info contact = Contact(normal, BXVector3(0.0f, 1.0f, 2.0f));
        // The y band is judged on the normal exactly as given.
        contact.normal = normal;
        EXPECT_EQ(Module().CheckWallRun(&contact, 1), c.taken) << c.name;
        EXPECT_EQ(mHero.NextMain() == &Module(), c.taken) << c.name;
        if (!c.taken)
            continue;
        EXPECT_EQ(Module().GetStartState(), WallRun::STATE_SWINGTOWALLRUN) << c.name;
        const BXVector3 point = Module().GetWallPoint();
        EXPECT_NEAR(point.z, 2.0f - 0.25f * horizontal, 1e-5f) << c.name;
    }
}

// No entry without WEBSWING, in player context 1, or from a contact
// without a surface material or without the wall flags.
TEST_F(VantorWallRunTest, CheckWallRunRefusals)
{
    struct Case {
        const char* name;
        float webSwing;
        uint32_t context;
        int32_t material;
        uint32_t flags;
    };
    const Case cases[] = {
        {"WEBSWING released", 0.0f, 0, 0, WallRun::kuiWallMaterialFlags},
        {"player context 1", 1.0f, 1, 0, WallRun::kuiWallMaterialFlags},
        {"no material", 1.0f, 0, -1, WallRun::kuiWallMaterialFlags},
        {"no wall flag", 1.0f, 0, 0, 0x3},
    };
    mWorld.mVelocity = BXVector3(0.0f, 0.0f, 10.0f);
    for (const Case& c : cases) {
        mfWebSwing = c.webSwing;
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        PSContactPoint_Info contact = Contact(BXVector3(0.0f, 0.0f, -1.0f));
        contact.materialIndex = c.material;
        contact.material[kMaterialFlagsWord] = c.flags;
        EXPECT_FALSE(Module().CheckWallRun(&contact, 1)) << c.name;
        EXPECT_EQ(mHero.NextMain(), nullptr) << c.name;
    }
}

// Releasing WEBSWING ends the run in the crawl with the to-crawl cue, or
// over the top while someone rides on the hero's back.
TEST_F(VantorWallRunTest, ReleaseEndsInTheCrawlOrTopsOutWithABackpack)
{
    for (const bool backpack : {false, true}) {
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Running(WallRun::STATE_WALLRUN);
        mfWebSwing = 1.0f;
        EXPECT_FALSE(Module().CheckWallRunToCrawl(kfStep)) << backpack;
        mfWebSwing = 0.0f;
        PlayerData::smPlayerInfo.mbBackPackOn = backpack ? 1 : 0;
        EXPECT_TRUE(Module().CheckWallRunToCrawl(kfStep)) << backpack;
        if (backpack) {
            EXPECT_EQ(NextState(), WallRun::STATE_WALLTOPOUT);
            EXPECT_NE(mHero.NextMain(), &mHero->GetCrawl());
        } else {
            EXPECT_EQ(mHero.NextMain(), &mHero->GetCrawl());
            EXPECT_EQ(mHero->GetCrawl().GetEntryCue(), Module().GetAnim(WallRun::AnimToCrawl));
        }
    }
}

// A ceiling met while running: over the top with a backpack, else the
// crawl takes the hero onto it.
TEST_F(VantorWallRunTest, CeilingContactWithAndWithoutBackpack)
{
    for (const bool backpack : {false, true}) {
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Running(WallRun::STATE_WALLRUN);
        PlayerData::smPlayerInfo.mbBackPackOn = backpack ? 1 : 0;
        // A wall contact alone changes nothing.
        PhysicUpdate({Contact(BXVector3(0.0f, 0.0f, -1.0f))});
        EXPECT_EQ(NextState(), BaseObject::kNoState) << backpack;
        EXPECT_EQ(mHero.NextMain(), nullptr) << backpack;
        PhysicUpdate({Contact(BXVector3(0.0f, 0.0f, -1.0f)), Contact(BXVector3(0.0f, -1.0f, -0.2f))});
        if (backpack) {
            EXPECT_EQ(NextState(), WallRun::STATE_WALLTOPOUT);
            EXPECT_EQ(mHero.NextMain(), nullptr);
        } else {
            EXPECT_EQ(NextState(), BaseObject::kNoState);
            EXPECT_EQ(mHero.NextMain(), &mHero->GetCrawl());
        }
    }
}

// The run cue chains its variant when Rand mod 3 is below the loops run
// since the last variant: never surely after one loop, always after three;
// the count restarts after the variant.
TEST_F(VantorWallRunTest, LoopVariantByLoopCount)
{
    struct Case {
        const char* name;
        uint32_t loopsBefore;
        uint32_t rand;
        bool variant;
    };
    const Case cases[] = {
        {"first loop, r 0", 0, 0, true},   {"first loop, r 1", 0, 1, false}, {"first loop, r 5", 0, 5, false},
        {"second loop, r 1", 1, 4, true},  {"second loop, r 2", 1, 2, false}, {"third loop, r 2", 2, 2, true},
    };
    for (const Case& c : cases) {
        // Variants ended until the count is back at 0, then the loops before.
        AnimCueEnd_MsgData variantEnd;
        variantEnd.muiCue = Module().GetAnim(WallRun::AnimLoopVariant);
        Module().HandleAnimEnd(&variantEnd);
        ASSERT_EQ(Module().GetLoopCount(), 0u) << c.name;
        muiRand = 1;
        for (uint32_t i = 0; i < c.loopsBefore; ++i) {
            // r mod 3 = 2 never chains before the third loop.
            muiRand = 2;
            AnimCueEnd_MsgData end;
            end.muiCue = Module().GetAnim(WallRun::AnimLoop);
            Module().HandleAnimEnd(&end);
        }
        muiRand = c.rand;
        AnimCueEnd_MsgData end;
        end.muiCue = Module().GetAnim(WallRun::AnimLoop);
        EXPECT_EQ(Module().HandleAnimEnd(&end), 1u) << c.name;
        EXPECT_EQ(end.muiNextCue, Module().GetAnim(c.variant ? WallRun::AnimLoopVariant : WallRun::AnimLoop)) << c.name;
        EXPECT_EQ(Module().GetLoopCount(), c.loopsBefore + 1) << c.name;
    }
    // Over a seeded sequence, after one loop the variant follows a third of
    // the time.
    uint32_t variants = 0;
    constexpr uint32_t kTrials = 300;
    for (uint32_t i = 0; i < kTrials; ++i) {
        AnimCueEnd_MsgData variantEnd;
        variantEnd.muiCue = Module().GetAnim(WallRun::AnimLoopVariant);
        Module().HandleAnimEnd(&variantEnd);
        muiRand = i * 7919u + 13u;
        AnimCueEnd_MsgData end;
        end.muiCue = Module().GetAnim(WallRun::AnimLoop);
        Module().HandleAnimEnd(&end);
        variants += end.muiNextCue == Module().GetAnim(WallRun::AnimLoopVariant) ? 1 : 0;
    }
    EXPECT_EQ(variants, kTrials / 3);
}

// Topping out: contacts are ignored for the first 0.3 s unless it was a
// jump; a wall met starts a new run only from 0.35 s on.
TEST_F(VantorWallRunTest, TopOutContactTimings)
{
    struct Case {
        const char* name;
        float time;
        bool jumped;
        bool ignored;
        bool newRun;
    };
    const Case cases[] = {
        {"at 0.25 s", 0.25f, false, true, false},
        {"at 0.25 s after a jump", 0.25f, true, false, false},
        {"at 0.3125 s", 0.3125f, false, false, false},
        {"at 0.359375 s", 0.359375f, false, false, true},
    };
    for (const Case& c : cases) {
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        PlaceHero(mHeroPos, BXVector3(0.0f, 0.0f, 1.0f));
        Running(WallRun::STATE_WALLRUN);
        if (c.jumped) {
            mPressed = {kInputJump};
            ASSERT_TRUE(Module().CheckWallRunToSwing(kfStep)) << c.name;
            mPressed.clear();
        }
        FakeHero::Enter(Module(), WallRun::STATE_WALLTOPOUT);
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        for (float t = 0.0f; t < c.time; t += kfStep)
            FakeHero::Update(Module(), WallRun::STATE_WALLTOPOUT, kfStep);
        ASSERT_FLOAT_EQ(Module().GetTopOutTime(), c.time) << c.name;
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        mWorld.mVelocity = BXVector3(0.0f, 0.0f, 10.0f);
        // The contact stands above the small-step height.
        const uint8_t ignored = PhysicUpdate({Contact(BXVector3(0.0f, 0.0f, -1.0f), BXVector3(0.0f, 1.0f, 0.0f))});
        EXPECT_EQ(ignored != 0, c.ignored) << c.name;
        EXPECT_EQ(NextState() == WallRun::STATE_SWINGTOWALLRUN, c.newRun) << c.name;
    }
}

// The launch over the edge: the velocity turned over the edge, flattened
// and set to 12, with 20 up when the hero's front points up; the state
// flag gains the airborne bit.
TEST_F(VantorWallRunTest, TopOutLaunch)
{
    struct Case {
        const char* name;
        BXVector3 front;
        BXVector3 velocity;
        float horizontal;
        float up;
    };
    const Case cases[] = {
        {"running up", BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 6.0f, 0.0f), 12.0f, 20.0f},
        {"running along", BXVector3(1.0f, 0.0f, 0.0f), BXVector3(6.0f, 0.0f, 0.0f), 12.0f, 0.0f},
        {"standing still", BXVector3(1.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // On a wall facing -z: up is the wall's normal.
        BXMatrix4 m;
        m.SetIdentity();
        const BXVector3 up(0.0f, 0.0f, -1.0f);
        m.SetRow(0, up.Cross(c.front));
        m.SetRow(1, up);
        m.SetRow(2, c.front);
        m.SetRow(3, mHeroPos);
        PlayerData::smHeroPos = m;
        Running(WallRun::STATE_WALLRUN);
        EXPECT_EQ(Module().GetStateFlag(), WallRun::kStateFlagRunning) << c.name;
        mWorld.mVelocity = c.velocity;
        FakeHero::Enter(Module(), WallRun::STATE_WALLTOPOUT);
        const BXVector3 v = mWorld.mVelocity;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), c.horizontal, 1e-4f) << c.name;
        EXPECT_NEAR(v.y, c.up, 1e-4f) << c.name;
        EXPECT_EQ(Module().GetStateFlag(), WallRun::kStateFlagRunning | WallRun::kStateFlagAirborne) << c.name;
    }
}

// The obstacle probe ahead of a hero running on a wall facing -z: the face
// the probe meets stands across the run (its tilt toward the wall's normal
// given), and the arc test finds its top the obstacle's height out from
// the wall.
TEST_F(VantorWallRunTest, ObstacleKinds)
{
    struct Case {
        const char* name;
        BXVector3 front;
        float distance;
        float height;
        float faceTilt;
        WallRun::ObstacleKind kind;
        float heightScale;
    };
    const BXVector3 along(1.0f, 0.0f, 0.0f);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"too low", along, 0.5f, 0.6f, 0.0f, WallRun::None, 1.0f},
        {"low at 1.5", along, 0.5f, 1.5f, 0.0f, WallRun::Low, 1.5f},
        {"low 0.09 beyond its reach", along, kfLowReach + 0.09f, 1.0f, 0.0f, WallRun::Low, 1.0f},
        {"low 0.11 beyond its reach", along, kfLowReach + 0.11f, 1.0f, 0.0f, WallRun::None, 1.0f},
        {"high at 2.5", along, 1.5f, 2.5f, 0.0f, WallRun::High, 2.5f / 3.0f},
        {"tall wall", along, 1.0f, 5.0f, 0.0f, WallRun::Wall, 1.0f},
        {"tall overhang running up", up, 1.0f, 5.0f, 0.0f, WallRun::Ceiling, 1.0f},
        {"tall at 2.2", along, 2.2f, 5.0f, 0.0f, WallRun::TooFar, 1.0f},
        {"face tilted 0.1", along, 0.5f, 1.0f, 0.1f, WallRun::Low, 1.0f},
        {"face tilted 0.11", along, 0.5f, 1.0f, 0.11f, WallRun::None, 1.0f},
    };
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    for (const Case& c : cases) {
        BXMatrix4 m;
        m.SetIdentity();
        m.SetRow(0, wallNormal.Cross(c.front));
        m.SetRow(1, wallNormal);
        m.SetRow(2, c.front);
        m.SetRow(3, BXVector3::sZero);
        PlayerData::smHeroPos = m;
        mHeroPos = BXVector3::sZero;
        Running(WallRun::STATE_WALLRUN);
        const float s = std::sqrt(1.0f - c.faceTilt * c.faceTilt);
        const BXVector3 faceNormal = c.front * -s + wallNormal * c.faceTilt;
        const float distance = c.distance;
        mWorld.mRayFn = [distance, faceNormal](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            const BXVector3 ray = in.rayVector;
            const float length = ray.Length();
            if (length <= 0.0f || distance > length)
                return false;
            out.fraction = distance / length;
            out.point = BXVector3(in.start) + ray * out.fraction;
            out.normal = faceNormal;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        mbArcHit = true;
        mArcPoint = c.front * distance + wallNormal * c.height;
        WallRun::ObstacleInfo info;
        EXPECT_EQ(Module().GetObstacleInRange(&info), c.kind) << c.name;
        if (c.kind == WallRun::Low || c.kind == WallRun::High) {
            EXPECT_NEAR(info.fHeightScale, c.heightScale, 1e-4f) << c.name;
        }
    }
}

// With no wall ahead, a surface below parallel to the start wall (|dot|
// above 0.9) is dropped onto; at exactly 0.9 it is refused.
TEST_F(VantorWallRunTest, DropOntoAParallelSurfaceBelow)
{
    struct Case {
        const char* name;
        float dot;
        bool drops;
    };
    const Case cases[] = {
        {"parallel", 1.0f, true},
        {"dot 0.95", 0.95f, true},
        {"dot exactly 0.9", 0.9f, false},
    };
    for (const Case& c : cases) {
        Running(WallRun::STATE_WALLRUN);
        Module().ForceWallRun(BXVector3::sZero, BXVector3(0.0f, 0.0f, -1.0f));
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        const BXVector3 normal(0.0f, std::sqrt(1.0f - c.dot * c.dot), -c.dot);
        mWorld.mRayFn = [normal](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
            out.fraction = 0.5f;
            out.normal = normal;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        EXPECT_EQ(Module().ShouldDrop(), c.drops) << c.name;
        EXPECT_EQ(NextState() == WallRun::STATE_OBSTACLEHOIST, c.drops) << c.name;
    }
}

// A hand's second rope kills the live one (flag word 5) and takes its slot.
TEST_F(VantorWallRunTest, SecondHandRopeReplacesTheLiveOne)
{
    Running(WallRun::STATE_WALLRUN);
    WebRopeRecorder ropes;
    ropes.Install(&WebRopeRecorder::PlainObject);
    ParamDescBlocks::StartWebRopeArgs args{};
    args.muiHand = 1;
    WebRopeData data;
    const uint32_t killed = ropes.Killed();
    Module().CreateWebRope(&args, data);
    const GameObjHandle first = Module().GetWebRopeHandle(1);
    ASSERT_NE(first, kNoGameObjHandle);
    EXPECT_EQ(ropes.Killed(), killed);
    Module().CreateWebRope(&args, data);
    EXPECT_EQ(ropes.Killed(), killed + 1);
    EXPECT_NE(Module().GetWebRopeHandle(1), first);
    EXPECT_EQ(Module().GetWebRopeHandle(0), kNoGameObjHandle);
}

// A hand's rope while hoisting ends where the hand will land: the ray
// behind the hand finds it, and the hoist's height is stretched so the
// body comes up to it (1.3 times the landing's share of the hand's reach).
// With no landing there is no rope and the hero drops off the wall (here
// into the aerial fall, as nothing lies below). Running, the rope ends at
// the hand itself.
TEST_F(VantorWallRunTest, HoistRopeEndsOnTheLanding)
{
    constexpr uint32_t kHandBone = 0;
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    const BXVector3 hand(0.0f, 1.0f, -0.8f);
    const BXVector3 landing(0.0f, 1.2f, -0.5f);
    struct Case {
        const char* name;
        uint32_t state;
        bool found;
        BXVector3 end;
        float scale;
    } const cases[] = {
        {"hoisting, landing found", WallRun::STATE_OBSTACLEHOIST, true, landing, 0.5f / 0.8f * 1.3f},
        {"hoisting, no landing", WallRun::STATE_OBSTACLEHOIST, false, BXVector3::sZero, 1.0f},
        {"running", WallRun::STATE_WALLRUN, false, hand, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        BXMatrix4 m;
        m.SetIdentity();
        m.SetRow(0, BXVector3(-1.0f, 0.0f, 0.0f));
        m.SetRow(1, wallNormal);
        m.SetRow(2, BXVector3(0.0f, 1.0f, 0.0f));
        PlayerData::smHeroPos = m;
        mHeroPos = BXVector3::sZero;
        Running(c.state);
        mWorld.mBones[kHandBone] = hand;
        const bool found = c.found;
        const BXVector3 at = landing;
        mWorld.mRayFn = [found, at](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
            if (!found)
                return false;
            out.point = at;
            out.fraction = 0.5f;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        mbArcHit = false;
        mWorld.mMoveByAnim.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
        WebRopeRecorder ropes;
        ropes.Install(&WebRopeRecorder::PlainObject);
        ParamDescBlocks::StartWebRopeArgs args{};
        WebRopeData data;
        Module().CreateWebRope(&args, data);
        const std::vector<WebRopeCall> created = ropes.Calls(WebRopeCall::kCreate);
        EXPECT_NEAR(mWorld.mMoveByAnim.linearScales.y, c.scale, 1e-5f);
        if (c.state == WallRun::STATE_OBSTACLEHOIST && !c.found) {
            EXPECT_TRUE(created.empty());
            EXPECT_EQ(Module().GetWebRopeHandle(0), kNoGameObjHandle);
            EXPECT_EQ(mHero.NextMain(), &mHero->GetAerialFall());
            continue;
        }
        ASSERT_EQ(created.size(), 1u);
        EXPECT_LT((created[0].mData.mEndPt.GetPos() - c.end).SquaredLength(), 1e-10f);
        EXPECT_EQ(mHero.NextMain(), nullptr);
    }
}

// A rush landing on a wall: the start point stands 0.25 off the wall; from
// another module the run is requested to start in SwingToWallRun, while
// running it restarts there.
TEST_F(VantorWallRunTest, ForceWallRunFromARushOrWhileRunning)
{
    mHero.Run(&mHero->GetWebRush());
    const BXVector3 normal(1.0f, 0.0f, 0.0f);
    Module().ForceWallRun(BXVector3(2.0f, 1.0f, 0.0f), normal);
    EXPECT_EQ(mHero.NextMain(), &Module());
    EXPECT_EQ(Module().GetStartState(), WallRun::STATE_SWINGTOWALLRUN);
    EXPECT_FLOAT_EQ(Module().GetWallPoint().x, 2.25f);
    EXPECT_FLOAT_EQ(Module().GetWallNormal().x, 1.0f);

    Running(WallRun::STATE_WALLRUN);
    mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    Module().ForceWallRun(BXVector3::sZero, normal);
    EXPECT_EQ(NextState(), WallRun::STATE_SWINGTOWALLRUN);
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

// A surface change turns the hero by the change cue's progress: a cue
// without animation (no length, or a negative one) turns him at once, and
// a time past either end is held there, so the frame is never NaN.
TEST_F(VantorWallRunTest, SurfaceChangeRatioStaysFinite)
{
    struct Case {
        float time;
        float duration;
        float ratio;
    } const cases[] = {
        {0.0f, 0.0f, 1.0f},   {0.3f, 0.0f, 1.0f}, {0.0f, 1e-7f, 1.0f}, {0.2f, -0.5f, 1.0f},
        {0.25f, 1.0f, 0.25f}, {1.5f, 1.0f, 1.0f}, {-0.1f, 1.0f, 0.0f}, {std::nanf(""), 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float ratio = WallRun::SurfaceChangeRatio(c.time, c.duration);
        EXPECT_FLOAT_EQ(ratio, c.ratio) << c.time << " / " << c.duration;
        BXMatrix3 from;
        from.FromUpAndWantedAt(BXVector3(0.0f, 0.0f, 1.0f), BXVector3(0.0f, 1.0f, 0.0f));
        BXMatrix3 to;
        to.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, -1.0f));
        BXMatrix3 ori;
        ori.Slerp(from, to, ratio);
        EXPECT_FALSE(std::isnan(ori.GetUp().x) || std::isnan(ori.GetAt().y)) << c.time << " / " << c.duration;
    }
}

// The run's start up a wall facing -z: head-on (within the 0.8 band,
// boundary included) straight up; along the wall 60 degrees off vertical on
// the side he travels; in between by the arrival's slant. Always on the
// wall's plane and of unit length.
TEST_F(VantorWallRunTest, HeadOnArrivalRunsStraightUpParallelArrivalDiagonally)
{
    struct Case {
        const char* name;
        BXVector3 front;
        float offVertical;
    };
    const BXVector3 n(0.0f, 0.0f, -1.0f);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const float maxAngle = WallRun::kfMaxRunAngle;
    const Case cases[] = {
        {"head-on", BXVector3(0.0f, 0.0f, 1.0f), 0.0f},
        {"head-on band's edge", BXVector3(0.6f, 0.0f, 0.8f), 0.0f},
        {"along +x", BXVector3(1.0f, 0.0f, 0.0f), maxAngle},
        {"along -x", BXVector3(-1.0f, 0.0f, 0.0f), -maxAngle},
        {"slanted 0.6 toward +x", BXVector3(0.8f, 0.0f, 0.6f), 0.4f * maxAngle},
        {"slanted 0.6 toward -x", BXVector3(-0.8f, 0.0f, 0.6f), -0.4f * maxAngle},
    };
    for (const Case& c : cases) {
        const BXVector3 w = WallRun::StartRunDirection(c.front, n);
        EXPECT_NEAR(w.Length(), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(w * n, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(w * up, std::cos(c.offVertical), 1e-5f) << c.name;
        // Leaning the way he travels (x), by the angle's sine.
        EXPECT_NEAR(w.x, std::sin(c.offVertical), 1e-5f) << c.name;
    }
}

// How each cue's end carries the run on: the cue it chains (with the
// chaining flags and start time), the state it asks for, or the module the
// hero goes to. The loop's first animation lasts 0.8 s here, so a chain
// from half the loop starts at 0.4 s.
TEST_F(VantorWallRunTest, CueEndChainTable)
{
    enum Next { NONE, FALL, GROUND, CRAWL };
    constexpr uint32_t kLoopFlags = 16;
    constexpr uint32_t kHoistEndFlags = 24;
    constexpr float kfLoop = 0.8f;
    struct Case {
        WallRun::Anims_e ended;
        int chained;
        uint32_t flags;
        float start;
        uint32_t state;
        Next next;
    } const cases[] = {
        {WallRun::AnimSwingInLevel, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimSwingInUp, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimLoopVariant, WallRun::AnimLoop, kLoopFlags, 0.0f, BaseObject::kNoState, NONE},
        {WallRun::AnimFromCrawl, WallRun::AnimLoop, kLoopFlags, kfLoop * 0.5f, BaseObject::kNoState, NONE},
        {WallRun::AnimTopOut, -1, 0, 0.0f, BaseObject::kNoState, FALL},
        {WallRun::AnimLowHoist, WallRun::AnimLowHoistEnd, kHoistEndFlags, 0.0f, BaseObject::kNoState, NONE},
        {WallRun::AnimHighHoist, WallRun::AnimHighHoistEnd, kHoistEndFlags, 0.0f, BaseObject::kNoState, NONE},
        {WallRun::AnimLowHoistEnd, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimHighHoistEnd, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimHighHoistRecover, WallRun::AnimLoop, kLoopFlags, kfLoop * 0.5f, BaseObject::kNoState, NONE},
        {WallRun::AnimDrop, WallRun::AnimLoop, kLoopFlags, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimChangeEnd, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimWallToWall, -1, 0, 0.0f, WallRun::STATE_WALLRUN, NONE},
        {WallRun::AnimWallToFloor, -1, 0, 0.0f, BaseObject::kNoState, GROUND},
        {WallRun::AnimWallToCeiling, -1, 0, 0.0f, BaseObject::kNoState, CRAWL},
    };
    mWorld.mfAnimDuration = kfLoop;
    // Ground just below: his fall would meet it, so the aerial fall does not
    // take him.
    AddBox(Box{BXVector3(-50.0f, -5.0f, -50.0f), BXVector3(50.0f, -0.2f, 50.0f)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ended);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Running(WallRun::STATE_OBSTACLEHOIST);
        mWorld.mParams.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        AnimCueEnd_MsgData end;
        end.muiCue = Module().GetAnim(c.ended);
        EXPECT_EQ(Module().HandleAnimEnd(&end), 1u);
        if (c.chained >= 0) {
            EXPECT_EQ(end.muiNextCue, Module().GetAnim(static_cast<WallRun::Anims_e>(c.chained)));
            EXPECT_EQ(end.muiFlags, c.flags);
            EXPECT_FLOAT_EQ(end.mfStartTime, c.start);
        } else {
            EXPECT_EQ(end.muiNextCue, kNoResourceHandle);
        }
        EXPECT_EQ(NextState(), c.state);
        BaseModule* const modules[] = {nullptr, &mHero->GetFall(), &mHero->GetGroundMove(), &mHero->GetCrawl()};
        EXPECT_EQ(mHero.NextMain(), modules[c.next]);
        // Over the top the hero falls with the fall's gravity.
        if (c.next == FALL) {
            EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f);
        }
    }
    // A cue the run does not know is left to others.
    AnimCueEnd_MsgData other;
    other.muiCue = 0x0BAD;
    EXPECT_EQ(Module().HandleAnimEnd(&other), 0u);
}

// A floor ahead (a tall face looking up, met running down the wall): the
// hero changes onto it, and the run's camera is told, released and
// replaced by the floor camera (type 18). A wall ahead keeps the camera.
TEST_F(VantorWallRunTest, FloorAheadSwitchesToTheFloorCamera)
{
    constexpr uint32_t kMsgCameraOverride = 0xB6E55EFC;
    struct CameraOverride {
        uint8_t muiType;
        uint32_t mhCamera;
    };
    constexpr uint8_t kRunCameraType = 16;
    constexpr uint8_t kFloorCameraType = 18;
    const GameObjHandle runCamera = AddObject(BXVector3::sZero, 0)->GetHandle();
    const GameObjHandle floorCamera = AddObject(BXVector3::sZero, 0)->GetHandle();
    CameraOverride run{kRunCameraType, runCamera};
    mHero->HandleMessage(kMsgCameraOverride, &run);
    CameraOverride floor{kFloorCameraType, floorCamera};
    mHero->HandleMessage(kMsgCameraOverride, &floor);
    for (const GameObjHandle camera : {runCamera, floorCamera})
        mWorld.mAnswers[camera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
    struct Case {
        const char* name;
        BXVector3 front;
        BXVector3 face;
        bool floor;
    } const cases[] = {
        {"floor below", BXVector3(0.0f, -1.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), true},
        {"wall beside", BXVector3(1.0f, 0.0f, 0.0f), BXVector3(-1.0f, 0.0f, 0.0f), false},
    };
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BXMatrix4 m;
        m.SetIdentity();
        m.SetRow(0, wallNormal.Cross(c.front));
        m.SetRow(1, wallNormal);
        m.SetRow(2, c.front);
        m.SetRow(3, BXVector3::sZero);
        PlayerData::smHeroPos = m;
        mHeroPos = BXVector3::sZero;
        Running(WallRun::STATE_WALLRUN);
        const BXVector3 face = c.face;
        mWorld.mRayFn = [face](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            out.fraction = 1.0f / BXVector3(in.rayVector).Length();
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * out.fraction;
            out.normal = face;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        mbArcHit = false;
        mWorld.mMessages.clear();
        mWorld.mSendSizes[WallRun::kMsgCamToFloor] = 1;
        Module().CheckObstacleTransitions();
        EXPECT_EQ(NextState(), WallRun::STATE_CHANGESURFACE);
        const auto told = mWorld.Of(WallRun::kMsgCamToFloor);
        const auto released = mWorld.Of(CameraMsg::kUnregister);
        const auto registered = mWorld.Of(CameraMsg::kRegister);
        if (!c.floor) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(released.empty());
            EXPECT_TRUE(registered.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].to, runCamera);
        EXPECT_EQ(told[0].payload.at(0), 1u);
        ASSERT_EQ(released.size(), 1u);
        GameObjHandle camera = kNoGameObjHandle;
        std::memcpy(&camera, released[0].payload.data() + 8, sizeof(camera));
        EXPECT_EQ(camera, runCamera);
        ASSERT_EQ(registered.size(), 1u);
        std::memcpy(&camera, registered[0].payload.data() + 8, sizeof(camera));
        EXPECT_EQ(camera, floorCamera);
    }
}

// Letting go of the swing input while hoisting over an obstacle falls;
// held, the hoist goes on.
TEST_F(VantorWallRunTest, ReleaseDuringAHoistFalls)
{
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    AddBox(Box{BXVector3(-50.0f, -5.0f, -50.0f), BXVector3(50.0f, -0.2f, 50.0f)});
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "released");
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        BXMatrix4 m;
        m.SetIdentity();
        m.SetRow(0, BXVector3(-1.0f, 0.0f, 0.0f));
        m.SetRow(1, wallNormal);
        m.SetRow(2, BXVector3(0.0f, 1.0f, 0.0f));
        PlayerData::smHeroPos = m;
        Running(WallRun::STATE_WALLRUN);
        FakeHero::Enter(Module(), WallRun::STATE_OBSTACLEHOIST);
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        mfWebSwing = held ? 1.0f : 0.0f;
        FakeHero::Update(Module(), WallRun::STATE_OBSTACLEHOIST, kfStep);
        EXPECT_EQ(mHero.NextMain(), held ? nullptr : &mHero->GetFall());
    }
}

// The tower: a wall facing -z, climbed straight up at the run's speed (or
// along it, or down it), with one feature each. Every frame the probe looks
// ahead (the arc test sweeps its quarter circle over the boxes), the run
// updates, the body moves by its velocity, and the surface probe runs after
// the step. The trace: every fourth frame and each frame the state changes,
// the frame, where the hero is after the step, what the probe saw as the
// frame began (its kind, and a hoist's height and depth scales) and the
// state he is in.
//  - low ledge (1.2 out, 1 thick, its underside 3 up): hoisted over (Low)
//    once within the low reach plus 0.1;
//  - high ledge (1.2 out, 2.5 thick): hoisted over (High) as soon as the
//    probe meets it;
//  - side wall across the run along the wall: a change onto it (Wall)
//    within 2.2;
//  - overhang (a block out 10 from the wall from 6 up): onto the ceiling, or
//    over the top when carrying someone;
//  - top edge at 5 up: no wall under the probe, no surface to drop onto,
//    so over the top;
//  - floor, running down from 5 up: onto the floor.
TEST_F(VantorWallRunTest, TowerGoldenTraces)
{
    constexpr float kfDt = 1.0f / 64.0f;
    constexpr int kMostFrames = 200;
    constexpr int kEvery = 4;
    constexpr uint32_t kArcSteps = 64;
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 along(1.0f, 0.0f, 0.0f);
    const Box face{BXVector3(-20.0f, -1.0f, 0.0f), BXVector3(20.0f, 30.0f, 10.0f)};
    const Box low{BXVector3(-20.0f, 3.0f, -1.2f), BXVector3(20.0f, 4.0f, 0.0f)};
    const Box high{BXVector3(-20.0f, 3.0f, -1.2f), BXVector3(20.0f, 5.5f, 0.0f)};
    const Box side{BXVector3(4.0f, -1.0f, -10.0f), BXVector3(14.0f, 30.0f, 0.0f)};
    const Box roof{BXVector3(-20.0f, 6.0f, -10.0f), BXVector3(20.0f, 30.0f, 0.0f)};
    const Box shortFace{BXVector3(-20.0f, -1.0f, 0.0f), BXVector3(20.0f, 5.0f, 10.0f)};
    const Box floor{BXVector3(-20.0f, -10.0f, -10.0f), BXVector3(20.0f, 0.0f, 0.0f)};
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        BXVector3 start;
        BXVector3 front;
        bool backpack;
        std::vector<std::string> golden;
    };
    const Case cases[] = {
        {"low ledge", {face, low}, BXVector3(0.0f, 0.0f, -0.01f), up, false, {
             "0 0.000 0.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 0.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 0.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 0.000 1.219 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 0.000 1.594 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 0.000 1.969 -0.100 kind 0 scales 1.000 1.000 state 1",
             "21 0.000 2.062 -0.100 kind 2 scales 1.022 1.031 state 2",
         }},
        {"high ledge", {face, high}, BXVector3(0.0f, 0.0f, -0.01f), up, false, {
             "0 0.000 0.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 0.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 0.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "9 0.000 0.938 -0.100 kind 3 scales 0.826 1.078 state 2",
         }},
        {"side wall", {face, side}, BXVector3(0.0f, 2.0f, -0.01f), along, false, {
             "0 0.094 2.000 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.469 2.000 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.844 2.000 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 1.219 2.000 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 1.594 2.000 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 1.969 2.000 -0.100 kind 4 scales 1.000 1.000 state 4",
         }},
        {"overhang", {face, roof}, BXVector3(0.0f, 0.0f, -0.01f), up, false, {
             "0 0.000 0.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 0.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 0.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 0.000 1.219 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 0.000 1.594 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 0.000 1.969 -0.100 kind 0 scales 1.000 1.000 state 1",
             "24 0.000 2.344 -0.100 kind 0 scales 1.000 1.000 state 1",
             "28 0.000 2.719 -0.100 kind 0 scales 1.000 1.000 state 1",
             "32 0.000 3.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "36 0.000 3.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "40 0.000 3.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "41 0.000 3.938 -0.100 kind 6 scales 1.000 1.000 state 4",
         }},
        {"overhang with a backpack", {face, roof}, BXVector3(0.0f, 0.0f, -0.01f), up, true, {
             "0 0.000 0.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 0.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 0.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 0.000 1.219 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 0.000 1.594 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 0.000 1.969 -0.100 kind 0 scales 1.000 1.000 state 1",
             "24 0.000 2.344 -0.100 kind 0 scales 1.000 1.000 state 1",
             "28 0.000 2.719 -0.100 kind 0 scales 1.000 1.000 state 1",
             "32 0.000 3.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "36 0.000 3.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "40 0.000 3.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "41 0.000 3.938 -0.100 kind 6 scales 1.000 1.000 state 3",
         }},
        {"top edge", {shortFace}, BXVector3(0.0f, 0.0f, -0.01f), up, false, {
             "0 0.000 0.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 0.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 0.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 0.000 1.219 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 0.000 1.594 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 0.000 1.969 -0.100 kind 0 scales 1.000 1.000 state 1",
             "24 0.000 2.344 -0.100 kind 0 scales 1.000 1.000 state 1",
             "28 0.000 2.719 -0.100 kind 0 scales 1.000 1.000 state 1",
             "32 0.000 3.094 -0.100 kind 0 scales 1.000 1.000 state 1",
             "36 0.000 3.469 -0.100 kind 0 scales 1.000 1.000 state 1",
             "40 0.000 3.844 -0.100 kind 0 scales 1.000 1.000 state 1",
             "44 0.000 4.219 -0.100 kind 0 scales 1.000 1.000 state 1",
             "45 0.000 4.312 -0.100 kind 0 scales 1.000 1.000 state 3",
         }},
        {"floor", {face, floor}, BXVector3(0.0f, 5.0f, -0.01f), -up, false, {
             "0 0.000 4.906 -0.100 kind 0 scales 1.000 1.000 state 1",
             "4 0.000 4.531 -0.100 kind 0 scales 1.000 1.000 state 1",
             "8 0.000 4.156 -0.100 kind 0 scales 1.000 1.000 state 1",
             "12 0.000 3.781 -0.100 kind 0 scales 1.000 1.000 state 1",
             "16 0.000 3.406 -0.100 kind 0 scales 1.000 1.000 state 1",
             "20 0.000 3.031 -0.100 kind 0 scales 1.000 1.000 state 1",
             "24 0.000 2.656 -0.100 kind 0 scales 1.000 1.000 state 1",
             "28 0.000 2.281 -0.100 kind 0 scales 1.000 1.000 state 1",
             "30 0.000 2.094 -0.100 kind 5 scales 1.000 1.000 state 4",
         }},
    };
    // The arc meets the boxes where a chord of its sweep first enters one.
    static const FakeHeroWorld::RayFn* rays = nullptr;
    rays = &mWorld.mRayFn;
    gpAPIPhysic->TestArcCircleCollision_Deprecated = [](const TestArcCircleCollisionInputData& arc, float&,
                                                        BUVector3& point) {
        const BXVector3 centre = arc.centre;
        BXVector3 a = BXVector3(arc.pointA) - centre;
        BXVector3 b = BXVector3(arc.pointB) - centre;
        a.Normalize();
        b.Normalize();
        const float angle = std::acos(std::clamp(a * b, -1.0f, 1.0f));
        BXVector3 toward = b - a * (a * b);
        toward.Normalize();
        BXVector3 from = centre + a * arc.radius;
        for (uint32_t i = 1; i <= kArcSteps; ++i) {
            const float t = angle * static_cast<float>(i) / kArcSteps;
            const BXVector3 to = centre + (a * std::cos(t) + toward * std::sin(t)) * arc.radius;
            PSRayIntersectionIn in;
            in.start = from;
            in.rayVector = to - from;
            in.environmentMask = arc.envMask;
            PSRayIntersectionOut out;
            if ((*rays)(in, out)) {
                point = out.point;
                return true;
            }
            from = to;
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mBoxes = c.boxes;
        PlayerData::smPlayerInfo.mbBackPackOn = c.backpack ? 1 : 0;
        BXMatrix4 m;
        m.SetIdentity();
        m.SetRow(0, wallNormal.Cross(c.front));
        m.SetRow(1, wallNormal);
        m.SetRow(2, c.front);
        m.SetRow(3, c.start);
        PlayerData::smHeroPos = m;
        mHeroPos = c.start;
        Running(WallRun::STATE_WALLRUN);
        FakeHero::Enter(Module(), WallRun::STATE_WALLRUN);
        Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        std::vector<std::string> trace;
        uint32_t state = WallRun::STATE_WALLRUN;
        for (int frame = 0; frame < kMostFrames && state == WallRun::STATE_WALLRUN && mHero.NextMain() == nullptr;
             ++frame) {
            WallRun::ObstacleInfo info;
            const WallRun::ObstacleKind kind = Module().GetObstacleInRange(&info);
            FakeHero::Update(Module(), state, kfDt);
            PSRedirector_Base_MsgData step;
            step.step = kfDt;
            Module().HandlePhysicPreUpdate(&step);
            mHeroPos = mHeroPos + BXVector3(mWorld.mVelocity) * kfDt;
            m.SetRow(3, mHeroPos);
            PlayerData::smHeroPos = m;
            Module().HandlePhysicPostUpdate(&step);
            const uint32_t next = NextState();
            if (next != BaseObject::kNoState) {
                Module().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
                if (const BaseObjectStateEntry* entry = Module().GetStateEntry(state); entry && entry->mExit)
                    (Module().*(entry->mExit))(next);
                FakeHero::SetState(Module(), next);
                if (const BaseObjectStateEntry* entry = Module().GetStateEntry(next); entry && entry->mEnter)
                    (Module().*(entry->mEnter))(state);
                state = next;
            }
            if (frame % kEvery != 0 && next == BaseObject::kNoState && mHero.NextMain() == nullptr)
                continue;
            char line[160];
            std::snprintf(line, sizeof(line), "%d %.3f %.3f %.3f kind %d scales %.3f %.3f state %u%s", frame,
                          mHeroPos.x, mHeroPos.y, mHeroPos.z, static_cast<int>(kind), info.fHeightScale,
                          info.fDepthScale, state, mHero.NextMain() == &mHero->GetCrawl() ? " crawl" : "");
            trace.push_back(line);
        }
        if (trace != c.golden)
            for (const std::string& line : trace)
                std::printf("             \"%s\",\n", line.c_str());
        EXPECT_EQ(trace, c.golden);
    }
}

} // namespace

} // namespace VantorWallRunTest_cpp
