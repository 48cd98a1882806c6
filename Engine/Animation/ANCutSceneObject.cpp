/*
 * Runs one object's part in a cutscene, from the start time in its record to the end of its
 * blend-out. Update starts the animation when the clock enters the record's interval; PostUpdate
 * then moves the placement blend and calls Stop once the end is reached. Play and Stop each fill a
 * message record with defaults, send it through the cutscene and act on what it holds afterwards,
 * so the receiver can change the outcome. What Play saves of the object goes into the stop record
 * and is restored from there. A stop ends at once, blends out over several frames, or holds the
 * last frame until PauseLastFrame(false).
 */
#include "Engine/Animation/ANCutSceneObject.h"

#include <cfloat>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutScene.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/ANAnimKFData.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/CutSceneObjectStop_MsgDataIntern.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/CMHierarchyNode.h"
#include "Engine/Resources/RZCutScene.h"
#include "Engine/Resources/RZHAnim.h"

BUPool<ANCutSceneObject, 16> ANCutSceneObject::sPool;

namespace {

// Play flags of the cutscene animation: keys from the cutscene object, the
// last frame held.
constexpr uint32_t kCutscenePlayFlags = AnimCueParams::kCutsceneKeys | AnimCueParams::kHold;
constexpr uint8_t kTransitionBlend = 2;
constexpr uint32_t kTransitionFlags = 3;

// Translation is row 3 of the matrix, and the rotation is stored row by row: m.m[1][2] lands in
// rotation[5].
void ToRows(const BUMatrix& m, float* position, float* rotation)
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            rotation[row * 3 + col] = m.m[row][col];
        position[row] = m.m[3][row];
    }
}

BUMatrix FromRows(const float* position, const float* rotation)
{
    BUMatrix m;
    // The loops below write the 3x3 rotation and the translation; what they do not touch keeps its
    // identity value.
    m.SetIdentity();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m.m[row][col] = rotation[row * 3 + col];
        m.m[3][row] = position[row];
    }
    return m;
}

// A handle as the cutscene objects resolve it: the running logic's object
// for 0x80000001, nothing for 0x80000006 and -1.
GOGameObj* FindObject(GameObjHandle handle, GameObjectTypes_e type)
{
    if (handle == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        GOGameObj* owner = running != nullptr ? running->mpOwner : nullptr;
        // The type filter holds for the running logic's owner too: a mismatch gives null, while
        // GAMEOBJ_ALL accepts any object.
        return owner != nullptr && (type == GAMEOBJ_ALL || owner->type == type) ? owner : nullptr;
    }
    if (handle == GOGameObjMgrBC::kHandleQueryLast || handle == kNoGameObjHandle || gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, type, false, false);
}

GO3dObj* As3dObj(GOGameObj* object)
{
    // The type check is what makes the static_cast valid; other kinds of object come out as null.
    return object != nullptr && object->type == GAMEOBJ_3DOBJ ? static_cast<GO3dObj*>(object) : nullptr;
}

// s(p) = (3 - 2p) p^2.
float SmoothStep(float p)
{
    // Eases in and out between 0 and 1: p = 0.25 gives 2.5 * 0.0625 = 0.15625, and p = 0.5 gives
    // 0.5.
    return (3.0f - 2.0f * p) * p * p;
}

// Rotation is slerped and translation is mixed linearly, with u = 0 at from and u = 1 at to. Scale
// takes no part: the result is built with scale 1.
void BlendMatrices(const BUMatrix& from, const BUMatrix& to, float u, BUMatrix& out)
{
    BUQuaternion a;
    BUQuaternion b;
    from.ToQuat(a);
    to.ToQuat(b);
    BUQuaternion q;
    a.Slerp(q, b, u);
    const BUVector3 translation = from.GetRow(3) * (1.0f - u) + to.GetRow(3) * u;
    CMTransforms transforms{};
    transforms.mafTranslation[0] = translation.x;
    transforms.mafTranslation[1] = translation.y;
    transforms.mafTranslation[2] = translation.z;
    transforms.mafRotation[0] = q.x;
    transforms.mafRotation[1] = q.y;
    transforms.mafRotation[2] = q.z;
    transforms.mafRotation[3] = q.w;
    transforms.mafScale[0] = transforms.mafScale[1] = transforms.mafScale[2] = 1.0f;
    ANUtils::MatrixFromTransforms(transforms, out);
}

} // namespace

