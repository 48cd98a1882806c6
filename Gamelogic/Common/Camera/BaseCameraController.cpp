/*
 * Runs one camera object that a camera manager controls through messages. Activation stores the
 * manager's record, reads the blend and looseness settings, binds the anchor tracker and sends the
 * lens properties. Each active update then moves the tracker, checks the input that may end the
 * camera, and refreshes the cached anchor frame that other code can ask for. During a blend the
 * object's own frame is the target, and a collision sweep from the point of interest shortens the
 * result. Registrations and removals are posted, so the manager deals with them later, while slot
 * queries and lens requests are sent at once because their order and answers matter here.
 */
#include "Gamelogic/Common/Camera/BaseCameraController.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/PositionOffsetType.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SmoothPause_MsgData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// A draw of the shared generator (0 ... 32767) scaled into [0, 1].
constexpr float kRandDrawToUnit = 3.05185e-05f;
// Orbit blend with the holder inside the anchor: start this close.
constexpr float kOrbitInsideAnchorDistance = 0.1f;
// Collision: below this length the look line counts as zero, below the
// second no query is made; the sphere query's own sweep.
constexpr float kCollisionZeroLength = 1e-6f;
constexpr float kCollisionMinLength = 0.001f;
constexpr float kSphereSweepLength = 0.001f;
constexpr uint32_t kCollisionObjectMask = 4;
constexpr uint32_t kCollisionEnvironmentMask = 2;
// The ratio recovers at twice the rate given.
constexpr float kCollisionRecoveryFactor = 2.0f;
// Compared with a squared length, so a maximum lag of about 0.001 or less counts as no looseness.
constexpr float kLagEpsilon = 1e-6f;
// Anchor answer of 0x71C8D049: three axes each padded to four floats, then
// the position.
constexpr size_t kAnchorPosOriFloats = 15;
// Gyroscope: speeds come in turns per second; near straight up or down the
// yaw follows the other axis; looking down turns slower.
constexpr float kGyroNearVertical = 0.15708f;
constexpr float kGyroDownPitchFactor = 0.8f;

// Used for blends, which get no time step in their message; the other updates take dt from the
// message data. Without an engine the step is 0 and a blend stands still.
float CameraDelta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

float Input(uint32_t index, uint32_t mask)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, mask) : 0.0f;
}

// The offset is in bytes, and the three floats lie next to each other: offset 16 reads at 16, 20
// and 24.
BXVector3 ReadVector(const BaseArgs* args, size_t offset)
{
    if (args == nullptr)
        return BXVector3();
    return BXVector3(args->ReadField<float>(offset, 0.0f), args->ReadField<float>(offset + 4, 0.0f),
                     args->ReadField<float>(offset + 8, 0.0f));
}

// The axes are the rows of the matrix. The blends here rely on that, since they build matrices
// from separate axes and take the result apart with GetRight, GetUp and GetAt.
BXMatrix3 Axes(const BXVector3& right, const BXVector3& up, const BXVector3& front)
{
    BXMatrix3 axes;
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, front);
    return axes;
}

// Posted to the first flush phase rather than sent, so the manager's slots do not change in the
// middle of the camera's own update or message handling.
void PostToManager(uint32_t id, const RegisterCamData& request)
{
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, &request, sizeof(request),
                            ENGINE_STATE_FLUSH_PHASE_0);
}

// Priority and layer are left open, so the handle alone names the camera and the caller need not
// know which slot it holds.
void PostUnregistration(GameObjHandle camera)
{
    PostToManager(CameraMsg::kUnregister, RegisterCamData{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, camera,
                                                          CAMERA_TRANSITION_NEGOTIATE});
}

bool InputDown(uint32_t index, uint32_t mask)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(index, mask);
}

// The data pointer carries no type, so T must be exactly what the asker reads; that is why callers
// name uint8_t or float outright. A null pointer gets no answer, but the message still counts as
// handled.
template <class T>
void Answer(void* data, T value)
{
    if (data != nullptr)
        *static_cast<T*>(data) = value;
}

} // namespace

// With deactivateWhenInactive the object sleeps from the start; EnterActive or
// CreateTimeToLiveTimer wakes it. mhSelf is set in the initialiser list because SwitchOwnObject in
// the body already needs it.
BaseCameraController::BaseCameraController(const BaseArgs* args, bool deactivateWhenInactive)
    : BaseObject(0, args, false, 1), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr)),
      mbDeactivateWhenInactive(deactivateWhenInactive ? 1 : 0), mPointOfInterestOffset(0.0f, 1.0f, 0.0f),
      mAnchorBlendStartAxes(BXMatrix3::sZero), mTransitionOrientation(BXMatrix3::sIdentity),
      mAnchorAxes(BXMatrix3::sIdentity)
{
    mLooseness.mfOverrideTimeLeft = kNoLoosenessOverride;
    if (mbDeactivateWhenInactive)
        SwitchOwnObject(false);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kCameraGroupId);
}

// A camera that goes while active takes itself out of the manager's slots.
BaseCameraController::~BaseCameraController()
{
    // Comes before the record test because a timer or a hero pause can exist while the camera is
    // not active, and both must end with the object.
    ReleaseTimeToLiveTimer();
    if (mpManagerRecord == nullptr)
        return;
    PostUnregistration(mhSelf);
    mpManagerRecord = nullptr;
}

void BaseCameraController::Init()
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kGlobalParamsName);
    if (resource == kNoResourceHandle)
        return;
    GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    // Keeps the address of the block's data pointer, not the data. GetGlobalParams follows it on
    // each call, so it sees the new data if the block's pointer changes. It stays null if the
    // resource is not found, and the gyroscope code then adds nothing.
    mppGlobalParams = block != nullptr ? &block->mpData : nullptr;
}

const BaseArgs* BaseCameraController::GetGlobalParams() const
{
    return mppGlobalParams != nullptr ? *mppGlobalParams : nullptr;
}

void BaseCameraController::PostInit()
{
    UpdateInfo();
}

// --- Messages ---------------------------------------------------------------------

