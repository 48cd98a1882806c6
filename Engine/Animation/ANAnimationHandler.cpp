/*
 * Turns the pose blended by an object's animation tree into bone matrices, morph weights and a
 * bounding sphere. Bind supplies the frames and hierarchy that the bone code needs. In a frame,
 * UpdateBegin prepares the buffers, Update runs the top tree's root blender and pushes a finalize
 * record, and UpdateEnd closes the frame; JobFinalize writes the pose through ApplyTransforms.
 * Procedurals around physics and direct blends into the root buffer go through ApplyTransforms
 * too. Cue calls work on an access record filled by ValidateAnimCue, and flags in muiFlags tell
 * the steps what has already been done.
 */
#include "Engine/Animation/ANAnimationHandler.h"

#include <cmath>
#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/ANAnimationKFAdd.h"
#include "Engine/Animation/AnimType/ANAnimationTrans.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Jobs/ANJobsMgrBC.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgrBC.h"

BUPool<ANAnimationHandler, 16> ANAnimationHandler::sPool;

namespace {

// Body activation state of a body outside the simulation.
constexpr uint8_t kBodyOutsideSimulation = 4;
// Root update node of a walk.
constexpr uint32_t kRootUpdateFlags = ANUpdateNode::kUpdateEvents | ANUpdateNode::kUpdateMeasuredTime;
// A mark set per bone on the stack up to this many bones.
constexpr unsigned int kStackMarkedBones = 256;
// A cutscene root whose axes are shorter than this together places nothing.
constexpr float kDegenerateRootAxes = 0.0001f;

GO3dObjSourceInfo* SourceOf(GO3dObjBC* object)
{
    return object != nullptr ? object->sourceInfo : nullptr;
}

} // namespace

void ANAnimationHandler::StaticsInit()
{
    ANAnimationKF::StaticInit();
    ANAnimationKFAdd::StaticInit();
    ANAnimationTree::StaticInit();
    ANAnimationTrans::StaticInit();
    ANAnimCue::StaticInit();
    ANBlender::StaticInit();
    ANTreeAnim::StaticInit();
    ANTreeUtil::StaticInit();
    StaticInit();
}

ANAnimationHandler::ANAnimationHandler(GO3dObjBC* object) : mpObject(object)
{
    ANAnimationMgr::TreeRegister(this);
}

ANAnimationHandler::~ANAnimationHandler()
{
    Terminate();
}

void ANAnimationHandler::Bind(BUFrame* frames, const RZHierarchy* hierarchy)
{
    mpFrames = frames;
    mpHierarchy = hierarchy;
    const GO3dObjSourceInfo* info = SourceOf(mpObject);
    if (info == nullptr)
        return;
    muiMorphCount = 0;
    // The loop ends at the first geometry with a nonzero morph count, and that count stands for
    // the whole object. With counts 0, 12 and 8 in the slots, the result is 12.
    for (unsigned int slot = 0; slot < info->geomCount && muiMorphCount == 0; ++slot) {
        const RZGeometry* geometry = info->geomInfos[slot].geometry;
        if (geometry != nullptr)
            muiMorphCount = geometry->GetMorphCount();
    }
}

unsigned int ANAnimationHandler::GetBoneCount() const
{
    return mpHierarchy != nullptr ? mpHierarchy->GetNodeCount() : 0;
}

uint32_t ANAnimationHandler::GetBlendTreeID() const
{
    return GetResource() != nullptr ? GetResource()->GetHandle() : kNoBlendTree;
}

// Takes the sphere of geometry slot 0 alone, stored as centre x, y, z and then radius. If that
// slot has no geometry, mSphere keeps its previous value.
void ANAnimationHandler::SetModelSphere()
{
    const GO3dObjSourceInfo* info = SourceOf(mpObject);
    const RZGeometry* geometry = info != nullptr && info->geomCount != 0 ? info->geomInfos[0].geometry : nullptr;
    if (geometry == nullptr)
        return;
    const float* s = geometry->GetBoundingSphere();
    mSphere = BUSphere(BUVector3(s[0], s[1], s[2]), s[3]);
}

// Builds the tree once: a handler that already has cues is refused with 0. The resource is
// released on both the matching and the wrong type, to balance GetRes, and 1 is returned only when
// the tree was really built.
int ANAnimationHandler::InitializeFromBlendTreeID(uint32_t blendTree)
{
    if (HasCues())
        return 0;
    SetModelSphere();
    RZResource* resource = RZResourceMgrBC::GetRes(blendTree, false);
    if (resource == nullptr)
        return 0;
    int built = 0;
    if (resource->GetType() == CM_RESOURCE_ANIM_TREE)
        built = InitializeFromResource(*this, static_cast<RZAnimTree*>(resource)) ? 1 : 0;
    resource->Release();
    return built;
}

