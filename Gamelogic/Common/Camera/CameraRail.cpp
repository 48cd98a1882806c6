/*
 * Places the camera afresh each update: nearest rail point, pull-back, distance limit, collision
 * sweep, and last the orientation toward the look point. UpdateInfo keeps the handles and times,
 * while the placement numbers are read from the arguments at each use. EnterActive stores the slot
 * that the kick-in check and OnUnregistered later act on. The check arrives as a message posted by
 * UpdateActive, and mfKickInTimer links a hand-over to its release. A transition runs on its own
 * clock from the source position toward wherever this camera object stands at that moment.
 */
#include "Gamelogic/Common/Camera/CameraRail.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraDelegation.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {
// Serves both as the fallback for name arguments and, for the anchor, as the value that selects
// the hero.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// Collision masks of the sweep: objects and environment.
constexpr uint32_t kSweepObjectMask = 4;
constexpr uint32_t kSweepEnvironmentMask = 2;
} // namespace

BaseObject* GLInstanciateCameraRail(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraRail>(args, first, second);
}

CameraRail::CameraRail(const BaseArgs* args)
    : BaseCameraController(args, true), mTransitionStart(0.0f, 0.0f, 0.0f),
      muiKickInPriority(Enums::CAMERA_PRIORITY_ANY), muiKickInLayer(Enums::CAMERA_LAYER_ANY)
{
    // A ratio of 1 stands for a free sweep, so the first unobstructed update returns the wanted
    // position unchanged.
    mfCollisionRatio = 1.0f;
}

CameraRail::~CameraRail() = default;

void CameraRail::Init()
{
    BaseCameraController::Init();
}

uint32_t CameraRail::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgCheckDelegate) {
        // The message carries no data, so the step time is fetched here, with 0 when there is no
        // engine API.
        CheckDelegateKickInConditions(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f);
        return 1;
    }
    return BaseCameraController::HandleMessage(id, data);
}

void CameraRail::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const uint32_t anchor = args->ReadField<uint32_t>(kArgAnchor, kNoName);
    // No anchor name means the hero; a name is searched among all kinds of game objects.
    mhAnchor =
        anchor == kNoName ? PlayerData::smPlayerInfo.mhHero : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, anchor);
    mhRail = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, args->ReadField<uint32_t>(kArgRail, kNoName));
    mfBlendTime = args->ReadField<float>(kArgBlendTime, 0.0f);
    mfStickThreshold = args->ReadField<float>(kArgStickThreshold, 0.0f);
    mhDelegate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgDelegate, kNoName));
    mfDelegateTime = args->ReadField<float>(kArgDelegateTime, 0.0f);
}

// The controller's activation steps do not run; the camera only learns its
// own slot so that a kick-in acts on that slot and never on wildcards.
void CameraRail::EnterActive()
{
    // The query lives on the stack and is read straight after the call, so it has to be sent, not
    // posted. It goes out holding wildcards and this camera's handle.
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhSelf};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetCameraSlot, &query);
    muiKickInPriority = query.muiPriority;
    muiKickInLayer = query.muiLayer;
}

void CameraRail::ExitActive() {}

BXVector3 CameraRail::LimitDistance(const BXVector3& anchor, const BXVector3& point, float maxDistance)
{
    // With the anchor at the origin, a point at (0, 0, 10) and a maximum of 4 the result is (0, 0,
    // 4). A nearer point comes back as it is, and a maximum of 0 gives the anchor itself. The
    // kMinLength test keeps the division away from zero.
    BXVector3 d = point - anchor;
    const float length = d.Length();
    if (length > maxDistance && length > kMinLength)
        d = d * (maxDistance / length);
    return anchor + d;
}

float CameraRail::NextCollisionRatio(float ratio, bool hit, float fraction, float dt)
{
    // Recovery closes part of the remaining gap to 1: from 0.5 with a dt of 0.1 it reaches 0.5 +
    // 0.5 * 4 * 0.1 = 0.7. No hit then gives 0.7, a hit at 0.6 holds it at 0.6, and a hit at 0.3
    // is taken at once. Steps longer than 0.25 s would pass 1, hence the cap.
    const float recovered = ratio + (1.0f - ratio) * kRecoveryRate * dt;
    if (!hit)
        return std::min(recovered, 1.0f);
    if (fraction <= ratio)
        return fraction;
    return std::min(recovered, fraction);
}

