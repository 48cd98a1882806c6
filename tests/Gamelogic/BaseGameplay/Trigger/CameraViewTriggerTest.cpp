/*
 * Checks when a CameraViewTrigger counts its targets as seen and what it does once they were seen
 * long enough. SetUp swaps the engine's function tables for copies whose entries answer from
 * fixture members, so a test moves the bone or flips a flag and the trigger reads the change at
 * its next check. Run() advances the frame number and the trigger together and returns the states
 * as text, while direct calls of CheckVisibilityConditions test a single condition without
 * stepping a frame. The camera matrices are static members of the trigger class shared between
 * objects, so they are reset around each test.
 */
#include <gtest/gtest.h>

#include <map>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Gamelogic/BaseGameplay/Trigger/CameraViewTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/ClippableSphereStandIn.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "TriggerFixture.h"

namespace CameraViewTriggerTest_cpp {

namespace {

constexpr uint32_t kDone = 0xE1;
constexpr uint32_t kBoneTarget = 0x7F01;
constexpr uint32_t kBoneName = 0x7F02;
constexpr uint32_t kMeshTarget = 0x7F03;
constexpr uint32_t kPlainTarget = 0x7F04;
constexpr uint32_t kZoneName = 0x7F05;
// A quarter second is exact in binary, so two frames add up to exactly the 0.5 s visible time and
// the comparison at the limit is not blurred by rounding.
constexpr float kFrame = 0.25f;
constexpr float kQuarterTurn = 1.5707964f;

// A camera at the origin looking down +Z with a 90-degree view, a frame
// counter, a bone whose world position the test moves, a 3D object and a
// clippable sphere whose visibility the test sets, a zone and a ray that
// hits when told.
class CameraViewTriggerTest : public TriggerFixture, public ClippableSphereStandIn::Hooks {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The table entries are plain function pointers, so their lambdas cannot capture the
        // fixture. They reach it through this pointer, which therefore has to be set before an
        // entry is called.
        sTest = this;
        mSaved = {gpAPIEngine, gpAPICamera, gpAPI3dObj, gpAPIZone, gpAPIPhysic};
        // Starting from a copy keeps the entries that are not replaced here. Without an existing
        // table the copy starts empty.
        mEngine = gpAPIEngine != nullptr ? *gpAPIEngine : APIEngine{};
        mEngine.GetFrameCount = [] { return sTest->muiFrame; };
        gpAPIEngine = &mEngine;
        mCamera = gpAPICamera != nullptr ? *gpAPICamera : APICamera{};
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) { return kQuarterTurn; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return 1.0f; };
        mCamera.GetNearClipping = [](GameObjHandle, GetObjParams*) { return 0.5f; };
        mCamera.GetFarClipping = [](GameObjHandle, GetObjParams*) { return 100.0f; };
        gpAPICamera = &mCamera;
        m3dObj = gpAPI3dObj != nullptr ? *gpAPI3dObj : API3dObj{};
        // Whatever name is asked for gets index 3, and the position entry below ignores the index,
        // so mBone is the place of whichever bone is asked for.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t) { return 3u; };
        // Just the position is written; the three other output vectors stay as the caller left
        // them.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3*, BUVector3*, BUVector3*,
                                    BUVector3* position) { *position = sTest->mBone; };
        m3dObj.IsVisibleInCam = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) {
            return sTest->mbMeshVisible;
        };
        gpAPI3dObj = &m3dObj;
        // Unlike its neighbours this table is not copied from the current one, so IsObjInZone is
        // the one entry it holds.
        mZone.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) { return sTest->mbInZone; };
        gpAPIZone = &mZone;
        mPhysic = gpAPIPhysic != nullptr ? *gpAPIPhysic : APIPhysic{};
        // The ray is recorded before the answer, so blocked rays show up in mRays too. A result
        // other than 0 means a hit.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) -> unsigned int {
            sTest->mRays.push_back(in);
            return sTest->mbBlocked ? 1 : 0;
        };
        gpAPIPhysic = &mPhysic;
        ClippableSphereStandIn::SetHooks(this);
        PlayerData::smPlayerInfo.mahCameras[0] = Recorder("camera", 0x7F00)->GetHandle();
        PlayerData::smPlayerInfo.mhHero = Recorder("hero", 0x7F06)->GetHandle();
        Recorder("bonetarget", kBoneTarget);
        Recorder("plaintarget", kPlainTarget);
        // Built by hand because the object type matters: handles are registered by type and name,
        // and a 3D object is asked for visibility through the renderer table instead of a sphere.
        auto* mesh = new GOGameObj(kMeshTarget, GAMEOBJ_3DOBJ);
        mesh->GetHandle();
        mesh->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(mesh);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, kMeshTarget, mesh->GetHandle());
        auto* zone = new GOGameObj(kZoneName, GAMEOBJ_ZONE);
        zone->GetHandle();
        zone->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(zone);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, zone->GetHandle());
        ResetShared();
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIEngine = mSaved.engine;
        gpAPICamera = mSaved.camera;
        gpAPI3dObj = mSaved.object3d;
        gpAPIZone = mSaved.zone;
        gpAPIPhysic = mSaved.physic;
        TriggerFixture::TearDown();
        // The hooks stay in place until the base teardown has run, so a sphere released during it
        // still reaches Unregister.
        ClippableSphereStandIn::SetHooks(nullptr);
        ResetShared();
        sTest = nullptr;
    }

    static void ResetShared()
    {
        // Run() counts up before its first frame, so that frame has number 1 and differs from the
        // 0 stored here.
        CameraViewTrigger::smuiCurrentFrame = 0;
        CameraViewTrigger::smhCurrentCamera = kNoGameObjHandle;
        CameraViewTrigger::smMatCurrentFrameView = BXMatrix4();
        CameraViewTrigger::smMatCurrentFrameProj = BXMatrix4();
    }

    // Holds one sphere: a second registration would overwrite the centre and radius and get the
    // same id 55, so a test can use one sphere target at a time.
    uint32_t Register(const BUVector3& centre, float radius) override
    {
        mSphereCentre = centre;
        mfSphereRadius = radius;
        return 55;
    }
    void Unregister(uint32_t sphere) override { mUnregistered.push_back(sphere); }
    void GetSphere(uint32_t, BUVector3& centre, float& radius) override
    {
        centre = mSphereCentre;
        radius = mfSphereRadius;
    }
    bool IsValid(uint32_t sphere) override { return sphere == 55; }
    bool IsVisible(uint32_t) override { return mbSphereVisible; }

    // Builds a trigger from pairs of target name and bone name. The value 0xFFFFFFFF is passed
    // where no zone or bone is wanted. The name matters for the checkpoint test, which builds a
    // second trigger under the name of an earlier one to find its record.
    GOGameObj* Trigger(const std::vector<std::pair<uint32_t, uint32_t>>& targets, uint32_t zone = 0xFFFFFFFFu,
                       uint32_t clearLine = 0, uint32_t name = kTriggerName, uint32_t startUnsaved = 1)
    {
        std::vector<SubRecordLayout> records;
        // A target record is 20 bytes: the two names sit at 12 and 16, behind a 12-byte header.
        for (const auto& target : targets)
            records.push_back({20, {{12, target.first}, {16, target.second}}, {}});
        TriggerArgs args(44);
        // The tests' numbers hang on these limits: 0.5 s is two frames of 0.25 s, and a distance
        // of 20 lets the bone at depth 10 pass but not the one at 25.
        args.F32(CameraViewTrigger::kArgVisibleTime, 0.5f)
            .U32(CameraViewTrigger::kArgZone, zone)
            .U32(CameraViewTrigger::kArgZoneObject, 0xFFFFFFFFu)
            .F32(CameraViewTrigger::kArgMaxDistance, 20.0f)
            .U32(CameraViewTrigger::kArgClearLine, clearLine)
            .U32(CameraViewTrigger::kArgStartUnsaved, startUnsaved)
            .List(CameraViewTrigger::kArgDoneList, {{kTarget, kDone}})
            .Records(CameraViewTrigger::kArgTargets, records);
        return MakeTrigger("CameraViewTrigger", args, name);
    }

    // One digit per frame: the state, or '-' for none.
    std::string Run(GOGameObj* trigger, int frames)
    {
        std::string trace;
        for (int i = 0; i < frames; ++i) {
            // Counting up first gives the trigger a new frame number for this frame, as the
            // matrices it keeps are tied to a frame.
            ++muiFrame;
            Frame(trigger, kFrame);
            const uint32_t state = CurrentState(trigger);
            // One character per state works as long as the state numbers stay below 10.
            trace += state == CameraViewTrigger::kNoState ? '-' : char('0' + state);
        }
        return trace;
    }

    // The field order has to match the brace list in SetUp, which fills the struct by position.
    struct SavedTables {
        APIEngine* engine;
        APICamera* camera;
        API3dObj* object3d;
        APIZone* zone;
        APIPhysic* physic;
    } mSaved{};
    static inline CameraViewTriggerTest* sTest = nullptr;
    APIEngine mEngine{};
    APICamera mCamera{};
    API3dObj m3dObj{};
    APIZone mZone{};
    APIPhysic mPhysic{};
    uint32_t muiFrame = 0;
    // The starting place is in the middle of the view and within the distance limit, so a trigger
    // on the bone sees it unless a test moves it.
    BUVector3 mBone{0.0f, 0.0f, 10.0f};
    bool mbMeshVisible = true;
    bool mbSphereVisible = true;
    bool mbInZone = true;
    bool mbBlocked = false;
    BUVector3 mSphereCentre;
    float mfSphereRadius = 0.0f;
    std::vector<uint32_t> mUnregistered;
    std::vector<PSRayIntersectionIn> mRays;
};