ANCutSceneObject::~ANCutSceneObject()
{
    // The pending stop record is owned here. It is still present when a held object is destroyed
    // before PauseLastFrame(false) has used it.
    delete mpPendingStop;
    mpPendingStop = nullptr;
    if (mpObject != nullptr && mucState != kStateFinished) {
        ANAnimationHandler* handler = mpObject->GetAnimHandler();
        mucState = kStateFinished;
        // The handler may by now be bound to another cutscene object, whose animation must not be
        // stopped from here.
        if (handler != nullptr && handler->mpCutSceneObject == this)
            handler->CutSceneStop();
    }
    // StopAnimation keeps the pose buffer for reuse after a blend-out, so it is given back here,
    // through Buffer rather than with delete.
    if (mpHeldPose != nullptr)
        Buffer::ReleaseBuffer(mpHeldPose);
}

// Returns 1 when the record names an animation. The fields are set either way, so a refused object
// is still in a defined waiting state.
int ANCutSceneObject::Init(ANCutScene* cutscene, const RZCutSceneObj* record)
{
    mpCutScene = cutscene;
    mpRecord = record;
    mucState = kStateWaiting;
    mPlacement.SetIdentity();
    mLastRoot.SetIdentity();
    return record != nullptr && record->mpAnim != nullptr ? 1 : 0;
}

// Binds the object for the handle. When it is not a 3D object or has no animation handler, the
// binding is cleared and the state becomes finished, which a later success does not undo by
// itself: Play sets the state once it has got through.
int ANCutSceneObject::SetObject(GameObjHandle handle)
{
    GO3dObjBC* object = As3dObj(FindObject(handle, GAMEOBJ_3DOBJ));
    if (object == nullptr || object->GetAnimHandler() == nullptr) {
        mpObject = nullptr;
        mucState = kStateFinished;
        return 0;
    }
    mpObject = object;
    return 1;
}

// The earlier of the record's end and the resource's duration: a record ending at 12 in a cutscene
// of 10 stops at 10. Without a record it is 0.
float ANCutSceneObject::EndTime() const
{
    const RZCutScene* resource = mpCutScene != nullptr ? mpCutScene->GetResource() : nullptr;
    const float end = mpRecord != nullptr ? mpRecord->mfEndTime : 0.0f;
    return resource != nullptr && resource->GetDuration() < end ? resource->GetDuration() : end;
}

uint32_t ANCutSceneObject::ObjectIndex() const
{
    const RZCutScene* resource = mpCutScene != nullptr ? mpCutScene->GetResource() : nullptr;
    if (resource == nullptr || mpRecord == nullptr || resource->GetObjects() == nullptr)
        return 0xFFFFFFFFu;
    // Pointer difference, so mpRecord must point into the resource's own object array and not at a
    // copy.
    return static_cast<uint32_t>(mpRecord - resource->GetObjects());
}

void ANCutSceneObject::Update(float time)
{
    if (mpRecord == nullptr)
        return;
    // The interval is half open: with start 2 and end 5, a clock of 2 starts the object and a
    // clock of 5 does not. If one step carries the clock over the whole interval, the object is
    // not started.
    if (mucState == kStateWaiting && mpRecord->mfStartTime <= time && time < EndTime()) {
        Play(time);
        return;
    }
    // The clock has gone back before the start: the animation is wound down and the object waits,
    // so it can start again when the clock returns.
    if (mucState == kStatePlaying && time < mpRecord->mfStartTime) {
        ANAnimationHandler* handler = mpObject != nullptr ? mpObject->GetAnimHandler() : nullptr;
        if (handler != nullptr)
            handler->CutScenePrepareStop();
        mucState = kStateWaiting;
    }
}

