/*
 * Measures how long a list of targets stays continuously visible to the first player camera and
 * fires an action list once that time exceeds a limit. Each update refreshes the view and
 * projection matrices shared by all instances, applies the optional zone condition and then tests
 * the targets in order; a failure at any point sets the timer back to zero. A target is tested as
 * a projected bone point, as a 3D object the engine is asked about, or as a small registered
 * sphere. Checkpoints store the next state, from which PostInit decides whether to watch again.
 */
#include "Gamelogic/BaseGameplay/Trigger/CameraViewTrigger.h"

#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Trigger/ClippableSphereStandIn.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

// (p, 1) x m, divided by w; false when w is 0 (a zero view projects
// nothing).
bool Project(const BXMatrix4& m, const BXVector3& p, BXVector3& out)
{
    // Points are row vectors, so the translation sits in row 3. With identity axes and row 3 = (5,
    // 0, 0, 1), the point (1, 2, 3) gives w = 1 and the result (6, 2, 3). For a view matrix of
    // this kind the divide changes nothing; it matters for the perspective matrix.
    const auto& a = m.m;
    const float w = p.x * a[0][3] + p.y * a[1][3] + p.z * a[2][3] + a[3][3];
    if (w == 0.0f)
        return false;
    out = BXVector3((p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0]) / w,
                    (p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1]) / w,
                    (p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2]) / w);
    return true;
}

bool IsOnScreen(const BXVector3& world)
{
    BXVector3 view;
    BXVector3 screen;
    if (!Project(CameraViewTrigger::smMatCurrentFrameView, world, view) ||
        !Project(CameraViewTrigger::smMatCurrentFrameProj, view, screen))
        return false;
    // Only x and y are tested, edges included: 1.0 is on screen, 1.01 is not. Depth is ignored,
    // and a point behind the camera can also land in this range because dividing by a negative w
    // flips both signs. The caller has to reject such points beforehand.
    return screen.x >= -1.0f && screen.x <= 1.0f && screen.y >= -1.0f && screen.y <= 1.0f;
}

} // namespace

BaseObject* GLInstanciateCameraViewTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraViewTrigger>(args, first, second);
}

CameraViewTrigger::CameraViewTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CameraViewTrigger::UpdateActive),
               static_cast<TransitionFn>(&CameraViewTrigger::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The done state has no step function, so the trigger rests there after firing until an action
    // queues the active state again.
    SetStateFn(STATE_DONE, nullptr, static_cast<TransitionFn>(&CameraViewTrigger::EnterDone), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
}

CameraViewTrigger::~CameraViewTrigger()
{
    // Only the first muiCreatedSpheres entries were ever written; the rest of the array is
    // uninitialised and must not be read.
    for (uint32_t i = 0; i < muiCreatedSpheres; ++i)
        ClippableSphereStandIn::Unregister(mauiSpheres[i]);
}

void CameraViewTrigger::PostInit()
{
    Reset();
    const uint8_t* saved = TriggerHelper::GetCommitted(kSavedSize);
    // A committed record outranks the start argument. It holds a state number, so a saved 0
    // (STATE_ACTIVE) resumes watching and any other value leaves the trigger deactivated. The
    // argument counts only when there is no record.
    const bool watch = saved != nullptr ? TriggerHelper::ReadU32(saved) == STATE_ACTIVE
                                        : GetArgs()->ReadField<uint32_t>(kArgStartUnsaved, 0) != 0;
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr,
                           watch ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
    if (watch)
        SetNextState(STATE_ACTIVE, 0);
    CreateSpheres();
}

void CameraViewTrigger::Reset()
{
    const BaseArgs* args = GetArgs();
    mfVisibleTime = 0.0f;
    const uint32_t zone = args->ReadField<uint32_t>(kArgZone, kNoHash);
    // An empty handle here switches the zone condition off in UpdateActive.
    mhZone = zone != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone) : kNoGameObjHandle;
    const uint32_t watched = args->ReadField<uint32_t>(kArgZoneObject, kNoHash);
    mhZoneObject =
        watched != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, watched) : PlayerData::smPlayerInfo.mhHero;
}

