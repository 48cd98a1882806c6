/*
 * Frames the hero and a focus, which is either a tracked object or a fixed point, from behind the
 * hero along the line to the focus. In each active update the focus tracker runs first, then the
 * damping, then ComputeCamInfo, which derives position and look point from framing elements
 * blended by distance; collision handling and the move helper follow, and free look turns the
 * result last. EnterActive runs the same computation with a zero time step and places the object
 * directly. The camera also overrides the field of view through the camera manager and must
 * release it on leaving. A held stick can make it step aside or hand over to a delegate, using the
 * priority and layer stored on activation.
 */
#include "Gamelogic/Common/Camera/CameraFocus.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamPropertyGetValue.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Camera/CameraDelegation.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Reads x, y and z from three floats 4 bytes apart, with 0 as the default of each.
BXVector3 ReadVector(const BaseArgs* args, size_t offset)
{
    return BXVector3(args->ReadField<float>(offset, 0.0f), args->ReadField<float>(offset + 4, 0.0f),
                     args->ReadField<float>(offset + 8, 0.0f));
}

float Lerp(float a, float b, float u)
{
    // The share u is not clamped, so callers must keep it between 0 and 1. Lerp(4, 6, 0.3) gives
    // 4.6.
    return a + (b - a) * u;
}

// Field of view of an element in radians; 0 or less: the default.
float FOVOf(const CameraFocus::SubParams& e, float defaultFOV)
{
    // An element of 60 gives 1.047. The default is returned without conversion, so it must be in
    // radians already.
    return e.mfFOV <= 0.0f ? defaultFOV : e.mfFOV * skfDegToRad;
}

// An element as used at run time: angles in radians.
void Converted(const CameraFocus::SubParams& e, float defaultFOV, CameraFocus::SubParams& out)
{
    // The distance key and the size field are not copied, so the result serves as parameters and
    // not as an element to search by.
    for (int i = 0; i < 3; ++i) {
        out.mafCameraOffset[i] = e.mafCameraOffset[i];
        out.mafLookAtOffset[i] = e.mafLookAtOffset[i];
    }
    out.mfCameraDistance = e.mfCameraDistance;
    out.mfLookSpeed = e.mfLookSpeed * skfDegToRad;
    out.mfFreeLookYawLimit = e.mfFreeLookYawLimit * skfDegToRad;
    out.mfFreeLookPitchLimit = e.mfFreeLookPitchLimit * skfDegToRad;
    out.mfFOV = FOVOf(e, defaultFOV);
}

float Delta(int kind)
{
    // Without the engine interface the step is 0, so timers fed with it do not advance.
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(static_cast<DeltaTypes_e>(kind)) : 0.0f;
}

// Points nearer the camera's plane than this are not projected.
constexpr float kMinViewDepth = 1e-4f;
} // namespace

BaseObject* GLInstanciateCameraFocus(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFocus>(args, first, second);
}

CameraFocus::CameraFocus(const BaseArgs* args)
    : BaseCameraController(args, true), muiPriority(Enums::CAMERA_PRIORITY_ANY), muiLayer(Enums::CAMERA_LAYER_ANY)
{
}

CameraFocus::~CameraFocus() = default;

void CameraFocus::Init()
{
    BaseCameraController::Init();
    // Needs the Args; without them ResetFocus leaves the tracker as it is.
    ResetFocus();
    mMoveHelper.SetMoveSpeed(kMoveSpeed);
    mbDelegateStarted = 0;
    mfDelegateTimer = 0.0f;
}

