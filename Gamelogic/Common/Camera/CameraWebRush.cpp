/*
 * Runs the camera of a web rush as a set of steps, each with its own enter, update and exit code.
 * Messages store targets and a requested step, and UpdateActive changes over at its next call. The
 * orbiting steps keep the view as yaw, pitch and distance about a point on the hero in mSpherical,
 * plus mOrientationOffset, which is multiplied onto the orientation that faces that point.
 * Entering a step sets up its starting state from the camera holder, the hero's bones or both, so
 * EnterStep has to run before the step's update. The steps share these fields, so a value means
 * what the running step makes of it.
 */
#include "Gamelogic/Common/Camera/CameraWebRush.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Blends from the view on screen: a Bezier over half a second.
constexpr float kBlendSpeed = 2.0f;
constexpr float kBlendControl1 = 0.5f;
constexpr float kBlendControl2 = 1.0f;
// Easing gains.
constexpr float kAnimatedRotationGain = skfPi;
constexpr float kAnimatedOffsetGain = 5.0f;
constexpr float kOrbitAngleGain = skfTwoPi;
constexpr float kOrbitDistanceGain = 4.0f;
constexpr float kOrbitBoneDistanceGain = 5.0f;
constexpr float kPivotGain = 3.0f;
constexpr float k3drPivotGain = 4.0f;
constexpr float kWithSpeedGain = 4.712389f;
constexpr float kRollGain = 4.712389f;
constexpr float kRollGainNoFollow = skfHalfPi;
// Player turns: radians per second per unit of input.
constexpr float kLookTargetTurnSpeed = skfPi;
constexpr float k3drTurnSpeed = 4.0f;
constexpr float kPitchLimit = 1.3962634f;
// FixeTarget: 5 units behind the reference bone, lifted 1 and then 1.65
// along the view's up.
constexpr float kFixeTargetDistance = 5.0f;
constexpr float kFixeTargetLift = 1.0f;
constexpr float kFixeTargetUp = 1.65f;
// AnimatedLookTarget: the wall offset is raised this much.
constexpr float kLookWallLift = 1.0f;
// Screen band within which the look-target framing keeps its speed.
constexpr float kScreenBandLow = 0.2f;
constexpr float kScreenBandHigh = 0.8f;
constexpr float kScreenSpeedUp = 10.0f;
constexpr uint32_t kWorldToScreenNormalised = 1;
// Hero axes this upright let the rush roll follow the body.
constexpr float kUprightY = 0.6f;
constexpr float kPoleLimit = 0.9999f;
// Serves both as the tolerance of matrix inversion and as the length or duration below which a
// value counts as zero.
constexpr float kEpsilon = 1e-6f;
// Marks a roll that has not been set yet. No real angle comes near it, whereas 0 would be a valid
// roll.
constexpr float kNotStarted = FLT_MAX;
constexpr float kLensRestoreTime = 0.5f;
constexpr uint32_t kFovProperty = 0;
constexpr uint32_t kRushPriority = 7;
constexpr uint32_t kBokehKind = 5;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

float Prop(float dt, float x, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, x, target, gain, -skfMaxFloat, skfMaxFloat);
}

float PropAngle(float dt, float x, float target, float gain)
{
    return MathUtil::DoProportionalAngleInterpolation(dt, x, target, gain, -skfMaxFloat, skfMaxFloat);
}

float Bezier(float t)
{
    return MathUtil::DoCubicSmoothing(t, kBlendControl1, kBlendControl2, 0.0f, 1.0f);
}

// Between the ends the rows are neither of unit length nor square to each other: two perpendicular
// unit rows give one of length 0.71 at t = 0.5. Offsets measured along the rows shrink with them.
BXMatrix3 LerpRows(const BXMatrix3& a, const BXMatrix3& b, float t)
{
    BXMatrix3 out;
    for (int row = 0; row < 3; ++row)
        out.SetRow(row, a.GetRow(row) + (b.GetRow(row) - a.GetRow(row)) * t);
    return out;
}

BXMatrix3 Inverse(const BXMatrix3& m)
{
    BXMatrix3 out = m;
    out.Inverse(kEpsilon);
    return out;
}

BXVector3 HeroPosition()
{
    return PlayerData::GetHeroPos().GetTranslation();
}
} // namespace

BaseObject* GLInstanciateCameraWebRush(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRush>(args, first, second);
}

CameraWebRush::CameraWebRush(const BaseArgs* args) : BaseCameraController(args, true), mCue(0, kNoGameObjHandle)
{
    // A request for the pan point that comes before any pan message is answered with this record,
    // invalid point included.
    mPanRecord.mPoint = BXVector3::sInvalid;
    mPanRecord.mfPanSpeed = skfPi;
    mPanRecord.mfVerticalFraming = 0.0f;
    mPanRecord.muiFlags = 0;
    mPanRecord.mhRequester = kNoGameObjHandle;
    mPanRecord.mbHold = 0;
}

CameraWebRush::~CameraWebRush() = default;

// --- Helpers ----------------------------------------------------------------------------------