float CameraRail::BlendProgress(float elapsed, float blendTime, float c1, float c2)
{
    // A blend time of 0 ends the blend at once.
    const float s = blendTime > 0.0f ? std::min(elapsed / blendTime, 1.0f) : 1.0f;
    // The curve's end values are fixed at 0 and 1, and c1 and c2 shape the way between. With c1 =
    // 0 and c2 = 1, s = 0.25 gives 0.141 + 0.016 = 0.156, a slow start.
    const float r = 1.0f - s;
    return 3.0f * c1 * r * r * s + 3.0f * c2 * r * s * s + s * s * s;
}

BXVector3 CameraRail::LookPoint() const
{
    BUVector3 right, up, front, pos;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &front, &pos);
    const BaseArgs* args = GetArgs();
    // The offset counts along the anchor's right, up and front axes, so (0, 1.5, 2) looks 1.5
    // above and 2 ahead of the anchor however it is turned.
    const BXVector3 offset = args != nullptr ? BXVector3(args->ReadField<BUVector3>(kArgLookOffset, BUVector3()))
                                             : BXVector3(0.0f, 0.0f, 0.0f);
    return BXVector3(pos) + BXVector3(right) * offset.x + BXVector3(up) * offset.y + BXVector3(front) * offset.z;
}

void CameraRail::UpdateActive(float dt)
{
    // Posted instead of called, so the check comes back through HandleMessage and not in the
    // middle of this placement.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCheckDelegate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    BUVector3 right, up, front, anchor;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &front, &anchor);
    mPointOfInterestOffset = BXVector3(up);
    mPointOfInterestBase = BXVector3(anchor);

    // Without a rail this stays at the world origin, and the distance limit below still ties the
    // camera to the anchor.
    BUVector3 nearest(0.0f, 0.0f, 0.0f);
    if (gpAPIBSpline != nullptr && mhRail != kNoGameObjHandle)
        gpAPIBSpline->GetNearestPoint(mhRail, nullptr, 0, anchor, &nearest, nullptr);
    const BXVector3 railPoint = BXVector3(nearest) - BXVector3(front) * args->ReadField<float>(kArgPullBack, 0.0f);
    // The limit follows the pull-back, which could otherwise carry the point beyond the maximum
    // distance.
    BXVector3 pos = LimitDistance(BXVector3(anchor), railPoint, args->ReadField<float>(kArgMaxDistance, 0.0f));
    if (args->ReadField<uint32_t>(kArgNoCollision, 0) == 0)
        pos = HandlePhysicCollision(pos, dt);

    BXMatrix3 m;
    // Built from the position after the sweep, so a camera that was pushed in still faces the look
    // point.
    m.FromAtAndWantedUp(LookPoint() - pos, BXVector3(args->ReadField<BUVector3>(kArgWantedUp, BUVector3(0, 1, 0))));
    const BUVector3 camUp = m.GetUp();
    const BUVector3 camAt = m.GetAt();
    const BUVector3 camPos = pos;
    GLAPIGameObj::SetPos(mhSelf, nullptr, &camUp, &camAt, &camPos);
}

BXVector3 CameraRail::HandlePhysicCollision(const BXVector3& pos, float dt)
{
    // The sweep starts above the hero even when the anchor is another object.
    const BXVector3 origin = PlayerData::smHeroPos.GetTranslation() + BXVector3(0.0f, kCollisionFromHeight, 0.0f);
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    // The near clipping distance plus 0.26, which is the sweep radius and a margin of 0.01.
    const float skin = (gpAPICamera != nullptr ? gpAPICamera->GetNearClipping(lens, nullptr) : 0.0f) + kSkinExtra;
    BXVector3 v = pos - origin;
    float length = v.Length();
    // A wanted position on the sweep's start has no direction; the z axis stands in and the
    // division by zero is avoided.
    if (length <= kMinLength) {
        v = BXVector3::sUnitZ;
        length = 0.0f;
    } else {
        v = v / length;
    }
    PSRayIntersectionIn query;
    query.start = origin;
    query.rayVector = v * (length - skin);
    query.radius = kSweepRadius;
    query.objectMask = kSweepObjectMask;
    query.environmentMask = kSweepEnvironmentMask;
    // The sweep begins at the hero, who would otherwise be able to block it himself.
    query.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    query.requester = mhSelf;
    PSRayIntersectionOut result;
    const bool hit = gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0;
    // The ratio is kept between updates, which is what makes the way out gradual after an obstacle
    // is gone.
    mfCollisionRatio = NextCollisionRatio(mfCollisionRatio, hit, hit ? result.fraction : 1.0f, dt);
    if (mfCollisionRatio >= 1.0f)
        return pos;
    return origin + v * (skin + (length - skin) * mfCollisionRatio);
}