// Sets the defaults the receiver sees before it edits them: placement at the origin, the object's
// own distances, the attachment named by the cutscene record. Without a bound object the function
// returns early, leaving the distances at FLT_MAX.
void ANCutSceneObject::FillStartRecord(CutSceneObjectStart_MsgData& record, float time) const
{
    record = CutSceneObjectStart_MsgData{};
    record.mHeader = {CutSceneObjectStart_MsgData::kTag, sizeof(CutSceneObjectStart_MsgData)};
    record.mhObject = mpRecord->mhObject;
    record.mfTime = time;
    record.muiFlags = CutSceneObjectStart_MsgData::kFlagDrivenMarks;
    // Elements 0, 4 and 8 are the diagonal of the 3x3 rotation, which makes it the identity.
    record.mafRotation[0] = record.mafRotation[4] = record.mafRotation[8] = 1.0f;
    record.mhAttachTarget = kNoGameObjHandle;
    record.muiAttachBone = kNoBone;
    record.mafDistances[0] = record.mafDistances[1] = FLT_MAX;
    record.mucActivationState = kDefaultActivation;
    if (mpObject == nullptr)
        return;
    if (mpObject->parent != nullptr)
        record.muiFlags |= CutSceneObjectStart_MsgData::kFlagDetach;
    if (mpRecord->mhTarget != kNoGameObjHandle) {
        record.muiFlags |= CutSceneObjectStart_MsgData::kFlagAttach;
        record.mhAttachTarget = mpRecord->mhTarget;
        record.muiAttachBone = mpRecord->muiBone;
    }
    GODeactivableDistances distances{};
    mpObject->GetDeactivableDistances(distances);
    record.mafDistances[0] = distances.logic;
    record.mafDistances[1] = distances.physics;
    // In the records a clip distance of 0 stands for no limit, which the object itself stores as
    // FLT_MAX. ApplyClipDistance converts back.
    record.mfClipDistance = mpObject->clipDistance >= FLT_MAX ? 0.0f : mpObject->clipDistance;
}

// Returns 1 once the object is playing. The order matters: the message goes out first because it
// may change the record, then the object's state is saved, and only then is the object moved and
// animated.
int ANCutSceneObject::Play(float time)
{
    if (mpRecord == nullptr || mpCutScene == nullptr)
        return 0;
    // The result is ignored here. This binding just lets FillStartRecord read the object; the
    // handle left in the record after the message decides.
    SetObject(mpRecord->mhObject);
    CutSceneObjectStart_MsgData record;
    FillStartRecord(record, time);
    mpCutScene->SendObjectMessage(&record, record.mhResource, record.mhCutscene, kMsgStart);
    if (SetObject(record.mhObject) == 0) {
        // With no object bound this comes down to marking the object finished, so Update does not
        // try it again.
        StopAnimation(nullptr, time);
        return 0;
    }
    // Placement and parent must be read before SetStartPosition, which can detach, move and
    // reattach the object.
    mSavedPlacement = mpObject->localMatrix;
    mhSavedParent = mpObject->parent != nullptr ? mpObject->parent->GetHandle() : kNoGameObjHandle;
    muiSavedParentBone = mpObject->parent != nullptr ? mpObject->parentBone : kNoBone;
    SaveObjectState(record);
    SetStartPosition(record);
    // The first step covers the time since the record's start rather than a whole frame: start 2.0
    // and clock 2.03 give 0.03. PostUpdate clears it, and at exactly 0 GetDeltaT falls back to the
    // cutscene's delta.
    mfDeltaOverride = time - mpRecord->mfStartTime;
    StartAnimation(record);
    mucState = kStatePlaying;
    return 1;
}

void ANCutSceneObject::ApplyClipDistance(float value)
{
    mpObject->clipDistance = value == 0.0f ? FLT_MAX : value;
}

// An object already listed for auto-deactivation keeps its distances when
// set again: it leaves the list first.
void ANCutSceneObject::ReplaceDistances(const float* distances)
{
    mpObject->SetDeactivableDistances({FLT_MAX, FLT_MAX});
    mpObject->SetDeactivableDistances({distances[0], distances[1]});
}

// A state the receiver wrote that names none is left alone.
void ANCutSceneObject::ApplyActivation(uint8_t state)
{
    if (mpObject->physicBody != nullptr && state <= PSBody::kStateOutside)
        PSRequestUtils::QuickSetActivationState(mpObject->physicBody, static_cast<PSBody::ActivationState>(state));
}

