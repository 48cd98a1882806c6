/*
 * Steers three variants of an orbit camera by overriding hooks of Camera3rd, which does the
 * orbiting itself. In the wall-run camera, messages set the top-out and freeze flags, and the
 * top-out flag decides how ManageUpReference turns mReferenceFrame, whether yaw is limited and
 * where automatic yaw aims. The frame has to be built before AttachToTarget measures the yaw in
 * it. One blend curve serves both the glide after a play-and-move and the incoming transition.
 * While the wall-run camera or the destroyer variant is being replaced, RideAlong carries it with
 * its successor, using an offset flag that EnterActive arms.
 */
#include "Gamelogic/Common/Camera/CameraWallRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Below this squared horizontal speed the anchor counts as standing (the
// orbit camera's own threshold).
constexpr float kMovingSquaredSpeed = 0.1f;
// The forward component of the orbit camera's point-of-interest offset.
constexpr size_t kArgPoiDepth = Camera3rd::kArgPoiOffset + 8;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

BXVector3 PV(float dt, const BXVector3& a, const BXVector3& b, float gain)
{
    return MathUtil::DoProportionalVector3Interpolation(dt, a, b, gain);
}

void OwnFrame(GameObjHandle self, BXMatrix3& axes, BXVector3& pos)
{
    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(self, nullptr, &right, &up, &at, &pos);
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, at);
}

// While being replaced: the first update takes the offset to the incoming
// camera, later ones keep it. With no active camera named the camera holds
// still rather than riding to the origin.
void RideAlong(GameObjHandle self, BXVector3& offset, uint8_t& takeOffset)
{
    GameObjHandle active = kNoGameObjHandle;
    if (gpAPILogic != nullptr && CameraManager::smhMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetActiveCamHandle, &active);
    if (active == kNoGameObjHandle)
        return;
    BXVector3 incoming;
    GLAPIGameObj::GetPos(active, nullptr, nullptr, nullptr, nullptr, &incoming);
    // The first call only measures and does not move the camera. With own x at 2 and incoming x at
    // 5 the offset is 3, so when the incoming camera reaches 9 this one is put at 6 and the gap
    // stays the same.
    if (takeOffset) {
        takeOffset = 0;
        BXVector3 own;
        GLAPIGameObj::GetPos(self, nullptr, nullptr, nullptr, nullptr, &own);
        offset = incoming - own;
        return;
    }
    const BXVector3 pos = incoming - offset;
    GLAPIGameObj::SetPos(self, nullptr, nullptr, nullptr, &pos);
}
} // namespace

BaseObject* GLInstanciateCameraWallRun(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWallRun>(args, first, second);
}

BaseObject* GLInstanciateCameraWallRunDestroyer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWallRunDestroyer>(args, first, second);
}

BaseObject* GLInstanciateCameraLedgeRun(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraLedgeRun>(args, first, second);
}

// --- CameraWallRun ---------------------------------------------------------------------------

CameraWallRun::CameraWallRun(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraWallRun::~CameraWallRun() = default;

// A cubic Bezier with its ends fixed at 0 and 1 and the two control values between them. Controls
// of 0 and 1 give 0.375 + 0.125 = 0.5 at u = 0.5. At u = 1 the control terms vanish and the result
// is exactly 1, which UpdateActive and UpdateTransition rely on to finish.
float CameraWallRun::BlendCurve(float u) const
{
    const float v = 1.0f - u;
    return 3.0f * mfBlendCurve1 * v * v * u + 3.0f * mfBlendCurve2 * v * u * u + u * u * u;
}

uint32_t CameraWallRun::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTopOut:
        if (data != nullptr) {
            mbTopOut = *static_cast<const uint8_t*>(data);
            // Each announced top-out arms the probe again, because ManageUpReference stops casting
            // once the wall is marked lost. A zero byte can leave the mark alone, since it is not
            // consulted while mbTopOut is clear.
            if (mbTopOut)
                mbWallLost = 0;
        }
        return 1;
    case kMsgFreezeOut:
        if (data != nullptr)
            mbFreezeOut = *static_cast<const uint8_t*>(data);
        return 1;
    case CameraMsg::kApplyPlayAndMove:
        // The present view is captured before the base class handles the message, so the glide
        // starts from what was last shown even if the handler moves the camera.
        mbPlayAndMoveBlend = 1;
        OwnFrame(mhSelf, mPlayAndMoveStartAxes, mPlayAndMoveStartPos);
        return Camera3rd::HandleMessage(id, data);
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

// A play-and-move moves the anchor at once: the camera's own glide smooths
// the view instead.
void CameraWallRun::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    mbPlayAndMoveBlend = 0;
    mbWallLost = 0;
    // Set after the base call, so that this zero replaces whatever duration the base left there.
    mfAnchorBlendDuration = 0.0f;
}

void CameraWallRun::EnterActive()
{
    // The flags are reset ahead of the base call, so hooks it may run already see a camera that is
    // not topping out. A top-out message therefore has to arrive after activation to count.
    mbTopOut = 0;
    mbTakeFollowOffset = 1;
    mbFreezeOut = 0;
    Camera3rd::EnterActive();
}