void ANAnimationHandler::ResetAnimBSphere()
{
    if (!HasCues())
        SetModelSphere();
}

void ANAnimationHandler::Copy(const ANAnimationHandler& other)
{
    ResetAnimBSphere();
    mSphere = other.mSphere;
    muiFlags = other.muiFlags;
    mfSpeed = other.mfSpeed;
    // The frame number is not taken from the source, because the copy itself has not been updated
    // in that frame.
    muiLastUpdateFrame = 0xFFFFFFFFu;
    ANTree::Copy(*this, other);
}

void ANAnimationHandler::Terminate()
{
    if (mpCutSceneObject != nullptr)
        mpCutSceneObject->Terminate();
    DeleteVoiceOverTree();
    DeleteCutSceneTree();
    // Cues are stopped while the tree still holds them, so this loop has to stay ahead of
    // ANTree::Terminate.
    for (unsigned int i = 0; i < GetCueCount(); ++i)
        AnimCueGet(i)->Stop(*this, true);
    ANTree::Terminate(*this);
}

// ---- Frame ----

void ANAnimationHandler::UpdateBegin(ANUpdateInfo& info)
{
    // Set even when animation is disabled; UpdateEnd clears it on both paths as well, so the mark
    // lasts exactly from one call to the other.
    muiFlags |= kFlagInUpdate;
    if ((muiFlags & kFlagAnimationEnabled) == 0)
        return;
    // Cleared so that UpdateEnd can tell whether some step of this frame has already computed the
    // sphere.
    muiFlags &= ~kFlagSphereComputed;
    muiLastUpdateFrame = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
    info.mBuffers.Init(*this);
}

// Blends the top tree into its buffer for one sub-step. Without a root blender, a buffer or a free
// update node, or when the root blender returns 0, no finalize job is pushed and the bones keep
// their last pose.
void ANAnimationHandler::Update(ANUpdateInfo& info)
{
    if ((muiFlags & kFlagAnimationEnabled) == 0)
        return;
    UpdateVoiceOver();
    ANTree& top = GetTopTree();
    ANBlender* root = top.GetRootBlender();
    ANAnimBuffer* buffer = top.GetBuffer(*this);
    if (root == nullptr || buffer == nullptr)
        return;
    ANJobFinalizeUpdate& finalize = info.mFinalize;
    ANTreeUpdate stack(finalize.mfSubStepTime, &info.mBuffers);
    ANJobsBlend::ResetUpdate(*buffer);
    ANUpdateNode* node = stack.PushUpdateNode(nullptr);
    if (node == nullptr)
        return;
    // The root node carries full weight for both pose and movement, so what the blenders below it
    // compute is not scaled down at the top.
    node->mucState = ANUpdateNode::kStateNeeded;
    node->mfTimeStep = finalize.mfSubStepTime;
    node->mfWeight = 1.0f;
    node->mfMoveWeight = 1.0f;
    node->muiUpdateFlags = kRootUpdateFlags;
    node->muiJob = ANUpdateNode::kJobNewBlender;
    node->mpBuffer = buffer;
    node->mpFinalize = &finalize;
    node->mpTree = &top;
    node->mpBlender = root;
    if (root->Update(*this, stack, *node, buffer, true) == 0)
        return;
    finalize.mpHandler = this;
    finalize.mpRootNode = node;
    // The result is read back from the node after the blender has run, while mpTopTreeBuffer holds
    // the buffer the walk started with.
    finalize.mpResult = node->mpBuffer;
    finalize.mpTopTreeBuffer = buffer;
    // The record points to a node obtained from the local stack object, so the job has to finish
    // before this method returns. It does, because the job manager runs jobs at once on the
    // calling thread.
    ANJobsMgrBC::PushJobFinalizeUpdate(finalize);
}

void ANAnimationHandler::UpdateEnd(ANUpdateInfo& info)
{
    if (muiFlags & kFlagAnimationEnabled) {
        if ((muiFlags & kFlagSphereComputed) == 0)
            BSphereUpdate();
        info.mBuffers.Terminate(*this);
    }
    muiFlags &= ~kFlagInUpdate;
}