BXVector3 CameraWebRush::GetSphericalPos(const BXVector3& v)
{
    // Gives (yaw, pitch, distance). The pitch is counted downward, since acos of the height less a
    // quarter turn is negative for a vector that points up: (3, 0, 0) gives (0, 0, 3), and (0, 2,
    // 0) gives about (0, -1.557, 2). A vertical vector has no heading and gets yaw 0, and a zero
    // vector gives all zeros.
    const float r = v.Length();
    if (r <= 0.0f)
        return BXVector3(0.0f, 0.0f, 0.0f);
    const BXVector3 n = v / r;
    const float yaw = n.z * n.z + n.x * n.x == 0.0f ? 0.0f : std::atan2(n.z, n.x);
    const float pitch = std::acos(std::clamp(n.y, -kPoleLimit, kPoleLimit)) - skfHalfPi;
    return BXVector3(yaw, pitch, r);
}

// The way back from the angles of GetSphericalPos to a unit vector. Pitch has to be applied first,
// while the vector still lies on the x axis. Once yaw has swung it away, a turn about z would no
// longer be a pure change of height.
BXVector3 CameraWebRush::Direction(float yaw, float pitch)
{
    BXVector3 d(1.0f, 0.0f, 0.0f);
    d.RotateZ(pitch);
    d.RotateY(yaw);
    return d;
}

// The orientation that looks at the pivot from the given angles. At yaw and pitch 0 the camera
// sits on the +x side and faces -x, and the same two turns as in Direction keep it facing inward.
// The distance in z is not used.
BXMatrix3 CameraWebRush::CreateLocalOri(const BXVector3& spherical)
{
    BXMatrix3 m;
    m.SetRow(BXMatrix3::kRightRow, BXVector3(0.0f, 0.0f, 1.0f));
    m.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    m.SetRow(BXMatrix3::kAtRow, BXVector3(-1.0f, 0.0f, 0.0f));
    m.RotateZ(spherical.y);
    m.RotateY(spherical.x);
    return m;
}

float CameraWebRush::GetLookTargetIntSpeedMultiplyer(const BXVector3& point) const
{
    BUVector3 screen(0.0f, 0.0f, -1.0f);
    if (gpAPICamera != nullptr)
        gpAPICamera->WorldToScreen(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, point,
                                   kWorldToScreenNormalised, screen);
    // Tells how far a coordinate lies outside the band, or -1 when it is inside. The worse of the
    // two axes counts: a point at (0.9, 0.5) is 0.1 outside and gives a factor of 1 + 10 * 0.1 =
    // 2. At the edge of the band the factor starts from 1, so the speed does not jump.
    const auto outside = [](float s) {
        if (s < kScreenBandLow)
            return kScreenBandLow - s;
        if (s > kScreenBandHigh)
            return s - kScreenBandHigh;
        return -1.0f;
    };
    const float e = std::max(outside(screen.x), outside(screen.y));
    return e > 0.0f ? 1.0f + kScreenSpeedUp * e : 1.0f;
}

CameraWebRush::BoneFrame CameraWebRush::ReadBone(uint32_t bone) const
{
    // These values stand when there is no hero or no engine interface: an unturned bone at the
    // world origin.
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, bone, &right, &up, &at, &pos);
    BoneFrame out;
    out.mAxes.SetRow(BXMatrix3::kRightRow, right);
    out.mAxes.SetRow(BXMatrix3::kUpRow, up);
    out.mAxes.SetRow(BXMatrix3::kAtRow, at);
    out.mPos = pos;
    return out;
}

void CameraWebRush::HolderFrame(BXMatrix3& axes, BXVector3& pos) const
{
    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, &pos);
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, at);
}

void CameraWebRush::RelativeStart(const BXVector3& pivot)
{
    BXMatrix3 holder;
    BXVector3 holderPos;
    HolderFrame(holder, holderPos);
    mSpherical = GetSphericalPos(holderPos - pivot);
    // Solved so that mOrientationOffset * CreateLocalOri(mSpherical) gives the holder's axes
    // again. A step that starts here therefore keeps the present aim even when it is not toward
    // the pivot, and easing the offset to identity turns the view onto the pivot. The offset has
    // to stay on the left of the product everywhere.
    mOrientationOffset = holder * Inverse(CreateLocalOri(mSpherical));
}

void CameraWebRush::Place(const BXMatrix3& frame, const BXVector3& pos) const
{
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);
}

void CameraWebRush::ClearFovSetting() const
{
    CamPropertySet clear{};
    clear.muiProperty = kFovProperty;
    clear.muiPriority = kRushPriority;
    clear.mhLens = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    if (gpAPILogic != nullptr && CameraManager::smhMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &clear);
}

// --- Life ---------------------------------------------------------------------------------------

void CameraWebRush::Init()
{
    BaseCameraController::Init();
    FindHeroBones();
    // Until a message asks for something else, the camera just takes over the holder's view.
    muiRequestedStep = WEBRUSHCAMSTEP_FIXE;
    mbSnap = 0;
    mbInputLock = 0;
    mbDistanceClamp = 0;
}

GameObjHandle CameraWebRush::FindHeroModel()
{
    const GameObjHandle model = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kHeroModelName);
    return model != kNoGameObjHandle ? model : PlayerData::smPlayerInfo.mhHero;
}