// One sphere per target that is not a 3D object, in target order.
void CameraViewTrigger::CreateSpheres()
{
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kArgTargets);
    // Sized for the case where every target needs a sphere. After a failed allocation the created
    // count stays 0, and targets that depend on a sphere then report not visible.
    mauiSpheres.reset(count != 0 ? new (std::nothrow) uint32_t[count] : nullptr);
    if (mauiSpheres == nullptr)
        return;
    muiSphereCount = count;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* target = TriggerHelper::SubRecord(args, kArgTargets, i);
        const uint32_t name = target != nullptr ? target->ReadField<uint32_t>(kTargetObject, kNoHash) : kNoHash;
        const GameObjHandle object =
            name != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name) : kNoGameObjHandle;
        if (object == kNoGameObjHandle || GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ)
            continue;
        // Handles are packed without gaps. With three resolved targets of which only the second is
        // a 3D object, the first gets slot 0 and the third slot 1, so a slot number is not a
        // target number.
        mauiSpheres[muiCreatedSpheres++] = ClippableSphereStandIn::Register(PositionOf(object), kSphereRadius);
    }
}

uint32_t CameraViewTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgCheckpointReached)
        return BaseLogic::HandleMessage(id, data);
    // The next state is saved, not the running one, so a transition already queued when the
    // checkpoint arrives is kept.
    if (uint8_t* memory = TriggerHelper::GetMemory(kSavedSize))
        TriggerHelper::WriteU32(memory, GetNextState(0));
    return 1;
}

uint32_t CameraViewTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionWatch:
        GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kActivate);
        // Also restarts a trigger that has already fired. Entering the state clears the timer, so
        // the full time has to be reached again.
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kActionDeactivate:
        // Only the object is deactivated; the state and the accumulated time are left as they are.
        GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void CameraViewTrigger::ComputeViewAndProjMat()
{
    const uint32_t frame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[0];
    // The cache key is frame plus camera. The first trigger to update in a frame does the work and
    // the others return here, while a camera change within the same frame still forces a new
    // computation.
    if (frame == smuiCurrentFrame && camera == smhCurrentCamera)
        return;
    smuiCurrentFrame = frame;
    smhCurrentCamera = camera;
    if (camera == kNoGameObjHandle)
        return;
    BUVector3 right;
    BUVector3 up;
    BUVector3 at;
    BUVector3 position;
    GLAPIGameObj::GetPos(camera, nullptr, &right, &up, &at, &position);
    // The camera's axes and position as rows form its camera-to-world matrix; the inverse takes
    // world points into camera space, in the row-vector layout Project expects.
    BXMatrix4 world;
    world.SetRow(0, right);
    world.SetRow(1, up);
    world.SetRow(2, at);
    world.SetRow(3, position);
    world.Inverse(kSingularDeterminant);
    smMatCurrentFrameView = world;
    if (gpAPICamera == nullptr)
        return;
    smMatCurrentFrameProj.ComputePerspectiveProjection(
        gpAPICamera->GetFOVAngle(camera, nullptr), gpAPICamera->GetAspectRatio(camera, nullptr),
        gpAPICamera->GetNearClipping(camera, nullptr), gpAPICamera->GetFarClipping(camera, nullptr));
}

void CameraViewTrigger::EnterActive(uint32_t)
{
    mfVisibleTime = 0.0f;
}

void CameraViewTrigger::UpdateActive(float dt)
{
    ComputeViewAndProjMat();
    // With a zone set, a missing zone API counts as being outside. Leaving the zone discards the
    // time gathered so far, since the limit applies to one unbroken stretch.
    if (mhZone != kNoGameObjHandle &&
        (gpAPIZone == nullptr || !gpAPIZone->IsObjInZone(mhZone, nullptr, mhZoneObject, nullptr))) {
        mfVisibleTime = 0.0f;
        return;
    }
    if (!CheckVisibilityConditions()) {
        mfVisibleTime = 0.0f;
        return;
    }
    mfVisibleTime += dt;
    // The comparison is strict. With a limit of 1.0 and steps of 0.25, the fourth step reaches
    // exactly 1.0 and does not fire; the fifth does. A limit of 0 fires on the first visible step
    // longer than 0.
    if (mfVisibleTime > GetArgs()->ReadField<float>(kArgVisibleTime, 0.0f))
        SetNextState(STATE_DONE, 0);
}

