/*
 * Keeps a camera on a bone of an object. The bone comes either from names in the Args, resolved in
 * UpdateInfo, or from a follow message that binds handle and index directly. While active, it
 * copies the anchor's position and axes to its own game object. If the Args ask for it, a cast
 * from a reference point first pulls the position in front of obstacles. The same cast is applied
 * to the transition's output during a blend.
 */
#include "Gamelogic/Common/Camera/CameraFollowBone.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/PositionOffsetType.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kObstacleObjectMask = 4;
constexpr uint32_t kObstacleEnvironmentMask = 2;

} // namespace

BaseObject* GLInstanciateCameraFollowBone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFollowBone>(args, first, second);
}

CameraFollowBone::CameraFollowBone(const BaseArgs* args) : BaseCameraController(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    mPointOfInterestOffset = BXVector3::sZero;
}

CameraFollowBone::~CameraFollowBone() = default;

void CameraFollowBone::Init()
{
    UpdateInfo();
}

uint32_t CameraFollowBone::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgFollow) {
        if (data == nullptr)
            return 1;
        // The handle and index are stored before the tracker is initialised, because Init is given
        // the two members. A message without data is still answered as handled and leaves the
        // binding alone.
        const FollowData follow = *static_cast<const FollowData*>(data);
        mhAnchor = follow.mhObject;
        muiAnchorBone = follow.muiBone;
        mAnchorTracker.Init(mhAnchor, muiAnchorBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
        return 1;
    }
    if (id == CameraMsg::kRefresh) {
        // An object and bone named by the Args are let go: a follow message
        // names the next ones.
        const BaseArgs* args = GetArgs();
        if (args != nullptr && args->ReadField<uint32_t>(kArgObjectName, kNoName) != kNoName &&
            args->ReadField<uint32_t>(kArgBoneName, kNoName) != kNoName) {
            mhAnchor = kNoGameObjHandle;
            muiAnchorBone = kNoBone;
        }
    }
    return BaseCameraController::HandleMessage(id, data);
}

void CameraFollowBone::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        const uint32_t reference = args->ReadField<uint32_t>(kArgReferenceName, kNoName);
        // Looked up anew at each call, so clearing the name in the Args also clears the reference.
        mhReference =
            reference != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, reference) : kNoGameObjHandle;
        const uint32_t object = args->ReadField<uint32_t>(kArgObjectName, kNoName);
        // Without an object name this block leaves anchor and bone untouched, so a binding made by
        // a follow message is not overwritten here.
        if (object != kNoName) {
            mhAnchor = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, object);
            muiAnchorBone = CameraBones::FindIndex(mhAnchor, args->ReadField<uint32_t>(kArgBoneName, kNoName));
        }
    }
    mPointOfInterestOffset = BXVector3::sZero;
}

bool CameraFollowBone::HandlesObstacles() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr && args->ReadField<uint32_t>(kArgHandleObstacles, 0) != 0;
}

BXVector3 CameraFollowBone::ReferencePoint(const BXVector3& fallback) const
{
    // With no reference object both callers pass the point one front vector ahead of the camera,
    // so the cast runs backward onto the camera: for position (0, 2, 0) and front (0, 0, 1) it
    // starts at (0, 2, 1).
    if (mhReference == kNoGameObjHandle)
        return fallback;
    BXVector3 pos;
    GLAPIGameObj::GetPos(mhReference, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

void CameraFollowBone::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    BXVector3 pos;
    BXMatrix3 axes;
    GetAnchorPosOri(pos, axes);
    if (HandlesObstacles())
        HandlePhysicCollision(pos, ReferencePoint(pos + axes.GetAt()));
    const BXVector3 up = axes.GetUp();
    const BXVector3 front = axes.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &front, &pos);
}

// On its way out the camera stays where it is.
void CameraFollowBone::UpdateActiveOut(float) {}

bool CameraFollowBone::UpdateTransition(float dt, CamTransition* transition)
{
    if (HandlesObstacles())
        HandlePhysicCollision(transition->mOutputPos,
                              ReferencePoint(transition->mOutputPos + transition->mOutputFront));
    return BaseCameraController::UpdateTransition(dt, transition);
}

void CameraFollowBone::GetPointOfInterestPos(BXVector3& out) const
{
    if (muiAnchorBone == kNoBone) {
        GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, nullptr, &out);
        return;
    }
    out = CameraBones::GetWorldPos(mhAnchor, muiAnchorBone);
}

void CameraFollowBone::HandlePhysicCollision(BXVector3& position, const BXVector3& reference) const
{
    // Without a manager record there is no near-plane radius to cast with, so the position stays
    // as it was.
    if (mpManagerRecord == nullptr || gpAPIPhysic == nullptr)
        return;
    PSRayIntersectionIn query;
    query.start = reference;
    // The vector is not normalised: start plus rayVector is the wanted position. From (0, 1, 0) to
    // (0, 1, 4) it is (0, 0, 4), and a hit at (0, 1, 3) becomes the new position.
    query.rayVector = position - reference;
    query.radius = mpManagerRecord->mfNearPlaneRadius;
    query.objectMask = kObstacleObjectMask;
    query.environmentMask = kObstacleEnvironmentMask;
    // The cast can begin at the reference object's own position, so that object must not count as
    // an obstacle.
    query.ignoredObject = mhReference;
    query.requester = mhSelf;
    PSRayIntersectionOut result;
    if (gpAPIPhysic->RayIntersect(query, result) != 0)
        position = result.point;
}