// The bones are the hero model's; a level whose hero goes by another name
// has the player's hero, which may start after the camera: then they are
// looked up again when the camera starts.
void CameraWebRush::FindHeroBones()
{
    const GameObjHandle model = FindHeroModel();
    const auto bone = [model](uint32_t hash) -> uint32_t {
        return gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(model, nullptr, hash) : kNoBone;
    };
    // EnterActive looks at this handle to decide whether the search has to be repeated, so it is
    // stored even when nothing was found.
    muiHeroModel = model;
    muiBoneAnimatedCamera = bone(kBoneAnimatedCamera);
    muiBoneReference = bone(kBoneReference);
    muiBoneCollision = bone(kBoneReference);
    muiBoneHeroCamera = bone(kBoneHeroCamera);
    muiBoneLookPivot = bone(kBoneLookPivot);
    muiBoneUnused = bone(kBoneUnused);
}

// Step requests are only noted here and take effect in UpdateActive or EnterActive, so of several
// sent between two updates the last one counts. Cases that break also reach the base controller,
// while those that return 1 end here. Most data messages do nothing when they come without data.
uint32_t CameraWebRush::HandleMessage(uint32_t id, void* data)
{
    const auto requestStep = [this](WebRushCamStep_e step) { muiRequestedStep = step; };
    switch (id) {
    case kMsgStepFixe:
        requestStep(WEBRUSHCAMSTEP_FIXE);
        break;
    case kMsgStepAnimated:
        requestStep(WEBRUSHCAMSTEP_ANIMATED);
        break;
    case kMsgStepLookTarget:
        requestStep(WEBRUSHCAMSTEP_LOOKTARGET);
        break;
    case kMsgStepFixeTarget:
        requestStep(WEBRUSHCAMSTEP_FIXETARGET);
        break;
    case kMsgStep3drAnimated:
        requestStep(WEBRUSHCAMSTEP_3DRANIMATED);
        break;
    case kMsgStepAnimatedWithSpeed:
        requestStep(WEBRUSHCAMSTEP_ANIMATEDWITHSPEED);
        break;
    case kMsgLookData:
        // The step is requested together with its data, so a message without data does not start
        // the step on old wall axes or an old cue.
        if (data != nullptr) {
            const WebRushCamLookData* look = static_cast<const WebRushCamLookData*>(data);
            mWantedLookDirection = look->mWantedLook;
            mWallAxes = look->mWallAxes;
            mCue = look->mCue;
            requestStep(WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET);
        }
        break;
    case kMsgMoveData:
        if (data != nullptr) {
            WebRushCamMoveData move;
            // Copied bytewise into a local first, so the sender's block need not have the
            // alignment of the struct.
            std::memcpy(&move, data, sizeof(move));
            mLookTarget = move.mTarget;
            mfRotationRate = move.mfRotationRate;
            muiLandingKind = move.muiLandingKind;
            muiRollMode = move.muiRollMode;
        }
        break;
    case kMsgCameraPanToPoint:
        if (data != nullptr) {
            std::memcpy(&mPanRecord, data, sizeof(mPanRecord));
            // The look target is shared with the move data, so whichever of the two messages comes
            // later decides where the camera aims.
            mLookTarget = mPanRecord.mPoint;
        }
        break;
    case kMsgGetPanPoint:
        if (data != nullptr)
            std::memcpy(data, &mPanRecord, sizeof(mPanRecord));
        break;
    case kMsgFramingOffset:
        if (data != nullptr)
            std::memcpy(&mFramingOffset, data, sizeof(mFramingOffset));
        return 1;
    case kMsgAnimatedOffset:
        if (data != nullptr)
            std::memcpy(&mWantedSpherical, data, sizeof(mWantedSpherical));
        return 1;
    case kMsgAnimatedRotation:
        if (data != nullptr)
            std::memcpy(&mWantedOrientationOffset, data, sizeof(mWantedOrientationOffset));
        return 1;
    case kMsgAnimatedTargets:
        if (data != nullptr) {
            // The block holds the rotation matrix with the offset vector directly behind it, hence
            // the second copy starts one matrix further on.
            std::memcpy(&mWantedOrientationOffset, data, sizeof(mWantedOrientationOffset));
            std::memcpy(&mWantedSpherical, static_cast<const char*>(data) + sizeof(BXMatrix3),
                        sizeof(mWantedSpherical));
        }
        return 1;
    case kMsgSnap:
        mbSnap = 1;
        break;
    case kMsgPlayerControl:
        mbPlayerControl = data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
        return 1;
    case kMsgInputLock:
        mbInputLock = data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
        // Locking also takes control away from the player, so the automatic turn resumes. Lifting
        // the lock does not give control back; that takes new input or a control message.
        if (mbInputLock)
            mbPlayerControl = 0;
        return 1;
    case kMsgDistanceClamp:
        if (data != nullptr) {
            // Two floats, the minimum first. The minimum must not exceed the maximum, as
            // std::clamp requires. Only Update3drAnimated applies this range.
            const float* range = static_cast<const float*>(data);
            mfDistanceMin = range[0];
            mfDistanceMax = range[1];
            mbDistanceClamp = 1;
        }
        return 1;
    case kMsgDistanceClampOff:
        mbDistanceClamp = 0;
        return 1;
    case kMsgIsLookTargetRequested:
        // Answers for the requested step, which can be ahead of the running one until the next
        // update.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = muiRequestedStep == WEBRUSHCAMSTEP_LOOKTARGET ? 1 : 0;
        return 1;
    case kMsgIgnored1:
    case kMsgIgnored2:
        return 1;
    case kMsgSelectorExit:
        break;
    default:
        break;
    }
    return BaseCameraController::HandleMessage(id, data);
}

