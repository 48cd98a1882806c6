/*
 * Places a view behind an anchor object from a yaw, pitch and roll measured against a reference
 * frame, plus a distance, height and side offset. Activation fills that frame and derives the
 * angles from the present view; leaving zeroes it, which also marks the camera as detached. An
 * active update refreshes the anchor pose and side offset, then lets player input, alternate input
 * or automatic rotation turn the angles, then advances pans and tracking. From those angles it
 * builds position and axes, applies the view cone, collision and banking, and writes the object.
 * Messages edit the same fields between updates, so their effect shows when the next update reads
 * them.
 */
#include "Gamelogic/Common/Camera/Camera3rd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// A re-centre press is a tap of at most this long; it pans a full turn per
// second and locks input meanwhile.
constexpr float kRecentreTapTime = 0.25f;
constexpr float kRecentrePanSpeed = skfTwoPi;
// With kLookSmooth the request becomes a pan that UpdateTransition carries out. The yaw goes to
// the given direction while the pitch goes to rest, whatever the direction's own slope is.
constexpr uint32_t kRecentreFlags = Camera3rd::kLookSmooth | Camera3rd::kLookRestPitch | Camera3rd::kLookLockInput;
// Without kLookSmooth SetWantedAt writes the angles at once, which suits a requested speed of zero
// or less.
constexpr uint32_t kRecentreInstantFlags = Camera3rd::kLookRestPitch | Camera3rd::kLookLockInput;
// Stands in when a re-centre message brings no speed: half a turn per second.
constexpr float kDefaultRecentreSpeed = skfPi;
// A look-at request that changes less than this does not start a pan.
constexpr float kMinimalPanChange = 0.001f;
// Below this squared horizontal speed the anchor counts as standing.
constexpr float kMovingSquaredSpeed = 0.1f;
// Looking this closely along the anchor's forward counts as yaw 0 on attach.
constexpr float kAlignedDot = 0.99f;
// A reference up this close to world up counts as levelled.
constexpr float kLevelledUpY = 0.99f;
// Returning to rest after a hold: the request's speed, or this when it is
// 0.01 or less.
constexpr float kMinimalReturnSpeed = 0.01f;
constexpr float kDefaultReturnSpeed = 3.0f;
// Gyroscope angles turned into stick values past a small dead band.
constexpr float kGyroStickScale = -10.0f;
// A gyroscope turn of 0.05 gives a stick value of -0.5, and UpdateInput negates the stick again,
// so the yaw follows the sign of the turn. Just past the dead band the value starts near 0.15 in
// size, not at zero.
constexpr float kGyroStickDeadBand = 0.015f;
constexpr float kRadToDeg = 57.2957764f;
// Roll message: proportional gain.
constexpr float kRollGain = 2.0f;
// Banking returns to the base roll this much faster.
constexpr float kBankReleaseFactor = 2.0f;
// Shorter directions are replaced by world forward.
constexpr float kDirectionEpsilon = 1e-6f;
// Side probes: sphere radius and the environment they meet.
constexpr float kProbeRadius = 0.5f;
constexpr uint32_t kProbeEnvironmentMask = 2;
// Input swerving asks the hero with these values in its reply record.
constexpr float kStickQueryPreset[3] = {0.2f, 0.2f, 0.0f};
// A transition's source view sits this much above the taken height.
constexpr float kTransitionHeightBias = 1.0f;
// Velocity swerving parameters (Args 220 onward).
enum VelocitySwerve {
    // These values index mafVelocitySwerve, which ReadArgs fills from consecutive floats in the
    // args. The order is therefore part of the data layout, and moving an entry would make the
    // swerving read another parameter.
    kLatThreshold,
    kLatFull,
    kSlideFull,
    kSlideThreshold,
    kChangeFull,
    kChangeThreshold,
    kRampStart,
    kRampEnd,
};
// Ranges this small give the full effect rather than dividing by them.
constexpr float kRangeEpsilon = 1e-6f;
// The screen's horizontal middle: a previous camera at or right of it
// starts this one on the negative side.
constexpr float kScreenMiddleX = 0.5f;

// Angles in the args are in degrees while all the arithmetic here is in radians: 90 becomes about
// 1.571.
float Deg(const BaseArgs* args, size_t offset)
{
    return args->ReadField<float>(offset, 0.0f) * skfDegToRad;
}

bool Flag(const BaseArgs* args, size_t offset)
{
    return args->ReadField<uint32_t>(offset, 0) != 0;
}

// Zero counts as negative. Callers for which a standstill matters test for zero first, as the
// acceleration step in UpdateInput does.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : -1.0f;
}

// Without an input interface a control reads as released.
float InputValue(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, BaseCameraController::kCamMoveMask) : 0.0f;
}

BXVector3 Rot(const BXVector3& v, const BXVector3& axis, float angle)
{
    BXVector3 out;
    out.Rotate(v, axis, angle);
    return out;
}

float Prop(float dt, float current, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, current, target, gain, -skfMaxFloat, skfMaxFloat);
}

// The test is exact because the zero state is written as a whole matrix; a real set of axes has
// rows of non-zero length, so it can't be mistaken for it.
bool IsZero(const BXMatrix3& m)
{
    return m.GetRight().SquaredLength() == 0.0f && m.GetUp().SquaredLength() == 0.0f &&
           m.GetAt().SquaredLength() == 0.0f;
}

// Delivery is immediate, as callers read their reply from data right after the call. With no
// interface or no receiver nothing happens, so a caller that expects a reply must preset it, as
// AttachToTarget does with its look object.
void SendTo(GameObjHandle to, uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && to != kNoGameObjHandle)
        gpAPILogic->SendMessage(to, nullptr, id, data);
}

// The index counts elements, not bytes: Write<float>(data, 2, x) stores at byte 8. A null buffer
// is ignored here, so message replies need no test of their own.
template <class T>
void Write(void* data, size_t index, T value)
{
    if (data != nullptr)
        std::memcpy(static_cast<char*>(data) + index * sizeof(T), &value, sizeof(T));
}

// Unlike Write, the offset is in bytes and there is no null test, so callers check data first.
// Copying the bytes avoids any demand on the payload's alignment.
template <class T>
T Read(const void* data, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof(T));
    return value;
}
} // namespace

BaseObject* GLInstanciateCamera3rd(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera3rd>(args, first, second);
}

// --- DistanceInfo ---------------------------------------------------------------------------

DistanceInfo& DistanceInfo::operator=(float distance)
{
    // Assigning a distance is a request that can be refused: it does nothing while the hold time
    // is not positive, or when the wanted value would move by less than the minimal change.
    // Callers must therefore set the hold time and speed before they assign.
    if (mfHoldTime <= 0.0f || std::fabs(mfWanted - distance) < mfMinimalChange)
        return *this;
    // Zero means that no rest distance is known yet, so the first accepted distance becomes the
    // one AdvanceDistance returns to after a hold.
    if (mfRest == 0.0f)
        mfRest = distance;
    // Without a speed the distance jumps; with one, AdvanceDistance moves the current value
    // towards the wanted one over the following updates.
    if (mfSpeed <= 0.0f)
        mfCurrent = distance;
    mfWanted = distance;
    return *this;
}

// --- Life -------------------------------------------------------------------------------------

Camera3rd::Camera3rd(const BaseArgs* args) : Camera3rd(args, true) {}

Camera3rd::Camera3rd(const BaseArgs* args, bool deactivateWhenInactive)
    : BaseCameraController(args, deactivateWhenInactive)
{
    // SetPanPoint alone replaces this record. A pan started some other way, such as a re-centre,
    // leaves it as it was, so kMsgGetPanPoint then reports the point of an earlier request, or
    // this invalid one if there was none.
    mLastPanPoint.mPoint = BXVector3::sInvalid;
    mLastPanPoint.mfPanSpeed = skfPi;
    mLastPanPoint.mfVerticalFraming = 0.0f;
    mLastPanPoint.muiFlags = 0;
    mLastPanPoint.mhRequester = kNoGameObjHandle;
    mLastPanPoint.mbHold = 0;
}

Camera3rd::~Camera3rd() = default;

// The reference frame doubles as the attachment flag: AttachToTarget fills it and ExitActive
// zeroes it. Look requests that need angles relative to it test this first.
bool Camera3rd::IsAttached() const
{
    return !IsZero(mReferenceFrame);
}

void Camera3rd::InterruptRequester()
{
    if (mhPanRequester == kNoGameObjHandle)
        return;
    // The handle is cleared before the message goes out. The receiver may answer with a new look
    // request from inside its handler, and clearing afterwards would wipe the requester that this
    // new request has just stored.
    const GameObjHandle requester = mhPanRequester;
    mhPanRequester = kNoGameObjHandle;
    SendTo(requester, kMsgPanInterrupted, nullptr);
}

// Drops all short-lived requests. The wanted angles are set to the current ones so that
// kMsgStopPanAxes, which compares the two, doesn't see a leftover difference and revive the pan.
// The requester is told last, when the state is already settled.
void Camera3rd::ClearJITData()
{
    mTracking = CameraTrackingData{};
    mfWantedYaw = mfYaw;
    mfWantedPitch = mfPitch;
    mfWantedRoll = mfRoll;
    mbPanActive = 0;
    mbPanHold = 0;
    mbInputLock = 0;
    InterruptRequester();
}

// A gain of zero is the off switch: UpdateAutomaticRotationX and UpdateAutomaticRotationY test for
// it and then merely clamp. The size is used without its sign, so a negative parameter pulls
// towards the target too.
void Camera3rd::SetAutoRotationGains(bool on)
{
    const BaseArgs* args = GetArgs();
    mfYawGain = on && args != nullptr ? std::fabs(Deg(args, kArgYawGain)) : 0.0f;
    mfPitchGain = on && args != nullptr ? std::fabs(Deg(args, kArgPitchGain)) : 0.0f;
}