uint32_t CameraFocus::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgEnableTrackerLooseness:
        // In this and the other messages with a payload, a null pointer changes nothing but still
        // counts as handled.
        if (data != nullptr)
            mFocusTracker.EnableLooseness(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgResetFocus:
        ResetFocus();
        return 1;
    case kMsgSetFocusOnTarget:
        if (data != nullptr) {
            // The payload is two 32-bit words: the object handle, then the bone index.
            const uint32_t* words = static_cast<const uint32_t*>(data);
            SetFocusOnTarget(static_cast<GameObjHandle>(words[0]), words[1]);
        }
        return 1;
    case kMsgSetFocusPoint:
        if (data != nullptr) {
            mFocusTracker.Init(*static_cast<const BXVector3*>(data));
            // Zero rates, zero lag and no flags replace the looseness an earlier target may have
            // set, so the point is not trailed with old settings.
            mFocusTracker.InitLooseness(BXVector3(), BXVector3(), kNoGameObjHandle, 0, kNoGameObjHandle);
        }
        return 1;
    case kMsgCheckDelegate:
        // UpdateActive posts this message to the camera itself. The step is fetched here because
        // the message carries none.
        CheckDelegateKickInConditions(Delta(DELTA_STEP));
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

void CameraFocus::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    mhAnchor = PlayerData::smPlayerInfo.mhHero;
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const uint32_t bone = args->ReadField<uint32_t>(kArgHeroAnchorBone, kNoName);
    // The bone is looked up in the anchor, so the anchor has to be set first. Without a bone name
    // the present index stays.
    if (bone != kNoName)
        muiAnchorBone = CameraBones::FindIndex(mhAnchor, bone);
    mPointOfInterestOffset = ReadVector(args, kArgPOIOffset);
}

void CameraFocus::ResetFocus()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const GameObjHandle object =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgFocusObject, 0));
    // An object that cannot be found, named or not, falls back to the fixed point of the Args.
    if (object == kNoGameObjHandle) {
        mFocusTracker.Init(ReadVector(args, kArgFixedPoint));
        mFocusTracker.InitLooseness(BXVector3(), BXVector3(), kNoGameObjHandle, 0, kNoGameObjHandle);
        return;
    }
    const uint32_t boneName = args->ReadField<uint32_t>(kArgFocusBone, kNoName);
    // Without a bone name, kNoName itself is handed on as the bone index.
    SetFocusOnTarget(object, boneName != kNoName ? CameraBones::FindIndex(object, boneName) : kNoName);
}