void CameraWallRun::ManageUpReference()
{
    // The anchor's up axis points out of the wall, so its negative points into the wall and serves
    // both as the probe direction and as the upright view direction.
    const BXVector3 anchorUp = mAnchorFrame.GetUp();
    if (!IsAttached()) {
        // First call after activation: on the wall after the wall-crawl
        // camera, else upright looking into the wall.
        const bool afterCrawl = mhPreviousCamera != kNoGameObjHandle &&
                                GLAPIGameObj::GetGameObjCRC(mhPreviousCamera, nullptr) == kWallCrawlCameraName;
        if (afterCrawl)
            mReferenceFrame.FromUpAndWantedAt(anchorUp, kWorldUp);
        else
            mReferenceFrame.FromUpAndWantedAt(kWorldUp, -anchorUp);
        return;
    }
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    bool wallUnder = !mbTopOut;
    // Without a top-out the wall is taken as present and no ray is cast. During one the ray is
    // cast until it first misses. After that mbWallLost keeps wallUnder false, so a later surface
    // within reach cannot swing the frame back onto a wall.
    if (mbTopOut && !mbWallLost) {
        PSRayIntersectionIn query;
        query.start = mAnchorPosition;
        query.rayVector = anchorUp * -kProbeLength;
        query.radius = 0.0f;
        query.environmentMask = kProbeEnvironmentMask;
        query.ignoredObject = mhAnchor;
        query.requester = mhSelf;
        PSRayIntersectionOut result;
        wallUnder = gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0;
    }
    const BaseArgs* args = GetArgs();
    // Read afresh on each call, so the top-out addition does not pile up: a parameter of 1 gives a
    // target of 3 on every update of the top-out, and 1 again afterwards.
    float depth = args != nullptr ? args->ReadField<float>(kArgPoiDepth, 0.0f) : 0.0f;
    const BXVector3 refUp = mReferenceFrame.GetUp();
    const BXVector3 refAt = mReferenceFrame.GetAt();
    if (wallUnder) {
        mTopOutFrame = BXMatrix3::sZero;
        BXMatrix3 wall;
        // On the wall the forward axis runs straight up and the wall's normal is only the wanted
        // up, so a leaning wall does not tilt the forward axis.
        wall.FromAtAndWantedUp(kWorldUp, anchorUp);
        const BXVector3 u = PV(dt, refUp, wall.GetUp(), kFrameGain);
        const BXVector3 f = PV(dt, refAt, wall.GetAt(), kFrameGain);
        // The two axes are eased separately and need not stay perpendicular, so the frame is
        // rebuilt from them. Here the forward axis leads, while in the top-out branch the up axis
        // does.
        mReferenceFrame.FromAtAndWantedUp(f, u);
    } else {
        mbWallLost = 1;
        mTopOutFrame.FromUpAndWantedAt(kWorldUp, -anchorUp);
        const BXVector3 u = PV(dt, refUp, mTopOutFrame.GetUp(), kFrameGain);
        const BXVector3 f = PV(dt, refAt, mTopOutFrame.GetAt(), kFrameGain);
        mReferenceFrame.FromUpAndWantedAt(u, f);
        depth += kTopOutDepth;
    }
    mPoiOffset.z = MathUtil::DoProportionalInterpolation(dt, mPoiOffset.z, depth, kDepthGain, -skfMaxFloat,
                                                         skfMaxFloat);
}

// The reference frame stays the one the first ManageUpReference built.
void CameraWallRun::AttachToTarget()
{
    mfPitch = mfRestPitch;
    const BXVector3 heroForward = PlayerData::GetHeroPos().GetRow(BXMatrix3::kAtRow);
    // The yaw is the hero's facing against the frame's forward about the frame's up, so the orbit
    // starts from where the hero looks, on a wall as well as upright.
    mfYaw = MathUtil::Get2DVectorAngle(heroForward, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
}

bool CameraWallRun::ClampAngleX()
{
    // Yaw is limited on the wall and free during a top-out. The flag is written before the base
    // call so that the clamp sees the current state.
    mbYawClamp = mbTopOut ? 0 : 1;
    return Camera3rd::ClampAngleX();
}

bool CameraWallRun::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    // The squared speed is kept from before the direction is replaced, so a top-out changes where
    // the yaw aims but not the standing test. A speed of 0.3 gives 0.09 and counts as standing,
    // 0.4 gives 0.16 and counts as moving.
    const float squared = ComputeRefVectorForRotationX(out);
    if (mbTopOut)
        out = mReferenceFrame.GetAt();
    return !((muiFlags & kFlagAutoYawWhileMoving) && squared < kMovingSquaredSpeed);
}