// Applies one sub-step of the pose. With three sub-steps, 0 and 1 take the short path and feed the
// motion trail, while 2 gives 2 + 1 >= 3 and takes the full path with the sphere. The borrowed
// accurate-sphere flag is handed back first, so that ApplyTransforms sees the object's own
// setting.
void ANAnimationHandler::JobFinalize(ANJobFinalizeUpdate& record)
{
    BSphereRemoveTemporaryAccurate();
    if (record.muiSubStep + 1 >= record.muiSubStepCount) {
        ApplyTransforms(true);
        return;
    }
    ApplyTransforms(false);
    if (record.mpTrailMgr != nullptr)
        record.mpTrailMgr->SuperSample(record.mpTrailOwner, record.mfFrameTime, record.muiSubStep,
                                       record.mfSubStepTime);
}

bool ANAnimationHandler::IsAccurateSphere() const
{
    return mpObject != nullptr && (mpObject->flags3d & GO3dObjBC::kFlags3dAccurateSphere) != 0;
}

// Writes the top tree's pose to the object. In a full pass the sphere is either gathered bone by
// bone inside ApplyBones or, for objects without the accurate flag, fetched from the cues
// afterwards; a partial pass leaves it alone. Children are updated last because they need the
// final bone matrices.
void ANAnimationHandler::ApplyTransforms(bool full)
{
    ANAnimBuffer* buffer = GetTopTree().GetBuffer(*this);
    if (buffer == nullptr)
        return;
    ApplyMorphs(*buffer);
    const bool accurate = full && IsAccurateSphere();
    if (ApplyBones(*buffer, accurate))
        AfterBonesMoved();
    if (full && !accurate)
        BSphereUpdate();
    // The frames may no longer hold the model's rest pose, so the next HierarchyReset has to do
    // its work again.
    muiFlags &= ~kFlagHierarchyReset;
    if (mpObject != nullptr)
        mpObject->UpdateChilds();
}

// Each instance takes as many weights as both it and the pose have; the
// rest of a longer array stays.
void ANAnimationHandler::ApplyMorphs(const ANAnimBuffer& buffer)
{
    GO3dObjSourceInfo* info = SourceOf(mpObject);
    if (info == nullptr || buffer.muiMorphCount == 0)
        return;
    for (unsigned int slot = 0; slot < info->geomCount; ++slot) {
        const GO3dObjGeomInfo& geom = info->geomInfos[slot];
        if (geom.morphWeights == nullptr || geom.geometry == nullptr)
            continue;
        const unsigned int own = geom.geometry->GetMorphCount();
        // If the geometry has 5 morphs and the pose 3, weights 0 to 2 are written and 3 and 4 stay
        // as they were.
        const unsigned int count = own < buffer.muiMorphCount ? own : buffer.muiMorphCount;
        for (unsigned int i = 0; i < count; ++i) {
            const float weight = buffer.mpMorphs[i];
            // kNoMorph is a mark and not a weight, so it must not reach the geometry.
            geom.morphWeights[i] = weight == ANAnimBuffer::kNoMorph ? 0.0f : weight;
        }
    }
}

// The parent's world matrix must already be current, which is why callers walk the bones in rising
// order. A parent index outside the hierarchy marks a root, whose world matrix is its local one.
void ANAnimationHandler::WorldFromLocal(unsigned int bone)
{
    BUFrame& frame = mpFrames[bone];
    const unsigned int parent = mpHierarchy->GetNodes()[bone].muiParent;
    if (parent < mpHierarchy->GetNodeCount())
        frame.mLocal.Multiply(frame.mWorld, mpFrames[parent].mWorld);
    else
        frame.mWorld = frame.mLocal;
}

// Writes the pose's local matrices and rebuilds the world matrices. The result is true only if the
// pose supplied at least one bone, so a pass that merely recomputed world matrices does not
// trigger AfterBonesMoved.
bool ANAnimationHandler::ApplyBones(const ANAnimBuffer& buffer, bool accurate)
{
    if (mpFrames == nullptr || mpHierarchy == nullptr)
        return false;
    const unsigned int bones = GetBoneCount() < buffer.muiBoneCount ? GetBoneCount() : buffer.muiBoneCount;
    const CMHierarchyNode* nodes = mpHierarchy->GetNodes();
    bool changed = false;
    bool valid = false;
    if (accurate)
        mSphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
    unsigned int first = 0;
    if (bones != 0 && IsCutSceneRoot()) {
        // The root's motion moves the object; bone 0 keeps what is left.
        if (buffer.IsPresent(0)) {
            UpdateCutSceneObjectPos(&buffer.mpTransforms[0]);
            changed = true;
        }
        WorldFromLocal(0);
        // The object itself now stands at the root, so bone 0 counts at the object's origin and
        // not at its own frame.
        if (accurate)
            BSphereComputeBone(nodes[0], ObjectOwnFrame(), mSphere, valid);
        first = 1;
    }
    // The loop covers the bones the pose lacks as well: with 40 bones and a pose of 30, bones 30
    // to 39 keep their local matrix but still have to follow parents that moved.
    for (unsigned int bone = first; bone < GetBoneCount(); ++bone) {
        if (bone < bones && buffer.IsPresent(bone)) {
            ANUtils::MatrixFromTransforms(buffer.mpTransforms[bone], mpFrames[bone].mLocal);
            changed = true;
        }
        WorldFromLocal(bone);
        if (accurate)
            BSphereComputeBone(nodes[bone], mpFrames[bone], mSphere, valid);
    }
    if (accurate)
        muiFlags |= kFlagSphereComputed;
    return changed;
}