void CameraFocus::SetFocusOnTarget(GameObjHandle object, unsigned int bone)
{
    mFocusTracker.Init(object, bone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const float r = args->ReadField<float>(kArgTrackerRate, 0.0f);
    const BXVector3 lag = ReadVector(args, kArgTrackerMaxLag);
    const BXVector3 dirs = ReadVector(args, kArgTrackerDirections);
    unsigned int flags = 0;
    // With practically no lag allowed, no direction flag is set. Otherwise each axis takes two
    // bits, the lower for a positive and the upper for a negative setting, and zero sets both.
    // Directions (1, 0, -1) give 1 + 12 + 32 = 45.
    if (lag.SquaredLength() > kMinLength) {
        const float axes[3] = {dirs.x, dirs.y, dirs.z};
        for (int i = 0; i < 3; ++i) {
            if (axes[i] >= 0.0f)
                flags |= 1u << (2 * i);
            if (axes[i] <= 0.0f)
                flags |= 2u << (2 * i);
        }
    }
    mFocusTracker.InitLooseness(BXVector3(r, r, r), lag, mhSelf, flags, kNoGameObjHandle);
}

const GLArgBlockArray<CameraFocus::SubParams>* CameraFocus::Framing(unsigned& count) const
{
    count = 0;
    const BaseArgs* args = GetArgs();
    // The Args block must be long enough for the array header before it is read through a cast
    // pointer. The count stays 0 whenever null is returned.
    if (args == nullptr || !args->Covers(kArgFraming, sizeof(GLArgBlockArray<SubParams>)))
        return nullptr;
    const auto* array = reinterpret_cast<const GLArgBlockArray<SubParams>*>(
        reinterpret_cast<const uint8_t*>(args) + kArgFraming);
    const unsigned n = array->GetCount(*args);
    // The stride must cover every field read.
    if (n == 0 || array->Get(0)->muiSize < sizeof(SubParams))
        return nullptr;
    count = n;
    return array;
}

// Elements must be sorted by rising distance key. Below the first key and from the last key on,
// the end element is used unblended; without usable framing, out keeps what the caller put there.
void CameraFocus::GetParamsByDistance(float L, SubParams& out) const
{
    unsigned n = 0;
    const GLArgBlockArray<SubParams>* array = Framing(n);
    if (array == nullptr)
        return;
    const SubParams& first = *array->Get(0);
    const SubParams& last = *array->Get(n - 1);
    if (L < first.mfDistanceKey) {
        Converted(first, mfDefaultFOV, out);
        return;
    }
    if (L >= last.mfDistanceKey) {
        Converted(last, mfDefaultFOV, out);
        return;
    }
    for (unsigned i = 0; i + 1 < n; ++i) {
        const SubParams& a = *array->Get(i);
        const SubParams& b = *array->Get(i + 1);
        // The upper bound is exclusive, so two equal keys never match and the division below
        // cannot be by zero.
        if (!(a.mfDistanceKey <= L && L < b.mfDistanceKey))
            continue;
        // With keys 5 and 15, a distance of 8 gives 0.3.
        const float u = (L - a.mfDistanceKey) / (b.mfDistanceKey - a.mfDistanceKey);
        SubParams ca{}, cb{};
        // Both ends are converted before blending, so an element without a field of view blends
        // from the default and not from 0.
        Converted(a, mfDefaultFOV, ca);
        Converted(b, mfDefaultFOV, cb);
        for (int k = 0; k < 3; ++k) {
            out.mafCameraOffset[k] = Lerp(ca.mafCameraOffset[k], cb.mafCameraOffset[k], u);
            out.mafLookAtOffset[k] = Lerp(ca.mafLookAtOffset[k], cb.mafLookAtOffset[k], u);
        }
        out.mfCameraDistance = Lerp(ca.mfCameraDistance, cb.mfCameraDistance, u);
        out.mfLookSpeed = Lerp(ca.mfLookSpeed, cb.mfLookSpeed, u);
        out.mfFreeLookYawLimit = Lerp(ca.mfFreeLookYawLimit, cb.mfFreeLookYawLimit, u);
        out.mfFreeLookPitchLimit = Lerp(ca.mfFreeLookPitchLimit, cb.mfFreeLookPitchLimit, u);
        out.mfFOV = Lerp(ca.mfFOV, cb.mfFOV, u);
        return;
    }
}

// The offset is applied in a level frame facing the damped focus: x to the right, y up, z towards
// the focus. With the focus along +X, an offset of (0.5, 1, -2) moves the point by (-2, 1, -0.5).
void CameraFocus::GetPointOfInterestPos(BXVector3& out) const
{
    BXVector3 p;
    mAnchorTracker.GetTruePos(p);
    BXVector3 f = mDampedFocus - p;
    f.y = 0.0f;
    // A focus straight above or below gives no level direction, so +Z is used and a zero vector is
    // never normalized.
    if (f.Length() < kMinLength)
        f = BXVector3::sUnitZ;
    else
        f.Normalize();
    const BXVector3 r = BXVector3(BXVector3::sUnitY ^ f);
    out = p + r * mPointOfInterestOffset.x + BXVector3::sUnitY * mPointOfInterestOffset.y +
          f * mPointOfInterestOffset.z;
}

void CameraFocus::ComputeDampedTargetPosition(float dt)
{
    const BXVector3 f = mFocusTracker.GetPos();
    const BaseArgs* args = GetArgs();
    if (args == nullptr || args->ReadField<uint32_t>(kArgDamping, 0) == 0) {
        // Without damping the previous value follows too, so damping switched on later starts from
        // the present focus.
        mDampedFocus = mPreviousDampedFocus = f;
        return;
    }
    BUVector3 c;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, nullptr, &c);
    const BXVector3 cam(c);
    // The change is measured as an angle seen from the camera, so the same shift counts for less
    // when the focus is far away. Inside the dead band the old point is held.
    if (MathUtil::Get3DVectorAngle(f - cam, mPreviousDampedFocus - cam) < kDampingDeadBand) {
        mDampedFocus = mPreviousDampedFocus;
        return;
    }
    // Moves by the share dt of the gap: a step of 0.1 with a gap of 10 moves 1. The clamp keeps a
    // long frame from overshooting the focus.
    mDampedFocus = mPreviousDampedFocus + (f - mPreviousDampedFocus) * std::clamp(dt, 0.0f, 1.0f);
    mPreviousDampedFocus = mDampedFocus;
}