// Visible for more than 0.5 s completes; looking away for one frame starts
// the count again.
TEST_F(CameraViewTriggerTest, VisibleTimeTraceAndLookAway)
{
    GOGameObj* trigger = Trigger({{kBoneTarget, kBoneName}});
    // Two frames give 0.25 + 0.25 = 0.5 s, which equals the limit but does not exceed it, so the
    // state stays 0.
    EXPECT_EQ(Run(trigger, 2), "00");
    EXPECT_FLOAT_EQ(As<CameraViewTrigger>(trigger)->GetVisibleTime(), 0.5f);
    mBone = BUVector3(0.0f, 0.0f, -10.0f);
    EXPECT_EQ(Run(trigger, 1), "0");
    EXPECT_FLOAT_EQ(As<CameraViewTrigger>(trigger)->GetVisibleTime(), 0.0f);
    mBone = BUVector3(0.0f, 0.0f, 10.0f);
    // The count starts again from zero: 0.25, 0.5 and 0.75 s after three frames, and the new state
    // shows in the trace with the fourth. Other tests use the same four frames to reach the done
    // state.
    EXPECT_EQ(Run(trigger, 4), "0001");
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kDone});
    EXPECT_EQ(Run(trigger, 2), "11");
    // Fired() hands over what arrived since its last call, so an empty result means that staying
    // in the done state does not fire the list again.
    EXPECT_TRUE(Fired().empty());
}