bool ANAnimationHandler::IsCutSceneRoot() const
{
    return mpObject != nullptr && (mpObject->flags3d & ANCutSceneObject::kRootFollowMark) != 0;
}

// Bone frames are in the object's space, where the object's own frame is
// the origin.
const BUFrame& ANAnimationHandler::ObjectOwnFrame()
{
    static const BUFrame sOrigin = [] {
        BUFrame frame;
        frame.mLocal.SetIdentity();
        frame.mWorld.SetIdentity();
        return frame;
    }();
    return sOrigin;
}

void ANAnimationHandler::UpdateCutSceneObjectPos(const CMTransforms* root)
{
    if (mpObject == nullptr || root == nullptr)
        return;
    BUMatrix rootMatrix;
    ANUtils::MatrixFromTransforms(*root, rootMatrix);
    // Takes the length of a vector made of the three axis lengths: about 1.73 for an unscaled
    // matrix and close to 0 for one scaled to nothing. The latter could not be inverted below, so
    // object and bone stay where they are.
    const BUVector3 axisLengths(rootMatrix.GetRow(0).Length(), rootMatrix.GetRow(1).Length(),
                                rootMatrix.GetRow(2).Length());
    if (axisLengths.Length() < kDegenerateRootAxes)
        return;
    // Bone 0 takes the reference turned into the root's frame, so that the
    // bone lands at root x reference once the object stands at the root.
    BUMatrix reference;
    reference.SetIdentity();
    if (mpCutSceneObject != nullptr)
        reference = mpCutSceneObject->GetPlacement();
    BUMatrix inverse;
    rootMatrix.Invert(inverse);
    BUMatrix rootThenReference;
    BUMatrix boneLocal;
    // The bone's local matrix is root x reference x inverse(root). Multiplied by the object's
    // matrix, which becomes root, the last two factors cancel and root x reference remains.
    // Without a cutscene object the reference is the identity, and so is the bone's local matrix.
    rootMatrix.Multiply(rootThenReference, reference);
    rootThenReference.Multiply(boneLocal, inverse);
    const BUVector3 axisY = boneLocal.GetRow(1);
    const BUVector3 axisZ = boneLocal.GetRow(2);
    const BUVector3 position = boneLocal.GetRow(3);
    mpObject->BoneSetLocalPos(0, &axisY, &axisZ, &position);
    mpObject->SetPos(rootMatrix, true, true, false);
    if (mpCutSceneObject != nullptr)
        mpCutSceneObject->SetLastRoot(rootMatrix);
    // SetPos has moved the object, so the body's collision primitives no longer match it.
    // ApplyBones reports a change after this call, which leads to UpdateMovedColPrims in
    // AfterBonesMoved.
    if (mpObject->physicBody != nullptr)
        mpObject->physicBody->muiPhysicFlags |= PSRigidBody::kPhysicPrimsOutOfDate;
}

void ANAnimationHandler::AfterBonesMoved()
{
    if (mpObject == nullptr)
        return;
    if (mpObject->flags & GOGameObj::kFlagRegistered)
        mpObject->ComputeBoundingVolume();
    if (mpObject->physicBody != nullptr)
        mpObject->physicBody->UpdateMovedColPrims();
}

// Runs the whole list and returns nonzero if at least one procedural changed the pose. The |= does
// not short-circuit, so a change by one does not keep the later ones from running.
int ANAnimationHandler::RunProcedurals(ANAnimationHandler& handler, ANProcedural* list, float dt, bool pre)
{
    int changed = 0;
    for (ANProcedural* procedural = list; procedural != nullptr;) {
        // The next link is read before the update, so a procedural may leave the list during its
        // own update without breaking the walk.
        ANProcedural* next = pre ? procedural->GetNextPrePhysic() : procedural->GetNextPostPhysic();
        changed |= pre ? procedural->UpdatePrePhysic(handler, dt) : procedural->UpdatePostPhysic(handler, dt);
        procedural = next;
    }
    return changed;
}