// Overwrites the fields that messages and EnterTransition change at run time, among them the
// height, side offset, look offsets, pitch limits and flags, so such changes last until the next
// call. Without args the old values stay.
void Camera3rd::ReadArgs()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfHeight = args->ReadField<float>(kArgHeight, 0.0f);
    mfSideOffsetParam = args->ReadField<float>(kArgSideOffset, 0.0f);
    // Inside the class a positive pitch looks towards the reference up, while the args count
    // downwards as positive. The limits are negated here, but the rest pitch keeps its sign and is
    // negated where it is used. An argument of 20 thus rests at -20 degrees.
    mfRestPitch = Deg(args, kArgRestPitch);
    mfUpperPitch = -Deg(args, kArgUpperPitch);
    mfLowerPitch = -Deg(args, kArgLowerPitch);
    mfMaxYawSpeed = Deg(args, kArgMaxYawSpeed);
    mfMaxPitchSpeed = Deg(args, kArgMaxPitchSpeed);
    mfRecoveryRate = args->ReadField<float>(kArgRecoveryRate, 0.0f);
    SetAutoRotationGains(true);
    const float accelerationTime = args->ReadField<float>(kArgAccelerationTime, 0.0f);
    // The acceleration reaches full speed in the given time: 120 degrees per second over 0.5
    // seconds gives 240 per second squared. A time of zero yields 0, which UpdateInput takes as
    // reaching the target speed at once.
    mfYawAcceleration = accelerationTime > 0.0f ? mfMaxYawSpeed / accelerationTime : 0.0f;
    mfPitchAcceleration = accelerationTime > 0.0f ? mfMaxPitchSpeed / accelerationTime : 0.0f;
    mfBaseRoll = Deg(args, kArgBaseRoll);
    mfInitialSideYaw = Deg(args, kArgInitialSideYaw);
    mfManualInputDelay = args->ReadField<float>(kArgManualInputDelay, 0.0f);
    mfMaxBank = Deg(args, kArgMaxBank);
    mfBankGain = Deg(args, kArgBankGain);
    mfYawOffset = Deg(args, kArgYawOffset);
    mfPitchOffset = Deg(args, kArgPitchOffset);
    mPoiOffset = BXVector3(args->ReadField<float>(kArgPoiOffset, 0.0f), args->ReadField<float>(kArgPoiOffset + 4, 0.0f),
                           args->ReadField<float>(kArgPoiOffset + 8, 0.0f));
    mbYawClamp = Flag(args, kArgYawClamp) ? 1 : 0;
    mbSwerving = Flag(args, kArgSwerving) ? 1 : 0;
    muiSwerveMode = args->ReadField<uint32_t>(kArgSwervingMode, kSwerveVelocity);
    for (size_t i = 0; i < std::size(mafVelocitySwerve); ++i)
        mafVelocitySwerve[i] = args->ReadField<float>(kArgVelocitySwerving + 4 * i, 0.0f);
    // Kept as sines because SwerveFromDirection compares them with a dot product against the
    // camera's right axis. A unit direction 30 degrees off the view forward, in the level plane,
    // gives 0.5.
    mfOriSwerveSinThreshold = std::sin(Deg(args, kArgOriSwerveThreshold));
    mfOriSwerveSinFull = std::sin(Deg(args, kArgOriSwerveFull));
    mfOriSwerveRateLow = args->ReadField<float>(kArgOriSwerveRateLow, 0.0f);
    mfOriSwerveRateHigh = args->ReadField<float>(kArgOriSwerveRateHigh, 0.0f);
    mfOriSwerveSpeed = args->ReadField<float>(kArgOriSwerveSpeed, 0.0f);
    mbSideProbes = Flag(args, kArgSideProbes) ? 1 : 0;
    mfProbeAngle = Deg(args, kArgProbeAngle);
    mfProbeLength = args->ReadField<float>(kArgProbeLength, 0.0f);
    mfProbeSpeed = args->ReadField<float>(kArgProbeSpeed, 0.0f);
    mfLowerYaw = Deg(args, kArgLowerYaw);
    mfUpperYaw = Deg(args, kArgUpperYaw);

    // Rebuilt from nothing, so a kFlagKeepWorldUp set by message gives way to the args again.
    muiFlags = 0;
    const struct {
        size_t offset;
        uint8_t flag;
    } flags[] = {
        {kArgAttachSideYaw, kFlagAttachSideYaw},
        {kArgAttachRestPitch, kFlagAttachRestPitch},
        {kArgSideFromPrevious, kFlagSideFromPrevious},
        {kArgSwerving, kFlagSideFromPrevious},
        {kArgTransitionDistance, kFlagTransitionDistance},
        {kArgTransitionHeightSide, kFlagTransitionHeightSide},
        {kArgKeepWorldUp, kFlagKeepWorldUp},
        {kArgAutoYawWhileMoving, kFlagAutoYawWhileMoving},
        {kArgAutoPitchWhileMoving, kFlagAutoPitchWhileMoving},
    };
    // Flags are only added, so two args may share one: either kArgSideFromPrevious or kArgSwerving
    // is enough to make the camera take its side from the one before it.
    for (const auto& entry : flags)
        if (Flag(args, entry.offset))
            muiFlags |= entry.flag;

    // An unnamed curve gives kNoResourceHandle, which the users of the curves read as no variable
    // term, or as plain speed in the case of the pan curve.
    const auto curve = [&](uint32_t name) {
        return name != kNoName && gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name)
                                                           : kNoResourceHandle;
    };
    mhDistanceCurve = curve(args->ReadField<uint32_t>(kArgDistanceCurve, kNoName));
    mhSideCurve = curve(args->ReadField<uint32_t>(kArgSideCurve, kNoName));
    mhHeightCurve = curve(args->ReadField<uint32_t>(kArgHeightCurve, kNoName));
    mhPanSpeedCurve = curve(kPanSpeedCurveName);

    // Without a name the camera follows the hero. The anchor has to be settled before the bone
    // lookups below, since they search the anchor's own skeleton.
    const uint32_t anchorName = args->ReadField<uint32_t>(kArgAnchorName, kNoName);
    mhAnchor = anchorName == kNoName
                   ? PlayerData::smPlayerInfo.mhHero
                   : GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kAnchorObjectType), anchorName);
    const auto bone = [&](size_t offset) -> uint32_t {
        const uint32_t name = args->ReadField<uint32_t>(offset, kNoName);
        if (name == kNoName || mhAnchor == kNoGameObjHandle || gpAPI3dObj == nullptr)
            return kNoBone;
        return gpAPI3dObj->FindBoneIndexFromCRC(mhAnchor, nullptr, name);
    };
    muiRaycastBone = bone(kArgRaycastBone);
    muiAnchorBone = bone(kArgAnchorBone);
}

void Camera3rd::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args != nullptr && mDistance.mfHoldTime > 0.0f)
        mDistance = args->ReadField<float>(kArgRestDistance, 0.0f);
    ReadArgs();
    mfSideOffset = mfSideOffsetParam;
    // Rotated into the anchor frame from the next update on.
    mPointOfInterestOffset = mPoiOffset;
    // A running pan was worked out with the old limits and offsets, so it is dropped and its
    // requester told, rather than carried on towards outdated angles.
    ClearJITData();
}

// The order matters. The anchor pose feeds everything else, the side offset must be chosen before
// AttachToTarget reads its sign, and the angles must exist before the view is built and tested for
// collision. The time step of zero lets the first view be placed without any motion.
void Camera3rd::EnterActive()
{
    mDistance.Reset();
    BaseCameraController::EnterActive();
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    UpdatePOIOffset();
    ManageUpReference();
    ResetSideOffsetAndSwervingData();
    AttachToTarget();
    Update3rdPosOri(0.0f);
    HandlePhysicCollision(0.0f, nullptr);
    // The pulled-in start stays; the fraction starts unobstructed.
    mfCollisionRatio = 1.0f;
    // Speed left over from an earlier activation would keep turning the view. The cleared timer
    // lets automatic rotation start without waiting for the manual input delay.
    mfYawSpeed = 0.0f;
    mfPitchSpeed = 0.0f;
    mfManualInputTimer = 0.0f;
    if (PlayerData::mbIsWebRushSelectorActive) {
        EnableAlternateInput(true);
        // Remembers that this activation switched the alternate input on, so ExitActive switches
        // it off again even if the selector has closed in the meantime.
        mbGyroRequested = 1;
    } else {
        mbGyroRequested = 0;
    }
}

void Camera3rd::ExitActive()
{
    // The request for the rest pitch is used up by one activation; kMsgRestPitchOnAttach must be
    // sent again for the next.
    mbRestPitchOnAttach = 0;
    BaseCameraController::ExitActive();
    // This detaches the camera. Until the next EnterActive, pan-to-point and tracking requests
    // find no frame to measure angles against and are ignored.
    mReferenceFrame = BXMatrix3::sZero;
    mAnchorFrame = BXMatrix3::sZero;
    if (mbGyroRequested)
        EnableAlternateInput(false);
    mbGyroRequested = 0;
}

void Camera3rd::HandleCameraControllerSwitchPending(ActiveCameraChangedData* data)
{
    // Other switches are ignored, so the handle keeps naming the camera that was active before
    // this one took over. ResetSideOffsetAndSwervingData uses its position to choose a side.
    if (data != nullptr && data->mhNew == mhSelf)
        mhPreviousCamera = data->mhPrevious;
}

