/*
 * These tests build small 3D objects from resources written in memory and check their bones,
 * shared instance data, clip entries, animation throttling, level of detail and bounding spheres.
 * The fixture loads a skeleton or model, hands it to a new object and keeps that object until
 * teardown, so the clipping manager outlives it. The throttling tests do not render: they write
 * the nearest distance and camera masks straight into the object's clip entry, step the object and
 * read the pose-changed flag. Registration has to come before those writes, because it is what
 * gives the object its clip entry.
 */
#include <cfloat>
#include <memory>

#include <gtest/gtest.h>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/Resources/RZAnimTree.h"
#include "support/writer/AnimWriter.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "../Graphics/Cameras/TestRenderCameras.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZModelTestFixture.h"
#include "GOGameObjTestFixture.h"

namespace GO3dObjTest_cpp {

namespace {

using namespace romwriter;

// Throttled adds the current object count to this id, so ids just above it are in use as well and
// a new constant should stay well clear of them.
constexpr uint32_t kSkeleton = 0x5E1E;
constexpr uint32_t kStaticSkeleton = 0x57A7;
constexpr uint32_t kModel = 0x30DE;

// Root at the origin, a spine one up, a head one further up.
std::vector<HierarchyNode> Bones()
{
    // Parents are given as indices into the returned list, and each local matrix is relative to
    // its parent. The head's own offset is therefore (0, 1, 0), but composed with the spine it
    // rests at (0, 2, 0) in object space, the starting point for the expected positions below.
    HierarchyNode root;
    root.nameCRC = 0xB0;
    HierarchyNode spine;
    spine.nameCRC = 0xB1;
    spine.parent = 0;
    spine.local = TranslationMatrix(0, 1, 0);
    HierarchyNode head;
    head.nameCRC = 0xB2;
    head.parent = 1;
    head.local = TranslationMatrix(0, 1, 0);
    return {root, spine, head};
}

BUVector3 Position(const BUMatrix& m)
{
    // Row 3 holds the translation, while rows 0 to 2 hold the axes.
    return m.GetRow(3);
}

// Both curves with one delay at every distance and the given cut-off.
UpdateFrequencyParams FlatCurves(float delay, float cutOff)
{
    // With near, middle and far delay equal, the distance has no influence on the delay, so only
    // the cut-off can make it matter. Tests that need a real slope change single fields
    // afterwards.
    UpdateFrequencyParams params;
    for (UpdateFrequencyCurve& curve : params.curves) {
        curve.nearDelay = curve.middleDelay = curve.farDelay = delay;
        curve.cutOffDistance = cutOff;
    }
    return params;
}

// Owns the clipping manager, the objects and the animation trees of one test. Objects made through
// Built are deleted in TearDown; a test that deletes an object itself must create it another way,
// or it would be freed twice.
class GO3dObjTest : public RZModelTestT<GOGameObjTestFixture> {
protected:
    void SetUp() override
    {
        RZModelTestT<GOGameObjTestFixture>::SetUp();
        mClipping = std::make_unique<GRClippingMgrImp>();
        // The engine reaches clipping through this global, so it has to be set before a test
        // registers its first object.
        gpClippingMgrPtr = mClipping.get();
    }

    // Objects go while their manager is alive, newest first, so that
    // instances go before their sources.
    void TearDown() override
    {
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
            delete *it;
        mObjects.clear();
        // The objects are gone by now, so their destructors could still use the manager; the
        // global is cleared before the manager it points to is destroyed.
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
        RZModelTestT<GOGameObjTestFixture>::TearDown();
    }

    GRClipTreeNode& ClipRoot() { return *mClipping->GetClipTree().GetRoot(); }

    std::unique_ptr<GRClippingMgrImp> mClipping;

    RZHierarchy* Skeleton(uint32_t name = kSkeleton, uint32_t flags = 0)
    {
        // A fatal gtest assertion needs a function returning void, so the helpers that return a
        // pointer use EXPECT and carry on to the lookup even when loading failed.
        EXPECT_TRUE(LoadLibrary(kChunkHierarchyLibrary,
                                {HierarchyRecord(name, {HierarchyNodesChunk(Bones()), HierarchyFlagsChunk(flags)})}));
        return Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, name);
    }

    // A model with the given morph-target count, three materials and LOD
    // distances 0, 10 and 20.
    RZGeometry* Model(uint32_t name = kModel, uint32_t morphs = 0)
    {
        // The values here are expectations elsewhere: the registration test looks for centre (1,
        // 2, 3) and radius 4, the slot test counts the three materials, and the level-of-detail
        // test relies on the distances. Changing one means changing those tests.
        Geometry geometry;
        geometry.sphere = {1.0f, 2.0f, 3.0f, 4.0f};
        geometry.morphCount = morphs;
        geometry.distances = {0.0f, 10.0f, 20.0f, 0.0f};
        for (uint32_t i = 0; i < 3; ++i) {
            geometry.materialNames.push_back({0x3A70 + i, i});
            geometry.materials.push_back(MaterialChunk(i));
        }
        for (uint32_t i = 0; i < 3; ++i) {
            GeomLOD lod;
            lod.index = i;
            geometry.lods.push_back(lod);
        }
        EXPECT_TRUE(LoadLibrary(kChunkGeometryLibrary, {GeometryRecord(name, geometry, true, -1)}));
        return Find<RZGeometry>(CM_RESOURCE_GEOMETRY, name);
    }