uint32_t BaseCameraController::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CameraMsg::kMayRegister:
        Answer<uint8_t>(data, MayRegister() ? 1 : 0);
        return 1;
    case CameraMsg::kHandsOverOrientation: {
        const int32_t handOver = GetArgs() != nullptr ? GetArgs()->ReadField<int32_t>(kArgHandOverOrientation, 0) : 0;
        Answer<uint8_t>(data, handOver > 0 ? 1 : 0);
        return 1;
    }
    case CameraMsg::kOutgoingTransitionKind:
        Answer<uint8_t>(data, muiPreferredOutgoingTransition);
        return 1;
    case CameraMsg::kGetImposedBlendTime:
        Answer<float>(data, mfImposedNextBlendTime);
        return 1;
    case CameraMsg::kSetBlendTime:
        if (data != nullptr)
            mfBlendTime = *static_cast<const float*>(data);
        return 1;
    case CameraMsg::kGetBlendTime:
        Answer<float>(data, mfBlendTime);
        return 1;
    case CameraMsg::kActivate:
        // The record has to be in place before EnterActive, because SetCameraProperties does
        // nothing without it. The blending-out flag is cleared here, as it would otherwise survive
        // from the camera's last time on screen.
        mpManagerRecord = static_cast<CameraManagerRecord*>(data);
        mbUpdatingOut = 0;
        EnterActive();
        return 1;
    case CameraMsg::kDeactivate:
        // ExitActive runs while the record is still set; from the next line on, collision and lens
        // code treat the camera as inactive.
        ExitActive();
        mpManagerRecord = nullptr;
        return 1;
    // Separate from deactivation: a camera can stop being the active one and keep its timer and
    // lens properties. Those go only here, when it loses its registration.
    case CameraMsg::kEvicted:
        OnUnregistered();
        return 1;
    case CameraMsg::kSwitchPending:
        HandleCameraControllerSwitchPending(static_cast<ActiveCameraChangedData*>(data));
        return 1;
    case CameraMsg::kUpdateBeforeSwitch:
        UpdateBeforeCameraSwitch(data != nullptr ? *static_cast<const float*>(data) : 0.0f);
        return 1;
    case CameraMsg::kUpdateActive:
        UpdateActive(data != nullptr ? *static_cast<const float*>(data) : 0.0f);
        return 1;
    case CameraMsg::kUpdateActiveOut:
        // Stays set until the next kActivate. While it is set, HandlePlayAndMove takes an anchor
        // jump at once instead of easing it.
        mbUpdatingOut = 1;
        UpdateActiveOut(data != nullptr ? *static_cast<const float*>(data) : 0.0f);
        return 1;
    case CameraMsg::kEnterTransition:
        mbInTransition = 1;
        if (data != nullptr)
            EnterTransition(static_cast<CamTransition*>(data));
        return 1;
    // A result of 1 means the blend needs more updates, 0 means it is finished. A missing
    // transition therefore reads as finished.
    case CameraMsg::kUpdateTransition:
        if (data == nullptr)
            return 0;
        return UpdateTransition(CameraDelta(), static_cast<CamTransition*>(data)) ? 1 : 0;
    case CameraMsg::kExitTransition:
        mbInTransition = 0;
        ExitTransition();
        return 1;
    case CameraMsg::kIsInTransition:
        Answer<uint8_t>(data, mbInTransition);
        return 1;
    case CameraMsg::kIsUpdatingOut:
        Answer<uint8_t>(data, mbUpdatingOut);
        return 1;
    case CameraMsg::kGetCameraInput:
        if (data != nullptr) {
            float* input = static_cast<float*>(data);
            GetCameraInput(input[0], input[1], true);
        }
        return 1;
    case CameraMsg::kGetAnchor:
        Answer<GameObjHandle>(data, mhAnchor);
        return 1;
    case CameraMsg::kGetPointOfInterest:
        if (data != nullptr)
            GetPointOfInterestPos(*static_cast<BXVector3*>(data));
        return 1;
    case CameraMsg::kGetAnchorPosOri:
        if (data != nullptr)
            WriteAnchorPosOri(static_cast<float*>(data));
        return 1;
    case CameraMsg::kEnableLooseness:
        if (data != nullptr)
            mAnchorTracker.EnableLooseness(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case CameraMsg::kSetLooseness:
        // The message record begins with kLoosenessRecordSkip floats that are not looseness
        // values, so SetLooseness gets a pointer past them.
        if (data != nullptr)
            SetLooseness(static_cast<const float*>(data) + kLoosenessRecordSkip);
        return 1;
    case CameraMsg::kCreateTimeToLive:
        if (data != nullptr)
            CreateTimeToLiveTimer(*static_cast<const float*>(data));
        return 1;
    case CameraMsg::kApplyPlayAndMove:
        if (data != nullptr) {
            const ApplyPlayAndMove_MsgData move = *static_cast<const ApplyPlayAndMove_MsgData*>(data);
            HandlePlayAndMove(move.mOri, move.mTarget);
        }
        return 1;
    case CameraMsg::kSetCameraProperties:
        if (mpManagerRecord != nullptr)
            SetCameraProperties();
        return 1;
    case CameraMsg::kRestartTimeToLiveOnInput:
        if (data != nullptr)
            mbRestartTimeToLiveOnInput = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
        return 1;
    case GOTimer::kMsgTimerFired:
        // Handled at the flush point now processed, outside the timer walk.
        if (data != nullptr && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhSelf, nullptr, CameraMsg::kTimeToLiveFired, data, sizeof(GOTimer::Message),
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case CameraMsg::kTimeToLiveFired:
        // The id is checked, so a timer message carrying another id neither unregisters the camera
        // nor touches its timer.
        if (data != nullptr && static_cast<const GOTimer::Message*>(data)->id == kTimeToLiveTimerId) {
            PostUnregistration(mhSelf);
            ReleaseTimeToLiveTimer();
        }
        return 1;
    case CameraMsg::kRefresh:
        // An inactive camera just gets its looseness back from the arguments. The active one goes
        // through EnterActive again, which also rebinds the anchor, snaps the anchor frame and
        // resends the lens properties.
        ResetLoosenessInfo();
        if (mpManagerRecord != nullptr && CameraManager::GetActiveCamHandle() == mhSelf)
            EnterActive();
        return 1;
    case TriggerUtil::kMsgDoAction:
        return HandleAction(static_cast<const ActionContext*>(data));
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

// Eleven values: return rates, maximum lags, directions, one unused, then
// the override time left.
void BaseCameraController::SetLooseness(const float* values)
{
    mLooseness.mReturnRates = BXVector3(values[0], values[1], values[2]);
    mLooseness.mMaxLags = BXVector3(values[3], values[4], values[5]);
    mLooseness.mDirections = BXVector3(values[6], values[7], values[8]);
    mLooseness.mfUnused = values[9];
    // Counted down in AdjustForCamLoosness; when it runs out, the values set here give way to
    // those in the arguments.
    mLooseness.mfOverrideTimeLeft = values[10];
}

void BaseCameraController::WriteAnchorPosOri(float* out)
{
    // The caller's buffer must hold 15 floats: right at 0 to 2, up at 4 to 6, front at 8 to 10,
    // position at 12 to 14, with zeros at 3, 7 and 11. After the position the index is 15, so the
    // test in the loop stops a sixteenth float from being written past the end.
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnchorPosOri(pos, ori);
    const BXVector3 values[] = {ori.GetRight(), ori.GetUp(), ori.GetAt(), pos};
    size_t at = 0;
    for (const BXVector3& v : values) {
        out[at++] = v.x;
        out[at++] = v.y;
        out[at++] = v.z;
        if (at < kAnchorPosOriFloats)
            out[at++] = 0.0f;
    }
}

bool BaseCameraController::MayRegister() const
{
    // Draws anew on each call, so two questions can get different answers; ask once and keep the
    // result. With 0.25, draws 0 to 8191 are accepted, since 8191 scales to about 0.24998 and 8192
    // to just over 0.25. Zero needs its own test because a draw of 0 would pass the comparison.
    const float probability = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgRegisterProbability, 1.0f) : 1.0f;
    if (probability == 1.0f)
        return true;
    if (probability == 0.0f)
        return false;
    return static_cast<float>(MathUtil::smRandGen.Rand()) * kRandDrawToUnit <= probability;
}

// --- Life while active ---------------------------------------------------------------

void BaseCameraController::UpdateInfo()
{
    // Runs on each EnterActive and overwrites the blend time, so a value given by kSetBlendTime
    // must arrive after activation to count. Without arguments the old blend values stay, but a
    // running anchor blend still ends.
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        mfBlendTime = args->ReadField<float>(kArgBlendTime, 0.0f);
        mfBlendCurve1 = args->ReadField<float>(kArgCurveControl1, 0.0f);
        mfBlendCurve2 = args->ReadField<float>(kArgCurveControl2, 0.0f);
        mfImposedNextBlendTime = args->ReadField<float>(kArgImposedBlendTime, kNoImposedBlendTime);
    }
    mfAnchorBlendTimeLeft = 0.0f;
    mfAnchorBlendDuration = kAnchorBlendDuration;
    ResetLoosenessInfo();
}