void CameraWebRush::EnterActive()
{
    BaseCameraController::EnterActive();
    // Tries again only if neither the named model nor the player's hero existed when Init ran.
    if (muiHeroModel == kNoGameObjHandle)
        FindHeroBones();
    BXMatrix3 holder;
    BXVector3 holderPos;
    HolderFrame(holder, holderPos);
    // The camera object is moved onto the holder before EnterStep, because EnterLookTarget reads
    // the object's own position as its starting point.
    Place(holder, holderPos);
    mStartFrame = holder;
    mStartPos = holderPos - HeroPosition();
    mfStepTime = 0.0f;
    // Both step fields agree from here on, so the first UpdateActive does not enter the same step
    // a second time.
    muiStep = muiRequestedStep;
    EnterStep();
}

// The controller's update (anchor, looseness, time to live) does not run.
void CameraWebRush::UpdateActive(float dt)
{
    if (muiRequestedStep != muiStep) {
        // The old step is left while muiStep still names it, and before the request is read, since
        // ExitStep may change that request.
        ExitStep();
        muiStep = muiRequestedStep;
        EnterStep();
    }
    switch (muiStep) {
    case WEBRUSHCAMSTEP_FIXE:
        UpdateFixe(dt);
        break;
    case WEBRUSHCAMSTEP_ANIMATED:
        UpdateAnimated(dt);
        break;
    case WEBRUSHCAMSTEP_LOOKTARGET:
        UpdateLookTarget(dt);
        break;
    case WEBRUSHCAMSTEP_FIXETARGET:
        UpdateFixeTarget(dt);
        break;
    case WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET:
        UpdateAnimatedLookTarget(dt);
        break;
    case WEBRUSHCAMSTEP_3DRANIMATED:
        Update3drAnimated(dt);
        break;
    case WEBRUSHCAMSTEP_ANIMATEDWITHSPEED:
        UpdateAnimatedWithSpeed(dt);
        break;
    default:
        break;
    }
}

void CameraWebRush::UpdateActiveOut(float dt)
{
    // While the camera is being replaced the last step stays in force and new requests are not
    // taken up. Steps without a case here leave the camera standing.
    switch (muiStep) {
    case WEBRUSHCAMSTEP_ANIMATED: {
        // The position blend only, relative to the hero.
        const float f = AnimatedBlend(dt);
        const BXVector3 hero = HeroPosition();
        const BoneFrame camera = ReadBone(muiBoneAnimatedCamera);
        const BXVector3 pos = mStartPos + (camera.mPos - hero - mStartPos) * f + hero;
        GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
        break;
    }
    case WEBRUSHCAMSTEP_3DRANIMATED:
        // When the roll does not follow the body, the camera stays where it was last placed
        // instead of being updated on the way out.
        if (!mbNoRollFollow)
            Update3drAnimated(dt);
        break;
    case WEBRUSHCAMSTEP_LOOKTARGET:
        UpdateLookTarget(dt);
        break;
    default:
        break;
    }
}

// The controller's ExitActive does not run: the object stays as it is.
void CameraWebRush::ExitActive()
{
    // Lets the running step remove its own lens settings before the general restore is sent.
    ExitStep();
    CameraManagerCameraProperties::RestoreData restore{PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0),
                                                       kLensRestoreTime};
    if (gpAPILogic != nullptr && CameraManager::smhMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyRestore, &restore);
    const float inf = std::numeric_limits<float>::infinity();
    // From now until the next pan message, a request for the pan point returns an infinite point.
    // mLookTarget keeps its last value.
    mPanRecord.mPoint = BXVector3(inf, inf, inf);
}