void CameraViewTrigger::EnterDone(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kArgDoneList);
}

bool CameraViewTrigger::CheckVisibilityConditions() const
{
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kArgTargets);
    // Without this check an empty target list would fall through the loop and count as fully
    // visible.
    if (count == 0)
        return false;
    BUVector3 at;
    BUVector3 position;
    GLAPIGameObj::GetPos(smhCurrentCamera, nullptr, nullptr, nullptr, &at, &position);
    // Cursor into the packed sphere handles. It is passed by reference, and IsTargetVisible
    // advances it for each target that uses a sphere.
    uint32_t sphere = 0;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* target = TriggerHelper::SubRecord(args, kArgTargets, i);
        if (target == nullptr || !IsTargetVisible(*target, sphere, BXVector3(position), BXVector3(at)))
            return false;
    }
    return true;
}

bool CameraViewTrigger::IsTargetVisible(const BaseArgs& target, uint32_t& sphere, const BXVector3& eye,
                                        const BXVector3& forward) const
{
    const uint32_t name = target.ReadField<uint32_t>(kTargetObject, kNoHash);
    if (name == kNoHash)
        return false;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (object == kNoGameObjHandle)
        return false;
    const float maxDistance = GetArgs()->ReadField<float>(kArgMaxDistance, 0.0f);
    // Distances are compared squared to avoid a square root. With a limit of 10, an offset of (6,
    // 8, 0) gives 100 and passes, while (6, 8, 1) gives 101 and fails.
    const float maxDistanceSq = maxDistance * maxDistance;
    const uint32_t bone = target.ReadField<uint32_t>(kTargetBone, kNoHash);
    BXVector3 point;
    if (bone != kNoHash) {
        if (gpAPI3dObj == nullptr)
            return false;
        BUVector3 world;
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, bone), nullptr,
                                    nullptr, nullptr, &world);
        point = BXVector3(world);
        const BXVector3 d = point - eye;
        // The dot product drops points behind the eye and must come before IsOnScreen, which
        // cannot tell them from points in front.
        if (d.SquaredLength() > maxDistanceSq || forward.Dot(d) < 0.0f || !IsOnScreen(point))
            return false;
    } else if (GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ) {
        point = PositionOf(object);
        // Distance is measured to the object's position, while visibility is the engine's answer
        // for this camera. Without the 3D object API the target counts as not visible.
        if ((point - eye).SquaredLength() > maxDistanceSq || gpAPI3dObj == nullptr ||
            !gpAPI3dObj->IsVisibleInCam(object, nullptr, smhCurrentCamera, nullptr))
            return false;
    } else {
        if (sphere >= muiCreatedSpheres)
            return false;
        const uint32_t handle = mauiSpheres[sphere++];
        BUVector3 centre;
        float radius = 0.0f;
        ClippableSphereStandIn::GetSphere(handle, centre, radius);
        // From here on the sphere's centre stands for the target, both for the distance and for
        // the line test, not the object's own position.
        point = BXVector3(centre);
        if ((point - eye).SquaredLength() > maxDistanceSq || !ClippableSphereStandIn::IsValid(handle) ||
            !ClippableSphereStandIn::IsVisible(handle))
            return false;
    }
    // The ray cast comes last, so it runs only for targets that passed the other tests and only
    // when the argument asks for it.
    return GetArgs()->ReadField<uint32_t>(kArgClearLine, 0) == 0 || IsLineClear(eye, point, object);
}

bool CameraViewTrigger::IsLineClear(const BXVector3& eye, const BXVector3& target, GameObjHandle object) const
{
    // Without physics nothing can be found in the way, so the line counts as clear.
    if (gpAPIPhysic == nullptr)
        return true;
    PSRayIntersectionIn ray;
    ray.start = eye;
    // The full offset from eye to target, not a unit direction.
    ray.rayVector = target - eye;
    ray.flags = kRayFlags;
    ray.objectMask = kRayAllMask;
    ray.environmentMask = kRayAllMask;
    ray.objectExclusionMask = kRayExclusionMask;
    // The target itself is ignored; otherwise its own collision could block the line to it.
    ray.ignoredObject = object;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) == 0;
}