// Each value is read from the object before the record's value replaces it. The saved ones become
// the defaults of the stop record.
void ANCutSceneObject::SaveObjectState(const CutSceneObjectStart_MsgData& record)
{
    mpObject->GetDeactivableDistances(mSavedDistances);
    ReplaceDistances(record.mafDistances);
    mfSavedClipDistance = mpObject->clipDistance >= FLT_MAX ? 0.0f : mpObject->clipDistance;
    ApplyClipDistance(record.mfClipDistance);
    // Stays the default for an object without a physics body, so the stop record still carries a
    // defined value.
    mucSavedActivation = kDefaultActivation;
    if (mpObject->physicBody != nullptr) {
        mucSavedActivation = mpObject->physicBody->GetActivationState();
        ApplyActivation(record.mucActivationState);
    }
    if (record.muiFlags & CutSceneObjectStart_MsgData::kFlagDrivenMarks)
        mpObject->flags3d |= kDrivenMarks;
    mpObject->Activate();
}

// The cue starts at its own time 0 even when the object starts late; the late part is kept in
// mfDeltaOverride. A transition is used when the receiver asked for one in the record.
void ANCutSceneObject::StartAnimation(const CutSceneObjectStart_MsgData& record)
{
    AnimCuePlayParams params;
    params.muiFlags = kCutscenePlayFlags;
    params.muiCue = mpRecord->mpAnim->GetHandle();
    params.mfStartTime = 0.0f;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.mucTransition = 0;
    params.mfTransitionTime = 0.0f;
    params.muiTransitionFlags = kTransitionFlags;
    if (record.muiFlags & CutSceneObjectStart_MsgData::kFlagTransition) {
        params.mucTransition = kTransitionBlend;
        params.mfTransitionTime = record.mfTransitionTime;
    }
    mpObject->GetAnimHandler()->CutSceneStart(this, params);
}

// Places the object for its first frame. A valid attachment overrides both the placement blend and
// the driven root; an attachment that cannot be made is dropped and those two flags keep their
// effect.
void ANCutSceneObject::SetStartPosition(const CutSceneObjectStart_MsgData& record)
{
    uint32_t flags = record.muiFlags;
    GO3dObj* target = nullptr;
    if (flags & CutSceneObjectStart_MsgData::kFlagAttach) {
        target = As3dObj(FindObject(record.mhAttachTarget, GAMEOBJ_ALL));
        // The bone index comes from a record the receiver may have edited, so it is checked
        // against the target's bone count before AddChild uses it.
        if (target != nullptr && record.muiAttachBone < target->GetBoneCount())
            flags &= ~(CutSceneObjectStart_MsgData::kFlagBlendPlacement | CutSceneObjectStart_MsgData::kFlagDriveRoot);
        else
            target = nullptr;
    }
    mPlacement = FromRows(record.mafPosition, record.mafRotation);
    mBlend = PositionBlend{};
    if (flags & CutSceneObjectStart_MsgData::kFlagBlendPlacement) {
        mBlend.mStart = mpObject->worldMatrix;
        mBlend.mEnd = mPlacement;
        // When the root is not driven, the blend aims at where the root bone stands in the first
        // frame, under the placement. If that frame cannot be read, the end remains the bare
        // placement.
        if ((flags & CutSceneObjectStart_MsgData::kFlagDriveRoot) == 0) {
            BUVector3 axes[4];
            if (ANCutScene::GetBoneFirstFramePosition(mpObject, mpCutScene->GetResource(), 0, &axes[0], &axes[1],
                                                      &axes[2], &axes[3]) != 0) {
                BUMatrix root;
                root.SetIdentity();
                for (int row = 0; row < 4; ++row)
                    root.SetRow(row, axes[row]);
                root.Multiply(mBlend.mEnd, mPlacement);
            }
        }
        mBlend.mfTime = record.mfPlacementBlendTime;
        // A blend time of 0 leaves the blend off, so UpdatePosition never divides by it.
        mBlend.mbRunning = mBlend.mfTime > 0.0f;
    }
    // The old parent is left before the object is placed, and the new one is joined afterwards.
    if (flags & CutSceneObjectStart_MsgData::kFlagDetach)
        mpObject->LeaveParent(false);
    PlaceAt(mPlacement);
    // An object named as its own attachment target must not become its own child.
    if (target != nullptr && target != mpObject)
        target->AddChild(mpObject, record.muiAttachBone);
    if (flags & CutSceneObjectStart_MsgData::kFlagDriveRoot) {
        // The two marks are cleared at different points: kFlagDrivesRoot in SetEndPosition,
        // kRootFollowMark in StopAnimation.
        muiFlags |= kFlagDrivesRoot;
        mpObject->flags3d |= kRootFollowMark;
    }
}