// The camera starts on the side of its parameter, or, when it takes the
// side from the camera before it, on the negative side while that camera
// lies on the right half of the screen.
void Camera3rd::ResetSideOffsetAndSwervingData()
{
    mfSideOffset = mfSideOffsetParam;
    mfSwerveSide = 1.0f;
    mfSwerveTimer = 0.0f;
    if ((muiFlags & kFlagSideFromPrevious) == 0 || mhPreviousCamera == kNoGameObjHandle || gpAPICamera == nullptr)
        return;
    BXVector3 previous;
    GLAPIGameObj::GetPos(mhPreviousCamera, nullptr, nullptr, nullptr, nullptr, &previous);
    BUVector3 screen;
    gpAPICamera->WorldToScreen(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, previous,
                               GLAPICamera::kWorldToScreenUnclamped, screen);
    if (screen.x >= kScreenMiddleX) {
        mfSideOffset = -mfSideOffsetParam;
        // The lean has to change together with the offset, since swerving derives its target from
        // the lean and would otherwise slide the view back. With a parameter of 0.6 and the
        // previous camera at screen x 0.7, the camera starts at -0.6 with a lean of -1.
        mfSwerveSide = -1.0f;
    }
}

// Converts the axes of the camera holder into yaw and pitch relative to the new reference frame,
// so the view goes on looking where it did. The flags can replace either angle with a configured
// one. The frame must be final before the angles are taken, as both are measured in it.
void Camera3rd::AttachToTarget()
{
    mReferenceFrame = mAnchorFrame;
    BXVector3 holderRight, holderUp, holderFront;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &holderRight, &holderUp, &holderFront,
                         nullptr);
    const float side = mfSideOffset > 0.0f ? 1.0f : -1.0f;
    mfRoll = side * mfBaseRoll;
    mfWantedRoll = mfRoll;
    mfBank = mfRoll;

    if (muiFlags & kFlagKeepWorldUp) {
        const BXVector3 refUp = mReferenceFrame.GetUp();
        const BXVector3 refFront = mReferenceFrame.GetAt();
        // A tilted frame is rebuilt upright around its own forward. When that forward points
        // almost straight up it has no usable heading, and the negated up axis serves instead:
        // pitching a level frame up by a quarter turn brings its up axis to point backwards, so
        // its opposite is the old forward.
        if (refUp.y < kLevelledUpY) {
            if (refFront.y < kLevelledUpY)
                mReferenceFrame.FromUpAndWantedAt(BXVector3::sUnitY, refFront);
            else
                mReferenceFrame.FromUpAndWantedAt(BXVector3::sUnitY, -refUp);
        } else {
            // The frame is already level, so its heading is taken from the view itself: the
            // holder's right axis, flattened so that roll or slope doesn't get into the reference.
            mReferenceFrame.FromRightAndWantedUp(BXVector3(holderRight.x, 0.0f, holderRight.z), BXVector3::sUnitY);
        }
    }

    if ((muiFlags & kFlagAttachRestPitch) || mbRestPitchOnAttach) {
        mfPitch = -mfRestPitch;
    } else {
        // Level view directions lie 90 degrees from up and give pitch 0; one at 100 degrees gives
        // -10, looking down. The result still has to be brought inside the limits.
        mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(holderFront, mReferenceFrame.GetUp());
        ClampAngleY();
    }

    if (muiFlags & kFlagAttachSideYaw) {
        mfYaw = side * mfInitialSideYaw;
        // Stays empty when the anchor doesn't answer, and then the mirrored side yaw is used
        // alone. With an answer, the heading of that object relative to the anchor's forward is
        // added to it.
        GameObjHandle look = kNoGameObjHandle;
        SendTo(mhAnchor, kMsgGetLookObject, &look);
        if (look != kNoGameObjHandle) {
            BXVector3 lookFront;
            GLAPIGameObj::GetPos(look, nullptr, nullptr, nullptr, &lookFront, nullptr);
            mfYaw += MathUtil::Get2DVectorAngle(lookFront, mAnchorFrame.GetAt(), mReferenceFrame.GetUp());
        }
    } else if (std::fabs(holderFront * mReferenceFrame.GetAt()) >= kAlignedDot) {
        mfYaw = 0.0f;
    } else {
        mfYaw = MathUtil::Get2DVectorAngle(holderFront, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
    }
}

// --- Per-frame update -----------------------------------------------------------------------

void Camera3rd::AdvanceDistance(float dt)
{
    AdvanceDistance(mDistance, dt);
}

void Camera3rd::AdvanceDistance(DistanceInfo& d, float dt)
{
    // The hold time works as a small state machine. While positive it counts down; on reaching
    // zero the distance heads for rest; at zero it waits for the current value to equal the rest
    // value and then becomes kNoHold. A view held at 4 for two seconds with a rest of 6 thus
    // returns to 6 and then stays.
    if (d.mfHoldTime != DistanceInfo::kNoHold) {
        if (d.mfHoldTime == 0.0f) {
            if (d.mfCurrent == d.mfRest)
                d.mfHoldTime = DistanceInfo::kNoHold;
        } else {
            d.mfHoldTime -= dt;
            if (d.mfHoldTime <= 0.0f) {
                d.mfHoldTime = 0.0f;
                d.mfWanted = d.mfRest;
                // A return needs some speed, or the view would jump back or crawl; a request made
                // with 0 comes back at 3.0.
                if (d.mfSpeed <= kMinimalReturnSpeed)
                    d.mfSpeed = kDefaultReturnSpeed;
            }
        }
    }
    if (d.mfCurrent != d.mfWanted) {
        if (d.mfSpeed <= 0.0f)
            d.mfCurrent = d.mfWanted;
        else
            d.mfCurrent = MathUtil::DoLinearInterpolation(dt, d.mfCurrent, d.mfWanted, d.mfSpeed);
    }
}

void Camera3rd::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    AdvanceDistance(dt);

    // Taken before the refresh, since the measured velocity is the difference of two successive
    // positions: 0.1 units in 0.02 seconds makes 5 per second. A step of zero gives no velocity
    // instead of a division by zero.
    const BXVector3 previous = mAnchorPosition;
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    ManageUpReference();
    if (mbMeasureAnchorVelocity)
        mAnchorVelocity = dt > 0.0f ? (mAnchorPosition - previous) / dt : BXVector3();
    UpdatePOIOffset();
    UpdateSwerving(dt);

    // UpdateInput returns true when the player turns the view or an unlocked pan is running, which
    // keeps the automatic rotation from working against them. Otherwise the alternate input has
    // the next chance, and the automatic rotation runs when that gives nothing either.
    if (!UpdateInput(dt)) {
        BXVector2 angles(mfYaw, mfPitch);
        if (PlayerData::mbIsWebRushSelectorActive && AddAngleFromAlternateInput(angles, dt)) {
            mfYaw = angles.x;
            mfPitch = angles.y;
            ClampAngleX();
            ClampAngleY();
        } else {
            UpdateAutomaticRotationX(dt);
            UpdateAutomaticRotationY(dt);
        }
    }
    // Pans advance before tracking, so a pan that tracking starts makes its first step in the next
    // update. The view is built after both. The cone may build it a second time, hence collision
    // and banking follow, as a rebuild would discard what they changed.
    UpdateTransition(dt);
    UpdateTracking(dt);
    Update3rdPosOri(dt);
    ConstraintOri(dt);
    HandlePhysicCollision(dt, nullptr);
    AdjustForBanking(dt);

    const BXVector3 up = mCameraFrame.GetUp();
    const BXVector3 at = mCameraFrame.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &mCameraPos);
}

// Makes the anchor's frame upright when world up is kept; otherwise it tilts the reference frame
// to the anchor's up axis while keeping its own heading. The angles are measured in the reference
// frame, so an anchor that merely turns around doesn't swing the camera with it.
void Camera3rd::ManageUpReference()
{
    if (muiFlags & kFlagKeepWorldUp) {
        const BXVector3 front = mAnchorFrame.GetAt();
        const BXVector3 up = mAnchorFrame.GetUp();
        // Looking straight up leaves no heading to level, so the negated up axis takes the place
        // of the forward.
        if (front.x == 0.0f && front.y == 1.0f && front.z == 0.0f)
            mAnchorFrame.FromUpAndWantedAt(BXVector3::sUnitY, -up);
        else
            mAnchorFrame.FromUpAndWantedAt(BXVector3::sUnitY, front);
        return;
    }
    if (!IsAttached())
        return;
    const BXVector3 anchorUp = mAnchorFrame.GetUp();
    const BXVector3 refUp = mReferenceFrame.GetUp();
    const BXVector3 refFront = mReferenceFrame.GetAt();
    // Rebuilding an unchanged frame would gain nothing and let rounding errors add up over the
    // updates.
    if (refUp.x == anchorUp.x && refUp.y == anchorUp.y && refUp.z == anchorUp.z)
        return;
    if (refFront.x == anchorUp.x && refFront.y == anchorUp.y && refFront.z == anchorUp.z)
        mReferenceFrame.FromUpAndWantedAt(anchorUp, -refUp);
    else
        mReferenceFrame.FromUpAndWantedAt(anchorUp, refFront);
}

// Turns the configured offset from the anchor's axes into world axes. It must run again whenever
// the anchor's frame changes, or the point of interest would stay behind while the anchor turns.
void Camera3rd::UpdatePOIOffset()
{
    mPointOfInterestOffset = mAnchorFrame.GetRight() * mPoiOffset.x + mAnchorFrame.GetUp() * mPoiOffset.y +
                             mAnchorFrame.GetAt() * mPoiOffset.z;
}

