// The handler's update: a tree walked into a pose that reaches the bone
// frames, layered base and additive animations, a handler that never
// played, partial hierarchy updates (also past 256 bones), spheres and the
// root-motion accumulators.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Physic/PSMoveByAnimation.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "ANHierarchyFixture.h"
#include "ANTreeFixture.h"
#include "KFStreamWriter.h"
#include "support/writer/AnimWriter.h"

namespace ANAnimationHandlerTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kTree = 0x7A1;
constexpr uint32_t kBaseName = 0x10;
constexpr uint32_t kWaveName = 0x20;
constexpr uint32_t kBaseAnim = 0xBA5E;
constexpr uint32_t kWaveAnim = 0x3A7E;
constexpr uint32_t kBaseCue = 0xC0;
constexpr uint32_t kWaveCue = 0xC1;
constexpr float kTolerance = 1e-4f;

// Bone 0 from (0, 0, 0) to (to) over frames steps of 0.1 s.
std::vector<uint8_t> Ramp(std::initializer_list<float> to, uint8_t frames)
{
    // The mask tells which fields follow: 0x1 the start value, 0x2 the end value, 0x4 the number
    // of 0.1 s steps between them. The fields have to be written in that order.
    KFStreamWriter w;
    w.Frame(0.0f, 1).Bone0(0, 0x1 | 0x2 | 0x4).F32x({0, 0, 0}).F32x(to).U8(frames);
    // The end record closes the stream at the time the last step reaches, 2 s for 20 steps.
    // Callers pass LoadAnim the same duration.
    w.Align(4).EndRecord(0.1f * frames);
    return w.Bytes();
}

// One blender over a base cue and, in the second slot, an additive cue.
AnimTree TwoLayers(uint32_t mode)
{
    // The order of the two cues matters to the tests, which reach the base as AnimCueGet(0) and
    // the wave as AnimCueGet(1).
    AnimTree tree;
    tree.cueNames = {{kBaseName, 0}, {kWaveName, 1}};
    tree.blenderNames = {{RZAnimTree::kNone, RZAnimTree::kNone}};
    tree.cues = {{0, 0, RZAnimTree::kNone, 0}, {0, 1, RZAnimTree::kNone, 0}};
    tree.blenders = {{0, 2, 0, mode, 1.0f}};
    tree.links = {{0, 1}, {1, 1}};
    return tree;
}

void ExpectNear(const BUVector3& actual, const BUVector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

class ANAnimationHandlerTest : public ANTreeFixture {
protected:
    // Can be called again within one test: the animations and cues are loaded the first time only,
    // while each call loads a tree for its mode and initializes the handler from it.
    void BuildTwoLayers(uint32_t mode)
    {
        // The base walks x at 1 unit/s for 2 s; the wave climbs y by 1 in 1 s.
        if (mpBaseCue == nullptr) {
            LoadAnim(kBaseAnim, Ramp({2, 0, 0}, 20), 2.0f);
            LoadAnim(kWaveAnim, Ramp({0, 1, 0}, 10), 1.0f, {}, ANAnimationKF::kAnimAdditive);
            mpBaseCue = LoadCue(kBaseCue, kBaseAnim);
            mpWaveCue = LoadCue(kWaveCue, kWaveAnim);
        }
        // Mixing the mode into the name gives each mode its own tree resource, so the second load
        // does not clash with the first.
        RZAnimTree* tree = LoadTree(TwoLayers(mode), kTree ^ mode);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
    }

    RZAnimationCue* mpBaseCue = nullptr;
    RZAnimationCue* mpWaveCue = nullptr;
};

TEST_F(ANAnimationHandlerTest, ABaseLoopAndAnAdditiveWaveGiveTheLayeredBoneMatrices)
{
    // Both blender modes have to give the same layered result, because the second layer is
    // additive.
    for (uint32_t mode : {0u, RZAnimTree::kBlenderMode4}) {
        BuildTwoLayers(mode);
        // Playing comes after the build, since the cues being played belong to the tree just set
        // up.
        Play(kBaseName, mpBaseCue);
        Play(kWaveName, mpWaveCue);
        ASSERT_NE(mHandler.AnimCueGet(0)->mpSlot, nullptr);
        ASSERT_NE(mHandler.AnimCueGet(1)->mpSlot, nullptr);
        ASSERT_TRUE(mHandler.AnimCueGet(1)->mpSlot->IsAdditive());
        // 1.5 s: the base is at x 1.5; the wave looped once and is half way up again.
        for (int i = 0; i < 15; ++i)
            Frame(0.1f);
        // Row 3 of the matrix holds the translation. x comes from the base alone and y from the
        // wave alone, so averaging the layers instead of adding them would make both values too
        // small.
        ExpectNear(mFrames[0].mLocal.GetRow(3), BUVector3(1.5f, 0.5f, 0.0f), "bone 0 local");
        ExpectNear(WorldPosition(0), BUVector3(1.5f, 0.5f, 0.0f), "bone 0 world");
        ExpectNear(WorldPosition(2), BUVector3(1.5f + 2 * kBoneLength, 0.5f, 0.0f), "bone 2 world follows its chain");
        ExpectNear(mFrames[1].mLocal.GetRow(3), BUVector3(kBoneLength, 0, 0), "a bone no animation names keeps its frame");
        EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u) << "every work buffer given back";
    }
}