void CameraWebRush::EnterTransition(CamTransition* transition)
{
    // Each animated or orbiting step does its own blending from the holder's view, so the
    // transition has no blend of its own to run.
    transition->muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

// Nothing to blend: the output is the camera's own view.
bool CameraWebRush::UpdateTransition(float, CamTransition* transition)
{
    BXMatrix3 axes;
    GetOwnFrame(transition->mOutputPos, axes);
    transition->mOutputRight = axes.GetRight();
    transition->mOutputUp = axes.GetUp();
    transition->mOutputFront = axes.GetAt();
    return false;
}

void CameraWebRush::ExitTransition() {}

// --- Steps ----------------------------------------------------------------------------------------

void CameraWebRush::EnterStep()
{
    switch (muiStep) {
    case WEBRUSHCAMSTEP_ANIMATED:
        EnterAnimated();
        break;
    case WEBRUSHCAMSTEP_LOOKTARGET:
        EnterLookTarget();
        break;
    case WEBRUSHCAMSTEP_FIXETARGET:
        EnterFixeTarget();
        break;
    case WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET:
        EnterAnimatedLookTarget();
        break;
    case WEBRUSHCAMSTEP_3DRANIMATED:
        Enter3drAnimated();
        break;
    case WEBRUSHCAMSTEP_ANIMATEDWITHSPEED:
        EnterAnimatedWithSpeed();
        break;
    default:
        break;
    }
}

void CameraWebRush::ExitStep()
{
    switch (muiStep) {
    case WEBRUSHCAMSTEP_ANIMATED:
        ClearFovSetting();
        break;
    case WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET:
        // Leaving this step always leads to LOOKTARGET, whichever step was asked for. UpdateActive
        // reads the request after this call and so enters LOOKTARGET, and a different step has to
        // be requested again.
        muiRequestedStep = WEBRUSHCAMSTEP_LOOKTARGET;
        ClearFovSetting();
        break;
    case WEBRUSHCAMSTEP_ANIMATEDWITHSPEED:
        PostFXManager::ClearBokeh(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0), kBokehKind, false, 0);
        break;
    default:
        break;
    }
}

void CameraWebRush::UpdateFixe(float)
{
    BXMatrix3 holder;
    BXVector3 holderPos;
    HolderFrame(holder, holderPos);
    Place(holder, holderPos);
}

void CameraWebRush::EnterAnimated()
{
    BXVector3 holderPos;
    HolderFrame(mStartFrame, holderPos);
    // Stored relative to the reference bone, so the starting point travels with the hero during
    // the blend instead of staying behind in the world.
    mStartPos = holderPos - ReadBone(muiBoneReference).mPos;
    // In this step mSpherical holds plain offsets along the camera's right, up and forward axes,
    // not angles, so values from an orbiting step must not carry over. Offsets and rotations sent
    // before the step begins are dropped here as well.
    mWantedSpherical = BXVector3(0.0f, 0.0f, 0.0f);
    mSpherical = BXVector3(0.0f, 0.0f, 0.0f);
    mWantedOrientationOffset = BXMatrix3::sIdentity;
    mOrientationOffset = BXMatrix3::sIdentity;
    mfStepTime = 0.0f;
}

// Advances the step timer, so it may be called just once per update. The blend takes half a
// second: after 0.25 s the curve is read at 2 * 0.25 = 0.5.
float CameraWebRush::AnimatedBlend(float dt)
{
    mfStepTime += dt;
    float f = Bezier(std::clamp(kBlendSpeed * mfStepTime, 0.0f, 1.0f));
    if (mbSnap) {
        f = 1.0f;
        // Moves the timer to the end of the blend as well. Without it the next update would fall
        // back to an earlier point on the curve once the snap flag is cleared.
        mfStepTime = 1.0f / kBlendSpeed;
        mbSnap = 0;
    }
    return f;
}

void CameraWebRush::UpdateAnimated(float dt)
{
    const float f = AnimatedBlend(dt);
    const BXVector3 r = ReadBone(muiBoneReference).mPos;
    const BoneFrame camera = ReadBone(muiBoneAnimatedCamera);
    // Blended relative to the reference bone: a factor of 0 gives the start offset carried along
    // with the bone, and 1 gives exactly the animated camera bone.
    BXVector3 pos = mStartPos + (camera.mPos - r - mStartPos) * f + r;
    BXMatrix3 frame = LerpRows(mStartFrame, camera.mAxes, f);
    mOrientationOffset = MathUtil::DoProportionalInterpolationOri(dt, mOrientationOffset, mWantedOrientationOffset,
                                                                  kAnimatedRotationGain);
    mSpherical.x = Prop(dt, mSpherical.x, mWantedSpherical.x, kAnimatedOffsetGain);
    mSpherical.y = Prop(dt, mSpherical.y, mWantedSpherical.y, kAnimatedOffsetGain);
    mSpherical.z = Prop(dt, mSpherical.z, mWantedSpherical.z, kAnimatedOffsetGain);
    // The offset follows the blended axes before the extra rotation is applied, so turning the
    // view does not swing the camera's position.
    pos = pos + frame.GetRight() * mSpherical.x + frame.GetUp() * mSpherical.y + frame.GetAt() * mSpherical.z;
    // Multiplied from the left, the offset turns the camera about its own axes rather than the
    // world's.
    frame = mOrientationOffset * frame;
    Place(frame, pos);
}

void CameraWebRush::EnterLookTarget()
{
    // Automatic turning is on at the start and lasts until the first camera input.
    mbPlayerControl = 0;
    mfCollisionRatio = 1.0f;
    RelativeStart(ReadBone(muiBoneLookPivot).mPos);
    BXVector3 own;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &own);
    mSmoothedPivotOffset = own - ReadBone(muiBoneReference).mPos;
    // Identity as the goal makes the view end up looking straight at the pivot, however it was
    // aimed at the start.
    mWantedOrientationOffset = BXMatrix3::sIdentity;
}