void ANCutSceneObject::PlaceAt(const BUMatrix& matrix)
{
    mpObject->SetPos(matrix, true, true, false);
}

// The placement moves before the end is tested, so the last frame still gets its step. Waiting,
// paused, held and finished objects do nothing here except drop the first-frame delta.
void ANCutSceneObject::PostUpdate(float time)
{
    if (mucState == kStatePlaying) {
        UpdatePosition();
        if (time >= EndTime())
            Stop(time);
    } else if (mucState == kStateBlendingOut) {
        UpdatePosition();
        AdvancePoseBlend();
    }
    mfDeltaOverride = 0.0f;
}

// Fades from the pose copied at the stop to whatever the handler now plays, then finishes the
// object.
void ANCutSceneObject::AdvancePoseBlend()
{
    if (mpObject == nullptr) {
        StopAnimation(nullptr, 0.0f);
        return;
    }
    ANAnimationHandler* handler = mpObject->GetAnimHandler();
    if (mfPoseBlendElapsed < mfPoseBlendTime) {
        // Without an engine (tools, tests) the cutscene's own step.
        const float step = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetClampedFrameTime()
                                                     : (mpCutScene != nullptr ? mpCutScene->GetDeltaTime() : 0.0f);
        mfPoseBlendElapsed = mfPoseBlendElapsed + step < mfPoseBlendTime ? mfPoseBlendElapsed + step
                                                                          : mfPoseBlendTime;
    }
    // The held pose's weight falls along the smooth curve: 0.125 s into a 0.5 s blend, p is 0.25
    // and the weight is 1 - 0.15625 = 0.84375. A blend time of 0 counts as complete.
    const float p = mfPoseBlendTime > 0.0f ? mfPoseBlendElapsed / mfPoseBlendTime : 1.0f;
    if (handler != nullptr && mpHeldPose != nullptr)
        handler->BlendRootBuffer(mpHeldPose, 1.0f - SmoothStep(p));
    // Both blends must be over. Finishing on the pose blend alone would unbind the object and
    // leave its placement short of the end.
    if (!mBlend.mbRunning && mfPoseBlendElapsed >= mfPoseBlendTime)
        StopAnimation(nullptr, 0.0f);
}

// Advances the placement blend, at the start or at the end of the animation. A clock that stands
// still gives dt 0 and leaves the object where it is.
void ANCutSceneObject::UpdatePosition()
{
    const float dt = GetDeltaT();
    if (dt <= 0.0f || !mBlend.mbRunning || mpObject == nullptr)
        return;
    mBlend.mfElapsed += dt;
    float u = 1.0f;
    // The step that reaches the end uses u = 1, so the object lands on mEnd however the frames
    // fall: 0.45 + 0.1 in a blend of 0.5 gives 1, not 1.1.
    if (mBlend.mfElapsed >= mBlend.mfTime)
        mBlend.mbRunning = false;
    else
        u = mBlend.mfElapsed / mBlend.mfTime;
    BUMatrix placed;
    BlendMatrices(mBlend.mStart, mBlend.mEnd, u, placed);
    PlaceAt(placed);
}

// True while the object is still under the parent it had at the start. The bone is compared when
// one was saved; with kNoBone the parent alone decides.
bool ANCutSceneObject::HangsOnSavedParent() const
{
    const GOGameObj* parent = mpObject->parent;
    return parent != nullptr && mhSavedParent != kNoGameObjHandle && parent->handle == mhSavedParent &&
           (muiSavedParentBone == kNoBone || mpObject->parentBone == muiSavedParentBone);
}