// With a running clock this only remembers the offset from p to the target and leaves the target
// alone. With a zero step, as from EnterActive, it may replace the target by p plus the remembered
// offset.
void CameraFocus::CheatTargetPosition(BXVector3& t, const BXVector3& p, float dt)
{
    BXVector3 d = t - p;
    if (dt != 0.0f) {
        mFocusOffset = d;
        return;
    }
    // A target exactly above or below p has no heading, so the remembered offset supplies one.
    if (d.x == 0.0f && d.z == 0.0f) {
        t = p + mFocusOffset;
        return;
    }
    float a = MathUtil::GetHorizontalAngle(mFocusOffset, d);
    if (a > skfPi)
        a -= skfTwoPi;
    else if (a < -skfPi)
        a += skfTwoPi;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    if (h < kMinActivationReach) {
        if (h <= kMinLength) {
            d = BXVector3(0.0f, d.y, kMinActivationReach);
        } else {
            d.x *= kMinActivationReach / h;
            d.z *= kMinActivationReach / h;
        }
    }
    if (a != 0.0f) {
        d = mFocusOffset;
        t = p + d;
    }
    mFocusOffset = d;
}

void CameraFocus::ComputeCamInfo(BXVector3& position, BXVector3& look, SubParams& params, float dt)
{
    BXVector3 p;
    GetPointOfInterestPos(p);
    BXVector3 t = mDampedFocus;
    CheatTargetPosition(t, p, dt);
    BXVector3 h = t - p;
    h.y = 0.0f;
    // Height is left out, so a focus rising or sinking at the same level distance does not change
    // the framing element.
    const float L = h.Length();
    if (L <= kMinLength)
        h = BXVector3::sUnitZ;
    else
        h.Normalize();
    GetParamsByDistance(L <= kMinLength ? 0.0f : L, params);
    // The offsets apply in the level frame of the line to the target: right, up and forward.
    look = t + BXVector3(h.z, 0.0f, -h.x) * params.mafLookAtOffset[0] +
           BXVector3::sUnitY * params.mafLookAtOffset[1] + h * params.mafLookAtOffset[2];
    mMoveHelper.SetMoveCenter(p);

    // The view direction runs from the point of interest to the look point, so the camera is later
    // set back on the far side of that point.
    BXVector3 d = look - p;
    if (d.Length() <= kMinLength)
        d = BXVector3::sUnitZ;
    else
        d.Normalize();
    const BaseArgs* args = GetArgs();
    const float lo = args != nullptr ? args->ReadField<float>(kArgLowDepression, 0.0f) * skfDegToRad : 0.0f;
    const float hi = args != nullptr ? args->ReadField<float>(kArgHighDepression, 0.0f) * skfDegToRad : 0.0f;
    // The angle from straight up less a quarter turn is 0 for a level view and positive when
    // looking down: 30 degrees below the horizon is 120 - 90 = 30.
    const float e = MathUtil::Get3DVectorAngle(d, BXVector3::sUnitY) - skfHalfPi;
    if (e < lo || e > hi) {
        BXVector3 g(d.x, 0.0f, d.z);
        if (g.Length() <= kMinFlatLength)
            g = BXVector3::sUnitZ;
        else
            g.Normalize();
        // The direction is rebuilt from its level heading, turned by the limit it passed. With
        // limits of 10 and 40 degrees, 55 becomes 40 and 5 becomes 10.
        d.Rotate(g, BXVector3(BXVector3::sUnitY ^ g), e >= lo ? hi : lo);
    }
    // Taken again from the limited direction; the camera offsets below use this level heading and
    // not the tilted one.
    BXVector3 g(d.x, 0.0f, d.z);
    if (g.Length() <= kMinLength)
        g = BXVector3::sUnitZ;
    else
        g.Normalize();
    BXVector3 right, up;
    const BXVector3 framingUp = args != nullptr ? ReadVector(args, kArgFramingUp) : BXVector3();
    // A framing up from the Args is used as it stands, together with a level right axis. A zero
    // vector means none, and the axes are then built from the hero's own up.
    if (framingUp.x != 0.0f || framingUp.y != 0.0f || framingUp.z != 0.0f) {
        right = BXVector3(g.z, 0.0f, -g.x);
        up = framingUp;
    } else {
        const BXVector3 U = PlayerData::smHeroPos.GetRow(1);
        if (std::fabs(U * g) != 1.0f) {
            right = BXVector3(U ^ g);
            right.Normalize();
            up = BXVector3(g ^ right);
        } else {
            up = BXVector3(g ^ U);
            up.Normalize();
            right = BXVector3(up ^ g);
        }
    }
    // With p (0, 1, 0), a view along +Z, world up, a distance of 4 and an offset of (0.5, 1, 0),
    // the camera stands at (0.5, 2, -4).
    position = p - d * params.mfCameraDistance + right * params.mafCameraOffset[0] +
               up * params.mafCameraOffset[1] + g * params.mafCameraOffset[2];
}