// The screen edge counts; beyond it, behind the camera or too far does not.
TEST_F(CameraViewTriggerTest, ScreenEdgeBehindAndDistance)
{
    GOGameObj* trigger = Trigger({{kBoneTarget, kBoneName}});
    // One frame is needed first, because it fills the shared matrices that the next line and the
    // direct checks read.
    Run(trigger, 1);
    // A point is on the screen edge when x times this scale divided by its depth is 1. Using the
    // scale itself as the depth makes that exact for x = 1, while 1.01 lands just outside. With an
    // aspect ratio of 1 the same depth serves for y.
    const float depth = CameraViewTrigger::smMatCurrentFrameProj.m[0][0];
    struct Case {
        BUVector3 bone;
        bool visible;
    };
    const Case cases[] = {
        {BUVector3(1.0f, 0.0f, depth), true},   {BUVector3(0.0f, -1.0f, depth), true},
        {BUVector3(1.01f, 0.0f, depth), false}, {BUVector3(0.0f, 0.0f, -1.0f), false},
        {BUVector3(0.0f, 0.0f, 25.0f), false},
    };
    for (const Case& c : cases) {
        mBone = c.bone;
        EXPECT_EQ(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions(), c.visible) << c.bone.x << c.bone.z;
    }
    // A singular camera gives a zero view that shows nothing.
    mBone = BUVector3(0.0f, 0.0f, 10.0f);
    // Overwrites the stored matrix and checks without a frame in between, since a new frame could
    // rebuild it from the camera.
    CameraViewTrigger::smMatCurrentFrameView = BXMatrix4::sZero;
    EXPECT_FALSE(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions());
}

TEST_F(CameraViewTriggerTest, LeavingTheZoneResetsTheTime)
{
    GOGameObj* trigger = Trigger({{kBoneTarget, kBoneName}}, kZoneName);
    Run(trigger, 2);
    mbInZone = false;
    // The bone stays in view throughout, so the zone alone can have reset the time.
    Run(trigger, 1);
    EXPECT_FLOAT_EQ(As<CameraViewTrigger>(trigger)->GetVisibleTime(), 0.0f);
    mbInZone = true;
    // The time gathered before leaving is lost: the full four frames are needed again.
    EXPECT_EQ(Run(trigger, 4), "0001");
}