// Fills the defaults for the stop. An object moved from parent A to parent B gets both the detach
// and the reattach flag; one still under A gets neither; one that had no parent but has one now is
// just detached.
void ANCutSceneObject::FillStopRecord(CutSceneObjectStop_MsgData& record, float time) const
{
    record = CutSceneObjectStop_MsgData{};
    record.mHeader = {CutSceneObjectStop_MsgData::kTag, sizeof(CutSceneObjectStop_MsgData)};
    record.mhObject = mpObject->handle;
    record.mfTime = time;
    if (!HangsOnSavedParent()) {
        if (mpObject->parent != nullptr)
            record.muiFlags |= CutSceneObjectStop_MsgData::kFlagDetach;
        if (mhSavedParent != kNoGameObjHandle)
            record.muiFlags |= CutSceneObjectStop_MsgData::kFlagReattach;
    }
    record.mhSavedParent = mhSavedParent;
    record.muiSavedParentBone = muiSavedParentBone;
    // The default end placement is where bone 0 stands in the world, so the object stays where the
    // animation brought it. The object's own matrix is the starting value.
    BUMatrix root = mpObject->worldMatrix;
    mpObject->GetBoneWorldMat(0, root);
    ToRows(root, record.mafEndPosition, record.mafEndRotation);
    ToRows(mSavedPlacement, record.mafSavedPosition, record.mafSavedRotation);
    record.mafDistances[0] = mSavedDistances.logic;
    record.mafDistances[1] = mSavedDistances.physics;
    record.mucActivationState = mucSavedActivation;
    record.mfClipDistance = mfSavedClipDistance;
    // Terminate can call Stop during a blend-out, after a first stop message has gone out; the
    // flag lets the receiver tell the second from the first.
    if (mucState == kStateBlendingOut)
        record.muiFlags |= CutSceneObjectStop_MsgData::kFlagWasBlendingOut;
}

// Tells the target that the object stops, then carries out the record as the receiver left it.
void ANCutSceneObject::Stop(float time)
{
    // A held object has been told already: it keeps its pending record.
    if (mucState == kStateFinished || mucState == kStateHeld || mpRecord == nullptr || mpObject == nullptr ||
        mpCutScene == nullptr)
        return;
    // On the heap because a held object keeps the record after this call. If the allocation gives
    // null, the local record serves and a request to hold is treated as an ordinary stop.
    auto* stop = new CutSceneObjectStop_MsgDataIntern;
    CutSceneObjectStop_MsgData local;
    CutSceneObjectStop_MsgData& record = stop != nullptr ? stop->mRecord : local;
    FillStopRecord(record, time);
    mpCutScene->SendObjectMessage(&record, record.mhResource, record.mhCutscene, kMsgStop);
    // Distances, activation and marks are restored even when the object is held; its end placement
    // and the end of its animation wait for PauseLastFrame(false).
    RestoreObjectState(record);
    if ((record.muiFlags & CutSceneObjectStop_MsgData::kFlagHoldLastFrame) != 0 && stop != nullptr) {
        delete mpPendingStop;
        mpPendingStop = stop;
        mucState = kStateHeld;
        return;
    }
    // Must come before StopAnimation, which may unbind the object and clear mpObject.
    SetEndPosition(record);
    StopAnimation(&record, time);
    delete stop;
}

// Works from the record and not from the saved members, so that values changed by the receiver
// take effect.
void ANCutSceneObject::RestoreObjectState(const CutSceneObjectStop_MsgData& record)
{
    ReplaceDistances(record.mafDistances);
    ApplyClipDistance(record.mfClipDistance);
    ApplyActivation(record.mucActivationState);
    if ((record.muiFlags & CutSceneObjectStop_MsgData::kFlagKeepDrivenMarks) == 0)
        mpObject->flags3d &= ~kDrivenMarks;
}

// Back on the saved parent: the placement it had under it, no blend.
void ANCutSceneObject::Reattach(const CutSceneObjectStop_MsgData& record, BUMatrix& end)
{
    end = FromRows(record.mafSavedPosition, record.mafSavedRotation);
    // Hanging on a bone needs a 3D object, so that type is tried first; any other kind of object
    // can still be a parent without a bone.
    GO3dObj* parent = As3dObj(FindObject(record.mhSavedParent, GAMEOBJ_3DOBJ));
    GOGameObj* anyParent = parent != nullptr ? parent : FindObject(record.mhSavedParent, GAMEOBJ_ALL);
    // When the parent no longer exists the object is left where it is.
    if (anyParent == nullptr || anyParent == mpObject)
        return;
    mpObject->LeaveParent(false);
    PlaceAt(end);
    if (record.muiSavedParentBone == kNoBone)
        anyParent->AddChild(mpObject);
    else if (parent != nullptr && record.muiSavedParentBone < parent->GetBoneCount())
        parent->AddChild(mpObject, record.muiSavedParentBone);
}

