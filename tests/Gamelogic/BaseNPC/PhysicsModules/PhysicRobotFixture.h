// The walking robot's test owner: its object and rigid body served through
// engine API tables of the test (game objects, 3D-object bones, physics),
// with a bone table for the body bone and any legs, a flat ground plane for
// rays, and a plain integration of the body for runs over many frames.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegData.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "support/EngineFamilies.h"

namespace physicrobotfixture {

// Runs a PhysicRobot against one in-memory Body: the engine API tables are filled with lambdas
// that read and write that Body through gBody. The base SetUp installs the tables before it builds
// the robot, and TearDown destroys the robot before it puts the old tables back. The six-legged
// fixture adds terrain and legs in the order bones, skeleton, rigid body, legs. Its Frame runs the
// robot's update, writes the bones out and calls StepBody, which turns the recorded forces and
// torques into motion of the physics transform.
inline constexpr float kEps = 1e-3f;
inline constexpr GameObjHandle kRobot = 0x00440021u;
inline constexpr GameObjHandle kOther = 0x00440022u;
inline constexpr uint32_t kBodyBoneName = 0xB0D7B0D7u;
// Must stay the index of the first entry of Body::mBones, because AddLeg uses it as the parent of
// each leg's first bone.
inline constexpr uint32_t kBodyBone = 0;
// The body bone rides this high over the object's origin.
inline constexpr float kBoneHeight = 10.0f;
inline constexpr float kDt = 1.0f / 30.0f;

// The robot's object and rigid body: the body's transform is the object's
// frame; everything the robot sets is kept for the checks.
struct Body {
    // StepBody moves mPhysics alone; mObject changes through SetPos or BXMatrix4 writes made by a
    // test. The two agree at the start because the set-up code copies one into the other.
    BXMatrix4 mObject = BXMatrix4::sIdentity;
    BXMatrix4 mPhysics = BXMatrix4::sIdentity;
    BXVector3 mVelocity;
    BXVector3 mSpin;
    PSPhysicParams mParams{};
    float mfMass = 1.0f;
    unsigned int muiFlags = 0;
    // Keeps 99 until the robot calls SetContext.
    unsigned int muiContext = 99;
    // Module type and context. A module's handle is its index here plus one.
    std::vector<std::pair<unsigned int, unsigned int>> mModules;
    // Forces and torques pile up here, one entry a call, until StepBody sums and clears them.
    std::vector<BXVector3> mForces;
    std::vector<BXVector3> mTorques;
    // Counts SetLinearVelocity calls only; the velocity change in StepBody is not counted.
    int miVelocityWrites = 0;

    // The object's bones: the body bone first; a root bone hangs from the
    // object's frame.
    struct Bone {
        uint32_t muiName;
        // Index into mBones, or kNoBone for a root. Parent links must not form a loop, or World
        // would recurse without end.
        uint32_t muiParent;
        BXMatrix4 mLocal;
    };
    std::vector<Bone> mBones{{kBodyBoneName, GLAPI3dObj::kNoBone, Lifted(kBoneHeight)}};
    // Rays stop on a flat ground at this height.
    float mfGround = 0.0f;

    static BXMatrix4 Lifted(float height)
    {
        BXMatrix4 m = BXMatrix4::sIdentity;
        m.SetTranslation(BXVector3(0.0f, height, 0.0f));
        return m;
    }
    // Climbs the parent chain to the object's frame. With the object at (30, 7, 0), the body bone
    // 10 above it comes out at (30, 17, 0). An index past the end gives the identity, while the
    // local-position functions of the table throw through at().
    BXMatrix4 World(uint32_t bone) const
    {
        if (bone >= mBones.size())
            return BXMatrix4::sIdentity;
        const Bone& b = mBones[bone];
        // The child's matrix stands on the left, since translations sit in the last row and points
        // are multiplied as rows; swapping the factors would turn the parent's offset by the
        // child's rotation.
        return b.mLocal * (b.muiParent == GLAPI3dObj::kNoBone ? mObject : World(b.muiParent));
    }
};

// The table lambdas capture nothing, so this pointer is their only way to the running test's Body.
// It is valid from SetUp to the end of TearDown.
inline Body* gBody = nullptr;

class PhysicRobotFixture : public ::testing::Test {
protected:
    EngineFamilies mFamilies;