// --- Input ------------------------------------------------------------------------------------

bool Camera3rd::UpdateInput(float dt)
{
    if (smbManualControlActivated) {
        if (InputValue(kInputCamReset) != 0.0f) {
            mfRecentreHoldTime += dt;
        } else if (mfRecentreHoldTime > 0.0f) {
            // Whether a press was a tap is known only on release: one of 0.2 seconds re-centres,
            // one of 0.4 does nothing. The timer is cleared in both cases so that the next press
            // starts from zero.
            if (mfRecentreHoldTime <= kRecentreTapTime) {
                SetWantedAt(mAnchorFrame.GetAt(), kRecentreFlags, kRecentrePanSpeed, kNoGameObjHandle);
                // While input is locked this method returns before it updates the speeds, so an
                // old speed would survive the pan and turn the view again as soon as the lock
                // ends.
                mfYawSpeed = 0.0f;
                mfPitchSpeed = 0.0f;
            }
            mfRecentreHoldTime = 0.0f;
        }
    }
    // Returns before the manual input timer is counted down, so the delay for the automatic
    // rotation stands still for as long as the lock holds.
    if (mbPanActive && mbInputLock)
        return false;

    float ix = 0.0f;
    float iy = 0.0f;
    const bool stick = GetCameraInput(ix, iy, false);
    // The player's own look wins over a view-cone request.
    if (stick)
        mbConeRequest = 0;
    if (!stick && smbManualControlActivated) {
        if (!mbIsInPhotoMode) {
            const bool gyroButton = InputValue(kInputActivateGyro) != 0.0f;
            if (gyroButton && !IsEnabledAlternateInput())
                EnableAlternateInput(true);
            else if (!gyroButton && IsEnabledAlternateInput())
                EnableAlternateInput(false);
        }
        if (IsEnabledAlternateInput()) {
            // Starting from zero angles leaves just the turn of this update, which can then be
            // treated as a stick value.
            BXVector2 turned(0.0f, 0.0f);
            AddAngleFromAlternateInput(turned, dt);
            ix = std::fabs(turned.x) > kGyroStickDeadBand ? kGyroStickScale * turned.x : 0.0f;
            iy = std::fabs(turned.y) > kGyroStickDeadBand ? kGyroStickScale * turned.y : 0.0f;
        } else {
            if (InputValue(kInputCamMoveLeft) != 0.0f)
                ix = -1.0f;
            else if (InputValue(kInputCamMoveRight) != 0.0f)
                ix = 1.0f;
            // The inversion here applies to the buttons; the gyroscope values above are left as
            // they are.
            if (GameManager::smbCameraXAxisInverted)
                ix = -ix;
        }
    }

    // Moves a speed towards its target, with doubled acceleration when the direction reverses:
    // going from +60 to -120 at 240 runs at 480. Both speeds are tested for zero because Sign
    // counts zero as negative and would take a start from rest for a reversal.
    const auto accelerate = [dt](float speed, float target, float acceleration) {
        if (acceleration == 0.0f)
            return target;
        if (speed != 0.0f && target != 0.0f && Sign(speed) != Sign(target))
            acceleration *= 2.0f;
        return MathUtil::DoLinearInterpolation(dt, speed, target, acceleration, acceleration);
    };
    mfYawSpeed = accelerate(mfYawSpeed, -ix * mfMaxYawSpeed, mfYawAcceleration);
    mfPitchSpeed = accelerate(mfPitchSpeed, -iy * mfMaxPitchSpeed, mfPitchAcceleration);
    mfManualInputTimer -= dt;

    // With no manual motion the result says whether a pan is running, so an idle stick neither
    // cancels the pan nor lets automatic rotation interfere with it.
    if (mfYawSpeed == 0.0f && mfPitchSpeed == 0.0f)
        return mbPanActive != 0;
    // Real motion by the player ends an unlocked pan, and its requester learns that it won't
    // arrive.
    if (mbPanActive) {
        InterruptRequester();
        mbPanActive = 0;
    }
    // Armed again in each update that still has speed, including the slowing down after the stick
    // is released, so the delay counts from the moment the view stands still.
    mfManualInputTimer = mfManualInputDelay;
    mfYaw += mfYawSpeed * dt;
    mfPitch += mfPitchSpeed * dt;
    ClampAngleX();
    ClampAngleY();
    return true;
}

// --- Automatic rotation ---------------------------------------------------------------------

float Camera3rd::LinearVelocitySquared(BXVector3& velocity) const
{
    if (mbMeasureAnchorVelocity) {
        velocity = mAnchorVelocity;
    } else {
        BUVector3 measured;
        if (gpAPIPhysic != nullptr && mhAnchor != kNoGameObjHandle)
            gpAPIPhysic->GetLinearVelocity(mhAnchor, nullptr, measured);
        velocity = measured;
    }
    return velocity.SquaredLength();
}

float Camera3rd::ComputeRefVectorForRotationX(BXVector3& out)
{
    BXVector3 v;
    LinearVelocitySquared(v);
    const BXVector3 up = mReferenceFrame.GetUp();
    // Removes the part along the reference up, so falling or climbing doesn't count as a heading.
    // With up along y, a velocity of (3, 4, 0) becomes (3, 0, 0) and the squared speed is 9. A
    // standing anchor gives its forward instead, so the result is still usable as a direction.
    const BXVector3 h = v - up * (v * up);
    const float squared = h.SquaredLength();
    out = squared >= kMovingSquaredSpeed ? h : mAnchorFrame.GetAt();
    return squared;
}

bool Camera3rd::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    const float squared = ComputeRefVectorForRotationX(out);
    // False means no rotation in this update. That needs both the flag and a standing anchor;
    // without the flag the view also settles behind an anchor that stands still.
    return !((muiFlags & kFlagAutoYawWhileMoving) && squared < kMovingSquaredSpeed);
}

void Camera3rd::UpdateAutomaticRotationX(float dt)
{
    if (mfYawGain == 0.0f || mfManualInputTimer > 0.0f) {
        ClampAngleX();
        return;
    }
    BXVector3 v;
    if (!ComputeRefVectorForAutoRotationX(v))
        return;
    float t = MathUtil::Get2DVectorAngle(v, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
    // Brings the target within half a turn of the yaw so that the shorter way is taken. With yaw
    // at 170 degrees and the motion at -170, the target becomes 190, a turn of 20 instead of 340.
    if (mfYaw - skfPi > t)
        t += skfTwoPi;
    else if (mfYaw + skfPi < t)
        t -= skfTwoPi;
    // Beyond a quarter turn line up with the line of motion from the front.
    if (mfYaw + skfHalfPi < t)
        t = skfPi + 2.0f * mfYaw - t;
    else if (mfYaw - skfHalfPi > t)
        t = 2.0f * mfYaw - skfPi - t;
    // After the mirroring the target lies at most a quarter turn away. With yaw 0 and motion at
    // 170 degrees it is 10, so an anchor running towards the camera doesn't make the view swing
    // round to its back. The yaw may now pass half a turn, which ClampAngleX wraps.
    mfYaw = Prop(dt, mfYaw, t, mfYawGain);
    ClampAngleX();
}

void Camera3rd::UpdateAutomaticRotationY(float dt)
{
    if (mfPitchGain == 0.0f || mfManualInputTimer > 0.0f) {
        ClampAngleY();
        return;
    }
    BXVector3 v;
    // This uses the whole velocity, unlike the yaw, which ignores the part along the reference up.
    // An anchor that only rises or falls therefore counts as moving for the pitch but as standing
    // for the yaw.
    if (LinearVelocitySquared(v) < kMovingSquaredSpeed && (muiFlags & kFlagAutoPitchWhileMoving)) {
        ClampAngleY();
        return;
    }
    mfPitch = Prop(dt, mfPitch, -mfRestPitch, mfPitchGain);
    ClampAngleY();
}

// --- Limits -----------------------------------------------------------------------------------

bool Camera3rd::ClampAngleX()
{
    // Holds the full turn added by the latest call, or zero. The return value reports a limit that
    // was hit, and wrapping doesn't count as one, so a pan across the half turn isn't mistaken for
    // a blocked one.
    mfYawWrapCorrection = 0.0f;
    const BXVector3 refUp = mReferenceFrame.GetUp();
    // The limit is relative to where the anchor faces, while the yaw is relative to the reference
    // frame. The yaw is turned into a direction, compared with the facing, and, when too far off,
    // the direction at the limit is turned back into a yaw.
    if (mbYawClamp) {
        BXVector3 facing;
        GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, &facing, nullptr);
        const float a = MathUtil::Get2DVectorAngle(Rot(mReferenceFrame.GetAt(), refUp, mfYaw), facing, refUp);
        if (std::fabs(a) <= mfUpperYaw)
            return false;
        mfYaw = MathUtil::Get2DVectorAngle(Rot(facing, refUp, Sign(a) * mfUpperYaw), mReferenceFrame.GetAt(), refUp);
        return true;
    }
    // Keeps the yaw within half a turn either way, as UpdateTransition's choice of direction
    // expects: 190 degrees becomes -170 with a correction of -360. One step is enough as long as
    // less than a full turn is added between calls.
    if (mfYaw < -skfPi) {
        mfYaw += skfTwoPi;
        mfYawWrapCorrection = skfTwoPi;
    } else if (mfYaw > skfPi) {
        mfYaw -= skfTwoPi;
        mfYawWrapCorrection = -skfTwoPi;
    }
    return false;
}