void BaseCameraController::AnchorToObj()
{
    // The hero is taken only when no anchor is set, and is then kept: later activations reuse the
    // stored handle.
    if (mhAnchor == kNoGameObjHandle)
        mhAnchor = PlayerData::smPlayerInfo.mhHero;
    mAnchorTracker.Init(mhAnchor, muiAnchorBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    mAnchorTracker.GetTruePos(mPointOfInterestBase);
}

void BaseCameraController::EnterActive()
{
    // The order matters. UpdateInfo loads the looseness that SetAnchorLoosenessData passes on, and
    // AnchorToObj must bind the tracker before its position is read. The time step of 0 makes
    // UpdateAnchorPosOri snap, so the camera does not start by easing from an anchor frame left
    // over from its last use.
    if (mbDeactivateWhenInactive)
        SwitchOwnObject(true);
    UpdateInfo();
    AnchorToObj();
    UpdateAnchorPosOri(0.0f);
    SetAnchorLoosenessData();
    SetCameraProperties();
}

void BaseCameraController::UpdateActive(float dt)
{
    float x = 0.0f;
    float y = 0.0f;
    // The stick is read last, so it costs nothing unless a restart is wanted and a timer exists.
    // As long as the player steers, the time to live starts over each frame.
    if (mbRestartTimeToLiveOnInput && muiTimeToLiveTimer != kNoTimer && GetCameraInput(x, y, false)) {
        GLAPIGameObj::TimerReset(muiTimeToLiveTimer);
        GLAPIGameObj::TimerStart(muiTimeToLiveTimer);
    }
    // Moves the tracker first, since UpdateAnchorPosOri reads its position. The other way round,
    // the cached frame would trail by one update.
    AdjustForCamLoosness(dt);
    CheckUnregisterCamOnInput();
    UpdateAnchorPosOri(dt);
}

void BaseCameraController::UpdateBeforeCameraSwitch(float dt)
{
    UpdateActive(dt);
}

void BaseCameraController::UpdateActiveOut(float dt)
{
    // An outgoing camera keeps the full update, so it still follows its anchor and can still be
    // unregistered by input while it blends out.
    UpdateActive(dt);
}

void BaseCameraController::ExitActive()
{
    if (mbDeactivateWhenInactive)
        SwitchOwnObject(false);
}

void BaseCameraController::OnUnregistered()
{
    ReleaseTimeToLiveTimer();
    // Finds the camera's priority by asking the manager, so it clears something only if the
    // manager still answers with a slot at this moment.
    ClearCameraProperties();
    mbUnregisterOnInput = 0;
}

void BaseCameraController::HandleCameraControllerSwitchPending(ActiveCameraChangedData*) {}

void BaseCameraController::ExitTransition() {}

void BaseCameraController::SwitchOwnObject(bool on) const
{
    GLAPIGameObj::Activate(mhSelf, nullptr, on ? 1 : 0);
}

// --- Transitions -------------------------------------------------------------------------

void BaseCameraController::NegociateTransitionType(CameraTransitions_e& kind)
{
    // Replaces just the open request; a kind the requester named outright is kept.
    if (kind == CAMERA_TRANSITION_NEGOTIATE)
        kind = static_cast<CameraTransitions_e>(muiPreferredIncomingTransition);
}

void BaseCameraController::EnterTransition(CamTransition* transition)
{
    CameraTransitions_e kind = static_cast<CameraTransitions_e>(transition->muiTransitionType);
    NegociateTransitionType(kind);
    // The settled kind is written back because UpdateTransition switches on it in every later
    // call.
    transition->muiTransitionType = kind;
    mfTransitionElapsed = 0.0f;
    mfTransitionRemaining = 0.0f;
    mTransitionOrientation = Axes(transition->mSourceRight, transition->mSourceUp, transition->mSourceFront);
    if (kind != CAMERA_TRANSITION_ORBIT)
        return;
    // An orbit blend works in polar form around the point of interest: distance, pitch measured
    // from straight up, and yaw measured from the Z axis. A source offset of (0, 3, 4) gives
    // distance 5, a pitch of acos(0.6), about 53 degrees, and yaw 0.
    const BXVector3 unitY(0.0f, 1.0f, 0.0f);
    const BXVector3 unitZ(0.0f, 0.0f, 1.0f);
    const GameObjHandle holder = PlayerData::smPlayerInfo.mhCameraHolder;
    if (IsObjectInAnchorBSphere(holder)) {
        BXVector3 front;
        GLAPIGameObj::GetPos(holder, nullptr, nullptr, nullptr, &front, nullptr);
        // With the holder inside the anchor's sphere, its place says little about the side it
        // looks from, so the reverse of its view direction is used instead. The clamp keeps a y
        // slightly beyond 1 from rounding out of acos, which would return NaN and spoil every
        // later step of the orbit.
        BXVector3 v = -front;
        mfOrbitDistance = kOrbitInsideAnchorDistance;
        mfOrbitPitch = std::acos(std::clamp(v.y, -1.0f, 1.0f));
        v.y = 0.0f;
        mfOrbitYaw = MathUtil::GetHorizontalAngle(v, unitZ);
        return;
    }
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    BXVector3 v = transition->mSourcePos - poi;
    mfOrbitDistance = v.Length();
    mfOrbitPitch = MathUtil::Get3DVectorAngle(v, unitY);
    v.y = 0.0f;
    mfOrbitYaw = MathUtil::GetHorizontalAngle(v, unitZ);
}

bool BaseCameraController::UpdateTransition(float dt, CamTransition* transition)
{
    switch (transition->muiTransitionType) {
    case CAMERA_TRANSITION_LINEAR:
        return UpdateLinearByTime(dt, transition);
    case CAMERA_TRANSITION_ORBIT:
        return UpdateAngleByTime(dt, transition);
    case CAMERA_TRANSITION_CUT: {
        // A cut copies the camera's own frame once and reports that it is finished, so it ends on
        // its first update.
        BXMatrix3 axes;
        GetOwnFrame(transition->mOutputPos, axes);
        transition->mOutputRight = axes.GetRight();
        transition->mOutputUp = axes.GetUp();
        transition->mOutputFront = axes.GetAt();
        return false;
    }
    default:
        return false;
    }
}

bool BaseCameraController::UpdateLinearByTime(float dt, CamTransition* transition)
{
    mfTransitionElapsed += dt;
    BXVector3 targetPos;
    BXMatrix3 targetAxes;
    // Read again each update, so the blend heads for where the camera is now, not where it was
    // when the blend began.
    GetOwnFrame(targetPos, targetAxes);
    // A blend time of 0 gives u = 1, so the first update lands on the target. With control values
    // 0 and 1 the curve starts slowly: u = 0.25 gives f of about 0.156, and u = 0.5 gives 0.5.
    // Control values of 1/3 and 2/3 would make f equal to u.
    const float u = mfBlendTime > 0.0f ? std::min(mfTransitionElapsed / mfBlendTime, 1.0f) : 1.0f;
    const float v = 1.0f - u;
    // A cubic Bezier from 0 to 1 shaped by the two control values.
    const float f = 3.0f * mfBlendCurve1 * v * v * u + 3.0f * mfBlendCurve2 * v * u * u + u * u * u;
    BXMatrix3 output;
    output.Slerp(Axes(transition->mSourceRight, transition->mSourceUp, transition->mSourceFront), targetAxes, f);
    transition->mOutputRight = output.GetRight();
    transition->mOutputUp = output.GetUp();
    transition->mOutputFront = output.GetAt();
    transition->mOutputPos = transition->mSourcePos + (targetPos - transition->mSourcePos) * f;
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    // Swept from the point of interest rather than from the source, since the straight path
    // between two cameras can pass through walls even when both ends are clear.
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    return f < 1.0f;
}

// Each frame moves the fraction dt / remaining of what is left, so the view
// reaches the moving target exactly when the blend time has passed.
bool BaseCameraController::UpdateAngleByTime(float dt, CamTransition* transition)
{
    BXVector3 targetPos;
    BXMatrix3 targetAxes;
    GetOwnFrame(targetPos, targetAxes);
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    // The target is put into the same polar form as in EnterTransition; the two must measure their
    // angles from the same axes, or the differences below mean nothing.
    BXVector3 v = targetPos - poi;
    const float distance = v.Length();
    const float pitch = MathUtil::Get3DVectorAngle(v, BXVector3(0.0f, 1.0f, 0.0f));
    v.y = 0.0f;
    const float yaw = MathUtil::GetHorizontalAngle(v, BXVector3(0.0f, 0.0f, 1.0f));
    // Takes the short way round. From 3.0 to -3.0 the plain difference is -6.0; adding a full turn
    // makes it about 0.28, a small step across the seam instead of nearly a whole circle.
    float yawDelta = yaw - mfOrbitYaw;
    if (yawDelta > skfPi)
        yawDelta -= skfTwoPi;
    else if (yawDelta < -skfPi)
        yawDelta += skfTwoPi;

    // Zero means not started yet. The blend time is fetched here and not in EnterTransition, so
    // one set between the two still applies. Later changes do not affect the running blend.
    if (mfTransitionRemaining == 0.0f)
        mfTransitionRemaining = mfBlendTime;
    const float step = std::clamp(mfTransitionElapsed + dt, 0.0f, mfTransitionRemaining);
    // With 1 second to go and steps of 0.25, k is 1/4, 1/3, 1/2 and then 1. For a target that
    // stands still this leaves 75, 50, 25 and 0 percent of the distance, which is even motion.
    const float k = mfTransitionRemaining > 0.0f ? std::min(step / mfTransitionRemaining, 1.0f) : 1.0f;
    mfTransitionRemaining -= step;
    mfTransitionElapsed = 0.0f;

    mfOrbitYaw += yawDelta * k;
    mfOrbitPitch += (pitch - mfOrbitPitch) * k;
    mfOrbitDistance += (distance - mfOrbitDistance) * k;
    BXMatrix3 orientation;
    // Starts from last update's orientation, not from the source, because k is a share of what is
    // left. The result must be saved for the next call.
    orientation.Slerp(mTransitionOrientation, targetAxes, k);
    mTransitionOrientation = orientation;
    transition->mOutputRight = orientation.GetRight();
    transition->mOutputUp = orientation.GetUp();
    transition->mOutputFront = orientation.GetAt();
    // Turns the polar values back into an offset. A pitch of a quarter turn gives no tilt, leaving
    // the offset level. The X turn must come before the Y turn, while the vector still lies along
    // Z; otherwise the tilt would be about the wrong axis.
    BXVector3 offset(0.0f, 0.0f, 1.0f);
    offset.RotateX(skfHalfPi - mfOrbitPitch);
    offset.RotateY(mfOrbitYaw);
    transition->mOutputPos = poi + offset * mfOrbitDistance;
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    // The exact comparison holds: on the last step both numbers in the division are equal, so k is
    // exactly 1.
    return k != 1.0f;
}

void BaseCameraController::GetOwnFrame(BXVector3& pos, BXMatrix3& axes) const
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 front;
    GLAPIGameObj::GetPos(mhSelf, nullptr, &right, &up, &front, &pos);
    axes = Axes(right, up, front);
}