// Chooses one of three ends: back on the saved parent, a blend to the end placement, or a direct
// move there. Reattaching takes precedence over the blend.
void ANCutSceneObject::SetEndPosition(const CutSceneObjectStop_MsgData& record)
{
    muiFlags &= ~kFlagDrivesRoot;
    if (mpObject == nullptr)
        return;
    uint32_t flags = record.muiFlags;
    if (flags & CutSceneObjectStop_MsgData::kFlagDetach)
        mpObject->LeaveParent(false);
    BUMatrix end = FromRows(record.mafEndPosition, record.mafEndRotation);
    if ((flags & CutSceneObjectStop_MsgData::kFlagReattach) && record.mhSavedParent != kNoGameObjHandle) {
        flags &= ~CutSceneObjectStop_MsgData::kFlagBlendEnd;
        Reattach(record, end);
        return;
    }
    if ((flags & CutSceneObjectStop_MsgData::kFlagBlendEnd) && record.mfEndBlendTime > 0.0f) {
        mBlend = PositionBlend{};
        // The blend starts from the root bone's place in the world rather than the object's, since
        // the animation may have carried the root away from the object.
        mpObject->GetBoneWorldMat(0, mBlend.mStart);
        mBlend.mEnd = end;
        mBlend.mfTime = record.mfEndBlendTime;
        mBlend.mbRunning = true;
        return;
    }
    const BUVector3 y(0.0f, 1.0f, 0.0f);
    const BUVector3 z(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    // The end placement already contains the root bone's offset, so that offset is reset first.
    // With the object at x = 1 and the root 2 further on, the end is 3; without the reset the root
    // would show at 5.
    mpObject->BoneSetLocalPos(0, &y, &z, &origin);
    PlaceAt(end);
}

// With a pose blend time and a handler the object goes into its blend-out and stays bound. In all
// other cases, including a null record, it is unbound and finished at once.
void ANCutSceneObject::StopAnimation(const CutSceneObjectStop_MsgData* record, float)
{
    ANAnimationHandler* handler = mpObject != nullptr ? mpObject->GetAnimHandler() : nullptr;
    if (mpObject != nullptr) {
        mfPoseBlendTime = 0.0f;
        mfPoseBlendElapsed = 0.0f;
        mpObject->flags3d &= ~kRootFollowMark;
    }
    if (record != nullptr && record->mfPoseBlendTime > 0.0f && handler != nullptr) {
        ANAnimBuffer* current = handler->GetTopTree().GetBuffer(*handler);
        if (mpHeldPose == nullptr)
            mpHeldPose = Buffer::GetBuffer(*handler);
        // If either buffer is missing there is nothing to fade from, and the code falls through to
        // the immediate stop.
        if (mpHeldPose != nullptr && current != nullptr) {
            // The pose is copied before CutScenePrepareStop, while the tree's buffer still holds
            // the cutscene's last frame.
            Buffer::Copy(*handler, *mpHeldPose, *current);
            mpHeldPose->mpChanged[0] &= static_cast<uint8_t>(~1u);
            mfPoseBlendTime = record->mfPoseBlendTime;
            handler->CutScenePrepareStop();
            mucState = kStateBlendingOut;
            return;
        }
    }
    Unbind();
    mucState = kStateFinished;
}

void ANCutSceneObject::Unbind()
{
    GO3dObjBC* object = mpObject;
    // Cleared before the handler is called, so that a call to Stop arriving during CutSceneStop
    // finds no object and returns.
    mpObject = nullptr;
    ANAnimationHandler* handler = object != nullptr ? object->GetAnimHandler() : nullptr;
    if (handler != nullptr && handler->mpCutSceneObject == this)
        handler->CutSceneStop();
}

// true holds the object on its frame; false completes the stop that was put off. Returns 1 when a
// held object was released and 0 otherwise.
int ANCutSceneObject::PauseLastFrame(bool hold)
{
    if (hold) {
        mucState = kStateHeld;
        return 0;
    }
    if (mucState != kStateHeld)
        return 0;
    CutSceneObjectStop_MsgDataIntern* pending = mpPendingStop;
    // Ownership passes to this call, which deletes the record once it has been applied.
    mpPendingStop = nullptr;
    if (pending == nullptr) {
        StopAnimation(nullptr, 0.0f);
        return 1;
    }
    CutSceneObjectStop_MsgData& record = pending->mRecord;
    SetEndPosition(record);
    // Raises a short or zero pose blend time to the minimum, so that leaving a held frame does not
    // follow a shorter blend than that.
    if (record.mfPoseBlendTime < kMinHeldBlendOut)
        record.mfPoseBlendTime = kMinHeldBlendOut;
    StopAnimation(&record, 0.0f);
    delete pending;
    return 1;
}

// Switches between playing and paused and leaves other states alone. The cue's slot is switched
// along with it when there is one; while paused, PostUpdate neither moves the object nor tests for
// its end.
void ANCutSceneObject::Pause(bool pause)
{
    ANAnimationHandler* handler = mpObject != nullptr ? mpObject->GetAnimHandler() : nullptr;
    ANOperationFastAccess access;
    ANAnimSlot* slot = nullptr;
    if (handler != nullptr && handler->CutSceneGetMainAnimCue(access) != 0)
        slot = static_cast<ANAnimCue*>(access.mpNode)->mpSlot;
    if (pause && mucState == kStatePlaying) {
        if (slot != nullptr)
            slot->mucState = ANAnimSlot::kStateHeld;
        mucState = kStatePaused;
    } else if (!pause && mucState == kStatePaused) {
        if (slot != nullptr)
            slot->mucState = ANAnimSlot::kStatePlaying;
        mucState = kStatePlaying;
    }
}

void ANCutSceneObject::Skip(const RZCutScene* resource)
{
    if (mucState == kStateFinished || resource == nullptr || mpObject == nullptr)
        return;
    ANAnimationHandler* handler = mpObject->GetAnimHandler();
    ANAnimKFData* read = handler != nullptr ? handler->CutSceneGetReadPosition() : nullptr;
    if (read == nullptr)
        return;
    const RZCutScene::Block skip = resource->GetSkipData(ObjectIndex());
    // The skip block is addressed as the chunk after the last key chunk: with key chunks 0 to 4 it
    // is number 5. AnimGetData expects the same index.
    read->Skip(skip.muiLength, static_cast<uint16_t>(resource->GetKeyChunkCount()));
}

// Stop may leave the object held or blending out; unbinding and setting the state afterwards ends
// it at once in those cases too.
void ANCutSceneObject::Terminate()
{
    if (mpCutScene != nullptr)
        Stop(mpCutScene->GetTime());
    Unbind();
    mucState = kStateFinished;
}

// Returns the key data for one chunk, with size 0 whenever null is returned. During a blend-out no
// data is handed out.
const void* ANCutSceneObject::AnimGetData(uint32_t& size, uint32_t chunk) const
{
    size = 0;
    const RZCutScene* resource = mpCutScene != nullptr ? mpCutScene->GetResource() : nullptr;
    if (resource == nullptr || mucState == kStateBlendingOut)
        return nullptr;
    const uint32_t count = resource->GetKeyChunkCount();
    // Once the cutscene is skipped, the ordinary chunks are refused and the skip block alone is
    // served.
    if (IsSkipped()) {
        if (chunk != count)
            return nullptr;
        const RZCutScene::Block skip = resource->GetSkipData(ObjectIndex());
        size = skip.mpData != nullptr ? skip.muiLength : 0;
        return skip.mpData;
    }
    if (chunk >= count)
        return nullptr;
    return resource->GetAnimData(ObjectIndex(), chunk, &size);
}

// Counts the key chunks without the skip block, which makes the count itself the index of that
// block.
uint32_t ANCutSceneObject::AnimGetBufferCount() const
{
    const RZCutScene* resource = mpCutScene != nullptr ? mpCutScene->GetResource() : nullptr;
    return resource != nullptr ? resource->GetKeyChunkCount() : 0;
}

bool ANCutSceneObject::IsSkipped() const
{
    return mpCutScene != nullptr && mpCutScene->GetState() == ANCutScene::kStateSkipped;
}

ResourceHandle ANCutSceneObject::GetPlayingID() const
{
    const RZCutScene* resource = mpCutScene != nullptr ? mpCutScene->GetResource() : nullptr;
    return resource != nullptr ? resource->GetHandle() : kNoResourceHandle;
}

// On the frame the object starts, the shorter first step replaces the cutscene's delta, so a blend
// does not count time from before the start.
float ANCutSceneObject::GetDeltaT() const
{
    if (mfDeltaOverride > 0.0f)
        return mfDeltaOverride;
    return mpCutScene != nullptr ? mpCutScene->GetDeltaTime() : 0.0f;
}