    // Either resource may be null, giving an object without a model or without bones. The object
    // enters mObjects before the allocation is checked, so it is released even if that check
    // fails.
    GO3dObj* Built(RZGeometry* geometry, RZHierarchy* hierarchy)
    {
        GO3dObj* object = new GO3dObj(0x0B1);
        mObjects.push_back(object);
        EXPECT_TRUE(object->AllocateGeometryHierarchy(geometry, hierarchy, 0));
        object->GetHandle();
        return object;
    }

    // A registered object with a skeleton of its own (hence a handler),
    // throttled by params, its camera distance as given.
    GO3dObj* Throttled(const UpdateFrequencyParams& params, float distance)
    {
        // The skeleton id is computed before Built appends the new object: the first object uses
        // kSkeleton + 0, the next kSkeleton + 1. Tests that call this once per case thus load a
        // differently named skeleton each time.
        GO3dObj* object = Built(nullptr, Skeleton(kSkeleton + static_cast<uint32_t>(mObjects.size())));
        object->Register();
        // Animated: only a handler that played something updates.
        object->GetAnimHandlerPtr()->muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
        object->AnimSetUpdateFrequencyParams(params);
        // Stands in for the distance a render pass would have measured. The entry exists because
        // the object was registered above.
        object->clipSphere.GetEntry()->mfNearestDistance = distance;
        return object;
    }

    // Updates the object by dt; 1 when its animation was updated (which
    // marks the pose changed).
    static unsigned Animated(GO3dObj* object, float dt)
    {
        // Cleared first, so that a flag left by an earlier step or by building the object is not
        // counted as an update of this step.
        object->flags3d &= ~GO3dObjBC::kFlags3dPoseChanged;
        object->UpdateObj(dt);
        return (object->flags3d & GO3dObjBC::kFlags3dPoseChanged) != 0 ? 1 : 0;
    }

    // A one-blender tree on the object's handler whose weight fades over a
    // long time: the fade's elapsed time is the time the animation got.
    ANBlender* TimeProbe(GO3dObj* object)
    {
        // The static local runs the pool set-up once per process, on the first call, however many
        // tests use this helper; the comma expression merely gives it a value to store.
        static const bool pools = (RZAnimTree::StaticInit(), true);
        (void)pools;
        // The fixture keeps the tree because the handler goes on using it. TearDown deletes the
        // objects before the fixture's members are destroyed, so the trees outlive the handlers
        // that refer to them.
        auto& tree = mTrees.emplace_back(new RZAnimTree(RZResource::kUnnamed));
        EXPECT_EQ(tree->InitializeFromBuilder({{1, 2}}), 1);
        ANAnimationHandler& handler = *object->GetAnimHandlerPtr();
        EXPECT_TRUE(handler.InitializeFromResource(handler, tree.get()));
        handler.muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
        ANBlender* blender = handler.GetRootBlender();
        // The fade length of 1000 is far beyond the second or so that a test steps through, so the
        // fade cannot finish and its elapsed time keeps growing with each step given to the
        // animation.
        blender->SetFadeParameters(0.0f, 1.0f, 0.0f, 1000.0f, 0);
        return blender;
    }