// A 3D object asks the renderer; any other object uses its sphere; every
// target must pass, and a blocked line of sight fails.
TEST_F(CameraViewTriggerTest, MeshSphereAndLineOfSight)
{
    GOGameObj* trigger = Trigger({{kMeshTarget, 0xFFFFFFFFu}, {kPlainTarget, 0xFFFFFFFFu}}, 0xFFFFFFFFu, 1);
    // Two targets but one sphere: the 3D object needs none.
    EXPECT_EQ(As<CameraViewTrigger>(trigger)->GetSphereCount(), 1u);
    EXPECT_FLOAT_EQ(mfSphereRadius, CameraViewTrigger::kSphereRadius);
    Run(trigger, 1);
    EXPECT_TRUE(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions());
    // Two targets times two checks, one made by the frame and one by the direct call, give four
    // rays.
    ASSERT_EQ(mRays.size(), 4u);
    EXPECT_EQ(mRays[0].flags, CameraViewTrigger::kRayFlags);
    EXPECT_EQ(mRays[0].objectMask, CameraViewTrigger::kRayAllMask);
    EXPECT_EQ(mRays[0].environmentMask, CameraViewTrigger::kRayAllMask);
    EXPECT_EQ(mRays[0].objectExclusionMask, CameraViewTrigger::kRayExclusionMask);
    mbBlocked = true;
    EXPECT_FALSE(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions());
    // Each switch is put back before the next is flipped, so every failure below has a single
    // cause.
    mbBlocked = false;
    mbMeshVisible = false;
    EXPECT_FALSE(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions());
    mbMeshVisible = true;
    mbSphereVisible = false;
    EXPECT_FALSE(As<CameraViewTrigger>(trigger)->CheckVisibilityConditions());
    // Ending the trigger gives its sphere back, once and with the id Register returned.
    Instance(trigger)->Terminate();
    EXPECT_EQ(mUnregistered, std::vector<uint32_t>{55});
}

TEST_F(CameraViewTriggerTest, MissingTargetsAndActions)
{
    GOGameObj* empty = Trigger({});
    Run(empty, 1);
    // With no targets nothing can fail, yet the check must not pass, or an empty list would
    // complete by itself.
    EXPECT_FALSE(As<CameraViewTrigger>(empty)->CheckVisibilityConditions());
    // A record that names no object fails in the same way instead of being skipped.
    GOGameObj* unknown = Trigger({{0xFFFFFFFFu, 0xFFFFFFFFu}});
    EXPECT_FALSE(As<CameraViewTrigger>(unknown)->CheckVisibilityConditions());

    GOGameObj* trigger = Trigger({{kBoneTarget, kBoneName}});
    EXPECT_EQ(Act(trigger, CameraViewTrigger::kActionDeactivate), 1u);
    EXPECT_FALSE(IsOn(trigger));
    EXPECT_EQ(Act(trigger, CameraViewTrigger::kActionWatch), 1u);
    EXPECT_TRUE(IsOn(trigger));
    EXPECT_EQ(Run(trigger, 1), "0");
}

// The state saved at a checkpoint decides at reload: watching again, or
// off; without a record the start flag decides.
TEST_F(CameraViewTriggerTest, CheckpointRecordDecidesTheStart)
{
    GOGameObj* manager = Persistence();
    GOGameObj* watching = Trigger({{kBoneTarget, kBoneName}}, 0xFFFFFFFFu, 0, 0x7F10);
    GOGameObj* done = Trigger({{kBoneTarget, kBoneName}}, 0xFFFFFFFFu, 0, 0x7F11);
    // Four frames bring this one to its done state, while the other is saved still watching.
    Run(done, 4);
    ASSERT_EQ(CurrentState(done), CameraViewTrigger::STATE_DONE);
    // Both triggers record their state on the checkpoint message; the commit request sent to the
    // manager afterwards carries the block as a pointer.
    for (GOGameObj* trigger : {watching, done})
        EXPECT_EQ(Send(trigger, TriggerHelper::kMsgCheckpointReached, nullptr), 1u);
    PersistanceSaveData block;
    PersistanceManager::CommittedBlock_MsgData request{&block};
    Send(manager, PersistanceManager::kMsgCommitMemory, &request);

    // New objects under the old names play the reload. The start flags are the opposite of what
    // was saved, 0 for the watching one and 1 for the done one, so the results show that the
    // record wins. The third name has no record and follows its flag of 0.
    GOGameObj* again = Trigger({{kBoneTarget, kBoneName}}, 0xFFFFFFFFu, 0, 0x7F10, 0);
    GOGameObj* off = Trigger({{kBoneTarget, kBoneName}}, 0xFFFFFFFFu, 0, 0x7F11, 1);
    GOGameObj* unsaved = Trigger({{kBoneTarget, kBoneName}}, 0xFFFFFFFFu, 0, 0x7F12, 0);
    Run(again, 1);
    Run(off, 1);
    Run(unsaved, 1);
    EXPECT_TRUE(IsOn(again));
    EXPECT_EQ(CurrentState(again), CameraViewTrigger::STATE_ACTIVE);
    EXPECT_FALSE(IsOn(off));
    EXPECT_NE(CurrentState(off), CameraViewTrigger::STATE_ACTIVE);
    EXPECT_FALSE(IsOn(unsaved));
}

} // namespace

} // namespace CameraViewTriggerTest_cpp