    void SetUp() override
    {
        // Set before any table is installed, because the lambdas dereference it unchecked.
        gBody = &mBody;
        mBody.mParams.linearDamping = 0.5f;
        mBody.mParams.angularDamping = 0.5f;
        mSaved = {gpAPIGameObj, gpAPI3dObj, gpAPIPhysic};
        mGameObj = APIGameObj{};
        // Comes before the assignments, so that the entries set below are the ones that remain.
        mGameObj.FillNotInit();
        // Answers kRobot whatever handle is asked for.
        mGameObj.GetGameObj = [](GameObjHandle, GetObjParams*) { return kRobot; };
        mGameObj.GetPos = [](GameObjHandle, GetObjParams*, BUVector3* x, BUVector3* y, BUVector3* z, BUVector3* p) {
            *x = gBody->mObject.GetRow(0);
            *y = gBody->mObject.GetRow(1);
            *z = gBody->mObject.GetRow(2);
            *p = gBody->mObject.GetTranslation();
        };
        // The caller passes only the y and z rows; the x row is rebuilt as y ^ z, which for unit y
        // and unit z is unit x.
        mGameObj.SetPos = [](GameObjHandle, GetObjParams*, const BUVector3* y, const BUVector3* z, const BUVector3* p) {
            gBody->mObject.SetRow(0, BXVector3(*y) ^ BXVector3(*z));
            gBody->mObject.SetRow(1, *y);
            gBody->mObject.SetRow(2, *z);
            gBody->mObject.SetTranslation(*p);
        };
        mObject3d = API3dObj{};
        mObject3d.FillNotInit();
        // A linear search by name: the first match wins if two bones share a name, and an unknown
        // name gives kNoBone.
        mObject3d.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            for (uint32_t i = 0; i < gBody->mBones.size(); ++i) {
                if (gBody->mBones[i].muiName == crc)
                    return i;
            }
            return GLAPI3dObj::kNoBone;
        };
        mObject3d.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                       BUVector3* z, BUVector3* p) {
            const BXMatrix4 world = gBody->World(bone);
            *x = world.GetRow(0);
            *y = world.GetRow(1);
            *z = world.GetRow(2);
            *p = world.GetTranslation();
        };
        mObject3d.BoneGetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                       BUVector3* z, BUVector3* p) {
            const BXMatrix4& local = gBody->mBones.at(bone).mLocal;
            *x = local.GetRow(0);
            *y = local.GetRow(1);
            *z = local.GetRow(2);
            *p = local.GetTranslation();
        };
        mObject3d.BoneSetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3* y,
                                       const BUVector3* z, const BUVector3* p) {
            // A reference, so the write lands in mBones; the world positions of the bones below it
            // follow at the next World call.
            BXMatrix4& local = gBody->mBones.at(bone).mLocal;
            local.SetRow(0, BXVector3(*y) ^ BXVector3(*z));
            local.SetRow(1, *y);
            local.SetRow(2, *z);
            local.SetTranslation(*p);
        };
        mObject3d.BoneGetParent = [](GameObjHandle, GetObjParams*, uint32_t bone) {
            return bone < gBody->mBones.size() ? gBody->mBones[bone].muiParent : GLAPI3dObj::kNoBone;
        };
        mPhysic = APIPhysic{};
        mPhysic.FillNotInit();
        // Handles start at 1: the size after the push is returned, so the first module gets 1, and
        // ModuleSetContext subtracts 1 to find it again. A handle of 0 would index out of range
        // there.
        mPhysic.ModuleCreate = [](GameObjHandle, GetObjParams*, PSModuleTypes_e type) -> unsigned int {
            gBody->mModules.push_back({type, 0});
            return static_cast<unsigned int>(gBody->mModules.size());
        };
        mPhysic.ModuleSetContext = [](unsigned int module, unsigned int context) -> unsigned int {
            gBody->mModules[module - 1].second = context;
            return 0;
        };
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& p) { p = gBody->mParams; };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& p) { gBody->mParams = p; };
        mPhysic.SetMass = [](GameObjHandle, GetObjParams*, float mass) { gBody->mfMass = mass; };
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return gBody->mfMass; };
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { gBody->muiFlags |= f; };
        mPhysic.RemoveFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { gBody->muiFlags &= ~f; };
        // Ignored: StepBody integrates the body whatever activation state was asked for.
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState) {};
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int c) { gBody->muiContext = c; };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            gBody->mVelocity = v;
            ++gBody->miVelocityWrites;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = gBody->mVelocity; };
        mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { gBody->mSpin = v; };
        mPhysic.GetAngularVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = gBody->mSpin; };
        mPhysic.ApplyForce = [](GameObjHandle, GetObjParams*, const BUVector3& f) { gBody->mForces.push_back(f); };
        mPhysic.ApplyTorque = [](GameObjHandle, GetObjParams*, const BUVector3& t) { gBody->mTorques.push_back(t); };
        // Hands out the integrated transform, not the object's frame, so the robot sees the result
        // of StepBody here.
        mPhysic.GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& m) {
            m = gBody->mPhysics;
            return true;
        };
        // The same inertia of 2000 about each axis. StepBody divides torque by the same number, so
        // both must change together.
        mPhysic.GetInertiaTensor = [](GameObjHandle, GetObjParams*, BUMatrix3* local, BUMatrix3* inverse) {
            BXMatrix3 i;
            BXMatrix3 inv;
            for (int k = 0; k < 3; ++k) {
                i.m[k][k] = 2000.0f;
                inv.m[k][k] = 1.0f / 2000.0f;
            }
            *local = i;
            *inverse = inv;
        };
        // Only heights matter, and masks are not looked at. A ray from y = 17 with a y component
        // of -20 over ground at 0 has from = 17 and to = -3, so it stops at fraction 17 / 20 =
        // 0.85.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            const float from = in.start.y - gBody->mfGround;
            const float to = from + in.rayVector.y;
            // Misses are rays that start under the ground, end above it or run level. The last
            // test also keeps a ray lying in the plane, with both heights 0, from dividing 0 by 0.
            if (from < 0.0f || to > 0.0f || from == to)
                return 0;
            out.fraction = from / (from - to);
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * out.fraction;
            out.normal = BXVector3::sUnitY;
            out.object = PSRayIntersectionOut::kNoObject;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        mUtilFamily.Init();
        // Works on a copy of the family's table, so the two buffer functions replaced below leave
        // the original as it was.
        mUtil = *mUtilFamily.GetAPI();
        mUtil.GetWorkBuffer = [](uint32_t size) { return std::malloc(size); };
        mUtil.FreeWorkBuffer = [](uint32_t, void* block) { std::free(block); };
        mpSavedUtil = gpAPIUtil;
        gpAPIUtil = &mUtil;
        gpAPIGameObj = &mGameObj;
        gpAPI3dObj = &mObject3d;
        gpAPIPhysic = &mPhysic;
        // Built last, when every table it may call is in place.
        mpRobot = std::make_unique<PhysicRobot>();
    }

    void TearDown() override
    {
        // The robot goes first, while the test's tables and gBody still stand for anything its
        // destructor calls.
        mpRobot.reset();
        // A derived fixture points this at its own member, which dies with the test.
        PlayerData::smpHeightMapHelper = nullptr;
        gpAPIGameObj = mSaved.mpGameObj;
        gpAPI3dObj = mSaved.mp3dObj;
        gpAPIPhysic = mSaved.mpPhysic;
        gpAPIUtil = mpSavedUtil;
        gBody = nullptr;
    }

    // A leg hanging from the body bone at hip: four bones along their z
    // axes, the first turned to point down and out by splay radians.
    PhysicRobotLegData AddLeg(uint32_t index, const BXVector3& hip, float splay, float scale = 1.0f)
    {
        // The first entry is not read: bone 0 takes its offset from hip. The others are multiplied
        // by scale.
        static constexpr float kSegments[] = {0.0f, 6.0f, 5.0f, 4.0f};
        PhysicRobotLegData data;
        data.Clear();
        data.muiChainLength = 4;
        data.mafHipAngles[0] = 90.0f;
        data.mfConeA = 60.0f;
        data.mfConeB = 70.0f;
        // Pairs legs 0 and 1, 2 and 3, 4 and 5: for leg 4 the mask is 1 << 5.
        data.muiNeighbourMask = 1u << (index ^ 1u);
        for (uint32_t j = 0; j < 4; ++j) {
            BXMatrix4 local = BXMatrix4::sIdentity;
            if (j == 0) {
                // The quarter turn about x sends the bone's z axis down; the turn about z then
                // tips it sideways, toward +x for a positive splay. In the other order the turn
                // about z would leave the z axis where it was.
                local.Rotate(BXVector3::sUnitX, 1.5707964f);
                local.Rotate(BXVector3::sUnitZ, splay);
                local.SetTranslation(hip);
            } else {
                // Each later joint bends by 0.1 radians, so the chain does not start out straight.
                local.Rotate(BXVector3::sUnitY, 0.1f);
                local.SetTranslation(BXVector3(0.0f, 0.0f, kSegments[j] * scale));
            }
            // Sixteen names are set apart for each leg, so the names of two legs cannot meet: leg
            // 2, bone 3 is 0x1E000023.
            const uint32_t name = 0x1E000000u + index * 16u + j;
            // Past the first bone the parent is the one pushed just before, so a leg's bones must
            // go in without others between them. With legs added in order, bone j of leg i has
            // index 1 + 4 * i + j.
            const uint32_t parent = j == 0 ? kBodyBone : static_cast<uint32_t>(mBody.mBones.size() - 1);
            mBody.mBones.push_back({name, parent, local});
            data.mauiChainBones[j] = name;
        }
        return data;
    }

    // The skeleton of every bone of the object.
    void InitializeSkeleton()
    {
        // Call it after the last AddLeg; bones added later are not in the list.
        std::vector<uint32_t> names;
        for (const Body::Bone& bone : mBody.mBones)
            names.push_back(bone.muiName);
        mpRobot->InitializeSkeleton(static_cast<uint32_t>(names.size()), names.data());
    }

    // Steps the body stand-in as the physics step would: the robot's callbacks
    // around a plain integration of its force, torque and gravity.
    static void StepBody(PhysicRobot& robot, float dt)
    {
        // Runs before the sums, so forces the robot applies in this callback count in this very
        // step.
        robot.PSRedirector_PreUpdate();
        Body& body = *gBody;
        const float mass = body.mfMass;
        BXVector3 force;
        for (const BXVector3& f : body.mForces)
            force = force + f;
        BXVector3 torque;
        for (const BXVector3& t : body.mTorques)
            torque = torque + t;
        body.mForces.clear();
        body.mTorques.clear();
        // Velocity first, then position with the new velocity. Gravity is an acceleration and is
        // not divided by mass. A force of 60 on a mass of 2 adds 60 / 2 / 30 = 1 to the speed in
        // one kDt. The damping in mParams is not applied.
        body.mVelocity = body.mVelocity + (force * (1.0f / mass) + BXVector3(body.mParams.gravity)) * dt;
        body.mSpin = body.mSpin + torque * (dt / 2000.0f);
        BXMatrix4 frame = body.mPhysics;
        frame.SetTranslation(frame.GetTranslation() + body.mVelocity * dt);
        const float spin = body.mSpin.Length();
        // The axis needs a division by the spin's length, so a body that hardly turns is left
        // unrotated.
        if (spin > 1e-6f)
            frame.Rotate(body.mSpin * (1.0f / spin), spin * dt);
        // Stored before the next two callbacks, so that GetPhysicTransform already gives the new
        // frame.
        body.mPhysics = frame;
        robot.PSRedirector_PostUpdate();
        robot.PSRedirector_FinalUpdate(dt);
    }

    // Set up and walking in physics mode, the body at its object.
    void StartWalking(const BXVector3& at)
    {
        mBody.mObject.SetTranslation(at);
        mBody.mPhysics = mBody.mObject;
        mpRobot->InitializeRigidBody();
        // No legs and no leg data: the body is run alone.
        mpRobot->InitializeLegs(kBodyBoneName, 0, nullptr);
        mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    }

    static BXMatrix4 At(const BXVector3& p)
    {
        BXMatrix4 m = BXMatrix4::sIdentity;
        m.SetTranslation(p);
        return m;
    }

    Body mBody;
    // The field order must match the braces in SetUp that fill it.
    struct Saved {
        APIGameObj* mpGameObj;
        API3dObj* mp3dObj;
        APIPhysic* mpPhysic;
    } mSaved{};
    APIGameObj mGameObj{};
    API3dObj mObject3d{};
    APIPhysic mPhysic{};
    GLAPIUtil mUtilFamily;
    APIUtil mUtil{};
    APIUtil* mpSavedUtil = nullptr;
    std::unique_ptr<PhysicRobot> mpRobot;
};