// --- Collision ------------------------------------------------------------------------------

bool BaseCameraController::HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos)
{
    // The query needs a ratio to work with, but the one it leaves belongs to the blended position.
    // Restoring it keeps a wall met during the blend from pulling in the camera's own view
    // afterwards.
    const float saved = mfCollisionRatio;
    const bool hit = HandlePhysicCollision(dt, 1.0f, from, pos, false, nullptr);
    mfCollisionRatio = saved;
    return hit;
}

bool BaseCameraController::HandlePhysicCollision(float dt, float rate, const BXVector3& from, BXVector3& pos,
                                                 bool sphere, PSRayIntersectionOut* out)
{
    // Works on the share of the line from the start to the wanted position that may be used, kept
    // in mfCollisionRatio between calls. The return value says whether something was hit this
    // time; pos can be shortened even on false, while the ratio is still recovering. The record
    // supplies the near plane's distance and radius, so without it nothing is done.
    if (mpManagerRecord == nullptr)
        return false;
    BXVector3 front;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, &front, nullptr);
    // The line is measured to the centre of the near plane, not to the eye, because that is where
    // a wall would be cut open. The offset is taken off again when pos is written.
    const BXVector3 offset = front * mpManagerRecord->mfNear;
    const BXVector3 line = pos + offset - from;
    float length = line.Length();
    BXVector3 direction(0.0f, 0.0f, 1.0f);
    if (length <= kCollisionZeroLength)
        length = 0.0f;
    else
        direction = line / length;
    // Returns with pos and the stored ratio unchanged, as a line this short gives no reliable
    // direction.
    if (length <= kCollisionMinLength)
        return false;

    PSRayIntersectionIn query;
    query.start = from;
    // The sphere form looks all around the start: a tiny sweep with a radius of at least the full
    // length. The fraction along such a sweep says nothing about the view line, so the surface
    // point is asked for and its distance is used below.
    if (sphere) {
        query.rayVector = direction * kSphereSweepLength;
        query.radius = std::max(mpManagerRecord->mfNearPlaneRadius, length);
        query.flags |= PSRayIntersectionIn::kFlagSurfacePoint;
    } else {
        query.rayVector = direction * length;
        query.radius = mpManagerRecord->mfNearPlaneRadius;
    }
    query.objectMask = kCollisionObjectMask;
    query.environmentMask = kCollisionEnvironmentMask;
    // The line starts at or near the anchor, which would otherwise block its own camera.
    query.ignoredObject = mhAnchor;
    PSRayIntersectionOut result;
    const bool hit = gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0;

    // Closes part of the gap to 1 each call. From 0.4 with rate 1 and dt 0.1 it gives 0.4 + 0.6 *
    // 2 * 0.1 = 0.52.
    const float recovered = mfCollisionRatio + (1.0f - mfCollisionRatio) * kCollisionRecoveryFactor * rate * dt;
    if (hit) {
        // A point 3 away on a line of length 4 gives 0.75, the same scale as a hit found along the
        // line.
        if (sphere)
            result.fraction = (BXVector3(result.point) - from).Length() / length;
        // A nearer obstacle takes effect at once, or the view would cut into it. A farther one
        // lets the camera ease outwards, but not past the hit: from a recovered 0.52 with a hit at
        // 0.9 the ratio becomes 0.52, with a hit at 0.5 it stays at 0.5.
        if (result.fraction <= mfCollisionRatio)
            mfCollisionRatio = result.fraction;
        else
            mfCollisionRatio = std::min(recovered, result.fraction);
        if (out != nullptr)
            *out = result;
    } else {
        mfCollisionRatio = std::min(recovered, 1.0f);
    }
    // At a full ratio pos is left exactly as the caller gave it, without rounding from the way
    // there and back.
    if (mfCollisionRatio < 1.0f)
        pos = from + direction * (mfCollisionRatio * length) - offset;
    return hit;
}