void CameraFocus::EnterActive()
{
    BaseCameraController::EnterActive();
    // Priority and layer are copied because the field of view requests and the delegation calls
    // need them later, the latter also in OnUnregistered.
    if (mpManagerRecord != nullptr) {
        muiPriority = mpManagerRecord->muiPriority;
        muiLayer = mpManagerRecord->muiLayer;
    }
    mFreeLook = BXVector2(0.0f, 0.0f);
    mfCollisionRatio = 1.0f;
    // Asks with the priority one below its own. The answer becomes the default for framing
    // elements that set no field of view.
    CamPropertyGetValue query{CAMPROPERTY_FOV, muiPriority - 1,
                              mpManagerRecord != nullptr ? mpManagerRecord->mhCameraObject : kNoGameObjHandle, 0.0f};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyGetValue, &query);
    mfDefaultFOV = mfLastFOV = query.mfValue;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, &at, nullptr);
    // The anchor's forward has to be stored before ComputeCamInfo, whose zero step below makes
    // CheatTargetPosition use it as the heading.
    mFocusOffset = BXVector3(at);
    mbDelegateStarted = 0;
    mfDelegateTimer = 0.0f;
    // Both values start on the present focus, so the damping does not swing in from the point of
    // an earlier activation.
    mDampedFocus = mPreviousDampedFocus = mFocusTracker.GetPos();
    SubParams params{};
    params.mauiUnused[0] = 0xFFFFFFFF;
    BXVector3 position, look;
    ComputeCamInfo(position, look, params, 0.0f);
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(look - position, BXVector3::sUnitY);
    const BUVector3 up = frame.GetUp(), fwd = frame.GetAt(), pos = position;
    // Written directly to the object, so the view starts in its framing and does not glide there
    // through the move helper.
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &fwd, &pos);
}

void CameraFocus::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCheckDelegate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // The order matters: the damping reads the tracker's position and ComputeCamInfo reads the
    // damped focus, so a swap would work with last frame's values.
    mFocusTracker.Update(dt);
    ComputeDampedTargetPosition(dt);
    SubParams params{};
    params.mauiUnused[0] = 0xFFFFFFFF;
    BXVector3 position, look;
    ComputeCamInfo(position, look, params, dt);
    BUVector3 anchor;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, nullptr, &anchor);
    // May change the position, so it runs before the move helper receives it. The look point is
    // not corrected.
    HandlePhysicCollision(dt, kCollisionRate, BXVector3(anchor) + mPointOfInterestOffset, position, false, nullptr);
    mMoveHelper.SetWantedLookPos(look, BXVector3::sUnitY);
    mMoveHelper.SetWantedPos(position);
    // The speed comes from the framing at the present distance, so it has to be set before
    // UpdateLook in every frame.
    mMoveHelper.SetLookSpeed(params.mfLookSpeed);
    mMoveHelper.UpdateLook(dt, mhSelf);
    mMoveHelper.UpdateMove(dt, mhSelf);

    // A request goes out only when the value changes, and not while the camera blends out. The
    // priority used is stored for ReleaseFOV to clear the same entry.
    if (!IsUpdatingOut() && params.mfFOV != mfLastFOV) {
        mfLastFOV = params.mfFOV;
        muiFOVPriority = muiPriority;
        const BaseArgs* args = GetArgs();
        const float blend = args != nullptr ? args->ReadField<float>(kArgFOVBlend, 0.0f) : 0.0f;
        CamPropertySetData request{blend, blend, params.mfFOV, 0.0f, CamPropertyData::kNoDuration, CAMPROPERTY_FOV,
                                   muiPriority,
                                   mpManagerRecord != nullptr ? mpManagerRecord->mhCameraObject : kNoGameObjHandle};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertySet, &request);
    }
    const BaseArgs* args = GetArgs();
    // Comes last because it turns the frame that the move helper has just written to the object.
    if (args != nullptr && args->ReadField<uint32_t>(kArgFreeLook, 0) != 0)
        UpdateFreeLook(dt, params);
}