bool Camera3rd::ClampAngleY()
{
    // The lower limit is applied last and would win if the two ever crossed. With limits of -60
    // and 30, a pitch of 40 becomes 30.
    const float clamped = std::max(std::min(mfPitch, mfUpperPitch), mfLowerPitch);
    if (clamped == mfPitch)
        return false;
    mfPitch = clamped;
    // Stops the turn at the limit, so that a stick pushed back starts from rest and hasn't first
    // to brake speed built up against the stop.
    mfPitchSpeed = 0.0f;
    return true;
}

float Camera3rd::GetPitchPercentage() const
{
    const float range = mfLowerPitch - mfUpperPitch;
    // Equal limits leave no range: no variable term.
    if (std::fabs(range) <= skfLengthEpsilon)
        return 0.0f;
    // 0 is the upper limit and 1 the lower one: with limits of 30 and -60, a pitch of 0 gives -30
    // / -90, about 0.33. The result is the position on the distance, height and side curves, so it
    // is kept between 0 and 1.
    return std::max(0.0f, std::min(1.0f, (mfPitch - mfUpperPitch) / range));
}

float Camera3rd::GetXAngleToVectorFromRef(const BXVector3& v) const
{
    return MathUtil::Get2DVectorAngle(v, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
}

// --- Look-at requests -------------------------------------------------------------------------

void Camera3rd::SetWantedAt(BXVector3 direction, uint32_t flags, float speed, GameObjHandle requester)
{
    const BXVector3 refUp = mReferenceFrame.GetUp();
    // Update3rdPosOri turns the finished view by the look offsets, so they are taken off here for
    // the view to end on the direction asked for: a direction at 40 degrees with an offset of 10
    // wants a yaw of 30.
    mfWantedYaw = (flags & kLookKeepYaw) ? mfYaw : GetXAngleToVectorFromRef(direction) - mfYawOffset;
    if (flags & kLookRestPitch) {
        mfWantedPitch = -mfRestPitch;
    } else if (flags & kLookKeepPitch) {
        mfWantedPitch = mfPitch;
    } else {
        // The direction is held inside the limits before its offset comes off. Of the flags above,
        // the rest pitch takes precedence over keeping the current one.
        const float pitch = skfHalfPi - MathUtil::Get3DVectorAngle(direction, refUp);
        mfWantedPitch = std::max(mfLowerPitch, std::min(mfUpperPitch, pitch)) - mfPitchOffset;
    }
    mbPanYawClamped = 0;
    mbPanPitchClamped = 0;
    if (flags & kLookSmooth) {
        // Returns before touching a running pan or its requester, so a tracker that renews an
        // almost equal request in each update doesn't restart anything.
        if (std::max(std::fabs(mfWantedYaw - mfYaw), std::fabs(mfWantedPitch - mfPitch)) < kMinimalPanChange)
            return;
        // The earlier requester must be told before the new one is stored, or InterruptRequester
        // would send the message to the newcomer.
        if (mbPanActive)
            InterruptRequester();
        mhPanRequester = requester;
        mbPanActive = 1;
        mbInputLock = (flags & kLookLockInput) ? 1 : 0;
        mfPanSpeed = speed;
        return;
    }
    mfYaw = mfWantedYaw;
    mfPitch = mfWantedPitch;
    // An earlier requester is told of the interruption first, then the new one gets its arrival at
    // once. The pan flag itself stays, but the current angles now equal the wanted ones, so
    // UpdateTransition has no distance left to travel.
    if (mbPanActive)
        InterruptRequester();
    SendTo(requester, kMsgPanArrived, nullptr);
    mhPanRequester = kNoGameObjHandle;
}

void Camera3rd::SetPanPoint(const CameraPanToPointData& data, bool keepFlags)
{
    mLastPanPoint = data;
    BXVector3 point = data.mPoint;
    // Aims below the point so that it appears higher in the picture. The view spans 2 * tan(fov /
    // 2) * length at that distance: with 60 degrees and 10 units about 11.5, so a framing of 0.25
    // lowers the aim by about 2.9. The stored request keeps the point as it was given.
    if (data.mfVerticalFraming != 0.0f) {
        BXVector3 cameraPos;
        GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &cameraPos);
        const float fov =
            gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(PlayerData::smPlayerInfo.mahCameras[0], nullptr) : 0.0f;
        point.y -= std::tan(fov * 0.5f) * 2.0f * (point - cameraPos).Length() * data.mfVerticalFraming;
    }
    // The direction is taken from the point of interest and not from the camera, since the camera
    // itself moves as the angles change. A point lying on it gives no direction and falls back to
    // world forward.
    BXVector3 d = point - (mAnchorPosition + mPointOfInterestOffset);
    const float length = d.Length();
    d = length > kDirectionEpsilon ? d / length : BXVector3::sUnitZ;
    mbPanHold = data.mbHold;
    SetWantedAt(d, keepFlags ? data.muiFlags : data.muiFlags | kLookSmooth, data.mfPanSpeed, data.mhRequester);
}

void Camera3rd::SetDirectionFromRefAndParamOffsets(const BXVector3& direction, float polar, float yawOffset, float time)
{
    if (direction.SquaredLength() == 0.0f || !IsAttached())
        return;
    // The value named time reaches SetWantedAt as the pan speed in radians per second; zero or
    // less turns the view at once.
    uint32_t flags = time > 0.0f ? kLookSmooth : 0;
    BXVector3 d = direction;
    // The sign selects the behaviour: a positive offset turns the direction, zero leaves it alone,
    // and a negative one isn't an angle but a request to keep the current yaw.
    if (yawOffset > 0.0f)
        d = Rot(d, BXVector3::sUnitY, yawOffset);
    else if (yawOffset < 0.0f)
        flags |= kLookKeepYaw;
    // The polar angle counts from up, so a quarter turn leaves the direction as it is and 60
    // degrees tilts it by -30 about the level axis across it. A negative value keeps the current
    // pitch. A vertical direction has no such axis and uses world forward for it.
    if (polar >= 0.0f && polar != skfHalfPi) {
        BXVector3 axis = BXVector3::sUnitY ^ d;
        const float length = axis.Length();
        axis = length > kDirectionEpsilon ? axis / length : BXVector3::sUnitZ;
        d = Rot(d, axis, polar - skfHalfPi);
    } else if (polar < 0.0f) {
        flags |= kLookKeepPitch;
    }
    SetWantedAt(d, flags, time, kNoGameObjHandle);
}

void Camera3rd::UpdateTracking(float dt)
{
    if (mTracking.mfTimer == CameraTrackingData::kNone || mTracking.mhObject == kNoGameObjHandle || !IsAttached())
        return;
    // The copy lets the update in which the timer runs out still aim at the object. With a timer
    // of 0.05 and steps of 0.02 there are three aims, the last after the timer has ended. A timer
    // of exactly zero isn't counted down and so lasts until it is replaced.
    const CameraTrackingData request = mTracking;
    if (mTracking.mfTimer != 0.0f) {
        if (mTracking.mfTimer > dt)
            mTracking.mfTimer -= dt;
        else
            mTracking.mfTimer = CameraTrackingData::kNone;
    }
    if (mTracking.mbStopOnInput && mfYawSpeed != 0.0f && mfPitchSpeed != 0.0f)
        mTracking.mfTimer = CameraTrackingData::kNone;
    BXVector3 objectPos;
    GLAPIGameObj::GetPos(request.mhObject, nullptr, nullptr, nullptr, nullptr, &objectPos);
    BXVector3 d = objectPos - mPointOfInterestBase;
    const float length = d.Length();
    d = length > kDirectionEpsilon ? d / length : BXVector3::sUnitZ;
    SetDirectionFromRefAndParamOffsets(d, request.mfPolar, request.mfYawOffset, request.mfPanSpeed);
}

void Camera3rd::UpdateTransition(float dt)
{
    if (!mbPanActive)
        return;
    float distanceX = std::fabs(mfWantedYaw - mfYaw);
    float signX;
    // Within the same sign the way is direct. From 170 to -170 degrees the plain difference is
    // 340, so the distance becomes 20 and the yaw goes up across the half turn, where ClampAngleX
    // wraps it.
    if (Sign(mfWantedYaw) == Sign(mfYaw)) {
        signX = mfYaw < mfWantedYaw ? 1.0f : -1.0f;
    } else if (distanceX < skfPi) {
        signX = Sign(mfWantedYaw);
    } else {
        // The short way across the half turn.
        distanceX = skfTwoPi - distanceX;
        signX = -Sign(mfWantedYaw);
    }
    const float distanceY = std::fabs(mfWantedPitch - mfPitch);
    const float signY = mfWantedPitch - mfPitch > 0.0f ? 1.0f : -1.0f;
    bool leadYaw;
    if (mbPanPitchClamped)
        leadYaw = true;
    else
        leadYaw = !(distanceY > distanceX || mbPanYawClamped);
    // The axis with the longer way leads and the other is scaled to arrive with it: for 40 and 10
    // degrees and a step of 4, yaw moves 4 and pitch 1. An axis stopped by its limit last time
    // gives up the lead, as it would never arrive.
    const float lead = leadYaw ? distanceX : distanceY;

    // Without a pan-speed curve the pan runs at its plain speed.
    float factor = 1.0f;
    // The curve is read at 180 minus the degrees still to go, so 40 degrees left reads it at 140
    // and the pan can change speed as it nears its end.
    if (mhPanSpeedCurve != kNoResourceHandle && gpAPICurve != nullptr)
        factor = gpAPICurve->GetYFromXAbs(mhPanSpeedCurve, (skfPi - lead) * kRadToDeg);
    const float step = dt * mfPanSpeed * factor;
    // This also covers a lead of zero, so the divisions below aren't reached without a distance to
    // divide by.
    const bool arrived = step >= lead;
    if (arrived) {
        mfYaw = mfWantedYaw;
        mfPitch = mfWantedPitch;
    } else if (leadYaw) {
        mfYaw += signX * step;
        mfPitch += signY * step * (distanceY / lead);
    } else {
        mfPitch += signY * step;
        mfYaw += signX * step * (distanceX / lead);
    }
    mbPanYawClamped = ClampAngleX() ? 1 : 0;
    mbPanPitchClamped = ClampAngleY() ? 1 : 0;
    // Two blocked axes end the pan as well, because neither could move any further and the input
    // lock would otherwise stay on.
    if (!arrived && !(mbPanYawClamped && mbPanPitchClamped))
        return;
    // A held pan survives its first arrival and ends at the next, which keeps the automatic
    // rotation away a little longer. The input lock is released at the first arrival either way.
    if (!mbPanHold)
        mbPanActive = 0;
    mbPanHold = 0;
    mbInputLock = 0;
    // An unblocked axis lands exactly on its target, while a blocked one stays at its limit. The
    // second case matters when the pan ended with one axis short of its angle.
    if (!mbPanYawClamped)
        mfYaw = mfWantedYaw;
    if (!mbPanPitchClamped)
        mfPitch = mfWantedPitch;
    mfRoll = mfWantedRoll;
    // All pan state is finished before the message goes out, so the receiver can start the next
    // pan from its handler without it being undone here.
    const GameObjHandle requester = mhPanRequester;
    mhPanRequester = kNoGameObjHandle;
    SendTo(requester, kMsgPanArrived, nullptr);
}