// --- Input ----------------------------------------------------------------------------------

bool BaseCameraController::GetCameraInput(float& x, float& y, bool ignoreSelector)
{
    return ReadCameraStick(x, y, ignoreSelector);
}

bool BaseCameraController::ReadCameraStick(float& x, float& y, bool ignoreSelector)
{
    // Both outputs are set on every path, so callers may use them even when the result is false.
    if (smbManualControlActivated == 0) {
        x = 0.0f;
        y = 0.0f;
        return false;
    }
    if (PlayerData::mbIsWebRushSelectorActive && !ignoreSelector) {
        x = Input(kInputSelectorX, kCamMoveMask);
        y = Input(kInputSelectorY, kCamMoveMask);
    } else {
        x = Input(kInputCamMoveX, kCamMoveMask);
        y = Input(kInputCamMoveY, kCamMoveMask);
        // The photo look-around inputs are a fallback, read only if the normal camera axes are
        // both exactly zero.
        if (x == 0.0f && y == 0.0f) {
            x = Input(kInputPhotoLookAroundX, kPhotoLookAroundMask);
            y = Input(kInputPhotoLookAroundY, kPhotoLookAroundMask);
        }
    }
    if (GameManager::smbCameraXAxisInverted)
        x = -x;
    if (GameManager::smbCameraYAxisInverted)
        y = -y;
    // Squared, sign kept: fine control near the centre.
    x = std::fabs(x) * x;
    // Half a stick to the left, -0.5, becomes -0.25, while full deflection stays at 1.
    y = std::fabs(y) * y;
    return x != 0.0f || y != 0.0f;
}