TEST_F(ANAnimationHandlerTest, AHandlerThatNeverPlayedLeavesItsBonesAlone)
{
    BuildTwoLayers(0);
    // A marker in the world translation: if the update recomputed this bone, 42 would be
    // overwritten. Nothing has been played, so the enable flag is clear and the matrix must stay
    // exactly as it is.
    mFrames[0].mWorld.m[3][0] = 42.0f;
    Frame(0.1f);
    EXPECT_EQ(mHandler.muiFlags & ANAnimationHandler::kFlagAnimationEnabled, 0u);
    EXPECT_EQ(mFrames[0].mWorld.m[3][0], 42.0f);
    EXPECT_EQ(mHandler.GetSphere().mRadius, 1.0f) << "the construction sphere stays";
}

TEST_F(ANAnimationHandlerTest, EachSubStepReachesTheBonesAndTheEarlierOnesFeedTheMotionTrails)
{
    BuildTwoLayers(0);
    Play(kBaseName, mpBaseCue);
    // A local static runs its initializer once per process, so repeating the test does not set the
    // pools up twice. It stands before the first GO3dObj is created.
    static const bool pools = (GO3dObj::StaticInit(), true);
    (void)pools;
    std::unique_ptr<GO3dObj> owner(new GO3dObj(0));
    auto trails = std::make_unique<GRMotionTrailMgrBC>();
    const int row = trails->Add3dObjHandle(owner.get());
    constexpr unsigned int kSubSteps = 3;
    ANUpdateInfo info;
    // The three times describe one frame and have to agree: 3 sub-steps of 0.1 s make 0.3 s.
    info.mFinalize.mfFrameTime = 0.3f;
    info.mFinalize.mfSubStepTime = 0.1f;
    info.mFinalize.muiSubStepCount = kSubSteps;
    info.mFinalize.mpTrailOwner = owner.get();
    info.mFinalize.mpTrailMgr = trails.get();
    // UpdateBegin and UpdateEnd run once per frame around the sub-steps; only muiSubStep changes
    // between the Update calls.
    mHandler.UpdateBegin(info);
    for (unsigned int step = 0; step < kSubSteps; ++step) {
        info.mFinalize.muiSubStep = step;
        mHandler.Update(info);
        // The base moves 1 unit/s, so x is 0.1, 0.2 and 0.3 after the three sub-steps. Had the
        // first one consumed the whole frame time, x would already be 0.3 at step 0.
        EXPECT_NEAR(mFrames[0].mLocal.GetRow(3).x, 0.1f * (step + 1), kTolerance) << "sub-step " << step;
        EXPECT_EQ((mHandler.muiFlags & ANAnimationHandler::kFlagSphereComputed) != 0, step == kSubSteps - 1)
            << "the sphere waits for the last sub-step";
    }
    mHandler.UpdateEnd(info);
    EXPECT_EQ(trails->GetMotionTrailCount(row), 0u) << "an owner without trails samples nothing";
    // The row is given back while the owner still exists. The manager is declared after the owner
    // and is therefore destroyed before it.
    trails->Remove3dObjHandle(row);
}

TEST_F(ANAnimationHandlerTest, AStoppedCueLeavesThePoseToTheOtherLayer)
{
    BuildTwoLayers(0);
    Play(kBaseName, mpBaseCue);
    Play(kWaveName, mpWaveCue);
    Frame(0.5f);
    // At this point the wave has lifted the bone to y 0.5. The y of 0 expected after the next half
    // second shows that nothing of it remains, while the base goes on to x 1.
    mHandler.AnimCueGet(1)->Stop(mHandler, true);
    Frame(0.5f);
    ExpectNear(WorldPosition(0), BUVector3(1.0f, 0.0f, 0.0f), "base alone");
}

TEST_F(ANAnimationHandlerTest, TheTreeIsRegisteredAndFoundByItsHandle)
{
    // Copied because the same handle is looked up again after Terminate, when it must no longer
    // lead to the handler.
    const uint32_t handle = mHandler.muiHandle;
    ASSERT_NE(handle, ANAnimationMgr::kNoTreeHandle);
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(handle), &mHandler);
    EXPECT_EQ(mHandler.TreeGetFromHandle(0), &mHandler) << "0 is the own tree";
    mHandler.Terminate();
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(handle), nullptr);
}

