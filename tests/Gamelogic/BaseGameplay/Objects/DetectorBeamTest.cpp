/*
 * Drives detector beam and laser objects through messages, actions and frames, and checks what
 * they do in a scripted world. The fixture copies the engine's 3D object, physics and resource
 * call tables, replaces some entries and points the globals at the copies, so rays and bone
 * placements land in fixture members. A test shapes the rotation and vision blocks first and
 * builds the beam second, because the beam reads them while it is made. It then scripts ray
 * answers, steps frames and compares fired ids, logged rays and placed bones. TearDown puts the
 * globals back before the copies die.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Objects/DetectorBeam.h"
#include "Gamelogic/BaseGameplay/Objects/LaserVisual.h"

namespace DetectorBeamTest_cpp {

// A beam object whose source bone sits at the origin looking down +Z (right
// +X, up +Y), rotation and vision blocks as named resources, scripted rays
// (every query logged), the hero with a body primitive, and bone
// placements logged.
class DetectorBeamTest : public TriggerFixture {
protected:
    // These two names double as resource handles: the lookup stub returns the name itself, and
    // GetParamBlock recognises the block by it.
    static constexpr uint32_t kRotationName = 0xB10C0001;
    static constexpr uint32_t kVisionName = 0xB10C0002;
    static constexpr uint32_t kSourceBoneName = 0xB0E0001;
    static constexpr uint32_t kEndBoneName = 0xB0E0002;
    static constexpr uint32_t kSourceBone = 3;
    static constexpr uint32_t kEndBone = 4;
    static constexpr uint32_t kHeroPrim = 7;
    // Each list gets its own id, all sent to kTarget, so the fired ids tell which list ran and in
    // what order.
    static constexpr uint32_t kOnDetect = 0xD001;
    static constexpr uint32_t kOnActivate = 0xD002;
    static constexpr uint32_t kOnDetectDeactivate = 0xD003;
    static constexpr uint32_t kOnDetectAlert = 0xD004;
    static constexpr uint32_t kOnLaserOn = 0xD005;
    static constexpr uint32_t kOnLaserOff = 0xD006;
    // An eighth of a second is exact in binary, so eight frames add up to exactly 1 s and a 30
    // degree per second sweep moves exactly 3.75 degrees a frame.
    static constexpr float kStep = 0.125f;

    struct Placement {
        uint32_t bone;
        BUVector3 position;
    };
    using RayScript = std::function<void(const PSRayIntersectionIn&, PSRayIntersectionOut&)>;

    // The replaced API entries are lambdas without captures, so they reach the running test
    // through here. The cast is unchecked and holds only while the current fixture is a
    // DetectorBeamTest.
    static DetectorBeamTest& W() { return static_cast<DetectorBeamTest&>(*Self()); }

    void SetUp() override
    {
        // The base set-up has to come first, since the tables copied below are whatever the
        // globals point at after it. Copying whole tables keeps the entries that are not replaced.
        TriggerFixture::SetUp();
        mpPrev3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kSourceBoneName ? kSourceBone : crc == kEndBoneName ? kEndBone : GLAPI3dObj::kNoBone;
        };
        // The pose is the same for whichever bone is asked; only the index is logged. Callers may
        // pass null for the vectors they do not need.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            W().mBoneReads.push_back(bone);
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = W().mBonePos;
        };
        // Only the bone and the position are kept; the axes passed in are ignored, so tests can
        // check where an end bone went but not how it was turned.
        m3dObj.BoneSetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3*, const BUVector3*,
                                    const BUVector3* position) { W().mPlaced.push_back({bone, *position}); };
        gpAPI3dObj = &m3dObj;
        mpPrevPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // The query is logged before the script runs, so mRays holds rays that hit nothing too.
        // The return value follows the result the script left: 1 for a hit, 0 for kResultNone.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            W().mRays.push_back(in);
            if (W().mRayScript)
                W().mRayScript(in, out);
            return out.result != PSRayIntersectionOut::kResultNone ? 1u : 0u;
        };
        // The request is only logged and never answered here; a test plays the physics side by
        // sending the ray result message itself.
        mPhysic.RayIntersectRequest = [](const PSRayIntersectionIn& in) -> unsigned int {
            W().mRequests.push_back(in);
            return 1;
        };
        // Only the hero's primitive reports mHeroBody. Its index reaches the beam through the
        // hero's reply to kMsgGetMainColPrim, so a beam asking for another primitive would get the
        // origin.
        mPhysic.ColPrimGetWorldPos = [](GameObjHandle, GetObjParams*, unsigned int prim, BUVector3& out) {
            out = prim == kHeroPrim ? W().mHeroBody : BUVector3(0.0f, 0.0f, 0.0f);
        };
        mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int, BUVector3& out) {
            out = BUVector3(0.3f, 0.6f, 0.0f);
        };
        gpAPIPhysic = &mPhysic;
        mpPrevResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type != CM_RESOURCE_PARAM_BLOCK)
                return kNoResourceHandle;
            // Clearing mbHasRotation or mbHasVision makes that block impossible to find, which is
            // how tests take a block away without touching its data.
            return (crc == kRotationName && W().mbHasRotation) || (crc == kVisionName && W().mbHasVision)
                       ? crc
                       : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            if (index != 0)
                return nullptr;
            return resource == kRotationName ? &W().mRotation : resource == kVisionName ? &W().mVision : nullptr;
        };
        gpAPIResource = &mResource;
        mHero = Recorder("hero", 0x4E20);
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        // The player info is static and outlives a test, so the flags are cleared here in case an
        // earlier test, such as HiddenHeroRule, left them set.
        PlayerData::smPlayerInfo.mabSightFlags[0] = 0;
        PlayerData::smPlayerInfo.mabSightFlags[1] = 0;
        Logic(mHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == DetectorBeam::kMsgGetMainColPrim)
                *static_cast<uint32_t*>(data) = kHeroPrim;
            return 1;
        };
        mSource = Recorder("source", 0x50C);
        // The amplitude is the full width of the sweep: 60 degrees means from -30 to +30, which
        // takes 2 s at 30 degrees per second. The range of 0 in the vision block below selects the
        // default range.
        SetRotation(30.0f, 1.0f, true, 60.0f, 0.0f);
        SetVision(false, 0.0f);
    }

    void TearDown() override
    {
        // The blocks only borrow memory owned by mRotationWords and mVisionArgs, so the pointers
        // are dropped before those members are destroyed.
        mRotation.mpData = nullptr;
        mVision.mpData = nullptr;
        // The replacement tables are members of this fixture; the globals must stop pointing at
        // them before it goes away, and the base tear-down then sees the tables it had set up.
        gpAPIResource = mpPrevResource;
        gpAPIPhysic = mpPrevPhysic;
        gpAPI3dObj = mpPrev3dObj;
        TriggerFixture::TearDown();
    }

    void SetRotation(float speed, float pause, bool sweeps, float amplitude, float cone)
    {
        // Block fields are raw 32-bit words, so floats are stored as bit patterns. Assigning may
        // move the vector's storage, which is why mpData is set again after it.
        mRotationWords = {32, 0x707, 1, FloatBits(speed), FloatBits(pause), sweeps ? 1u : 0u, FloatBits(amplitude),
                          FloatBits(cone)};
        mRotation.mpData = reinterpret_cast<BaseArgs*>(mRotationWords.data());
    }

    void SetVision(bool ignoreHidden, float range, uint32_t endBone = kEndBoneName)
    {
        TriggerArgs vision(40);
        vision.U32(DetectorBeam::kVisIgnoreHiddenHero, ignoreHidden ? 1 : 0)
            .F32(DetectorBeam::kVisRange, range)
            .U32(DetectorBeam::kVisSourceBoneName, kSourceBoneName)
            .U32(DetectorBeam::kVisEndBoneName, endBone)
            .List(DetectorBeam::kVisOnActivate, {{kTarget, kOnActivate}})
            .List(DetectorBeam::kVisOnDetectDeactivate, {{kTarget, kOnDetectDeactivate}})
            .List(DetectorBeam::kVisOnDetectAlert, {{kTarget, kOnDetectAlert}});
        // The arguments are built in a local and copied into the member first; the pointer must
        // come from the member, because the local is gone when this returns.
        mVisionArgs = vision;
        mVision.mpData = const_cast<BaseArgs*>(mVisionArgs.Args());
    }

    GOGameObj* MakeBeam(bool deactivateOnDetect)
    {
        // The on-detect list belongs to the object's own arguments, while the activate, deactivate
        // and alert lists come from the vision block. Each call replaces mBeam, so a test needing
        // an older beam must keep its handle.
        TriggerArgs args(28);
        args.U32(DetectorBeam::kArgRotationBlockName, kRotationName)
            .U32(DetectorBeam::kArgVisionBlockName, kVisionName)
            .List(DetectorBeam::kArgOnDetect, {{kTarget, kOnDetect}})
            .U32(DetectorBeam::kArgDeactivateOnDetect, deactivateOnDetect ? 1 : 0);
        mBeam = MakeTrigger("DetectorBeam", args);
        return mBeam;
    }

    DetectorBeam& Beam() { return *As<DetectorBeam>(mBeam); }

    // The source recorder attaches the beam at the phase.
    uint32_t Attach(float phase, float angleOffset = 0.0f, uint32_t axisMode = DetectorBeam::kDefaultAxisMode)
    {
        // Attaching names the source object as well as the bone, and that object is the one told
        // about detections later.
        DetectorBeam::Attach_MsgData attach{mSource->GetHandle(), kSourceBone, axisMode, 0, phase, angleOffset};
        return Send(mBeam, DetectorBeam::kMsgAttach, &attach);
    }

    // The beam ray (objects and environment) meets the hero; sight rays
    // meet nothing.
    void HeroOnTheBeam()
    {
        // An object mask of 0 marks a sight ray, which is left unanswered. The fraction 0.5 and
        // the point at z 50 agree with each other for the default 100 unit range.
        mRayScript = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            if (in.objectMask == 0)
                return;
            out.result = PSRayIntersectionOut::kResultObject;
            out.object = W().mHero->GetHandle();
            out.fraction = 0.5f;
            out.point = BUVector3(0.0f, 0.0f, 50.0f);
        };
    }

    size_t CountOf(const std::vector<uint32_t>& fired, uint32_t id)
    {
        size_t count = 0;
        for (uint32_t f : fired)
            count += f == id;
        return count;
    }

    API3dObj m3dObj{};
    API3dObj* mpPrev3dObj = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPrevPhysic = nullptr;
    APIResource mResource{};
    APIResource* mpPrevResource = nullptr;
    std::vector<uint32_t> mRotationWords;
    GLParamBlock mRotation{};
    // The size here is only a placeholder; SetVision replaces the whole object during SetUp.
    TriggerArgs mVisionArgs{12};
    GLParamBlock mVision{};
    bool mbHasRotation = true;
    bool mbHasVision = true;
    BUVector3 mBonePos{0.0f, 0.0f, 0.0f};
    BUVector3 mHeroBody{0.0f, 0.0f, 0.0f};
    RayScript mRayScript;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<PSRayIntersectionIn> mRequests;
    std::vector<Placement> mPlaced;
    std::vector<uint32_t> mBoneReads;
    GOGameObj* mHero = nullptr;
    GOGameObj* mSource = nullptr;
    GOGameObj* mBeam = nullptr;
};

TEST_F(DetectorBeamTest, InitReadsTheBlocksAndEntersActive)
{
    SetVision(false, 40.0f);
    MakeBeam(true);
    EXPECT_EQ(Beam().GetSourceBone(), kSourceBone);
    EXPECT_EQ(Beam().GetEndBone(), kEndBone);
    EXPECT_FLOAT_EQ(Beam().GetRange(), 40.0f);
    EXPECT_FLOAT_EQ(Beam().GetSweepSpeed(), 30.0f);
    // The sweep starts at the centre, so half of the 60 degree amplitude already counts as
    // travelled.
    EXPECT_FLOAT_EQ(Beam().GetSweepTravel(), 30.0f);
    // The values above are there as soon as the beam is made, but the active state and its
    // activate list come with the first frame.
    Frame(mBeam, kStep);
    EXPECT_EQ(CurrentState(mBeam), DetectorBeam::kStateActive);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnActivate}));
    // A range of 0 or less is the default.
    SetVision(false, -1.0f);
    MakeBeam(true);
    EXPECT_FLOAT_EQ(Beam().GetRange(), DetectorBeam::kfDefaultRange);
}

// Speed 30, amplitude 60, pause 1: a six-second cycle from the centre.
TEST_F(DetectorBeamTest, AttachPhasePlacesTheSweepInItsCycle)
{
    struct Case {
        float phase;
        float angle;
        float speed;
        float pause;
        float travel;
    };
    // Phase times 6 s gives the point in the cycle: 1 s out to +30, 1 s pause, 2 s across to -30,
    // 1 s pause, 1 s back. Phase 0.1 is 0.6 s, so 18 degrees, and travel counts from the last end:
    // 18 + 30 = 48. Phase 0.25 is 1.5 s, halfway through the first pause, with the speed already
    // reversed and the travel back at 0.
    const Case cases[] = {
        {0.1f, 18.0f, 30.0f, 0.0f, 48.0f},   {0.25f, 30.0f, -30.0f, 0.5f, 0.0f},
        {0.5f, 0.0f, -30.0f, 0.0f, 30.0f},   {0.75f, -30.0f, 30.0f, 0.5f, 0.0f},
        {0.9f, -18.0f, 30.0f, 0.0f, 12.0f},  {0.0f, 0.0f, 30.0f, 0.0f, 30.0f},
        {1.0f, 0.0f, 30.0f, 0.0f, 30.0f},
    };
    for (const Case& test : cases) {
        MakeBeam(true);
        EXPECT_EQ(Attach(test.phase), 1u);
        EXPECT_NEAR(Beam().GetSweepAngle(), test.angle, 1e-3f) << test.phase;
        EXPECT_FLOAT_EQ(Beam().GetSweepSpeed(), test.speed) << test.phase;
        EXPECT_NEAR(Beam().GetPauseTimer(), test.pause, 1e-4f) << test.phase;
        EXPECT_NEAR(Beam().GetSweepTravel(), test.travel, 1e-3f) << test.phase;
        EXPECT_EQ(Beam().GetSource(), mSource->GetHandle());
    }
    // An attach message without data is refused with 0.
    MakeBeam(true);
    EXPECT_EQ(Send(mBeam, DetectorBeam::kMsgAttach, nullptr), 0u);
}

// The beam ray leaves the bone rotated about its up axis by the sweep
// angle (mode 2) or about its right axis (mode 1); the two ends of the
// sweep mirror each other.
TEST_F(DetectorBeamTest, AttachAimsTheRayAlongTheSweep)
{
    // The handle is kept because the second MakeBeam replaces mBeam, and the first ray must name
    // the first beam as its requester.
    const GameObjHandle first = MakeBeam(true)->GetHandle();
    mRays.clear();
    Attach(0.25f);
    MakeBeam(true);
    Attach(0.75f);
    // Two rays from two attaches: attaching casts one at once, without waiting for a frame, and
    // making the second beam casts none.
    ASSERT_EQ(mRays.size(), 2u);
    const BUVector3 ray = mRays[0].rayVector;
    // At 30 degrees the 100 unit ray splits into 50 sideways and about 86.6 forward. The absolute
    // value leaves the turning direction open; the mirror check below only ties the two ends
    // together.
    EXPECT_NEAR(std::fabs(ray.x), 100.0f * std::sin(30.0f * 3.14159265f / 180.0f), 1e-2f);
    EXPECT_NEAR(ray.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ray.z, 100.0f * std::cos(30.0f * 3.14159265f / 180.0f), 1e-2f);
    EXPECT_NEAR(mRays[1].rayVector.x, -ray.x, 1e-3f);
    EXPECT_EQ(mRays[0].flags, DetectorBeam::kRayFlags);
    EXPECT_EQ(mRays[0].objectMask, DetectorBeam::kRayObjectMask);
    EXPECT_EQ(mRays[0].environmentMask, DetectorBeam::kRayEnvironmentMask);
    EXPECT_EQ(mRays[0].ignoredObject, mSource->GetHandle());
    EXPECT_EQ(mRays[0].requester, first);
    MakeBeam(true);
    mRays.clear();
    Attach(0.25f, 0.0f, DetectorBeam::kAxisModeRight);
    ASSERT_EQ(mRays.size(), 1u);
    EXPECT_NEAR(mRays[0].rayVector.x, 0.0f, 1e-4f);
    // In mode 1 the same 50 units appear on y instead of x.
    EXPECT_NEAR(std::fabs(mRays[0].rayVector.y), 50.0f, 1e-2f);
}

// The sweep reaches its end, holds it for the pause and turns back.
TEST_F(DetectorBeamTest, SweepPausesAtTheEnds)
{
    MakeBeam(true);
    // Eight frames of 3.75 degrees reach +30. The speed flips on arrival, before the pause has run
    // out, so a negative speed does not mean the beam is already moving.
    for (int i = 0; i < 8; ++i)
        Frame(mBeam, kStep);
    EXPECT_FLOAT_EQ(Beam().GetSweepAngle(), 30.0f);
    EXPECT_FLOAT_EQ(Beam().GetSweepSpeed(), -30.0f);
    // Seven frames use 0.875 s of the 1 s pause. The eighth finishes it and moves in the same
    // frame: 30 - 3.75 = 26.25.
    for (int i = 0; i < 7; ++i)
        Frame(mBeam, kStep);
    EXPECT_FLOAT_EQ(Beam().GetSweepAngle(), 30.0f);
    Frame(mBeam, kStep);
    EXPECT_FLOAT_EQ(Beam().GetSweepAngle(), 26.25f);
}

// One step of 0.2 a frame whatever the frame time, turning at +-1.
TEST_F(DetectorBeamTest, WobbleStepsPerFrame)
{
    MakeBeam(true);
    // Frame times from a millisecond to two seconds must give the same step, so the wobble goes
    // from 1 to about 0 in these five frames.
    const float steps[] = {0.001f, 0.5f, 0.03f, 2.0f, kStep};
    float expected = 1.0f;
    for (float dt : steps) {
        Frame(mBeam, dt);
        expected -= 0.2f;
        EXPECT_NEAR(Beam().GetWobble(), expected, 1e-5f) << dt;
    }
    float lowest = 1.0f;
    float previous = Beam().GetWobble();
    for (int i = 0; i < 12; ++i) {
        Frame(mBeam, kStep);
        const float wobble = Beam().GetWobble();
        EXPECT_LE(std::fabs(wobble), 1.0f);
        EXPECT_LE(std::fabs(wobble - previous), 0.2f + 1e-5f);
        lowest = std::min(lowest, wobble);
        previous = wobble;
    }
    // From about 0, five more frames reach -1 and the other seven climb back towards 0.4. Since
    // 0.2 is not exact in binary, the bound on the final value is loose and only shows that the
    // wobble turned round.
    EXPECT_FLOAT_EQ(lowest, -1.0f);
    EXPECT_GT(previous, -0.5f);
}

// Re-arming beam: the hero on the beam all the time is detected once per
// cool-down; detections during it are dropped.
TEST_F(DetectorBeamTest, DetectionRearmsAfterTheCoolDown)
{
    MakeBeam(false);
    Attach(0.0f);
    HeroOnTheBeam();
    // Ids and log entries collected so far are thrown away, so the counts below cover just the 16
    // frames, 2 s in all.
    Fired();
    mLog.clear();
    for (int i = 0; i < 16; ++i)
        Frame(mBeam, kStep);
    const std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(CountOf(fired, kOnDetect), 2u);
    EXPECT_EQ(CountOf(fired, kOnDetectAlert), 2u);
    EXPECT_EQ(CountOf(fired, kOnDetectDeactivate), 0u);
    // The source hears of a detection as often as the list fires; dropped detections during the
    // cool-down do not reach it either.
    EXPECT_EQ(Count("Send source " + Hex(DetectorBeam::kMsgDetected)), 2u);
    EXPECT_TRUE(IsOn(mBeam));
}

TEST_F(DetectorBeamTest, DetectionDeactivatesTheBeam)
{
    MakeBeam(true);
    HeroOnTheBeam();
    Fired();
    Frame(mBeam, kStep);
    // The order matters here: activation comes in the same frame as the detection and before it,
    // then the deactivate list, the alert list and last the object's own list.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnActivate, kOnDetectDeactivate, kOnDetectAlert, kOnDetect}));
    EXPECT_FALSE(IsOn(mBeam));
    EXPECT_TRUE(Beam().IsDetected());
    // The beam's own bone is the source: nothing is told.
    EXPECT_EQ(Count("Send source " + Hex(DetectorBeam::kMsgDetected)), 0u);
}

// A hidden hero is missed only when the beam respects hiding and the
// second flag is clear.
TEST_F(DetectorBeamTest, HiddenHeroRule)
{
    struct Case {
        uint8_t hidden;
        uint8_t second;
        bool ignoreHidden;
        bool detected;
    };
    const Case cases[] = {
        {1, 0, true, false}, {1, 0, false, true}, {1, 1, true, true}, {0, 0, true, true},
    };
    HeroOnTheBeam();
    for (const Case& test : cases) {
        // The vision block and the flags are set before the beam is made and stepped. A new beam
        // for each case keeps a cool-down from the previous one out of the result.
        SetVision(test.ignoreHidden, 0.0f);
        PlayerData::smPlayerInfo.mabSightFlags[0] = test.hidden;
        PlayerData::smPlayerInfo.mabSightFlags[1] = test.second;
        MakeBeam(false);
        Fired();
        Frame(mBeam, kStep);
        EXPECT_EQ(CountOf(Fired(), kOnDetect), test.detected ? 1u : 0u)
            << int(test.hidden) << int(test.second) << test.ignoreHidden;
    }
}

// A wall shortens the beam and places its end there; once it is gone the
// next ray is the short one and the full range comes back.
TEST_F(DetectorBeamTest, ObstacleShortensTheBeam)
{
    // With no speed, sweep or cone the ray stays straight along +Z, so z alone gives the beam's
    // length.
    SetRotation(0.0f, 0.0f, false, 0.0f, 0.0f);
    MakeBeam(true);
    mRayScript = [](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        out.result = PSRayIntersectionOut::kResultEnvironment;
        out.fraction = 0.4f;
        out.point = BUVector3(0.0f, 0.0f, 40.0f);
    };
    Frame(mBeam, kStep);
    ASSERT_FALSE(mPlaced.empty());
    EXPECT_EQ(mPlaced.back().bone, kEndBone);
    EXPECT_FLOAT_EQ(mPlaced.back().position.z, 40.0f);
    // The default range of 100 times the fraction 0.4 gives 40, matching the hit point in the
    // script.
    EXPECT_FLOAT_EQ(Beam().GetBeamLength(), 40.0f);
    mRayScript = nullptr;
    Frame(mBeam, kStep);
    // Each ray is as long as the beam was after the previous frame. This one still reaches 40 and
    // so does the end bone; finding nothing, it resets the length to 100, which the next frame
    // uses.
    EXPECT_FLOAT_EQ(mRays.back().rayVector.z, 40.0f);
    EXPECT_FLOAT_EQ(mPlaced.back().position.z, 40.0f);
    EXPECT_FLOAT_EQ(Beam().GetBeamLength(), 100.0f);
    Frame(mBeam, kStep);
    EXPECT_FLOAT_EQ(mPlaced.back().position.z, 100.0f);
}

// A cone of 20 degrees about the right axis: the fan lies in the Y-Z
// plane. The hero's body must be near the plane, inside the fan and in
// sight of the origin.
TEST_F(DetectorBeamTest, FanTestFindsTheHeroInsideTheCone)
{
    struct Case {
        BUVector3 body;
        bool wall;
        bool detected;
    };
    // The 20 degree cone reaches 10 degrees to each side. (0, 0.5, 10) is about 3 degrees off and
    // found, while (0, 5, 10) is about 27 degrees off. The other misses are 2 units off the plane,
    // behind the origin, beyond the 100 unit range, and behind a wall.
    const Case cases[] = {
        {{0.0f, 0.5f, 10.0f}, false, true},  {{0.5f, -1.0f, 20.0f}, false, true},
        {{0.0f, 5.0f, 10.0f}, false, false}, {{2.0f, 0.0f, 10.0f}, false, false},
        {{0.0f, 0.0f, -5.0f}, false, false}, {{0.0f, 0.0f, 120.0f}, false, false},
        {{0.0f, 0.5f, 10.0f}, true, false},
    };
    SetRotation(0.0f, 0.0f, false, 0.0f, 20.0f);
    for (const Case& test : cases) {
        mHeroBody = test.body;
        const bool wall = test.wall;
        // The beam ray itself never reports the hero here, so a detection can come only from the
        // fan test. The wall answers just the sight ray.
        mRayScript = [wall](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            if (in.objectMask == DetectorBeam::kSightObjectMask && wall)
                out.result = PSRayIntersectionOut::kResultEnvironment;
        };
        MakeBeam(false);
        Fired();
        mRays.clear();
        Frame(mBeam, kStep);
        EXPECT_EQ(CountOf(Fired(), kOnDetect), test.detected ? 1u : 0u)
            << test.body.x << " " << test.body.y << " " << test.body.z;
    }
    // The sight ray aims 1.2 above the hero's position, through the
    // environment only.
    ASSERT_EQ(mRays.size(), 2u);
    EXPECT_EQ(mRays[1].objectMask, 0u);
    EXPECT_EQ(mRays[1].environmentMask, DetectorBeam::kRayEnvironmentMask);
    // The body's y of 0.5 does not enter the height; the ray is aimed from the hero object's
    // position, not from its primitive.
    EXPECT_FLOAT_EQ(mRays[1].rayVector.y, DetectorBeam::kfHeroSightHeight);
}

// Missing blocks leave the beam standing still (no rotation block) or
// idle without bones, lists or rays (no vision block); an end bone the
// model lacks does the same.
TEST_F(DetectorBeamTest, MissingBlocksAndBones)
{
    mbHasRotation = false;
    MakeBeam(true);
    EXPECT_FLOAT_EQ(Beam().GetConeHalfAngle(), 0.0f);
    EXPECT_EQ(Attach(0.5f), 1u);
    // Phase 0.5 would be angle 0 with a rotation block too, so it takes these ten frames to show
    // that the beam really stands still.
    for (int i = 0; i < 10; ++i)
        Frame(mBeam, kStep);
    EXPECT_FLOAT_EQ(Beam().GetSweepAngle(), 0.0f);
    EXPECT_FALSE(mRays.empty());
    for (const PSRayIntersectionIn& ray : mRays)
        EXPECT_FLOAT_EQ(ray.rayVector.z, 100.0f);

    mbHasRotation = true;
    mbHasVision = false;
    mRays.clear();
    // Draining the ids here matters, because the beam stepped above has fired its activate list
    // and the check below expects nothing.
    Fired();
    MakeBeam(true);
    for (int i = 0; i < 4; ++i)
        Frame(mBeam, kStep);
    EXPECT_EQ(Beam().GetSourceBone(), DetectorBeam::kNoBone);
    EXPECT_FLOAT_EQ(Beam().GetRange(), DetectorBeam::kfDefaultRange);
    EXPECT_TRUE(mRays.empty());
    EXPECT_TRUE(Fired().empty());

    mbHasVision = true;
    // The stub knows no bone of this name and answers kNoBone. The hero is put on the beam, so any
    // ray cast would show up as a detection.
    SetVision(false, 0.0f, 0xBAD);
    MakeBeam(true);
    HeroOnTheBeam();
    for (int i = 0; i < 4; ++i)
        Frame(mBeam, kStep);
    EXPECT_TRUE(mRays.empty());
    EXPECT_FALSE(Beam().IsDetected());
}

TEST_F(DetectorBeamTest, SwitchActions)
{
    MakeBeam(true);
    // No frame is stepped between the actions, so switching has to take effect at once.
    EXPECT_EQ(Act(mBeam, DetectorBeam::kActionSwitchOff), 1u);
    EXPECT_FALSE(IsOn(mBeam));
    EXPECT_EQ(Act(mBeam, DetectorBeam::kActionSwitchOn), 1u);
    EXPECT_TRUE(IsOn(mBeam));
}

// The laser: a cast request sends the asynchronous ray along the start
// bone; its answer places the end bone.
TEST_F(DetectorBeamTest, LaserVisualPlacesItsEndWhereTheRayStopped)
{
    TriggerArgs args(32);
    args.U32(LaserVisual::kArgStartBoneName, kSourceBoneName)
        .U32(LaserVisual::kArgEndBoneName, kEndBoneName)
        .F32(LaserVisual::kArgLength, 20.0f)
        .List(LaserVisual::kArgOnActivate, {{kTarget, kOnLaserOn}})
        .List(LaserVisual::kArgOnDeactivate, {{kTarget, kOnLaserOff}});
    GOGameObj* laser = MakeTrigger("LaserVisual", args);
    // One frame brings the laser into its active state, which fires the activate list.
    Frame(laser, kStep);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnLaserOn}));
    mBonePos = BUVector3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Send(laser, LaserVisual::kMsgCast, nullptr), 1u);
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_FLOAT_EQ(mRequests[0].start.y, 2.0f);
    EXPECT_FLOAT_EQ(mRequests[0].rayVector.z, 20.0f);
    EXPECT_EQ(mRequests[0].requester, laser->GetHandle());
    EXPECT_EQ(mRequests[0].flags, LaserVisual::kRayFlags);

    PSRayIntersectionOut result;
    result.result = PSRayIntersectionOut::kResultEnvironment;
    result.fraction = 0.25f;
    Send(laser, LaserVisual::kMsgRayResult, &result);
    ASSERT_FALSE(mPlaced.empty());
    EXPECT_EQ(mPlaced.back().bone, kEndBone);
    // The end lies at start plus fraction times length along +Z: 3 + 0.25 * 20 = 8.
    EXPECT_FLOAT_EQ(mPlaced.back().position.z, 8.0f);
    float length = 40.0f;
    Send(laser, LaserVisual::kMsgSetLength, &length);
    // The fraction is still 0.25 but must be ignored when nothing was hit; the end goes to the
    // full new length, 3 + 40 = 43.
    result.result = PSRayIntersectionOut::kResultNone;
    Send(laser, LaserVisual::kMsgRayResult, &result);
    EXPECT_FLOAT_EQ(mPlaced.back().position.z, 43.0f);

    Send(laser, LaserVisual::kMsgSwitchOff, nullptr);
    EXPECT_FALSE(IsOn(laser));
    Act(laser, LaserVisual::kActionSwitchOn);
    EXPECT_TRUE(IsOn(laser));
    // A ray result without data is refused with 0, even though the laser is on again.
    EXPECT_EQ(Send(laser, LaserVisual::kMsgRayResult, nullptr), 0u);
}

} // namespace DetectorBeamTest_cpp