void CameraWebRush::UpdateLookTarget(float dt)
{
    const BXVector3 b = ReadBone(muiBoneLookPivot).mPos;
    const float d = (ReadBone(muiBoneAnimatedCamera).mPos - b).Length();
    // The vector to the target is reversed and given the bone's distance, which puts the camera
    // behind the pivot with the target beyond it. With the pivot at the origin, the target at
    // (-10, 0, 0) and d = 4, the wanted place is (4, 0, 0): yaw 0, pitch 0, distance 4. A target
    // on the pivot gives zeros.
    BXVector3 v = mLookTarget - b;
    if (v.SquaredLength() > 0.0f)
        v.SetLength(-d);
    mWantedSpherical = GetSphericalPos(v);

    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    x = -x;
    y = -y;
    if (x != 0.0f || y != 0.0f) {
        // The flag stays set when the stick is released, so the view remains where the player left
        // it. Entering the step again or a message clears it.
        mbPlayerControl = 1;
        mSpherical.x += x * kLookTargetTurnSpeed * dt;
        mSpherical.y = std::clamp(mSpherical.y + y * kLookTargetTurnSpeed * dt, -kPitchLimit, kPitchLimit);
    }
    // Scaling the time step speeds up every easing below at once when the pivot drifts toward the
    // edge of the screen. The player's own turn above uses the plain step and keeps its speed.
    const float k = dt * GetLookTargetIntSpeedMultiplyer(b);
    if (!mbPlayerControl) {
        mSpherical.x = PropAngle(k, mSpherical.x, mWantedSpherical.x, kOrbitAngleGain);
        mSpherical.y = PropAngle(k, mSpherical.y, mWantedSpherical.y, kOrbitAngleGain);
        mSpherical.z = Prop(k, mSpherical.z, mWantedSpherical.z, kOrbitDistanceGain);
    }
    // Runs in both modes. Under player control it is all that keeps the distance following the
    // animated camera bone.
    mSpherical.z = Prop(k, mSpherical.z, d, kOrbitBoneDistanceGain);
    mOrientationOffset =
        MathUtil::DoProportionalInterpolationOri(k, mOrientationOffset, mWantedOrientationOffset, kOrbitAngleGain);

    const BXVector3 p = b + Direction(mSpherical.x, mSpherical.y) * mSpherical.z;
    const BXVector3 b2 = ReadBone(muiBoneLookPivot).mPos;
    // Smooths the offset from the pivot rather than the world position, so the camera lags behind
    // turns but not behind the hero's own movement.
    mSmoothedPivotOffset = MathUtil::DoProportionalVector3Interpolation(k, mSmoothedPivotOffset, p - b2, kPivotGain);
    BXVector3 pos = b2 + mSmoothedPivotOffset;
    HandlePhysicCollision(dt, 1.0f, b, pos, false, nullptr);
    // The orientation comes from the unsmoothed angles, so neither the smoothing nor a collision
    // changes where the camera aims.
    Place(mOrientationOffset * CreateLocalOri(mSpherical), pos);
}

void CameraWebRush::EnterFixeTarget()
{
    RelativeStart(ReadBone(muiBoneReference).mPos + BXVector3(0.0f, kFixeTargetLift, 0.0f));
    // The goal is the present offset, so the aim relative to the pivot is held as it was on entry.
    // A rotation message can still set another goal.
    mWantedOrientationOffset = mOrientationOffset;
}

void CameraWebRush::UpdateFixeTarget(float dt)
{
    const BXVector3 r = ReadBone(muiBoneReference).mPos;
    BXVector3 v = mLookTarget - r;
    // Places the camera on the far side of the bone from the target. If the two coincide, the
    // vector stays zero and the wanted angles and distance become zero.
    if (v.SquaredLength() > 0.0f)
        v.SetLength(-kFixeTargetDistance);
    mWantedSpherical = GetSphericalPos(v);
    mSpherical.x = Prop(dt, mSpherical.x, mWantedSpherical.x, kOrbitAngleGain);
    mSpherical.y = Prop(dt, mSpherical.y, mWantedSpherical.y, kOrbitAngleGain);
    mSpherical.z = Prop(dt, mSpherical.z, mWantedSpherical.z, kOrbitDistanceGain);
    mOrientationOffset =
        MathUtil::DoProportionalInterpolationOri(dt, mOrientationOffset, mWantedOrientationOffset, kOrbitAngleGain);
    BXVector3 pos = r + Direction(mSpherical.x, mSpherical.y) * mSpherical.z;
    const BXMatrix3 frame = mOrientationOffset * CreateLocalOri(mSpherical);
    // The lift follows the view's own up axis, so the framing holds when the view is pitched. It
    // is added before the collision test so that the final position is the one tested.
    pos = pos + frame.GetUp() * kFixeTargetUp;
    HandlePhysicCollision(dt, 1.0f, r, pos, false, nullptr);
    Place(frame, pos);
}

void CameraWebRush::EnterAnimatedLookTarget()
{
    const BXVector3 r = ReadBone(muiBoneReference).mPos;
    BXVector3 holderPos;
    HolderFrame(mStartFrame, holderPos);
    mLookDirection = mStartFrame.GetAt();
    mWallOffset = CameraWallIdle::GetWorldPosOffset(mLookDirection, mWallAxes.GetRow(0), mWallAxes.GetRow(2));
    mStartPos = holderPos + mWallOffset - r;
    mfStepTime = 0.0f;
    // A look direction with no length cannot be normalised, so the world's forward z axis is used
    // instead.
    if (mWantedLookDirection.Length() <= kEpsilon)
        mWantedLookDirection = BXVector3(0.0f, 0.0f, 1.0f);
    else
        mWantedLookDirection.Normalize();
}