void ANAnimationHandler::PrePhysicUpdate(float dt)
{
    // The pose is written again only after a change, and as a partial pass, which does not
    // recompute the sphere.
    if (RunProcedurals(*this, mpPrePhysicList, dt, true) != 0)
        ApplyTransforms(false);
}

void ANAnimationHandler::PostPhysicUpdate(float dt)
{
    if (RunProcedurals(*this, mpPostPhysicList, dt, false) != 0)
        ApplyTransforms(false);
}

// ---- Hierarchy and spheres ----

void ANAnimationHandler::HierarchyUpdate(unsigned firstBone, bool temporaryAccurate)
{
    // Borrows the accurate sphere until the next JobFinalize. The temporary mark is set only if
    // the object did not have the flag already, otherwise BSphereRemoveTemporaryAccurate would
    // take away a permanent setting.
    if (temporaryAccurate && mpObject != nullptr && !IsAccurateSphere()) {
        mpObject->flags3d |= GO3dObjBC::kFlags3dAccurateSphere;
        muiFlags |= kFlagTemporaryAccurate;
    }
    const unsigned int count = GetBoneCount();
    if (mpFrames != nullptr && firstBone < count) {
        // Parents come before their children: one pass from firstBone
        // reaches its whole subtree, marked as it goes.
        bool stackMarks[kStackMarkedBones] = {};
        // The heap is used only for hierarchies of more than 256 bones. Both mark arrays start out
        // false, so bones before firstBone count as not reached.
        std::vector<bool> heapMarks;
        if (count > kStackMarkedBones)
            heapMarks.assign(count, false);
        auto mark = [&](unsigned int bone, bool value) {
            if (count > kStackMarkedBones)
                heapMarks[bone] = value;
            else
                stackMarks[bone] = value;
        };
        auto marked = [&](unsigned int bone) {
            return count > kStackMarkedBones ? static_cast<bool>(heapMarks[bone]) : stackMarks[bone];
        };
        const CMHierarchyNode* nodes = mpHierarchy->GetNodes();
        for (unsigned int bone = firstBone; bone < count; ++bone) {
            const unsigned int parent = nodes[bone].muiParent;
            // With parents none, 0, 1, 0 and firstBone 1, bones 1 and 2 are reached, but bone 3 is
            // not, as its parent 0 was never marked. From bone 0 everything is recomputed,
            // including further roots.
            const bool reached = firstBone == 0 || bone == firstBone || (parent < count && marked(parent));
            mark(bone, reached);
            if (reached)
                WorldFromLocal(bone);
        }
    }
    if (HasCues())
        BSphereUpdate();
    else if (count != 0)
        HierarchyComputeBSphere(firstBone);
    muiFlags &= ~kFlagHierarchyReset;
    if (mpObject != nullptr)
        mpObject->UpdateChilds();
}

// Puts the frames back to the model's local matrices. While kFlagHierarchyReset is set, a further
// call only refreshes the model sphere; ApplyTransforms and HierarchyUpdate clear the flag once
// they have touched the frames.
void ANAnimationHandler::HierarchyReset(bool stopCues)
{
    SetModelSphere();
    if (mpHierarchy == nullptr || (muiFlags & kFlagHierarchyReset))
        return;
    muiFlags |= kFlagHierarchyReset;
    const CMHierarchyNode* nodes = mpHierarchy->GetNodes();
    if (mpFrames != nullptr) {
        for (unsigned int bone = 0; bone < GetBoneCount(); ++bone) {
            mpFrames[bone].mLocal = nodes[bone].mLocal;
            WorldFromLocal(bone);
        }
    }
    if (HasCues()) {
        // The pose buffer goes back to the model along with the frames, so the two agree.
        Buffer::ResetToModel(*this, GetBuffer(*this));
        if (stopCues) {
            for (unsigned int i = 0; i < GetCueCount(); ++i)
                AnimCueGet(i)->Stop(*this, true);
        }
        BSphereUpdate();
    } else {
        HierarchyComputeBSphere(0);
    }
    if (mpObject != nullptr && mpObject->physicBody != nullptr) {
        mpObject->physicBody->ResetTransform();
        mpObject->physicBody->UpdateMovedColPrims();
    }
}