// --- Placement ----------------------------------------------------------------------------------

float Camera3rd::DefaultFov() const
{
    float fov = 0.0f;
    SendTo(CameraManager::smhMyHandle, CameraMsg::kPropertyDefaultFOV, &fov);
    return fov;
}

void Camera3rd::Update3rdPosOri(float)
{
    const BXVector3 refRight = mReferenceFrame.GetRight();
    const BXVector3 refUp = mReferenceFrame.GetUp();
    // The pitch turns about the reference right axis first, then the yaw about the reference up.
    // The right axis gets the yaw alone and so stays level in the reference frame; with the order
    // reversed the horizon would tilt while looking up or down to the side.
    const BXVector3 forward = Rot(Rot(mReferenceFrame.GetAt(), refRight, mfPitch), refUp, mfYaw);
    const BXVector3 right = Rot(refRight, refUp, mfYaw);
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, forward ^ right);
    frame.SetRow(BXMatrix3::kAtRow, forward);
    if (mfRoll != 0.0f)
        frame.Rotate(forward, mfRoll);

    float distance = mDistance.mfCurrent;
    // Scales the distance so that the anchor keeps its size while the lens is at another angle.
    // For a wanted 60 degrees and a current 40, a distance of 4 becomes 4 * 0.577 / 0.364, about
    // 6.3.
    if (smbAdaptDistanceToFOV) {
        const BaseArgs* args = GetArgs();
        float wanted = args != nullptr ? Deg(args, kArgFov) : 0.0f;
        if (wanted == 0.0f)
            wanted = DefaultFov();
        const float current =
            gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(PlayerData::smPlayerInfo.mahCameras[0], nullptr) : 0.0f;
        const float currentTan = std::tan(current * 0.5f);
        if (currentTan > skfLengthEpsilon)
            distance = std::tan(wanted * 0.5f) * distance / currentTan;
        // When the lens has reached the wanted angle the ratio is 1 and the distance comes out
        // unchanged, so the adaptation switches itself off.
        if (distance == mDistance.mfCurrent)
            smbAdaptDistanceToFOV = 0;
    }

    const float p = GetPitchPercentage();
    // Measured along the rolled axes, before the look offsets are applied. The curve terms are
    // added to the fixed distance, height and side offset, so a camera without curves uses the
    // fixed values alone.
    mCameraPos = mAnchorPosition - frame.GetAt() * (GetVariableDistance(p) + distance) +
                 frame.GetUp() * (GetVariableHeight(p) + mfHeight) +
                 frame.GetRight() * (GetVariableOffset(p) + mfSideOffset);

    // Look offsets turn the view without moving it.
    BXVector3 tilt(frame.GetRight().x, 0.0f, frame.GetRight().z);
    // A right axis that points nearly straight up or down has no level part to turn about, and the
    // pitch offset is then left out.
    if (tilt.SquaredLength() > skfSquaredLengthEpsilon) {
        tilt.Normalize();
        frame.Rotate(tilt, mfPitchOffset);
    }
    frame.RotateY(mfYawOffset);
    mCameraFrame = frame;
}

void Camera3rd::ConstraintOri(float dt)
{
    // A cone request lasts for one update and must be renewed for the next. A gap, or a look by
    // the player that clears it, also forgets that the view was inside.
    if (!mbConeRequest) {
        mbConeWasInside = 0;
        return;
    }
    mbConeRequest = 0;
    BXVector3 d = mConePoint - mCameraPos;
    if (d.SquaredLength() <= skfSquaredLengthEpsilon)
        return;
    d.Normalize();
    const float c = std::cos(mfConeAngle * 0.5f);
    const BXVector3 forward = mCameraFrame.GetAt();
    const float k = forward * d;
    if (k > c) {
        mbConeWasInside = 1;
        return;
    }
    // The view is held back only if it has been inside the cone before, so a request doesn't snap
    // a view that was outside from the start. Looking exactly away from the point leaves no
    // nearest edge to choose.
    if (!mbConeWasInside || k == -1.0f)
        return;
    // The nearest direction on the edge of the cone.
    BXVector3 n = forward - d * k;
    // The part across the axis gets the sine of the half angle, so that together with d * c the
    // direction has length 1. A cone of 40 degrees gives 0.94 along the axis and 0.34 across it.
    if (n.SquaredLength() > skfSquaredLengthEpsilon)
        n.SetLength(std::sqrt(std::max(0.0f, 1.0f - c * c)));
    SetWantedAt(d * c + n, 0, skfTwoPi, kNoGameObjHandle);
    // The request above has no kLookSmooth and so changed the angles immediately; the view built
    // from the old angles has to be made again.
    Update3rdPosOri(dt);
}

// Without a curve the term is zero and the fixed distance stands alone; the height and side terms
// below work alike.
float Camera3rd::GetVariableDistance(float p)
{
    return mhDistanceCurve != kNoResourceHandle && gpAPICurve != nullptr
               ? gpAPICurve->GetYFromXPercent(mhDistanceCurve, p)
               : 0.0f;
}

float Camera3rd::GetVariableHeight(float p)
{
    return mhHeightCurve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXPercent(mhHeightCurve, p)
                                                                       : 0.0f;
}

float Camera3rd::GetVariableOffset(float p)
{
    return mhSideCurve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXPercent(mhSideCurve, p)
                                                                     : 0.0f;
}

// --- Swerving -----------------------------------------------------------------------------------

float Camera3rd::SideTarget(bool negative) const
{
    // The side is relative to the parameter's own sign: with a parameter of -0.6 the negative side
    // lies at +0.6.
    return negative ? -mfSideOffsetParam : mfSideOffsetParam;
}

void Camera3rd::UpdateSwerving(float dt)
{
    if (!mbSwerving)
        return;
    if (muiSwerveMode == kSwerveOrientation)
        UpdateOriBasedSwerving(dt);
    else if (muiSwerveMode == kSwerveInput)
        UpdateInputBasedSwerving(dt);
    else
        UpdateVelocityBasedSwerving(dt);
}

// Sides are judged against the camera being rendered, not this one, so left and right match the
// picture even while another view is on screen.
BXVector3 Camera3rd::RenderCameraRight()
{
    BXVector3 right;
    const GameObjHandle render = gpAPICamera != nullptr ? gpAPICamera->GetRenderCam(0) : kNoGameObjHandle;
    GLAPIGameObj::GetPos(render, nullptr, &right, nullptr, nullptr, nullptr);
    return right;
}

namespace {
float Clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

float ClampSide(float v)
{
    return std::max(-1.0f, std::min(1.0f, v));
}
} // namespace