void CameraRail::EnterTransition(CamTransition* transition)
{
    if (transition != nullptr)
        mTransitionStart = transition->mSourcePos;
    // The clock has to restart for each transition, or a second blend would begin where the last
    // one ended.
    mfTransitionTime = 0.0f;
}

bool CameraRail::UpdateTransition(float dt, CamTransition* transition)
{
    mfTransitionTime += dt;
    const float h = BlendProgress(mfTransitionTime, mfBlendTime, mfBlendCurve1, mfBlendCurve2);
    // The result is true while the blend still runs; without a transition only the clock advances.
    if (transition == nullptr)
        return h < 1.0f;
    // Read anew on each call, so the blend still ends on the camera if it has moved since the
    // start.
    BUVector3 own;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &own);
    const BXVector3 current = mTransitionStart + (BXVector3(own) - mTransitionStart) * h;
    const BaseArgs* args = GetArgs();
    BXMatrix3 m;
    // The source's orientation is not blended: from the first step the view faces the look point
    // from the blended position.
    m.FromAtAndWantedUp(LookPoint() - current,
                        args != nullptr ? BXVector3(args->ReadField<BUVector3>(kArgWantedUp, BUVector3(0, 1, 0)))
                                        : BXVector3::sUnitY);
    transition->mOutputPos = current;
    transition->mOutputRight = m.GetRight();
    transition->mOutputUp = m.GetUp();
    transition->mOutputFront = m.GetAt();
    return h < 1.0f;
}

void CameraRail::OnUnregistered()
{
    // A timer that is not negative carries no hand-over mark, so there is no delegate to release.
    // Clearing the mark lets the next registration kick in again.
    if (mfKickInTimer >= 0.0f)
        return;
    mfKickInTimer = 0.0f;
    const BaseArgs* args = GetArgs();
    // The delegate is looked up again because it may have gone since the hand-over.
    if (args == nullptr || GLAPIGameObj::FindGameObjFromCRC(
                               GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgDelegate, kNoName)) == kNoGameObjHandle)
        return;
    CameraDelegation::ReleaseDelegate(muiKickInPriority, muiKickInLayer);
}

bool CameraRail::CheckDelegateKickInConditions(float dt)
{
    // A threshold of 0 switches the kick-in off, and a camera already blending out must not give
    // its slot away.
    if (IsUpdatingOut() || mfStickThreshold == 0.0f)
        return false;
    float x = 0.0f, y = 0.0f;
    GetCameraInput(x, y, true);
    if (!CameraDelegation::StickHeld(mfKickInTimer, dt, mfStickThreshold, x, y))
        return false;
    // Without a delegate the camera steps aside itself and the hand-over mark stays unset.
    if (mhDelegate == kNoGameObjHandle)
        return CameraDelegation::StepAside(muiKickInPriority, muiKickInLayer, mhSelf, mfDelegateTime, false);
    const BaseArgs* args = GetArgs();
    const GameObjHandle delegate =
        args != nullptr
            ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgDelegate, kNoName))
            : kNoGameObjHandle;
    if (!CameraDelegation::HandOver(muiKickInPriority, muiKickInLayer, delegate, mfDelegateTime, false))
        return false;
    // Set only after the hand-over succeeded, because OnUnregistered takes a negative timer as the
    // reason to release the delegate.
    mfKickInTimer = kHandedOver;
    return true;
}