void ANAnimationHandler::MergeSphere(BUSphere& sphere, const BUVector3& point, float radius)
{
    const BUVector3 offset = point - sphere.mCenter;
    const float d = offset.Length();
    // Equal centres give no direction to grow in, and the division by d below would fail.
    if (d == 0.0f) {
        sphere.mRadius = std::fmax(sphere.mRadius, radius);
        return;
    }
    // g is half the distance by which the new sphere sticks out along the offset. With radius 2,
    // distance 5 and new radius 1, g is (5 + 1 - 2) / 2 = 2: the centre moves by 2 and the radius
    // becomes 4, spanning -2 to 6 on that line.
    const float g = (d + radius - sphere.mRadius) * 0.5f;
    if (g <= 0.0f)
        return;
    sphere.mCenter += offset * (g / d);
    sphere.mRadius += g;
}

void ANAnimationHandler::BSphereComputeBone(const CMHierarchyNode& node, const BUFrame& frame, BUSphere& sphere,
                                            bool& valid)
{
    if (node.mfRadius == 0.0f)
        return;
    const BUVector3 offset(node.mafOffset[0], node.mafOffset[1], node.mafOffset[2]);
    // The offset is added to the radius instead of being rotated with the bone, so the result
    // holds for every orientation. An offset of (3, 4, 0) with radius 2 gives 5 + 2 = 7.
    const float radius = offset.Length() + node.mfRadius;
    const BUVector3 point = frame.mWorld.GetRow(3);
    // The first bone replaces the sphere. Merging it with the initial zero sphere would draw the
    // origin into the result.
    if (!valid) {
        sphere = BUSphere(point, radius);
        valid = true;
        return;
    }
    MergeSphere(sphere, point, radius);
}

void ANAnimationHandler::BSphereUpdate()
{
    // Set before a source is found: if no slot supplies a sphere, mSphere stays as it is and
    // UpdateEnd does not try again.
    muiFlags |= kFlagSphereComputed;
    if (IsAccurateSphere() && mpFrames != nullptr && mpHierarchy != nullptr) {
        mSphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
        bool valid = false;
        for (unsigned int bone = 0; bone < GetBoneCount(); ++bone)
            BSphereComputeBone(mpHierarchy->GetNodes()[bone], mpFrames[bone], mSphere, valid);
        return;
    }
    ANTree& top = GetTopTree();
    // The first cue whose slot returns nonzero decides the sphere, so the order of the cues
    // matters.
    for (unsigned int i = 0; i < top.GetCueCount(); ++i) {
        ANAnimSlot* slot = top.AnimCueGet(i)->mpSlot;
        if (slot != nullptr && slot->UpdateBSphere(*this, mSphere) != 0)
            return;
    }
}

// Builds the sphere from geometry and bones, and needs a bound hierarchy. From bone 0 it starts
// afresh with the geometry spheres; from a later bone it keeps mSphere and only grows it, as the
// rest of the object still counts.
void ANAnimationHandler::HierarchyComputeBSphere(unsigned firstBone)
{
    bool valid = false;
    if (firstBone != 0) {
        valid = true;
    } else {
        const GO3dObjSourceInfo* info = SourceOf(mpObject);
        const RZGeometry* first = info != nullptr && info->geomCount != 0 ? info->geomInfos[0].geometry : nullptr;
        for (unsigned int slot = 0; first != nullptr && slot < info->geomCount; ++slot) {
            const RZGeometry* geometry = info->geomInfos[slot].geometry;
            if (geometry == nullptr)
                continue;
            const float* s = geometry->GetBoundingSphere();
            if (!valid)
                mSphere = BUSphere(BUVector3(s[0], s[1], s[2]), s[3]);
            else
                MergeSphere(mSphere, BUVector3(s[0], s[1], s[2]), s[3]);
            valid = true;
        }
    }
    float largestOffset = 0.0f;
    const CMHierarchyNode* nodes = mpHierarchy->GetNodes();
    for (unsigned int bone = firstBone; bone < GetBoneCount() && mpFrames != nullptr; ++bone) {
        const CMHierarchyNode& node = nodes[bone];
        if (node.mfRadius == 0.0f) {
            const BUVector3 offset(node.mafOffset[0], node.mafOffset[1], node.mafOffset[2]);
            // Kept squared to spare a root per bone, and used only if neither a geometry nor a
            // bone gave a sphere: a largest value of 25 then yields a radius of 5 around the
            // origin.
            largestOffset = std::fmax(largestOffset, offset.LengthSq());
            continue;
        }
        WorldFromLocal(bone);
        BSphereComputeBone(node, mpFrames[bone], mSphere, valid);
    }
    if (!valid)
        mSphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), std::sqrt(largestOffset));
}