void Camera3rd::UpdateVelocityBasedSwerving(float dt)
{
    const float* a = mafVelocitySwerve;
    const BXVector3 right = RenderCameraRight();
    const bool wasNegative = mfSwerveSide < 0.0f;
    // Without a better answer the target is the present offset. A one-sided probe hit replaces it,
    // and the lean below then no longer chooses the target.
    float target = mfSideOffset;
    const bool probeHit = SwervingCollisionDetected(target);

    mfSwerveTimer += dt;
    BUVector3 velocity;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(mhAnchor, nullptr, velocity);
    const float lat = BXVector3(velocity) * right;
    // A zero range gives the full effect at once.
    const float range = a[kLatFull] - a[kLatThreshold];
    // The strength of the sideways motion between the two limits: with a threshold of 1 and a full
    // value of 5, a sideways speed of 3 gives 0.5.
    const float f = range > kRangeEpsilon ? Clamp01((std::fabs(lat) - a[kLatThreshold]) / range) : 1.0f;
    // Slow sideways motion doesn't choose a new side: the target stays on the side the lean
    // already favours, which keeps small movements from swinging the view across.
    if (std::fabs(lat) < a[kLatThreshold]) {
        if (!probeHit)
            target = SideTarget(wasNegative);
        if (std::fabs(a[kChangeFull]) > kRangeEpsilon)
            mfSwerveSide = ClampSide(mfSwerveSide + mfSwerveSide / a[kChangeFull]);
        else
            mfSwerveSide = Sign(mfSwerveSide);
    } else {
        // The rate is the time in seconds that the lean needs from one end to the other, since a
        // step of 2 * dt / rate covers the range from -1 to 1. With 0.5 at full and 2 at the
        // threshold, f = 0.5 gives 1.25 seconds. The view changes side when the lean crosses zero.
        const float rate = a[kChangeFull] + (1.0f - f) * (a[kChangeThreshold] - a[kChangeFull]);
        const float dir = lat < 0.0f ? -1.0f : 1.0f;
        mfSwerveSide = std::fabs(rate) > kRangeEpsilon ? ClampSide(mfSwerveSide + 2.0f * dt * dir / rate) : dir;
        if (!probeHit)
            target = SideTarget(mfSwerveSide < 0.0f);
    }
    if ((mfSwerveSide < 0.0f) != wasNegative)
        mfSwerveTimer = 0.0f;
    const float rampRange = a[kRampEnd] - a[kRampStart];
    const float g = rampRange > kRangeEpsilon ? Clamp01((mfSwerveTimer - a[kRampStart]) / rampRange) : 1.0f;
    float speed;
    // A probe hit bypasses the timed slide, so the view leaves the obstacle at the probe speed
    // however the anchor moves.
    if (probeHit) {
        speed = mfProbeSpeed;
    } else {
        const float slide = a[kSlideFull] + (a[kSlideThreshold] - a[kSlideFull]) * (1.0f - f);
        const float s = std::fabs(slide) > kRangeEpsilon ? std::fabs(mfSideOffsetParam) / slide : 0.0f;
        speed = s + (a[kSlideThreshold] - s) * g;
    }
    mfSideOffset = MathUtil::DoLinearInterpolation(dt, mfSideOffset, target, speed);
}

// Shared by the orientation and input modes; d is how far the direction points along the rendered
// right axis. Below the threshold the side stays as it is. While a probe decides, the lean isn't
// touched, so the earlier side returns once the way is clear.
void Camera3rd::SwerveFromDirection(float dt, float d)
{
    const bool wasNegative = mfSwerveSide < 0.0f;
    float target = mfSideOffset;
    float speed;
    if (SwervingCollisionDetected(target)) {
        speed = mfProbeSpeed;
    } else {
        speed = mfOriSwerveSpeed;
        if (std::fabs(d) < mfOriSwerveSinThreshold) {
            target = SideTarget(wasNegative);
        } else {
            const float range = mfOriSwerveSinFull - mfOriSwerveSinThreshold;
            const float f = range > kRangeEpsilon ? Clamp01((std::fabs(d) - mfOriSwerveSinThreshold) / range) : 1.0f;
            // Here the rate is lean per second, not a time as in the velocity mode. With 1 and 3
            // as its ends and f = 0.5 it is 2, so a full lean of 1 comes down to zero in half a
            // second.
            const float rate = mfOriSwerveRateLow + (mfOriSwerveRateHigh - mfOriSwerveRateLow) * f;
            mfSwerveSide = ClampSide(mfSwerveSide + (d < 0.0f ? -1.0f : 1.0f) * dt * rate);
            target = SideTarget(mfSwerveSide < 0.0f);
        }
    }
    mfSideOffset = MathUtil::DoLinearInterpolation(dt, mfSideOffset, target, speed);
}

void Camera3rd::UpdateOriBasedSwerving(float dt)
{
    BXVector3 front;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, &front, nullptr);
    SwerveFromDirection(dt, front * RenderCameraRight());
}

BXVector3 Camera3rd::AskHeroStickDirection()
{
    // The receiver overwrites these values with the direction; without an answer the preset itself
    // is returned.
    float move[3] = {kStickQueryPreset[0], kStickQueryPreset[1], kStickQueryPreset[2]};
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgGetStickDirection, move);
    return BXVector3(move[0], move[1], move[2]);
}

void Camera3rd::UpdateInputBasedSwerving(float dt)
{
    SwerveFromDirection(dt, AskHeroStickDirection() * RenderCameraRight());
}

bool Camera3rd::SwervingCollisionDetected(float& target)
{
    if (!mbSideProbes)
        return false;
    BXVector3 origin;
    GetPointOfInterestPos(origin);
    BXVector3 front;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &front, nullptr);
    // Flattened so that the probes spread level from the point of interest, however far the view
    // looks up or down.
    front.y = 0.0f;
    const float length = front.Length();
    front = length > kDirectionEpsilon ? front / length : BXVector3::sUnitZ;
    const auto probe = [&](float angle) {
        BXVector3 direction;
        direction.RotateY(front, angle);
        PSRayIntersectionIn query;
        query.start = origin;
        query.rayVector = direction * mfProbeLength;
        query.radius = kProbeRadius;
        query.environmentMask = kProbeEnvironmentMask;
        // The anchor stands close to the start of the probe and would otherwise be able to block
        // it.
        query.ignoredObject = mhAnchor;
        PSRayIntersectionOut result;
        return gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0;
    };
    const bool hitA = probe(mfProbeAngle);
    const bool hitB = probe(-mfProbeAngle);
    // Nothing on either side, or something on both, gives no preferred side, so the caller's own
    // choice applies. The timer restarts when the hit state changes, not while it lasts, so the
    // ramp in the velocity mode begins anew at that moment.
    if (hitA == hitB) {
        if (mbProbeHit) {
            mfSwerveTimer = 0.0f;
            mbProbeHit = 0;
        }
        return false;
    }
    // The sign comes from the probe that hit and not from the parameter, whose size alone is used.
    target = hitA ? std::fabs(mfSideOffsetParam) : -std::fabs(mfSideOffsetParam);
    if (!mbProbeHit) {
        mfSwerveTimer = 0.0f;
        mbProbeHit = 1;
    }
    return true;
}

// --- Transitions ----------------------------------------------------------------------------------

void Camera3rd::EnterTransition(CamTransition* transition)
{
    // Lets the camera take over the distance, height or side of the view it blends from, so that
    // the blend has less to bridge. A cut has nothing to bridge.
    if (transition != nullptr && transition->muiTransitionType != CAMERA_TRANSITION_CUT &&
        (muiFlags & (kFlagTransitionDistance | kFlagTransitionHeightSide))) {
        const BXVector3 d = mPointOfInterestBase - BXVector3(transition->mSourcePos);
        if (muiFlags & kFlagTransitionDistance) {
            mDistance.Reset();
            // The part of the way to the point of interest that lies along the source's forward.
            // The assignment is subject to the hold time in DistanceInfo, which is why the reset
            // comes before it.
            mDistance = std::fabs(BXVector3(transition->mSourceFront) * d);
        }
        if (muiFlags & kFlagTransitionHeightSide) {
            // A source 2.6 above the point, measured along its own up axis, gives d * up = -2.6
            // and so a height of 1.6. This height and the side parameter stay until ReadArgs runs
            // again.
            mfHeight = -(d * BXVector3(transition->mSourceUp)) - kTransitionHeightBias;
            mfSideOffsetParam = -(d * BXVector3(transition->mSourceRight));
            mPointOfInterestOffset = mPoiOffset;
        }
    }
    BaseCameraController::EnterTransition(transition);
}

// --- Collision and banking ---------------------------------------------------------------------

void Camera3rd::GetRaycastPos(BXVector3& out)
{
    BXVector3 right, up, at;
    // With a bone, the ray starts there and the configured offset follows the bone's axes;
    // otherwise it starts at the point of interest and the offset follows the anchor's axes. The
    // bone can also be supplied by the anchor through kMsgAskAnchorBone.
    if (muiRaycastBone != kNoBone && gpAPI3dObj != nullptr) {
        BUVector3 r, u, a, p;
        gpAPI3dObj->BoneGetWorldPos(mhAnchor, nullptr, muiRaycastBone, &r, &u, &a, &p);
        right = r;
        up = u;
        at = a;
        out = p;
    } else {
        GetPointOfInterestPos(out);
        GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &at, nullptr);
    }
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    out = out + right * args->ReadField<float>(kArgRaycastOffset, 0.0f) +
          up * args->ReadField<float>(kArgRaycastOffset + 4, 0.0f) +
          at * args->ReadField<float>(kArgRaycastOffset + 8, 0.0f);
}

bool Camera3rd::HandlePhysicCollision(float dt, PSRayIntersectionOut* out)
{
    BXVector3 origin;
    GetRaycastPos(origin);
    return BaseCameraController::HandlePhysicCollision(dt, mfRecoveryRate, origin, mCameraPos, false, out);
}

bool Camera3rd::HandleTransitionPhysicCollision(float dt, const BXVector3&, BXVector3& pos)
{
    BXVector3 origin;
    GetRaycastPos(origin);
    // The transition tests a blended position, not this camera's own. The ratio is set to
    // unobstructed for the test and put back afterwards, so the result doesn't disturb the
    // recovery of the active view.
    const float saved = mfCollisionRatio;
    mfCollisionRatio = 1.0f;
    const bool hit = BaseCameraController::HandlePhysicCollision(dt, 1.0f, origin, pos, false, nullptr);
    mfCollisionRatio = saved;
    return hit;
}