// The six-legged fixture robot on flat ground, set up in animation mode.
inline constexpr uint32_t kLegs = 6;
// Makes the segments 8.4, 7 and 5.6 long, 21 together, against a hip 17 above the ground at the
// start.
inline constexpr float kLegScale = 1.4f;
// In radians; multiplied by the leg's side, so that both rows lean outward.
inline constexpr float kSplay = 0.7f;
inline constexpr uint32_t kMapSide = 300;
inline constexpr float kMapOrigin = -150.0f;

class SixLeggedRobotFixture : public PhysicRobotFixture {
protected:
    void SetUp() override
    {
        PhysicRobotFixture::SetUp();
        mhMap = mMaps.Single(kMapSide, kMapSide, std::vector<uint8_t>(kMapSide * kMapSide, 0), 0.0f, 255.0f, kMapOrigin,
                             kMapOrigin);
        mMaps.Get(mhMap).mbBytesAlways = true;
        // On failure this leaves SetUp early; GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_EQ(mTerrain.Initialize(mhMap), 1);
        PlayerData::smpHeightMapHelper = &mTerrain;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        // Far from the robot, so a test that needs the hero close has to move him.
        PlayerData::smHeroPos.SetTranslation(BXVector3(500.0f, 0.0f, 500.0f));
        // A fixed seed makes each run draw the same numbers.
        MathUtil::smRandGen.SetSeed(7);

        // Legs in three rows, even ones on the left.
        for (uint32_t i = 0; i < kLegs; ++i) {
            const float side = (i % 2) == 0 ? -1.0f : 1.0f;
            // Integer division puts two legs in a row: i / 2 is 0, 1 or 2, which gives z = -6, 0
            // or 6.
            const float row = -6.0f + 6.0f * static_cast<float>(i / 2);
            mLegData.push_back(AddLeg(i, BXVector3(4.0f * side, 0.0f, row), kSplay * side, kLegScale));
        }
        mBody.mObject.SetTranslation(StartPosition());
        mBody.mPhysics = mBody.mObject;
        // Follows the loop above because it must name the leg bones too.
        InitializeSkeleton();
        // The last chance to change the data: InitializeLegs receives it two lines below.
        PrepareLegData(mLegData);
        mpRobot->InitializeRigidBody();
        mpRobot->InitializeLegs(kBodyBoneName, kLegs, mLegData.data());
        mpRobot->InitializeSampleSet(250.0f, 25, 20.0f, 0.0f);
    }

    // Called from SetUp and not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual BXVector3 StartPosition() const { return BXVector3(30.0f, 7.0f, 0.0f); }
    // The legs' data before the legs are set up.
    virtual void PrepareLegData(std::vector<PhysicRobotLegData>&) {}

    // One frame of the owner: the robot after animation, the bones pushed
    // out, then the physics step.
    void Frame(const BXMatrix4& input)
    {
        mpRobot->SetInputFrame(input);
        // Cleared each frame, so Update starts without it whatever the flags held before.
        mpRobot->muiFlags &= ~PhysicRobot::kuiFlagsMoveStraight;
        mpRobot->Update(kDt);
        // Writes the solved chains to the object's bones before StepBody moves the body.
        mpRobot->GetSkeleton().ForceLocalMatricesUpdate();
        StepBody(*mpRobot, kDt);
    }

    FakeHeightMaps mMaps;
    ResourceHandle mhMap = kNoResourceHandle;
    HeightMapHelper mTerrain;
    std::vector<PhysicRobotLegData> mLegData;
};

} // namespace physicrobotfixture