void CameraWebRush::UpdateAnimatedLookTarget(float dt)
{
    mfStepTime += dt;
    const BXVector3 r = ReadBone(muiBoneReference).mPos;
    const BoneFrame camera = ReadBone(muiBoneAnimatedCamera);
    const float f = Bezier(std::clamp(kBlendSpeed * mfStepTime, 0.0f, 1.0f));
    BXVector3 pos = mStartPos + (camera.mPos - r - mStartPos) * f;
    const BXMatrix3 frame = LerpRows(mStartFrame, camera.mAxes, f);
    const float time = mCue.GetTime(kLookCue);
    const float duration = mCue.GetDuration(kLookCue);
    // No skeletal animation on the cue: the look is where the cue ends.
    const float fraction = duration <= kEpsilon ? 1.0f : std::clamp(time / duration, 0.0f, 1.0f);
    // Each update covers a fraction of what is left, not of the whole way, so the turn quickens
    // toward the end of the cue. Fractions of 0.25 and then 0.5 leave 0.75 and then 0.375 of the
    // difference. At a fraction of 1 the wanted direction is reached.
    mLookDirection = mLookDirection + (mWantedLookDirection - mLookDirection) * fraction;
    mWallOffset = CameraWallIdle::GetWorldPosOffset(mLookDirection, mWallAxes.GetRow(0), mWallAxes.GetRow(2));
    mWallOffset.y += kLookWallLift;
    // The wall offset is computed anew from the turning look and added outside the blend, so the
    // position shifts around the wall as the view turns.
    pos = pos + r + mWallOffset;
    const BXVector3 up = frame.GetUp();
    // Only the up axis comes from the blended frame. The forward axis is the turning look
    // direction, not that of the animated bone.
    GLAPIGameObj::SetPosAt(mhSelf, nullptr, &up, &mLookDirection, &pos);
}

void CameraWebRush::Enter3drAnimated()
{
    mbPlayerControl = 0;
    const BXVector3 p = ReadBone(muiBoneLookPivot).mPos;
    RelativeStart(p);
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    // True when the hero's up or forward axis is within about 53 degrees of vertical, as cos 53 is
    // 0.6. A forward axis that points up counts too, as on a climb.
    const bool upright = hero.GetRow(1).y > kUprightY || hero.GetRow(2).y > kUprightY;
    mbNoRollFollow = muiLandingKind == kSpecialLanding || !upright ? 1 : 0;
    // Kept relative to the reference bone, so the later easing smooths the pivot's motion within
    // the body and not the hero's travel.
    mPivotOffset = p - ReadBone(muiBoneReference).mPos;
    mfRoll = kNotStarted;
    mfRollSide = 0.0f;
    // The framing offset starts from zero with each entry, so it has to be sent after the step has
    // begun.
    mFramingOffset = BXVector3(0.0f, 0.0f, 0.0f);
}