void CameraWallRun::UpdateActive(float dt)
{
    // The orbit update places the camera at its real goal first. The glide then reads that pose
    // back and overwrites it with a blend from the captured one, so it follows a goal that keeps
    // moving.
    Camera3rd::UpdateActive(dt);
    if (!mbPlayAndMoveBlend)
        return;
    mfPlayAndMoveTimer += dt;
    // After 0.4 s the curve is read at 1.25 * 0.4 = 0.5, and from 0.8 s on at 1, where the glide
    // ends and its timer is cleared for the next one.
    const float f = BlendCurve(std::min(kPlayAndMoveRate * mfPlayAndMoveTimer, 1.0f));
    BXMatrix3 current;
    BXVector3 currentPos;
    OwnFrame(mhSelf, current, currentPos);
    BXMatrix3 axes;
    axes.Slerp(mPlayAndMoveStartAxes, current, f);
    const BXVector3 pos = mPlayAndMoveStartPos + (currentPos - mPlayAndMoveStartPos) * f;
    const BXVector3 up = axes.GetUp();
    const BXVector3 at = axes.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);
    if (f >= 1.0f) {
        mbPlayAndMoveBlend = 0;
        mfPlayAndMoveTimer = 0.0f;
    }
}

void CameraWallRun::EnterTransition(CamTransition* transition)
{
    Camera3rd::EnterTransition(transition);
    mfTransitionElapsed = 0.0f;
    mSourceAxes.SetRow(BXMatrix3::kRightRow, transition->mSourceRight);
    mSourceAxes.SetRow(BXMatrix3::kUpRow, transition->mSourceUp);
    mSourceAxes.SetRow(BXMatrix3::kAtRow, transition->mSourceFront);
    mSourcePos = transition->mSourcePos;
    const BaseArgs* args = GetArgs();
    const float blendTime = args != nullptr ? args->ReadField<float>(kArgBlendTime, 0.0f) : 0.0f;
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    const BXVector3 ahead =
        hero.GetTranslation() + hero.GetRow(BXMatrix3::kAtRow) * (kLowTargetLookAhead * blendTime);
    // Tests whether the hero is heading below the starting view. With a blend of 0.5 s the
    // look-ahead is 11 units: a hero at height 50 facing straight down, with a distance of 4,
    // gives 35, which is low against a source at 45. Facing level he gives 46, and the floor stays
    // on.
    mbLowTarget = ahead.y - mDistance.mfCurrent < mSourcePos.y ? 1 : 0;
}

// The same for every kind: a blend along the curve that never sinks below
// the view it starts from unless the hero heads below it.
bool CameraWallRun::UpdateTransition(float dt, CamTransition* transition)
{
    mfTransitionElapsed += dt;
    BXMatrix3 current;
    BXVector3 currentPos;
    OwnFrame(mhSelf, current, currentPos);
    // A blend time of zero or less goes straight to the end instead of dividing by it.
    const float u = mfBlendTime > 0.0f ? std::min(mfTransitionElapsed / mfBlendTime, 1.0f) : 1.0f;
    const float f = BlendCurve(u);
    BXMatrix3 axes;
    axes.Slerp(mSourceAxes, current, f);
    transition->mOutputRight = axes.GetRight();
    transition->mOutputUp = axes.GetUp();
    transition->mOutputFront = axes.GetAt();
    // The floor is applied to the goal before blending, so the height does not dip on the way: a
    // source at 10 and a goal at 7 blend from 10 to 10.
    if (!mbLowTarget)
        currentPos.y = std::max(currentPos.y, mSourcePos.y);
    transition->mOutputPos = mSourcePos + (currentPos - mSourcePos) * f;
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    // Collision comes last and works on the blended position, because the line between two clear
    // positions may still pass through geometry.
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    return f < 1.0f;
}

// Replaces the controller's: the orbit update does not run while going out.
void CameraWallRun::UpdateActiveOut(float)
{
    // A frozen camera leaves the offset flag armed, so if the freeze is lifted the offset is
    // measured at that moment, without a jump.
    if (mbFreezeOut)
        return;
    RideAlong(mhSelf, mFollowOffset, mbTakeFollowOffset);
}

// --- CameraWallRunDestroyer -------------------------------------------------------------------

CameraWallRunDestroyer::CameraWallRunDestroyer(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraWallRunDestroyer::~CameraWallRunDestroyer() = default;

void CameraWallRunDestroyer::EnterActive()
{
    Camera3rd::EnterActive();
    mbTakeFollowOffset = 1;
}

void CameraWallRunDestroyer::UpdateActiveOut(float)
{
    RideAlong(mhSelf, mFollowOffset, mbTakeFollowOffset);
}

// --- CameraLedgeRun ----------------------------------------------------------------------------

CameraLedgeRun::CameraLedgeRun(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraLedgeRun::~CameraLedgeRun() = default;

// Always the anchor's facing, and counted as moving.
float CameraLedgeRun::ComputeRefVectorForRotationX(BXVector3& out)
{
    out = mAnchorFrame.GetAt();
    // Takes the place of the squared speed. A value of 1 lies above the 0.1 below which the anchor
    // counts as standing.
    return 1.0f;
}