void CameraFocus::UpdateFreeLook(float dt, const SubParams& params)
{
    float x = 0.0f, y = 0.0f;
    if (GetCameraInput(x, y, false)) {
        // Input adds up over time: a deflection of 0.5 at a speed of 2 radians per second changes
        // the offset by 0.1 in 0.1 seconds, with the opposite sign.
        mFreeLook.x += -x * params.mfLookSpeed * dt;
        mFreeLook.y += -y * params.mfLookSpeed * dt;
    } else {
        for (float* o : {&mFreeLook.x, &mFreeLook.y}) {
            // The step shrinks with the offset, so the return slows as it nears zero. The max and
            // min stop a long frame from carrying it past zero to the other side.
            const float step = dt * std::fabs(*o) * kFreeLookReturnRate;
            *o = *o > 0.0f ? std::max(0.0f, *o - step) : std::min(0.0f, *o + step);
        }
    }
    BUVector3 r, u, a, pos;
    GLAPIGameObj::GetPos(mhSelf, nullptr, &r, &u, &a, &pos);
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, BXVector3(r));
    frame.SetRow(BXMatrix3::kUpRow, BXVector3(u));
    frame.SetRow(BXMatrix3::kAtRow, BXVector3(a));
    // The caller has checked that the Args exist. A nonzero mode uses the fixed limits of the
    // framing element; otherwise the limits follow from where hero and focus lie in the view.
    if (GetArgs()->ReadField<uint32_t>(kArgClampMode, 0) != 0) {
        mFreeLook.x = std::clamp(mFreeLook.x, -params.mfFreeLookYawLimit, params.mfFreeLookYawLimit);
        mFreeLook.y = std::clamp(mFreeLook.y, -params.mfFreeLookPitchLimit, params.mfFreeLookPitchLimit);
    } else {
        ClampOffsetAngle(mFreeLook, frame, BXVector3(pos));
    }
    // Yaw comes first, so the pitch then turns about the right axis as already yawed.
    frame.RotateY(mFreeLook.x);
    frame.Rotate(frame.GetRight(), mFreeLook.y);
    mMoveHelper.SetWantedLookOri(frame);
    mMoveHelper.UpdateLook(dt, mhSelf);
}

void CameraFocus::ClampOffsetAngle(BXVector2& offsets, const BXMatrix3& frame, const BXVector3& c) const
{
    // Two heights on the focus and two on the hero stand for the extent of both subjects.
    const BXVector3 points[4] = {
        mDampedFocus, mDampedFocus + BXVector3(0, kFocusTopHeight, 0),
        mPointOfInterestBase + BXVector3(0, kHeroLowHeight, 0), mPointOfInterestBase + BXVector3(0, kHeroHighHeight, 0)};
    float xMin = FLT_MAX, xMax = -FLT_MAX, yMin = FLT_MAX, yMax = -FLT_MAX;
    bool projected = false;
    for (const BXVector3& q : points) {
        const BXVector3 v = q - c;
        const float fwd = v * frame.GetAt();
        // A point in the camera's own plane has no place on the view.
        if (std::fabs(fwd) < kMinViewDepth)
            continue;
        projected = true;
        // Sideways and vertical places are slopes relative to depth: a point 2 to the right and 4
        // ahead gives 0.5.
        const float x = (v * frame.GetRight()) / fwd;
        const float y = (v * frame.GetUp()) / fwd;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    // Without a manager record there is no lens to measure against, and without a projected point
    // the bounds are still at their presets. The offsets then stay unlimited.
    if (mpManagerRecord == nullptr || !projected)
        return;
    // The horizontal half angle is the vertical one times the aspect ratio: 0.4 at a ratio of 1.5
    // gives 0.6.
    const float th = std::tan(mpManagerRecord->mfHalfFOV * mpManagerRecord->mfAspectRatio);
    const float tv = std::tan(mpManagerRecord->mfHalfFOV);
    // A view wider than the point's angle takes the whole half-turn, not NaN.
    const auto Acos = [](float ratio) { return std::acos(std::clamp(ratio, -1.0f, 1.0f)); };
    const float A = Acos(th / std::sqrt(xMin * xMin + 1.0f)) - (skfHalfPi - std::atan(std::fabs(xMin)));
    const float B = (skfHalfPi - std::atan(std::fabs(xMax))) - Acos(th / std::sqrt(xMax * xMax + 1.0f));
    const float C = (skfHalfPi - std::atan(std::fabs(yMin))) - Acos(tv / std::sqrt(yMin * yMin + 1.0f));
    const float D = -skfHalfPi + std::atan(std::fabs(yMax)) + Acos(tv / std::sqrt(yMax * yMax + 1.0f));
    // An empty range leaves no room to look around, so the offset drops to 0. The test also keeps
    // std::clamp from getting a lower bound above the upper one, which is undefined.
    offsets.x = B <= A ? 0.0f : std::clamp(offsets.x, A, B);
    offsets.y = C <= D ? 0.0f : std::clamp(offsets.y, D, C);
}

void CameraFocus::ReleaseFOV()
{
    // A stored priority in this range means there is no override to clear, so no message is sent.
    if (muiFOVPriority >= kNoPriority)
        return;
    // The lens is found by its name and not through the manager record, so the release does not
    // depend on a record being present.
    CamPropertySet release{CAMPROPERTY_FOV, muiFOVPriority,
                           GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA,
                                                            CameraManagerCameraProperties::kMainLensName)};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &release);
}