void CameraWebRush::Update3drAnimated(float dt)
{
    // The hero answers with a full word.
    uint32_t moduleType = kMainModuleQueryPreset;
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroGetMainModuleType, &moduleType);
    // On the ground module the update stops before anything is changed, and the camera stays where
    // it was last placed. If there is no hero to ask, the preset value stands.
    if (moduleType == kMainModuleGround)
        return;

    const BXVector3 p = ReadBone(muiBoneLookPivot).mPos;
    const BoneFrame camera = ReadBone(muiBoneAnimatedCamera);
    const BXVector3 r = ReadBone(muiBoneReference).mPos;
    mPivotOffset = MathUtil::DoProportionalVector3Interpolation(dt, mPivotOffset, p - r, k3drPivotGain);
    BXVector3 ownRight, ownUp, ownAt;
    GLAPIGameObj::GetPos(mhSelf, nullptr, &ownRight, &ownUp, &ownAt, nullptr);
    // The framing offset is laid along the camera's axes as placed by the previous update, so it
    // shifts the picture sideways, up or in depth whatever the heading.
    const BXVector3 pivot =
        r + mPivotOffset + ownRight * mFramingOffset.x + ownUp * mFramingOffset.y + ownAt * mFramingOffset.z;

    const float d = (camera.mPos - pivot).Length();
    BXVector3 v = mLookTarget - pivot;
    v.SetLength(-d);
    mWanted3drSpherical = GetSphericalPos(v);

    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    x = -x;
    y = -y;
    // Input is ignored while locked, and the automatic turn below goes on.
    if ((x != 0.0f || y != 0.0f) && !mbInputLock) {
        mbPlayerControl = 1;
        mSpherical.x += x * k3drTurnSpeed * dt;
        mSpherical.y = std::clamp(mSpherical.y + y * k3drTurnSpeed * dt, -kPitchLimit, kPitchLimit);
    }
    if (!mbPlayerControl) {
        mSpherical.x = PropAngle(dt, mSpherical.x, mWanted3drSpherical.x, mfRotationRate);
        mSpherical.y = PropAngle(dt, mSpherical.y, mWanted3drSpherical.y, mfRotationRate);
    }
    // The distance is eased even under player control, which only takes over the two angles. The
    // optional range is applied after the easing, so it holds in every update.
    mSpherical.z = Prop(dt, mSpherical.z, mWanted3drSpherical.z * fHackDistanceRatio, mfRotationRate);
    if (mbDistanceClamp)
        mSpherical.z = std::clamp(mSpherical.z, mfDistanceMin, mfDistanceMax);
    // The offset fades to identity at the rotation rate the hero sent, so the view ends up facing
    // the pivot.
    mOrientationOffset =
        MathUtil::DoProportionalInterpolationOri(dt, mOrientationOffset, BXMatrix3::sIdentity, mfRotationRate);

    BXVector3 pos = pivot + Direction(mSpherical.x, mSpherical.y) * mSpherical.z;
    BXMatrix3 frame = mOrientationOffset * CreateLocalOri(mSpherical);
    const BXVector3 forward = frame.GetAt();
    // The roll goal has three sources: a set roll mode measures against the world's down and so
    // turns the view over, no-follow measures against the world's up and levels it, and otherwise
    // the animated camera bone's own tilt is taken.
    float a;
    if (muiRollMode)
        a = MathUtil::Get2DVectorAngle(-kWorldUp, frame.GetUp(), forward);
    else if (mbNoRollFollow)
        a = MathUtil::Get2DVectorAngle(kWorldUp, frame.GetUp(), forward);
    else
        a = MathUtil::Get2DVectorAngle(camera.mAxes.GetUp(), kWorldUp, forward);
    // Unwrapped against the side the roll started on.
    const float side = a > 0.0f ? 1.0f : -1.0f;
    // The first update fixes the side. Later angles that cross to the other side are moved by one
    // full turn: a roll that began at 3.0 and now measures -3.1 becomes 3.18 and so continues past
    // the half turn.
    if (mfRollSide == 0.0f)
        mfRollSide = side;
    else if (mfRollSide != side)
        a += side < 0.0f ? skfTwoPi : -skfTwoPi;
    if (mfRoll == kNotStarted) {
        if (mbNoRollFollow) {
            mfRoll = 0.0f;
        } else {
            // A roll that follows the body starts from the holder's present tilt, so the first
            // frame does not jump upright.
            BXVector3 holderUp;
            GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, &holderUp, nullptr,
                                 nullptr);
            mfRoll = MathUtil::Get2DVectorAngle(holderUp, kWorldUp, forward);
        }
    } else {
        // The angle step takes its target within one turn of the roll; the
        // unwrapped target is stated there again so it turns the short way.
        mfRoll = PropAngle(dt, mfRoll, MathUtil::WrapAngle(a), mbNoRollFollow ? kRollGainNoFollow : kRollGain);
    }
    // Turns right and up about the forward axis, which stays as it is, so the roll does not move
    // the aim. At a quarter turn, right becomes the old down and up becomes the old right.
    const float c = std::cos(mfRoll);
    const float s = std::sin(mfRoll);
    const BXVector3 right = frame.GetRight();
    const BXVector3 up = frame.GetUp();
    frame.SetRow(BXMatrix3::kRightRow, right * c - up * s);
    frame.SetRow(BXMatrix3::kUpRow, right * s + up * c);
    HandlePhysicCollision(dt, 1.0f, ReadBone(muiBoneCollision).mPos, pos, false, nullptr);
    Place(frame, pos);
}

void CameraWebRush::EnterAnimatedWithSpeed()
{
    BXVector3 holderPos;
    HolderFrame(mStartFrame, holderPos);
    mStartPos = holderPos;
    // Only the orientation offset from this call lasts, because the update overwrites the angles
    // and distance from the bone each time.
    RelativeStart(HeroPosition());
}

void CameraWebRush::UpdateAnimatedWithSpeed(float dt)
{
    const BXVector3 h = HeroPosition();
    const BoneFrame camera = ReadBone(muiBoneAnimatedCamera);
    // The position is taken from the animated bone without easing, so the camera keeps up at any
    // speed. Only the orientation is smoothed.
    const BXVector3 s = GetSphericalPos(camera.mPos - h);
    mSpherical = s;
    // The offset that would reproduce the bone's axes at the present angles. Once the easing
    // arrives, the product with CreateLocalOri is the bone's own orientation.
    const BXMatrix3 target = camera.mAxes * Inverse(CreateLocalOri(s));
    mOrientationOffset = MathUtil::DoProportionalInterpolationOri(dt, mOrientationOffset, target, kWithSpeedGain);
    BXVector3 pos = h + Direction(s.x, s.y) * s.z;
    const BXMatrix3 frame = mOrientationOffset * CreateLocalOri(s);
    // The test runs from the hero's camera bone rather than from the hero's position, and it
    // changes the position only after the orientation has been settled.
    HandlePhysicCollision(dt, 1.0f, ReadBone(muiBoneHeroCamera).mPos, pos, false, nullptr);
    Place(frame, pos);
}