TEST(ANSphereMerge, GrowsOnlyByWhatLiesOutside)
{
    struct Case {
        const char* name;
        BUVector3 point;
        float radius;
        BUVector3 centre;
        float result;
    };
    // Each case is merged into a sphere of radius 2 at the origin. With equal centres there is no
    // direction to shift in, so only the radius may change. The second sphere reaches 1 + 0.5 =
    // 1.5 and lies inside. The third result spans -2 to 5 on x, exactly the outer ends of both
    // spheres.
    const Case cases[] = {
        {"same centre keeps the larger radius", {0, 0, 0}, 3.0f, {0, 0, 0}, 3.0f},
        {"inside changes nothing", {1, 0, 0}, 0.5f, {0, 0, 0}, 2.0f},
        // d = 4, g = (4 + 1 - 2) / 2 = 1.5.
        {"outside grows and shifts by g", {4, 0, 0}, 1.0f, {1.5f, 0, 0}, 3.5f},
    };
    for (const Case& c : cases) {
        // A new sphere for each case, because MergeSphere changes its argument in place.
        BUSphere sphere(BUVector3(0, 0, 0), 2.0f);
        ANAnimationHandler::MergeSphere(sphere, c.point, c.radius);
        EXPECT_NEAR(sphere.mCenter.x, c.centre.x, kTolerance) << c.name;
        EXPECT_NEAR(sphere.mRadius, c.result, kTolerance) << c.name;
    }
}