void Camera3rd::AdjustForBanking(float dt)
{
    if (mfBankGain <= 0.0f)
        return;
    float ratio = mfMaxYawSpeed != 0.0f ? std::min(mfYawSpeed / mfMaxYawSpeed, 1.0f) : 0.0f;
    // Squaring keeps slow turns nearly level: at half the full yaw speed the bank is a quarter of
    // the maximum. The sign of the turn is lost here and put back from the yaw speed.
    const float r = ratio * ratio;
    if (r > 0.0f)
        mfBank = Prop(dt, mfBank, mfBaseRoll + mfMaxBank * Sign(mfYawSpeed) * r, mfBankGain);
    else if (mfBank != mfBaseRoll)
        mfBank = Prop(dt, mfBank, mfBaseRoll, kBankReleaseFactor * mfBankGain);
    // The roll is already in the frame, so only the difference from the base roll is added. The
    // frame is built anew in each update, hence these turns don't pile up.
    mCameraFrame.Rotate(mCameraFrame.GetAt(), mfBaseRoll - mfBank);
}

// --- Messages -----------------------------------------------------------------------------------

uint32_t Camera3rd::HandleMessage(uint32_t id, void* data)
{
    const BaseArgs* args = GetArgs();
    // A handled message returns 1 even when its data is null and nothing was changed. Payload
    // offsets are in bytes and form the layout shared with the senders, so they can't be moved on
    // this side alone.
    switch (id) {
    case kMsgGetOffsets:
        Write<float>(data, 0, mfSideOffset);
        Write<float>(data, 1, mfHeight);
        Write<float>(data, 2, mDistance.mfCurrent);
        return 1;
    case kMsgRecentre: {
        const float speed = data != nullptr ? Read<float>(data, 0) : kDefaultRecentreSpeed;
        // A message can arrive between updates, so the anchor is read again to re-centre on its
        // present forward and not on that of the last update.
        GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
        SetWantedAt(mAnchorFrame.GetAt(), speed > 0.0f ? kRecentreFlags : kRecentreInstantFlags, speed,
                    kNoGameObjHandle);
        return 1;
    }
    case kMsgGetDistance:
        Write<float>(data, 0, mDistance.mfCurrent);
        return 1;
    case kMsgStopPanAxes:
        if (data != nullptr) {
            // Three bytes, for yaw, pitch and roll. A stopped axis takes its current angle as its
            // target; the pan goes on while another axis still differs, and the input lock can't
            // outlast the pan.
            const uint8_t* axes = static_cast<const uint8_t*>(data);
            if (axes[0])
                mfWantedYaw = mfYaw;
            if (axes[1])
                mfWantedPitch = mfPitch;
            if (axes[2])
                mfWantedRoll = mfRoll;
        }
        mbPanActive = (mfYaw != mfWantedYaw || mfPitch != mfWantedPitch || mfRoll != mfWantedRoll) ? 1 : 0;
        mbInputLock = (mbInputLock && mbPanActive) ? 1 : 0;
        return 1;
    case kMsgEnableAutoRotation:
        SetAutoRotationGains(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgAskAnchorBone:
        // The anchor writes the bone index straight into the field, where GetRaycastPos picks it
        // up.
        SendTo(mhAnchor, CameraMsg::kHeroGetCameraBone, &muiRaycastBone);
        return 1;
    case kMsgResetDistance: {
        const float rest = args != nullptr ? args->ReadField<float>(kArgRestDistance, 0.0f) : 0.0f;
        if (data != nullptr) {
            mDistance.mfSpeed = Read<float>(data, 0);
            mDistance.mfHoldTime = DistanceInfo::kNoHold;
        } else {
            mDistance.Reset();
        }
        mDistance = rest;
        return 1;
    }
    case kMsgGetReferenceFrame:
        if (data != nullptr)
            *static_cast<BXMatrix3*>(data) = mReferenceFrame;
        return 1;
    case kMsgMeasureAnchorVelocity:
        if (data != nullptr)
            mbMeasureAnchorVelocity = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgKeepWorldUp:
        if (data != nullptr) {
            // Only the lowest bit counts. The change holds until ReadArgs rebuilds the flags.
            if (*static_cast<const uint8_t*>(data) & 1)
                muiFlags |= kFlagKeepWorldUp;
            else
                muiFlags &= static_cast<uint8_t>(~kFlagKeepWorldUp);
        }
        return 1;
    case kMsgSetYawLimits:
        if (data != nullptr) {
            mbYawClamp = 1;
            // Message angles are stored as they come, in radians, without the conversion that the
            // args go through.
            mfLowerYaw = Read<float>(data, 0);
            mfUpperYaw = Read<float>(data, 4);
        }
        return 1;
    case kMsgSetDistance:
        if (data != nullptr) {
            // Speed and hold time go in first because the assignment reads both: the hold time
            // decides whether it is accepted, the speed whether it jumps.
            mDistance.mfSpeed = Read<float>(data, 12);
            mDistance.mfHoldTime = Read<float>(data, 16);
            if (mDistance.mfHoldTime > 0.0f)
                mDistance = Read<float>(data, 8);
        }
        return 1;
    case kMsgSetLookOffsets:
        if (data != nullptr) {
            // Takes effect when the next view is built, and lasts until the args are read again.
            mfYawOffset = Read<float>(data, 8);
            mfPitchOffset = Read<float>(data, 12);
        }
        return 1;
    case kMsgSetUpperPitch:
        if (data != nullptr)
            mfUpperPitch = Read<float>(data, 0);
        return 1;
    case kMsgLowerPoi:
        // Measured from the configured height, not the present one, so repeated messages don't add
        // up: 1.5 lowered by 0.4 is 1.1 however often it is sent.
        if (data != nullptr && args != nullptr)
            mPoiOffset.y = args->ReadField<float>(kArgPoiHeight, 0.0f) - Read<float>(data, 0);
        return 1;
    case kMsgRestoreUpperPitch:
        if (args != nullptr)
            mfUpperPitch = Deg(args, kArgUpperPitch);
        return 1;
    case kMsgSetRoll:
        if (data != nullptr) {
            const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
            // Covers one frame's share of the way, so the sender has to repeat the message for the
            // roll to reach its target.
            mfRoll = Prop(dt, mfRoll, Read<float>(data, 0), kRollGain);
        }
        return 1;
    case kMsgGetInputDelay:
        // The timer keeps running after the delay has passed, so a negative value is possible and
        // means that automatic rotation is free to run.
        Write<float>(data, 0, mfManualInputTimer);
        return 1;
    case kMsgGetPoiOffset:
        Write<float>(data, 0, mPoiOffset.x);
        Write<float>(data, 1, mPoiOffset.y);
        Write<float>(data, 2, mPoiOffset.z);
        return 1;
    case kMsgRestPitchOnAttach:
        mbRestPitchOnAttach = 1;
        return 1;
    case kMsgTrack:
        if (data != nullptr) {
            // Only stores the request; UpdateTracking starts to act on it in the next update. A
            // new request replaces the old one entirely, including its remaining time.
            const char* p = static_cast<const char*>(data) + CameraTrackingData::kPayloadOffset;
            mTracking.mfPolar = Read<float>(p, 0);
            mTracking.mfYawOffset = Read<float>(p, 4);
            mTracking.mfPanSpeed = Read<float>(p, 8);
            mTracking.mfTimer = Read<float>(p, 12);
            mTracking.mhObject = Read<GameObjHandle>(p, 16);
            mTracking.mbStopOnInput = Read<uint8_t>(p, 20);
        }
        return 1;
    case kMsgConstraintOri:
        if (data != nullptr) {
            // Kept for the next ConstraintOri, which uses it up.
            mbConeRequest = 1;
            mfConeAngle = Read<float>(data, 0);
            mConePoint = BXVector3(Read<float>(data, 4), Read<float>(data, 8), Read<float>(data, 12));
        }
        return 1;
    case kMsgPanToPointKeepFlags:
        if (data != nullptr && IsAttached()) {
            CameraPanToPointData copy;
            std::memcpy(&copy, data, sizeof(copy));
            // The flags stay as sent, so without kLookSmooth this variant turns the view at once.
            SetPanPoint(copy, true);
        }
        return 1;
    case kMsgCameraPanToPoint:
        if (data != nullptr && IsAttached()) {
            CameraPanToPointData copy;
            std::memcpy(&copy, data, sizeof(copy));
            // SetPanPoint would add the flag for the pan as well, but it stores the request before
            // doing so. Setting it here makes the stored copy, which kMsgGetPanPoint returns, show
            // it too.
            copy.muiFlags |= kLookSmooth;
            SetPanPoint(copy, false);
        }
        return 1;
    case kMsgGetPanPoint:
        if (data != nullptr) {
            if (mbPanActive) {
                std::memcpy(data, &mLastPanPoint, sizeof(mLastPanPoint));
            } else {
                // Infinite coordinates tell the asker that no pan is running; the rest of its
                // record is left untouched.
                const float inf = std::numeric_limits<float>::infinity();
                for (size_t i = 0; i < 3; ++i)
                    Write<float>(data, i, inf);
            }
        }
        return 1;
    case kMsgReOrient:
        if (data != nullptr) {
            BXVector3 direction;
            // The byte chooses the direction to start from: world forward, the anchor's forward
            // made level, or the present view. The polar angle, yaw offset and pan speed are then
            // applied to it, with their negative values keeping the current angles.
            switch (Read<uint8_t>(data, 20)) {
            case 0:
                direction = BXVector3::sUnitZ;
                break;
            case 1:
                direction = mAnchorFrame.GetAt();
                direction.y = 0.0f;
                break;
            case 2:
                direction = mCameraFrame.GetAt();
                break;
            default:
                break;
            }
            SetDirectionFromRefAndParamOffsets(direction, Read<float>(data, 8), Read<float>(data, 12),
                                               Read<float>(data, 16));
        }
        return 1;
    case kMsgGetAngles:
        Write<float>(data, 0, mfYaw);
        Write<float>(data, 1, mfPitch);
        Write<float>(data, 2, mfRoll);
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}