// --- Anchor ------------------------------------------------------------------------------------

void BaseCameraController::GetPointOfInterestPos(BXVector3& out) const
{
    // Uses the anchor's true position, whereas GetAnchorPosOri returns the cached one, which
    // looseness and an anchor blend can hold back.
    BXVector3 anchor;
    mAnchorTracker.GetTruePos(anchor);
    out = anchor + mPointOfInterestOffset;
}

void BaseCameraController::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    // Gives what the last UpdateAnchorPosOri stored and computes nothing, so it is as old as that
    // call.
    ori = mAnchorAxes;
    pos = mAnchorPos + mPointOfInterestOffset;
}

void BaseCameraController::UpdateAnchorPosOri(float dt)
{
    // Without an anchor the axes stay at identity. A bone has axes of its own, so it is asked when
    // one is set; otherwise the object's axes serve.
    BXMatrix3 axes = BXMatrix3::sIdentity;
    if (mhAnchor != kNoGameObjHandle) {
        BXVector3 right;
        BXVector3 up;
        BXVector3 front;
        if (muiAnchorBone != kNoBone && gpAPI3dObj != nullptr)
            gpAPI3dObj->BoneGetWorldPos(mhAnchor, nullptr, muiAnchorBone, &right, &up, &front, nullptr);
        else
            GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &front, nullptr);
        axes = Axes(right, up, front);
    }
    BXVector3 position;
    mAnchorTracker.GetPos(position);

    mfAnchorBlendTimeLeft -= dt;
    // A time step of 0 also ends a blend and snaps to the live anchor, which is what EnterActive
    // relies on.
    if (mfAnchorBlendTimeLeft <= 0.0f || dt == 0.0f) {
        mAnchorAxes = axes;
        mAnchorPos = position;
        mfAnchorBlendTimeLeft = 0.0f;
        return;
    }
    // Element by element from the start frame, without re-orthonormalising.
    const float k = std::clamp(mfAnchorBlendTimeLeft / mfAnchorBlendDuration, 0.0f, 1.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            mAnchorAxes.m[row][col] =
                mAnchorBlendStartAxes.m[row][col] + (axes.m[row][col] - mAnchorBlendStartAxes.m[row][col]) * (1.0f - k);
    // k falls from 1 to 0, so the cached frame leaves the start and meets the live anchor: with a
    // quarter of the time left it has gone three quarters of the way. The end point is read anew
    // each update and may keep moving.
    mAnchorPos = mAnchorBlendStartPos + (position - mAnchorBlendStartPos) * (1.0f - k);
    if (!mbBlendOrientation)
        mAnchorAxes = axes;
    // A part that did not jump follows the live anchor directly; blending it would only add lag.
    if (!mbBlendPosition)
        mAnchorPos = position;
}

// Only an anchor followed as an object (no bone, or its root bone) blends.
void BaseCameraController::HandlePlayAndMove(const BXMatrix3& ori, const BXVector3& pos)
{
    if (mhAnchor == kNoGameObjHandle || (muiAnchorBone != kNoBone && muiAnchorBone != kRootBone))
        return;
    // A second jump during a blend starts from the frame shown now, not from the anchor's, so the
    // view does not snap. With no blend running, the anchor's present frame is the start.
    if (mfAnchorBlendTimeLeft > 0.0f) {
        mAnchorBlendStartAxes = mAnchorAxes;
        mAnchorBlendStartPos = mAnchorPos;
    } else {
        BXVector3 right;
        BXVector3 up;
        BXVector3 front;
        GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &front, nullptr);
        mAnchorBlendStartAxes = Axes(right, up, front);
        mAnchorTracker.GetPos(mAnchorBlendStartPos);
    }
    bool axesDiffer = false;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            axesDiffer = axesDiffer || ori.m[row][col] != mAnchorBlendStartAxes.m[row][col];
    // The message's frame is used just for these comparisons and is not stored; the blend itself
    // heads for the live anchor. The comparison is exact, so the smallest difference turns
    // blending on.
    mbBlendOrientation = axesDiffer ? 1 : 0;
    mbBlendPosition =
        pos.x != mAnchorBlendStartPos.x || pos.y != mAnchorBlendStartPos.y || pos.z != mAnchorBlendStartPos.z ? 1 : 0;
    // A camera blending in or out takes the jump at once.
    mfAnchorBlendTimeLeft = mbInTransition || mbUpdatingOut ? 0.0f : mfAnchorBlendDuration;
}

bool BaseCameraController::IsObjectInAnchorBSphere(GameObjHandle object) const
{
    // Anything but a 3D object has no sphere to ask for and counts as not containing the object. A
    // point exactly on the surface is outside.
    if (mhAnchor == kNoGameObjHandle || GLAPIGameObj::GetType(mhAnchor, nullptr) != GAMEOBJ_3DOBJ ||
        gpAPI3dObj == nullptr)
        return false;
    BUVector3 centre;
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(mhAnchor, nullptr, &centre, &radius);
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return (position - BXVector3(centre)).SquaredLength() < radius * radius;
}

// --- Looseness ------------------------------------------------------------------------------------

void BaseCameraController::ResetLoosenessInfo()
{
    const BaseArgs* args = GetArgs();
    mLooseness.mReturnRates = ReadVector(args, kArgReturnRate);
    mLooseness.mMaxLags = ReadVector(args, kArgMaxLag);
    mLooseness.mDirections = ReadVector(args, kArgLagDirection);
    mLooseness.mfUnused = 0.0f;
    // Going back to the arguments also ends a temporary override.
    mLooseness.mfOverrideTimeLeft = kNoLoosenessOverride;
}