void ANAnimationHandler::UpdateBSphereFromPrimGroup()
{
    muiFlags |= kFlagSphereComputed;
    if (mpFrames == nullptr || mpHierarchy == nullptr)
        return;
    mSphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
    bool valid = false;
    for (unsigned int bone = 0; bone < GetBoneCount(); ++bone) {
        // Each bone is tried on a copy. One that would bring the radius to the limit is left out,
        // and the following bones are still tried against the last accepted sphere.
        BUSphere grown = mSphere;
        bool grownValid = valid;
        BSphereComputeBone(mpHierarchy->GetNodes()[bone], mpFrames[bone], grown, grownValid);
        if (grown.mRadius >= kPrimGroupRadiusLimit)
            continue;
        mSphere = grown;
        valid = grownValid;
    }
}

void ANAnimationHandler::BSphereComputeWorld(BUSphere& out) const
{
    if (mpObject == nullptr) {
        out = mSphere;
        return;
    }
    const BUMatrix& world = mpObject->worldMatrix;
    world.TransformPoint(out.mCenter, mSphere.mCenter);
    // A sphere cannot stretch per axis, so the longest axis sets the scale: with axis lengths 1, 2
    // and 0.5, a radius of 3 becomes 6.
    float scale = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        scale = std::fmax(scale, world.GetRow(axis).Length());
    out.mRadius = mSphere.mRadius * scale;
}

void ANAnimationHandler::BSphereRemoveTemporaryAccurate()
{
    if ((muiFlags & kFlagTemporaryAccurate) == 0)
        return;
    muiFlags &= ~kFlagTemporaryAccurate;
    if (mpObject != nullptr)
        mpObject->flags3d &= ~GO3dObjBC::kFlags3dAccurateSphere;
}

// ---- Move by animation ----

void ANAnimationHandler::MoveByAnimReset()
{
    const float scale = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetTimeScale() : 1.0f;
    // The factor offsets the engine's time scale: 0.5 gives 2. A scale of 0, as when time stands
    // still, gives 1 instead of a division by zero.
    mfMoveFactor = scale > 0.0f ? 1.0f / scale : 1.0f;
    const PSRigidBodyGO* body = mpObject != nullptr ? mpObject->physicBody : nullptr;
    if (body != nullptr && body->GetActivationState() != kBodyOutsideSimulation) {
        if (body->GetPhysicFlags() & PSCollisionWorld::kPhysicOwnTimeFactor)
            mfMoveFactor = 1.0f;
        // The body's move-by-animation module has not taken this frame's
        // motion yet: it keeps accumulating.
        bool present = false;
        bool enabled = false;
        if (body->IsMoveByAnimEnabled(present, enabled) && (muiFlags & kFlagPhysicsTookMove) == 0)
            return;
    }
    mMoveRotation = BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    mMoveDisplacement = BUVector3(0.0f, 0.0f, 0.0f);
    // Clearing the physics mark starts a new round: a body with the module enabled has to take the
    // motion again before the next reset may discard it.
    muiFlags &= ~(kFlagPhysicsTookMove | kFlagMoveAdded);
}

void ANAnimationHandler::MoveByAnimAddDisplacement(const BUVector3& displacement, const BUQuaternion& rotation)
{
    muiFlags |= kFlagMoveAdded;
    const float f = mfMoveFactor;
    mMoveRotation = mMoveRotation * BUQuaternion(rotation.x * f, rotation.y * f, rotation.z * f, rotation.w * f);
    // Scaled by the factor from MoveByAnimReset, so a displacement of 0.1 at time scale 0.5 is
    // stored as 0.2.
    mMoveDisplacement += displacement * f;
}

// ---- Cue access ----

ANTree* ANAnimationHandler::TreeGetFromHandle(uint32_t handle)
{
    // Handle 0 means the handler's own tree; other handles go through the manager, and callers
    // check the result for null.
    return handle == 0 ? this : ANAnimationMgr::TreeGetFromHandle(handle);
}

ANAnimCue* ANAnimationHandler::ValidateAnimCue(const AnimCueGetParams& get, ANOperationFastAccess& access,
                                               bool needSlot, bool)
{
    // Reset before the first test, so a failed lookup does not leave the data of an earlier cue in
    // the record.
    access = ANOperationFastAccess();
    ANTree* tree = TreeGetFromHandle(get.muiTree);
    if (tree == nullptr || tree->GetResource() == nullptr)
        return nullptr;
    ANAnimCue* cue = tree->AnimCueGet(tree->GetResource()->GetCueNames().Find(get.muiNameCRC));
    // needSlot also rejects a cue that exists but has no slot, for callers that go on to use the
    // slot.
    if (cue == nullptr || (needSlot && cue->mpSlot == nullptr))
        return nullptr;
    access.muiTree = tree->muiHandle;
    access.mpNode = cue;
    return cue;
}