void CameraFocus::ExitActive()
{
    ReleaseFOV();
}

void CameraFocus::OnUnregistered()
{
    // Runs before the delegate test, so the field of view is released whether or not a delegate
    // was started.
    ReleaseFOV();
    if (mbDelegateStarted == 0)
        return;
    // Cleared before the checks, so one started delegate leads to at most one release.
    mbDelegateStarted = 0;
    const BaseArgs* args = GetArgs();
    // A delegate that no longer exists, or was never named, needs no release.
    if (args == nullptr ||
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgDelegate, kNoName)) ==
            kNoGameObjHandle)
        return;
    CameraDelegation::ReleaseDelegate(muiPriority, muiLayer);
}

void CameraFocus::EnterTransition(CamTransition* transition)
{
    BaseCameraController::EnterTransition(transition);
    // Holds for the length of the blend; ExitTransition puts the normal speed back.
    mMoveHelper.SetMoveSpeed(kBlendInMoveSpeed);
}

bool CameraFocus::UpdateTransition(float dt, CamTransition* transition)
{
    // Held at zero during a blend, so a stick already held at that time has to be held for the
    // full period afterwards.
    mfDelegateTimer = 0.0f;
    return BaseCameraController::UpdateTransition(dt, transition);
}

void CameraFocus::ExitTransition()
{
    BaseCameraController::ExitTransition();
    mMoveHelper.SetMoveSpeed(kMoveSpeed);
}

// Returns true only when the camera actually stepped aside or handed over. Blending out, missing
// Args or delegation not being allowed end it before any input is read.
bool CameraFocus::CheckDelegateKickInConditions(float dt)
{
    const BaseArgs* args = GetArgs();
    if (IsUpdatingOut() || args == nullptr || args->ReadField<uint32_t>(kArgDelegationAllowed, 0) == 0)
        return false;
    const float threshold = args->ReadField<float>(kArgStickThreshold, 0.0f);
    float x = 0.0f, y = 0.0f;
    // The result is not needed: without input, x and y keep their preset of 0.
    GetCameraInput(x, y, true);
    if (!CameraDelegation::StickHeld(mfDelegateTimer, dt, threshold, x, y))
        return false;
    const uint32_t delegateName = args->ReadField<uint32_t>(kArgDelegate, kNoName);
    const float quiet = args->ReadField<float>(kArgQuietTime, 0.0f);
    // Without a named delegate the camera only steps aside and the started flag stays clear, so
    // OnUnregistered has nothing to release.
    if (delegateName == kNoName)
        return CameraDelegation::StepAside(muiPriority, muiLayer, mhSelf, quiet, true);
    if (!CameraDelegation::HandOver(muiPriority, muiLayer,
                                    GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, delegateName), quiet, true))
        return false;
    // Set only after a successful hand-over, so OnUnregistered releases only a delegate that this
    // camera started.
    mbDelegateStarted = 1;
    return true;
}