void BaseCameraController::SetAnchorLoosenessData()
{
    // The sign of each direction picks the side on which lag is allowed, and 0 allows both, since
    // both tests then pass. Directions (1, 0, -1) give positive X, both Y sides and negative Z.
    // With no lag to speak of, the mode stays 0.
    uint32_t mode = 0;
    const BXVector3& d = mLooseness.mDirections;
    if (mLooseness.mMaxLags.SquaredLength() > kLagEpsilon) {
        mode |= d.x >= 0.0f ? kLooseXPositive : 0;
        mode |= d.x <= 0.0f ? kLooseXNegative : 0;
        mode |= d.y >= 0.0f ? kLooseYPositive : 0;
        mode |= d.y <= 0.0f ? kLooseYNegative : 0;
        mode |= d.z >= 0.0f ? kLooseZPositive : 0;
        mode |= d.z <= 0.0f ? kLooseZNegative : 0;
    }
    mAnchorTracker.InitLooseness(mLooseness.mReturnRates, mLooseness.mMaxLags, mhSelf, mode, mhAnchor);
}

void BaseCameraController::AdjustForCamLoosness(float dt)
{
    if (mhAnchor == kNoGameObjHandle)
        return;
    // With 0.5 seconds left and a dt of 0.02, 0.48 remains; with 0.01 left, the arguments come
    // back in this same update, before the lag is used below.
    if (mLooseness.mfOverrideTimeLeft <= dt)
        ResetLoosenessInfo();
    else if (mLooseness.mfOverrideTimeLeft != kNoLoosenessOverride)
        mLooseness.mfOverrideTimeLeft -= dt;
    // Without lag the tracker is not advanced and the true position is taken as it is.
    if (mLooseness.mMaxLags.x == 0.0f && mLooseness.mMaxLags.y == 0.0f && mLooseness.mMaxLags.z == 0.0f) {
        mAnchorTracker.GetTruePos(mPointOfInterestBase);
        return;
    }
    mAnchorTracker.Update(dt);
    mAnchorTracker.GetPos(mPointOfInterestBase);
}

// --- Time to live -----------------------------------------------------------------------------

bool BaseCameraController::CreateTimeToLiveTimer(float seconds)
{
    // The object may still be asleep here, because a camera can be given its time to live before
    // it is activated.
    if (mbDeactivateWhenInactive)
        SwitchOwnObject(true);
    // One timer serves the whole life of the camera: a further call gives it the new interval and
    // starts it from zero instead of adding a second. False means that none could be created.
    if (muiTimeToLiveTimer == kNoTimer) {
        const unsigned int timer = GLAPIGameObj::TimerCreate(mhSelf, nullptr, kTimeToLiveTimerId);
        if (timer == 0)
            return false;
        muiTimeToLiveTimer = timer;
        // Counts real time: a slowed-down game does not keep the camera longer.
        GLAPIGameObj::TimerUseScale(muiTimeToLiveTimer, false);
    }
    GLAPIGameObj::TimerSetInterval(muiTimeToLiveTimer, seconds);
    GLAPIGameObj::TimerReset(muiTimeToLiveTimer);
    GLAPIGameObj::TimerStart(muiTimeToLiveTimer);
    return true;
}

void BaseCameraController::ReleaseTimeToLiveTimer()
{
    if (mbDeactivateWhenInactive)
        SwitchOwnObject(false);
    if (muiTimeToLiveTimer != kNoTimer) {
        GLAPIGameObj::TimerKill(muiTimeToLiveTimer);
        muiTimeToLiveTimer = kNoTimer;
    }
    // Outside the timer test because the hero can be paused without a time limit. Clearing the
    // flag keeps a repeated release from sending a second resume.
    if (mbHeroPaused) {
        SendHeroSmoothPause(false);
        mbHeroPaused = 0;
    }
}

void BaseCameraController::SendHeroSmoothPause(bool on) const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (gpAPILogic == nullptr || hero == kNoGameObjHandle)
        return;
    SmoothPause_MsgData pause{static_cast<uint8_t>(on ? 1 : 0), 0};
    gpAPILogic->SendMessage(hero, nullptr, kMsgSmoothPause, &pause);
}

// The move stick, the camera stick or one of the action buttons takes the
// camera away.
void BaseCameraController::CheckUnregisterCamOnInput()
{
    // Armed by ActionRegister and disarmed by the first touch, so holding a stick posts one
    // removal, not one per frame.
    if (!mbUnregisterOnInput)
        return;
    bool touched = false;
    for (const uint32_t input : smuiJoystickInputs)
        touched = touched || std::fabs(Input(input, kControlMask)) > kUnregisterInputThreshold;
    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    // These values come back squared, unlike the raw joystick inputs above, so the same threshold
    // needs a larger push here: a stick at 0.5 counts as 0.25.
    touched = touched || std::fabs(x) > kUnregisterInputThreshold || std::fabs(y) > kUnregisterInputThreshold;
    for (const uint32_t input : smuiButtonInputs)
        touched = touched || InputDown(input, kControlMask);
    if (!touched)
        return;
    PostUnregistration(mhSelf);
    mbUnregisterOnInput = 0;
}

// --- Data actions -------------------------------------------------------------------------------

uint32_t BaseCameraController::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionRegister:
        ActionRegister(context->mpAction);
        return 1;
    case kActionUnregister:
        ActionUnregister();
        return 1;
    default:
        return 0;
    }
}

// Every change of the hero-paused flag is matched by a pause or a resume
// sent to the hero, so the hero's pause count always returns to 0.
void BaseCameraController::ActionRegister(const BaseArgs* action)
{
    const uint32_t priority = action->ReadField<uint32_t>(kActionFieldPriority, 0);
    const bool unregisterOnInput = action->ReadField<uint32_t>(kActionFieldUnregisterOnInput, 0) != 0;
    const float timeToLive = action->ReadField<float>(kActionFieldTimeToLive, 0.0f);
    // A camera that goes on input must not leave the hero paused.
    const bool pause = action->ReadField<uint32_t>(kActionFieldPauseHero, 0) != 0 && !unregisterOnInput;
    if (timeToLive > 0.0f)
        CreateTimeToLiveTimer(timeToLive);
    mbUnregisterOnInput = unregisterOnInput ? 1 : 0;
    // Remembers whether this very call begins the pause. A refusal below then takes back only that
    // one and leaves a pause from an earlier registration alone.
    const bool pausedNow = pause && !mbHeroPaused;
    // Sent only on a change: a second pausing action sends nothing, and an action without a pause
    // ends one that is running.
    if (pause != (mbHeroPaused != 0))
        SendHeroSmoothPause(pause);
    mbHeroPaused = pause ? 1 : 0;

    uint8_t accepted = 0;
    // Asks through the message, so the action obeys the same answer that any other sender of
    // kMayRegister would get.
    HandleMessage(CameraMsg::kMayRegister, &accepted);
    if (accepted == 0) {
        if (pausedNow) {
            SendHeroSmoothPause(false);
            mbHeroPaused = 0;
        }
        return;
    }
    PostToManager(CameraMsg::kRegister,
                  RegisterCamData{priority, Enums::CAMERA_LAYER_LEVEL, mhSelf, CAMERA_TRANSITION_NEGOTIATE});
}