ANBlender* ANAnimationHandler::ValidateBlender(const BlenderGetParams& get, ANOperationFastAccess& access)
{
    access = ANOperationFastAccess();
    ANTree* tree = TreeGetFromHandle(get.muiTree);
    if (tree == nullptr || tree->GetResource() == nullptr)
        return nullptr;
    ANBlender* blender = tree->BlenderGet(tree->GetResource()->GetBlenderNames().Find(get.muiNameCRC));
    if (blender == nullptr)
        return nullptr;
    access.muiTree = tree->muiHandle;
    access.mpNode = blender;
    return blender;
}

int ANAnimationHandler::AnimCuePlay(ANOperationFastAccess* access, AnimCuePlayParams* params, unsigned int count)
{
    auto* cue = static_cast<ANAnimCue*>(access->mpNode);
    // The record holds the tree's real handle, even if the lookup was made with 0, so the own tree
    // is recognised by comparing with muiHandle.
    ANTree* tree = access->muiTree == muiHandle ? this : ANAnimationMgr::TreeGetFromHandle(access->muiTree);
    if (cue == nullptr || cue->Play(*this, tree, params, count, true) == 0)
        return -1;
    // Without this flag UpdateBegin and Update return early and the cue would not advance.
    muiFlags |= kFlagAnimationEnabled;
    return cue->TreeGetHandle();
}

void ANAnimationHandler::AnimCueStop(ANOperationFastAccess* access)
{
    if (access->mpNode != nullptr)
        static_cast<ANAnimCue*>(access->mpNode)->Stop(*this, true);
}

// Only the tree handle of get is used; the cue name in it plays no part.
void ANAnimationHandler::AnimCueAllStop(const AnimCueGetParams& get)
{
    ANTree* tree = TreeGetFromHandle(get.muiTree);
    if (tree == nullptr)
        return;
    for (unsigned int i = 0; i < tree->GetCueCount(); ++i)
        tree->AnimCueGet(i)->Stop(*this, true);
}

float ANAnimationHandler::AnimCueAllSetSpeed(const AnimCueGetParams& get, float speed)
{
    ANTree* tree = TreeGetFromHandle(get.muiTree);
    float stored = speed;
    for (unsigned int i = 0; tree != nullptr && i < tree->GetCueCount(); ++i) {
        ANAnimSlot* slot = tree->AnimCueGet(i)->mpSlot;
        if (slot == nullptr)
            continue;
        // The slot's current speed is passed along with the requested one, so slots may end up
        // with different values. The method returns the last one stored, or the requested speed if
        // there was no slot.
        slot->mfSpeed = ANValidation::ValidateSpeed(speed, slot->mfSpeed);
        stored = slot->mfSpeed;
    }
    return stored;
}

void ANAnimationHandler::AnimCueSetAddFade(ANOperationFastAccess* access, AnimFade* fade)
{
    auto* cue = static_cast<ANAnimCue*>(access->mpNode);
    // The type test protects the cast below: a slot of another type is left unchanged.
    if (cue == nullptr || cue->mpSlot == nullptr || cue->mpSlot->GetType() != ANIMTYPE_KF_ADD)
        return;
    static_cast<ANAnimationKFAdd*>(cue->mpSlot)->SetAddFade(fade, cue);
}

// ---- Buffers ----

ANAnimBuffer* ANAnimationHandler::BufferGetTemp()
{
    return Buffer::GetBuffer(*this);
}

void ANAnimationHandler::BufferReleaseTemp(ANAnimBuffer* buffer)
{
    Buffer::ReleaseBuffer(buffer);
}

void ANAnimationHandler::BlendRootBuffer(ANAnimBuffer* buffer, float weight)
{
    ANAnimBuffer* own = GetBuffer(*this);
    if (own == nullptr || buffer == nullptr)
        return;
    // The root buffer is both the first input and the destination, so repeated calls add up on the
    // same pose.
    ANJobsBlend::Blend(*own, *own, buffer, weight);
    ApplyTransforms(false);
}

int ANAnimationHandler::SendMessage(unsigned int id, void* payload) const
{
    return mpObject != nullptr ? mpObject->SendMessage(id, payload) : 0;
}