    // Owning raw pointers in order of creation, which TearDown walks backwards.
    std::vector<GO3dObj*> mObjects;
    std::vector<std::unique_ptr<RZAnimTree>> mTrees;
};

TEST_F(GO3dObjTest, BoneWorldMatricesFollowTheirParentBoneAndTheObject)
{
    GO3dObj* object = Built(nullptr, Skeleton());
    ASSERT_EQ(object->GetBoneCount(), 3u);
    EXPECT_NE(object->flags3d & GO3dObjBC::kFlags3dOwnsHandler, 0u) << "an animated skeleton gets a handler";
    object->localMatrix.SetIdentity();
    object->localMatrix.SetRow(3, BUVector3(10, 0, 0));
    // The local matrix was written directly, so the frame update is needed to carry the move into
    // the world matrices: the head then sits at x 10 from the object and y 1 + 1 from the two
    // bones.
    object->UpdateFrame();

    BUMatrix head;
    ASSERT_TRUE(object->GetBoneWorldMat(2, head));
    EXPECT_EQ(Position(head), BUVector3(10, 2, 0));

    // Moving the spine carries the head along.
    const BUVector3 spinePosition(0, 1, 5);
    // Null pointers leave the axes as they are, so only the position changes. The spine's new z of
    // 5 passes to the head, whose own offset is untouched: (10, 1 + 1, 5). No frame update is
    // needed in between.
    object->BoneSetLocalPos(1, nullptr, nullptr, &spinePosition);
    ASSERT_TRUE(object->GetBoneWorldMat(2, head));
    EXPECT_EQ(Position(head), BUVector3(10, 2, 5));
    EXPECT_NE(object->flags3d & GO3dObjBC::kFlags3dPoseChanged, 0u);

    // Refused bones leave the output alone.
    BUMatrix untouched = head;
    // Index 3 is the first one past the three bones, and 255 is far outside; both calls return
    // false without writing to the matrix.
    EXPECT_FALSE(object->GetBoneWorldMat(3, untouched));
    EXPECT_FALSE(object->GetBoneLocalMat(255, untouched));
    EXPECT_EQ(Position(untouched), Position(head));
}

TEST_F(GO3dObjTest, BoneSetLocalPosKeepsTheAxisScale)
{
    GO3dObj* object = Built(nullptr, Skeleton());
    // Stretches the spine's second axis to length 2 directly in the frame data, giving the setter
    // a scale to preserve.
    object->sourceInfo->frames[1].mLocal.SetRow(1, BUVector3(0, 2, 0));
    // This direction has length of about 1.41, neither 1 nor 2. A result of 2 therefore shows that
    // only the direction was taken and the old axis length put back; the dot product checks that
    // the third axis was made perpendicular again.
    const BUVector3 tilted(1, 1, 0);
    object->BoneSetLocalPos(1, &tilted, nullptr, nullptr);
    BUMatrix local;
    ASSERT_TRUE(object->GetBoneLocalMat(1, local));
    EXPECT_NEAR(local.GetRow(1).Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(local.GetRow(1).Dot(local.GetRow(2)), 0.0f, 1e-5f);
}

TEST_F(GO3dObjTest, BoneSetWorldPosOnARootBoneIsRelativeToTheObject)
{
    GO3dObj* object = Built(nullptr, Skeleton());
    object->localMatrix.SetIdentity();
    object->localMatrix.SetRow(3, BUVector3(10, 0, 0));
    object->UpdateFrame();
    const BUVector3 world(12, 3, 0);
    // The root has no parent bone, so the object's own matrix is the frame to undo: (12, 3, 0)
    // minus (10, 0, 0) leaves a local position of (2, 3, 0).
    object->BoneSetWorldPos(0, nullptr, nullptr, &world, false);
    BUMatrix local;
    ASSERT_TRUE(object->GetBoneLocalMat(0, local));
    EXPECT_EQ(Position(local), BUVector3(2, 3, 0));
}

TEST_F(GO3dObjTest, AMultiBoneUpdateRecomposesTheHierarchyOnce)
{
    GO3dObj* object = Built(nullptr, Skeleton());
    ANAnimationHandler* handler = object->GetAnimHandlerPtr();
    ASSERT_NE(handler, nullptr);
    BUMatrix before;
    ASSERT_TRUE(object->GetBoneWorldMat(2, before));
    const BUVector3 position(0, 3, 0);
    // Between Begin and End the local positions are stored but the world matrices stay as they
    // were, so the head still reads its old place. Both bones move to y 3, and the single
    // recomposition at the end gives 3 + 3 = 6.
    object->BeginMultiBoneUpdate();
    object->BoneSetLocalPos(1, nullptr, nullptr, &position);
    object->BoneSetLocalPos(2, nullptr, nullptr, &position);
    BUMatrix during;
    ASSERT_TRUE(object->GetBoneWorldMat(2, during));
    EXPECT_EQ(Position(during), Position(before)) << "nothing recomposed before the end";
    object->EndMultiBoneUpdate();
    BUMatrix head;
    ASSERT_TRUE(object->GetBoneWorldMat(2, head));
    EXPECT_EQ(Position(head), BUVector3(0, 6, 0));
}

TEST_F(GO3dObjTest, AStaticHierarchySharesItsFramesAndRefusesBoneChanges)
{
    RZHierarchy* hierarchy = Skeleton(kStaticSkeleton, RZHierarchy::kFlagStatic);
    GO3dObj* object = Built(nullptr, hierarchy);
    EXPECT_TRUE(object->IsStatic());
    // The pointers themselves are compared: the object uses the resource's own frames rather than
    // a copy. A write through one object would show in every user of that hierarchy, which is why
    // bone changes have to be refused.
    EXPECT_EQ(object->sourceInfo->frames, hierarchy->GetStaticFrames());
    EXPECT_EQ(object->GetAnimHandlerPtr(), nullptr);
    const BUVector3 position(7, 7, 7);
    // The call returns nothing, so the refusal shows only in the spine still being at its original
    // (0, 1, 0).
    object->BoneSetLocalPos(1, nullptr, nullptr, &position);
    BUMatrix local;
    ASSERT_TRUE(object->GetBoneLocalMat(1, local));
    EXPECT_EQ(Position(local), BUVector3(0, 1, 0));
}

TEST_F(GO3dObjTest, ReplacingTheModelKeepsOrRebuildsTheHandlerByMorphCount)
{
    // There is no skeleton here, so the two morph targets alone are the reason for the handler.
    GO3dObj* object = Built(Model(kModel, 2), nullptr);
    ANAnimationHandler* handler = object->GetAnimHandlerPtr();
    ASSERT_NE(handler, nullptr) << "morph targets ask for a handler";
    // A minimal tree with one cue and one blender. It goes through the library so that it has a
    // resource handle, which the handler remembers and the last check compares.
    romwriter::AnimTree oneCue;
    oneCue.cueNames = {{0x10, 0}};
    oneCue.blenderNames = {{RZAnimTree::kNone, RZAnimTree::kNone}};
    oneCue.cues = {{0, 0, RZAnimTree::kNone, 0}};
    oneCue.blenders = {{0, 1, 0, 0, 1.0f}};
    oneCue.links = {{0, 1}};
    ASSERT_TRUE(LoadLibrary(romwriter::kChunkAnimTreeLibrary, {romwriter::AnimTreeRecord(0x7EE, oneCue)}));
    const RZAnimTree* tree = Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, 0x7EE);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(handler->InitializeFromBlendTreeID(tree->GetHandle()), 1);

    // kKeepHierarchy leaves the skeleton side alone while the model is swapped. Both models have
    // two morph targets, so the handler stays the very same object and pointers to it remain
    // valid.
    ASSERT_TRUE(object->AllocateGeometryHierarchy(Model(kModel + 1, 2), GO3dObj::kKeepHierarchy, 0));
    EXPECT_EQ(object->GetAnimHandlerPtr(), handler) << "same morph count";

    // Going from two to five morph targets replaces the handler. A pointer taken earlier must not
    // be used after this call, hence the fresh lookups; what carries over is the blend tree,
    // recognised by its handle.
    ASSERT_TRUE(object->AllocateGeometryHierarchy(Model(kModel + 2, 5), GO3dObj::kKeepHierarchy, 0));
    ASSERT_NE(object->GetAnimHandlerPtr(), nullptr);
    EXPECT_EQ(object->GetAnimHandlerPtr()->GetBlendTreeID(), tree->GetHandle()) << "rebuilt from the same blend tree";
}

TEST_F(GO3dObjTest, SlotBlocksHoldTheirArraysAndReleaseTheirModels)
{
    RZGeometry* geometry = Model(kModel, 3);
    // Loading may already hold references, so the test compares with this starting count instead
    // of a fixed number.
    const int32_t references = geometry->GetRefCount();
    GO3dObj* object = Built(geometry, Skeleton());
    EXPECT_EQ(geometry->GetRefCount(), references + 1);
    const GO3dObjGeomInfo& slot = object->sourceInfo->geomInfos[0];
    ASSERT_NE(slot.block, nullptr);
    // The slot's arrays live in one allocation, and the morph weights come first, so their address
    // equals that of the block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(slot.morphWeights), slot.block);
    EXPECT_NE(slot.materialInfos, nullptr);
    EXPECT_NE(slot.lodBufferA, nullptr);
    EXPECT_NE(slot.lodBufferB, nullptr);
    EXPECT_EQ(GO3dObj::GeometryBlockSize(geometry, true), 3 * sizeof(void*))
        << "a static model keeps its materials only";

    // A null model empties the slot, which returns the one reference taken when the object was
    // built. kKeepHierarchy makes sure the bones are not part of the change.
    ASSERT_TRUE(object->AllocateGeometryHierarchy(nullptr, GO3dObj::kKeepHierarchy, 0));
    EXPECT_EQ(geometry->GetRefCount(), references);
}

TEST_F(GO3dObjTest, InstancesShareTheModelAndKeepTheirSourceAlive)
{
    GO3dObj* source = Built(Model(), Skeleton());
    // The second argument asks for an instance that shares data instead of a full copy. The copies
    // are not in mObjects, so the test has to delete them itself, and before TearDown reaches
    // their source.
    auto* first = static_cast<GO3dObj*>(source->Copy(nullptr, true, 0, nullptr));
    auto* second = static_cast<GO3dObj*>(first->Copy(nullptr, true, 0, nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Instances do not chain: copying the first instance links the second straight to the root, so
    // the root's count of 2 covers both and deleting the first does not affect the second.
    EXPECT_EQ(second->instanceSource, source) << "an instance of an instance shares the root's data";
    EXPECT_EQ(second->sourceInfo, source->ownSourceInfo);
    EXPECT_EQ(source->ownSourceInfo->instanceCount, 2);
    EXPECT_NE(source->flags3d & GO3dObjBC::kFlags3dInstanceSource, 0u);
    EXPECT_FALSE(source->CanBeDeleted());
    EXPECT_EQ(first->clipSphere.muiRenderCamMask, GRClippable::kDefaultRenderCamMask)
        << "a copy into a package that is not there is seen by every render camera";

    // Writes through an instance reach neither it nor its source.
    second->GetSourceInfo()->lodDistanceOverrides[0] = 99.0f;
    EXPECT_EQ(source->ownSourceInfo->lodDistanceOverrides[0], GO3dObjSourceInfo::kNoLodOverride);

    // The count falls from 2 to 1, which is still enough to keep the source from being deleted; it
    // becomes deletable only when the last instance goes and the count reaches 0.
    delete first;
    EXPECT_FALSE(source->CanBeDeleted());
    delete second;
    EXPECT_EQ(source->ownSourceInfo->instanceCount, 0);
    EXPECT_TRUE(source->CanBeDeleted());
}

TEST_F(GO3dObjTest, InstanciateFromRefusesItselfAndSharedData)
{
    GO3dObj* source = Built(Model(), Skeleton());
    // Built without model or skeleton, so the three bones it reports after instancing can only
    // come from the source.
    GO3dObj* other = Built(nullptr, nullptr);
    EXPECT_FALSE(source->InstanciateFrom(source));
    ASSERT_TRUE(other->InstanciateFrom(source));
    EXPECT_TRUE(other->IsInstance());
    EXPECT_EQ(other->GetBoneCount(), 3u);
    EXPECT_FALSE(source->InstanciateFrom(other)) << "the source's data is shared";

    // Ends the sharing without losing the content: the object gets data of its own that still has
    // three bones, and the source's count drops back to 0.
    other->Uninstanciate();
    EXPECT_FALSE(other->IsInstance());
    EXPECT_NE(other->ownSourceInfo, source->ownSourceInfo);
    EXPECT_EQ(other->GetBoneCount(), 3u);
    EXPECT_EQ(source->ownSourceInfo->instanceCount, 0);
}

TEST_F(GO3dObjTest, RegistrationTakesAClipEntryAndGivesItBack)
{
    GRClipTreeNode& root = ClipRoot();
    GO3dObj* object = Built(Model(), nullptr);
    object->Register();
    ASSERT_NE(object->clipSphere.mpEntry, nullptr);
    EXPECT_EQ(root.GetEntryCount(), 1);
    EXPECT_NE(object->flags & GOGameObj::kFlagNotifyUpdateFrame, 0u);
    BUVector3 centre;
    float radius = 0.0f;
    // Gives the model's sphere before the object has been moved; the position is added below,
    // where the entry's centre becomes (1 + 10, 2, 3) with the radius unchanged.
    object->GetBoundingSphere(&centre, &radius);
    EXPECT_EQ(centre, BUVector3(1, 2, 3));
    EXPECT_EQ(radius, 4.0f);

    // The entry's sphere follows the object as it moves.
    object->localMatrix.SetRow(3, BUVector3(10, 0, 0));
    object->UpdateFrame();
    EXPECT_EQ(object->clipSphere.GetBoundingVolume().mCenter, BUVector3(11, 2, 3));
    EXPECT_EQ(object->clipSphere.GetBoundingVolume().mRadius, 4.0f);

    // Render-camera masks reach the object's own entry.
    ASSERT_EQ(object->GetOwnClipSphere(), &object->clipSphere);
    // An empty mask takes the entry out of the tree while the object stays registered, so a later
    // non-zero mask can put it back without a new registration.
    gpClippingMgrPtr->SetRenderCamMask(object->GetOwnClipSphere(), 0);
    EXPECT_EQ(root.GetEntryCount(), 0) << "no render camera: out of the tree";
    gpClippingMgrPtr->SetRenderCamMask(object->GetOwnClipSphere(), 2);
    EXPECT_EQ(root.GetEntryCount(), 1);
    EXPECT_EQ(object->clipSphere.GetEntry()->muiRenderCamMask, 2);

    object->Unregister(false);
    EXPECT_EQ(object->clipSphere.mpEntry, nullptr);
    EXPECT_EQ(root.GetEntryCount(), 0);
    EXPECT_EQ(object->flags & GOGameObj::kFlagNotifyUpdateFrame, 0u);
}

// Halo flags from the object's data put it on the graphics manager's
// haloed list as it registers (a caster or a hider alike), and leaving
// takes it off, so the halo pass never meets an object that is gone.
TEST_F(GO3dObjTest, RegistrationPutsAnObjectWithHaloFlagsOnTheHaloedListAndLeavingTakesItOff)
{
    // The manager belongs to this test alone, as the fixture provides only clipping. The global
    // must point at it before Register, which adds to the haloed list through it.
    auto graphics = std::make_unique<GRGraphicsMgr>();
    gpGraphicsMgrPtr = graphics.get();
    gpClippingMgrPtr = mClipping.get();
    // Being listed is separate from being shown: the third case drops the shown bit and keeps the
    // remaining listing bits, and still joins the list. The blend bit alone does not.
    const struct {
        uint8_t haloFlags;
        bool listed;
    } cases[] = {
        {0, false},
        {GO3dObjBC::kHaloShown, true},
        {GO3dObjBC::kHaloListed & ~GO3dObjBC::kHaloShown, true},
        {GO3dObjBC::kHaloBlend, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "halo flags " << unsigned(c.haloFlags));
        // The flags are added to the model id so that each case loads a model of its own name.
        GO3dObj* object = Built(Model(kModel + 1 + c.haloFlags), nullptr);
        object->haloFlags = c.haloFlags;
        object->Register();
        ASSERT_EQ(graphics->GetHaloedObjCount(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(graphics->GetHaloedObj(0), object);
            EXPECT_NE(object->flags3d & GO3dObjBC::kFlags3dHaloed, 0u);
        }
        // Leaving before the next case also resets the list, so the expected count of 1 always
        // means the object of the current case.
        object->Unregister(false);
        EXPECT_EQ(graphics->GetHaloedObjCount(), 0u);
        EXPECT_EQ(object->flags3d & GO3dObjBC::kFlags3dHaloed, 0u);
    }
    // Cleared while the manager still exists, because the objects are deleted later, in TearDown,
    // when this local manager is gone.
    gpGraphicsMgrPtr = nullptr;
}

// Unseen objects read the second curve; every curve here has the same delay
// at every distance. Steps of a quarter second: with a delay of 1 (give or
// take the random tenth) the first update comes at once and the second on
// the fourth or fifth step.
TEST_F(GO3dObjTest, UpdatesAreThrottledByDistanceDelayAndCutOff)
{
    // Six steps make 1.5 in all. Two delays of at least 0.9 need 1.8, so a third update cannot fit
    // and the count of 2 holds whatever the random part is.
    constexpr float kStep = 0.25f;
    constexpr int kSteps = 6;
    // A zero delay switches throttling off before the cut-off is looked at, so 5000 against 50
    // still updates. A zero cut-off means there is none. An object following its parent skips both
    // tests, so its distance of 60 does not stop it.
    const struct {
        const char* name;
        float delay;
        float cutOff;
        float distance;
        uint32_t flags;
        unsigned updates;
    } cases[] = {
        {"no delays: every step, the distance unread", 0.0f, 50.0f, 5000.0f, 0, kSteps},
        {"delays: at once, then after the delay", 1.0f, 0.0f, 10.0f, 0, 2},
        {"beyond the cut-off: never", 1.0f, 50.0f, 60.0f, 0, 0},
        {"following the parent: every step", 1.0f, 50.0f, 60.0f, GOGameObj::kFlagFollowParent, kSteps},
    };
    for (const auto& c : cases) {
        GO3dObj* object = Throttled(FlatCurves(c.delay, c.cutOff), c.distance);
        object->flags |= c.flags;
        unsigned updates = 0;
        for (int i = 0; i < kSteps; ++i)
            updates += Animated(object, kStep);
        EXPECT_EQ(updates, c.updates) << c.name;
        object->Unregister(false);
    }
}

// Seen objects, and unseen ones whose shown halo a camera sees, read the
// first curve (no cut-off); the rest the second (cut off before them).
TEST_F(GO3dObjTest, SeenObjectsAndSeenHalosReadTheVisibleCurve)
{
    TestRenderCameras cameras;
    cameras.Place(0, BUVector3(0, 0, 0), 1.0f);
    // The main-camera mask: the bit of the one clip camera, slot 0.
    cameras.mMgr.Clip();
    ASSERT_EQ(cameras.mMgr.GetMainCamVisibilityMask(), 0x1u);
    UpdateFrequencyParams params = FlatCurves(1.0f, 0.0f);
    // Only the second curve gets a cut-off, and the objects stand at 60, beyond it. Whether the
    // very first step updates the animation therefore tells which curve was read.
    params.curves[1].cutOffDistance = 50.0f;
    const struct {
        const char* name;
        uint16_t seenMask;
        uint16_t haloMask;
        uint8_t haloFlags;
        bool updated;
    } cases[] = {
        {"unseen", 0, 0, 0, false},
        {"seen by the active camera", 1, 0, 0, true},
        {"seen by an inactive camera", 2, 0, 0, false},
        {"halo seen", 0, 1, GO3dObjBC::kHaloShown, true},
        {"halo seen, not shown", 0, 1, 0, false},
        {"halo seen, blended", 0, 1, GO3dObjBC::kHaloShown | GO3dObjBC::kHaloBlend, false},
    };
    for (const auto& c : cases) {
        GO3dObj* object = Throttled(params, 60.0f);
        object->haloFlags = c.haloFlags;
        GRClipEntrySphereObj* entry = object->clipSphere.GetEntry();
        // Written by hand in place of a render pass. Bit 0 is the active camera and bit 1 one that
        // is not, so a mask of 2 counts as unseen. The second mask carries the cameras that see
        // the halo.
        entry->muiVisibleCamMask = c.seenMask;
        entry->muiOccludedCamMask = c.haloMask;
        EXPECT_EQ(Animated(object, 0.25f) != 0, c.updated) << c.name;
        object->Unregister(false);
    }
}

// A logic on a rendered object throttles by what its last render left on
// the clip entry: seen by an active camera, and the nearest camera's distance.
TEST_F(GO3dObjTest, ItsLogicReadsTheClipEntryAsTheExistingClippingDistance)
{
    TestRenderCameras cameras;
    cameras.Place(0, BUVector3(0, 0, 0), 1.0f);
    cameras.mMgr.Clip();
    ASSERT_EQ(cameras.mMgr.GetMainCamVisibilityMask(), 0x1u);
    const struct {
        const char* name;
        uint16_t seenMask;
        float distance;
        bool found;
        bool visible;
    } cases[] = {
        {"seen by the active camera", 1, 12.0f, true, true},
        {"seen by an inactive camera", 2, 12.0f, true, false},
        {"never measured", 1, FLT_MAX, false, true},
    };
    for (const auto& c : cases) {
        GO3dObj* object = Throttled(FlatCurves(1.0f, 0.0f), c.distance);
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->clipSphere.GetEntry()->muiVisibleCamMask = c.seenMask;
        GLLogicInstance* logic = new GLLogicInstance;
        object->AddLogicInstance(logic);
        // Both outputs start with values that differ from the expected ones, so they have to be
        // written for the checks to pass. This includes the case that returns false: it still
        // reports visibility and a distance of FLT_MAX.
        bool visible = !c.visible;
        float distance = 0.0f;
        EXPECT_EQ(logic->UseExistingClippingDistance(visible, distance), c.found) << c.name;
        EXPECT_EQ(visible, c.visible) << c.name;
        EXPECT_EQ(distance, c.distance) << c.name;
        object->Unregister(false);
    }
}

// Delays grow from 0.2 near to 2 at 50 and beyond (give or take a tenth):
// about 0.56 at 10. An object first updated at 100 that comes to 10 gets
// fresh delays at once, but they apply from the following step.
TEST_F(GO3dObjTest, ComingCloserByMoreThanAQuarterRenewsTheDelaysForTheNextStep)
{
    // The middle and far delays stay at 2; only the near one is lowered below. At distance 10 of
    // 50 the delay is 0.2 + 1.8 * 10 / 50 = 0.56, between 0.504 and 0.616 with the random tenth.
    UpdateFrequencyParams params = FlatCurves(2.0f, 0.0f);
    for (UpdateFrequencyCurve& curve : params.curves) {
        curve.nearDelay = 0.2f;
        curve.middleDistance = 50.0f;
    }
    // In steps of 0.25 the time since the last update is 0.25, 0.5 and 0.75, and only the last
    // exceeds 0.616. A step of 1.0 would exceed it at once, but the old delay of at least 1.8
    // still applies on that step, so nothing is updated.
    const struct {
        const char* name;
        float step;
        int closeSteps;
        unsigned updates;
    } cases[] = {
        {"the fresh delay is passed on the third close step", 0.25f, 3, 1},
        {"the fresh delay does not apply on the step that renews it", 1.0f, 1, 0},
    };
    for (const auto& c : cases) {
        GO3dObj* object = Throttled(params, 100.0f);
        object->UpdateObj(c.step);
        object->clipSphere.GetEntry()->mfNearestDistance = 10.0f;
        unsigned updates = 0;
        for (int i = 0; i < c.closeSteps; ++i)
            updates += Animated(object, c.step);
        EXPECT_EQ(updates, c.updates) << c.name;
        object->Unregister(false);
    }
}

TEST_F(GO3dObjTest, TimeBeyondTheCutOffIsNotCarriedBackIntoRange)
{
    // The object starts at 60, beyond the cut-off of 50. The three steps spent there add up to
    // 0.75; had they been saved, the probe would read 1.0 after the step in range instead of 0.25.
    GO3dObj* object = Throttled(FlatCurves(1.0f, 50.0f), 60.0f);
    const ANBlender* probe = TimeProbe(object);
    GRClipEntrySphereObj* entry = object->clipSphere.GetEntry();
    for (int i = 0; i < 3; ++i)
        object->UpdateObj(0.25f);
    entry->mfNearestDistance = 10.0f;
    object->UpdateObj(0.25f);
    EXPECT_FLOAT_EQ(probe->mfFadeElapsed, 0.25f);
    object->Unregister(false);
}

TEST_F(GO3dObjTest, ADeletedObjectLeavesThePhysicsAnimationLists)
{
    // Created directly and not through Built, because the test deletes it before TearDown.
    auto* doomed = new GO3dObj(0);
    GO3dObj* kept = Built(nullptr, nullptr);
    for (GO3dObj* object : {doomed, kept}) {
        ASSERT_TRUE(mManager->AddPrePhysicAnim(object));
        ASSERT_TRUE(mManager->AddPostPhysicAnim(object));
    }
    delete doomed;
    // A new object may take the freed memory: it must not find itself listed.
    GO3dObj* reused = Built(nullptr, nullptr);
    // Removal searches by address and returns whether it found an entry. If the new object reuses
    // the old address, a leftover entry would make these calls succeed.
    EXPECT_FALSE(mManager->RemovePrePhysicAnim(reused));
    EXPECT_FALSE(mManager->RemovePostPhysicAnim(reused));
    EXPECT_TRUE(mManager->RemovePrePhysicAnim(kept)) << "the neighbour stays listed";
    EXPECT_TRUE(mManager->RemovePostPhysicAnim(kept));
}

TEST_F(GO3dObjTest, GetLODPicksByDistanceWithOverrides)
{
    GO3dObj* object = Built(Model(), nullptr);
    // GetLOD answers -1 for an object that is not active, as the end of the test shows, so the
    // flags are needed for the distance cases.
    object->flags |= GOGameObj::kFlagsFullyActive;
    const struct {
        const char* name;
        float override1;
        float distance;
        int lod;
    } cases[] = {
        {"near", -1.0f, 5.0f, 0},
        {"between the second and third", -1.0f, 15.0f, 1},
        {"past the last", -1.0f, 25.0f, 2},
        {"override moves the second threshold", 17.0f, 15.0f, 0},
    };
    for (const auto& c : cases) {
        object->ownSourceInfo->lodDistanceOverrides[1] = c.override1;
        EXPECT_EQ(object->GetLOD(c.distance, 0), c.lod) << c.name;
    }
    EXPECT_EQ(object->GetLOD(5.0f, 1), -1) << "no such slot";
    object->flags &= ~GOGameObj::kFlagActive;
    EXPECT_EQ(object->GetLOD(5.0f, 0), -1) << "inactive";
}

TEST_F(GO3dObjTest, BoundingSpheresGrowByChildrenAndMergeAlongShadowGroups)
{
    GO3dObj* parent = Built(nullptr, nullptr);
    GO3dObj* child = Built(nullptr, nullptr);
    parent->Register();
    child->Register();
    child->flags |= GOGameObj::kFlagsFullyActive;
    child->ownSourceInfo->shadowParams.flags = GOShadowSourceParams::kFlagOn;
    parent->AddChild(child);
    // Set after hanging: a registered object recomputes its sphere when its frame moves.
    parent->clipSphere.SetBoundingVolume(BUSphere(BUVector3(0, 0, 0), 1.0f));
    child->clipSphere.SetBoundingVolume(BUSphere(BUVector3(4, 0, 0), 1.0f));
    BUSphere grown;
    // Along x the spheres cover -1 to 1 and 3 to 5. The smallest sphere around both runs from -1
    // to 5, so its centre is 2 and its radius 3.
    parent->ComputeBSphereWithChildren(grown);
    EXPECT_FLOAT_EQ(grown.mRadius, 3.0f);
    EXPECT_EQ(grown.mCenter, BUVector3(2, 0, 0));
    // From here on the two are tied by the shadow group alone, so the merged spheres below owe
    // nothing to the parent link.
    child->LeaveParent(false);

    // When one sphere holds the other, the larger is returned unchanged: 0.5 + 0.25 stays within
    // 1, and 1 + 1 within 5. Only spheres that do not nest produce a new centre and radius.
    const struct {
        const char* name;
        BUSphere other;
        BUSphere merged;
    } cases[] = {
        {"contained", BUSphere(BUVector3(0.5f, 0, 0), 0.25f), BUSphere(BUVector3(0, 0, 0), 1.0f)},
        {"contains", BUSphere(BUVector3(1, 0, 0), 5.0f), BUSphere(BUVector3(1, 0, 0), 5.0f)},
        {"disjoint", BUSphere(BUVector3(4, 0, 0), 1.0f), BUSphere(BUVector3(2, 0, 0), 3.0f)},
    };
    ASSERT_TRUE(parent->SetShadowGroupNext(child));
    for (const auto& c : cases) {
        child->clipSphere.SetBoundingVolume(c.other);
        BUSphere merged;
        parent->ComputeShadowBSphere(merged);
        EXPECT_EQ(merged.mCenter, c.merged.mCenter) << c.name;
        EXPECT_FLOAT_EQ(merged.mRadius, c.merged.mRadius) << c.name;
    }
    // The parent already leads to the child, so a link back would close a ring and a walk along
    // the group would not end. Linking an object to itself is the shortest such ring.
    EXPECT_FALSE(child->SetShadowGroupNext(parent)) << "a cycle is refused";
    EXPECT_FALSE(parent->SetShadowGroupNext(parent));
}

TEST_F(GO3dObjTest, ChildrenHangFromBonesInRange)
{
    GO3dObj* parent = Built(nullptr, Skeleton());
    GO3dObj* child = Built(nullptr, nullptr);
    // Bones are numbered from 0, so 3 is one too many. The call is dropped as a whole: the child
    // does not end up hanging from the object without a bone.
    parent->AddChild(child, 3);
    EXPECT_EQ(child->parent, nullptr) << "no fourth bone";
    parent->AddChild(child, 2);
    ASSERT_EQ(child->parent, parent);
    EXPECT_EQ(child->parentBone, 2);
    // A hierarchy without that bone lets the child go.
    ASSERT_TRUE(parent->AllocateGeometryHierarchy(GO3dObj::kKeepGeometry, nullptr, 0));
    EXPECT_EQ(child->parent, nullptr);
}

} // namespace

} // namespace GO3dObjTest_cpp