void BaseCameraController::ActionUnregister()
{
    PostUnregistration(mhSelf);
    if (!mbHeroPaused)
        return;
    // The hero resumes right away, while the removal itself waits for the manager's flush phase.
    SendHeroSmoothPause(false);
    mbHeroPaused = 0;
}

// --- Gyroscope ------------------------------------------------------------------------------------

void BaseCameraController::EnableAlternateInput(bool on)
{
    if (on) {
        // The count is shared by all cameras, so the gyroscope stays on until the last user lets
        // go. An enable made while the option is off is not counted, which is why the release
        // below has to stop at 0.
        if (GameManager::smbGyroEnabled)
            ++smiEnabledAlternateInputRefCount;
        return;
    }
    if (smiEnabledAlternateInputRefCount > 0)
        --smiEnabledAlternateInputRefCount;
}

void BaseCameraController::ResetAlternateInput()
{
    smiEnabledAlternateInputRefCount = 0;
}

bool BaseCameraController::IsEnabledAlternateInput()
{
    // The option is tested again here, so turning it off takes effect at once even while users are
    // still counted.
    return GameManager::smbGyroEnabled && smiEnabledAlternateInputRefCount > 0;
}

bool BaseCameraController::AddAngleFromAlternateInput(BXVector2& angles, float dt)
{
    const BaseArgs* params = GetGlobalParams();
    if (smbManualControlActivated == 0 || !IsEnabledAlternateInput() || params == nullptr || gpAPIInput == nullptr)
        return false;
    nn::hid::GyroscopeStatus status;
    gpAPIInput->GetGyroscopeStatus(&status);
    const float gx = status.speed[0] * skfTwoPi;
    const float gy = status.speed[1] * skfTwoPi;
    const float gz = status.speed[2] * skfTwoPi;
    // The limit is about 9 degrees from straight up or down. The dead zone is compared after the
    // conversion, so it is in radians per second.
    const float yawSpeed = skfHalfPi - std::fabs(angles.y) <= kGyroNearVertical ? -gy : gz;
    const float sensitivity = params->ReadField<float>(kParamGyroSensitivity, 0.0f);
    const float deadZone = params->ReadField<float>(kParamGyroDeadZone, 0.0f);
    const BXVector2 before = angles;
    if (std::fabs(gx) >= deadZone)
        angles.y -= dt * gx * (gx < 0.0f ? kGyroDownPitchFactor : 1.0f) * sensitivity;
    if (std::fabs(yawSpeed) >= deadZone)
        angles.x += sensitivity * yawSpeed * dt;
    // True only if an angle really changed, so a device at rest, inside the dead zone, reports no
    // input.
    return angles.x != before.x || angles.y != before.y;
}

// --- Lens properties ------------------------------------------------------------------------------

namespace {

// The Args offsets of each property's value and blend time.
struct LensArg {
    CamProperties_e property;
    size_t value;
    size_t blend;
    float toRuntime;
};
// The field of view is stored in degrees and sent in radians, so 60 becomes about 1.047; the
// distances pass unchanged. Setting and clearing both walk this table, which keeps the two in
// step.
constexpr LensArg kLensArgs[] = {
    {CAMPROPERTY_FOV, BaseCameraController::kArgFov, BaseCameraController::kArgFovBlend, skfDegToRad},
    {CAMPROPERTY_NEAR, BaseCameraController::kArgNear, BaseCameraController::kArgNearBlend, 1.0f},
    {CAMPROPERTY_FAR, BaseCameraController::kArgFar, BaseCameraController::kArgFarBlend, 1.0f},
};

} // namespace

uint32_t BaseCameraController::GetOwnPriority() const
{
    // Sent rather than posted because the manager writes its answer into the query before the call
    // returns. A priority still at CAMERA_PRIORITY_ANY means that no slot was found.
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhSelf};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetCameraSlot, &query);
    return query.muiPriority;
}

void BaseCameraController::SetCameraProperties()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || mpManagerRecord == nullptr)
        return;
    const uint32_t priority = GetOwnPriority();
    // This also covers a missing logic interface: the query then stays unanswered and the function
    // leaves before gpAPILogic is used without a test.
    if (priority == Enums::CAMERA_PRIORITY_ANY)
        return;
    for (const LensArg& lens : kLensArgs) {
        const float value = args->ReadField<float>(lens.value, 0.0f);
        // Zero or less means that this camera has no wish for the property, so whatever else sets
        // it stays in force.
        if (value <= 0.0f)
            continue;
        const float blend = args->ReadField<float>(lens.blend, 0.0f);
        CamPropertySetData request{
            blend,         blend,    value * lens.toRuntime,         0.0f, CamPropertyData::kNoDuration,
            lens.property, priority, mpManagerRecord->mhCameraObject};
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertySet, &request);
    }
}

void BaseCameraController::ClearCameraProperties()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const uint32_t priority = GetOwnPriority();
    if (priority == Enums::CAMERA_PRIORITY_ANY)
        return;
    for (const LensArg& lens : kLensArgs) {
        // The same test as in SetCameraProperties, so a property this camera did not ask for is
        // not cleared in its name.
        if (args->ReadField<float>(lens.value, 0.0f) <= 0.0f)
            continue;
        // The camera object comes from the player data because the manager's record can already be
        // null when the camera is evicted.
        CamPropertySet request{lens.property, priority, PlayerData::smPlayerInfo.mahCameras[0]};
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &request);
    }
}