TEST(ANMoveByAnim, DisplacementsAddUpAndRotationsComposeAfterAReset)
{
    ANAnimationHandler handler;
    handler.MoveByAnimReset();
    // A quarter turn about y. Multiplied by itself it gives y = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 =
    // 0, the half turn expected below.
    const BUQuaternion quarter(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    handler.MoveByAnimAddDisplacement(BUVector3(1, 0, 0), quarter);
    // This displacement lies along the axis of the turn, so the sum is (1, 2, 0) whether or not
    // the earlier rotation is applied to it.
    handler.MoveByAnimAddDisplacement(BUVector3(0, 2, 0), quarter);
    EXPECT_TRUE(handler.muiFlags & ANAnimationHandler::kFlagMoveAdded);
    EXPECT_EQ(handler.GetMoveDisplacement(), BUVector3(1, 2, 0));
    EXPECT_NEAR(handler.GetMoveRotation().y, 1.0f, kTolerance) << "two quarter turns make a half turn";
    handler.MoveByAnimReset();
    EXPECT_EQ(handler.GetMoveDisplacement(), BUVector3(0, 0, 0));
    EXPECT_EQ(handler.muiFlags & ANAnimationHandler::kFlagMoveAdded, 0u);
}

TEST(ANMoveByAnim, AResetLeavesTheAccumulatorsToABodyWhoseModuleHasNotTakenThemYet)
{
    struct Case {
        const char* name;
        bool body;
        PSBody::ActivationState state;
        uint32_t mode;
        bool physicsTook;
        bool kept;
    };
    // The motion survives a reset in one case only: the body is active, its module is enabled and
    // the motion has not been taken. Every other row breaks one of these conditions and expects
    // the accumulators to be cleared.
    const Case cases[] = {
        {"no body", false, PSBody::kStateActive, 0, false, false},
        {"a body outside the simulation", true, PSBody::kStateOutside, PSMoveByAnimationParams::kModeEnabled, false,
         false},
        {"a module still to take the motion", true, PSBody::kStateActive, PSMoveByAnimationParams::kModeEnabled, false,
         true},
        {"a module that took the motion", true, PSBody::kStateActive, PSMoveByAnimationParams::kModeEnabled, true,
         false},
        {"a module switched off", true, PSBody::kStateActive, 0, false, false},
    };
    static const bool pools = (GO3dObj::StaticInit(), PSRigidBodyGO::StaticInit(), true);
    (void)pools;
    constexpr uint32_t kContext = 0x1;
    for (const Case& c : cases) {
        std::unique_ptr<GO3dObj> object(new GO3dObj(0));
        if (c.body) {
            auto* body = new PSRigidBodyGO;
            object->SetPhysic(body);
            body->SetContext(kContext);
            // Sets the state directly, so the case needs no running simulation to have an active
            // or an outside body.
            body->OverrideActivationState(c.state);
            auto* module = new PSMoveByAnimation;
            PSMoveByAnimationParams params;
            params.modeFlags = c.mode;
            module->SetParams(&params);
            module->SetContext(kContext);
            body->AddModule(module);
        }
        ANAnimationHandler handler(object.get());
        handler.MoveByAnimReset();
        handler.MoveByAnimAddDisplacement(BUVector3(1, 0, 0), BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
        // The flag is set by hand in place of a physics step that consumed the motion.
        if (c.physicsTook)
            handler.muiFlags |= ANAnimationHandler::kFlagPhysicsTookMove;
        // This is the reset under test; the one before the displacement only gives a known start.
        handler.MoveByAnimReset();
        EXPECT_EQ(handler.GetMoveDisplacement().x, c.kept ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ((handler.muiFlags & ANAnimationHandler::kFlagMoveAdded) != 0, c.kept) << c.name;
        // The taken mark is cleared in every case, also when the motion is kept, so it never
        // counts for motion added later.
        EXPECT_EQ(handler.muiFlags & ANAnimationHandler::kFlagPhysicsTookMove, 0u) << c.name;
        // The handler lets go of the object before either of them is destroyed at the end of the
        // pass.
        handler.SetObject(nullptr);
    }
}

TEST_F(ANHierarchyTest, APartialUpdateRecomputesExactlyTheSubtreeOfItsBone)
{
    ASSERT_NE(LoadTree({0xFFFF, 0, 1, 0, 2}, 0x4E1), nullptr);
    // Parents first get real world matrices.
    mFrames[0].mWorld = mFrames[0].mLocal;
    mHandler.HierarchyUpdate(1, false);
    // Bone 1 leads to 2 and 2 leads to 4, while bone 3 hangs from bone 0. The subtree is therefore
    // not one unbroken range of indices: bone 3 has to be skipped and bone 4 still reached.
    const bool expected[] = {false, true, true, false, true};
    // Starts at 1 because the test itself wrote the world matrix of bone 0.
    for (unsigned int bone = 1; bone < 5; ++bone)
        EXPECT_EQ(Recomputed(bone), expected[bone]) << "bone " << bone;
    EXPECT_NEAR(mFrames[4].mWorld.m[3][0], 4.0f, kTolerance) << "1 + three bones of 1 along the chain";
}

TEST_F(ANHierarchyTest, APartialUpdatePastTwoHundredAndFiftySixBonesReachesTheEnd)
{
    std::vector<uint16_t> chain(300);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
    ASSERT_NE(LoadTree(chain, 0x4E2), nullptr);
    // A full update first gives every bone a valid world matrix; the marker then goes into y,
    // which this chain along x leaves at 0.
    mHandler.HierarchyUpdate(0, false);
    for (BUFrame& frame : mFrames)
        frame.mWorld.m[3][1] = kSentinel;
    // Bone 280 builds on the world matrix of its parent 279. Without this line the marker would
    // pass down the chain and recomputed bones would look untouched.
    mFrames[279].mWorld.m[3][1] = 0.0f;
    // The start index itself lies past 255: kept in 8 bits, 280 would become 24.
    mHandler.HierarchyUpdate(280, false);
    EXPECT_FALSE(Recomputed(278));
    for (unsigned int bone = 280; bone < 300; ++bone)
        ASSERT_TRUE(Recomputed(bone)) << "bone " << bone;
    EXPECT_NEAR(mFrames[299].mWorld.m[3][0], 300.0f, kTolerance);
}

TEST_F(ANHierarchyTest, ThePrimGroupSphereLeavesOutABoneThatWouldReachThirty)
{
    std::vector<HierarchyNode> nodes(3);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].nameCRC = static_cast<uint32_t>(0x200 + i);
        nodes[i].radius = 1.0f;
    }
    ASSERT_TRUE(LoadLibrary(kChunkHierarchyLibrary, {HierarchyRecord(0x4E3, {HierarchyNodesChunk(nodes)})}));
    mFrames.resize(3);
    // Bones 0 and 1 span -1 to 11, which gives centre 5 and radius 6. Taking in bone 2, at
    // distance 75, would grow the radius by (75 + 1 - 6) / 2 = 35 to 41, so it is left out and the
    // sphere stays as it was.
    const float x[] = {0.0f, 10.0f, 80.0f};
    for (unsigned int i = 0; i < 3; ++i) {
        mFrames[i].mWorld.SetIdentity();
        mFrames[i].mWorld.m[3][0] = x[i];
    }
    // Bind receives a raw pointer into the vector, so the frames must have their final size by
    // now; a later resize could leave the pointer dangling.
    mHandler.Bind(mFrames.data(), Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, 0x4E3));
    mHandler.UpdateBSphereFromPrimGroup();
    // Bones 0 and 1 give centre 5, radius 6; bone 2 would pass 30.
    EXPECT_NEAR(mHandler.GetSphere().mCenter.x, 5.0f, kTolerance);
    EXPECT_NEAR(mHandler.GetSphere().mRadius, 6.0f, kTolerance);
    EXPECT_TRUE(mHandler.muiFlags & ANAnimationHandler::kFlagSphereComputed);
}

} // namespace

} // namespace ANAnimationHandlerTest_cpp
