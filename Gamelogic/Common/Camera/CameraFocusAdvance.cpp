/*
 * Places the camera from keys loaded out of a binary resource, chosen by where the hero stands
 * relative to a focus object. Each active update first turns a frame along the line from focus to
 * hero, then projects the hero into that frame's vertical plane to select a key, and finally
 * applies the key's position and orientation in the same frame. That order matters, because
 * selection and placement both read the axes the turn leaves behind. Holding the stick can also
 * make the camera yield its slot or hand it to a delegate, with one timer carrying that state
 * through to unregistration.
 */
#include "Gamelogic/Common/Camera/CameraFocusAdvance.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Camera/CameraDelegation.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

BaseObject* GLInstanciateCameraFocusAdvance(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFocusAdvance>(args, first, second);
}

// The zero matrix is only a placeholder: a key applied through it would collapse onto the hero, so
// UpdateTargetOri has to run before any key is taken.
CameraFocusAdvance::CameraFocusAdvance(const BaseArgs* args)
    : BaseCameraController(args, true), mTargetOri(BXMatrix3::sZero), muiPriority(Enums::CAMERA_PRIORITY_ANY),
      muiLayer(Enums::CAMERA_LAYER_ANY)
{}

CameraFocusAdvance::~CameraFocusAdvance() = default;

void CameraFocusAdvance::Init()
{
    BaseCameraController::Init();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mhFocusObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgFocusObject, 0));
    // Unloading comes before the resource lookup, so the early returns below leave no keys from a
    // previous load.
    mKeys.Unload();
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle data =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_BINARY_DATA, args->ReadField<uint32_t>(kArgKeyData, 0));
    if (data == kNoResourceHandle)
        return;
    uint32_t size = 0;
    const void* bytes = gpAPIResource->GetBinaryData(data, &size);
    mKeys.Load(static_cast<const unsigned char*>(bytes), size);
}

uint32_t CameraFocusAdvance::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCheckDelegate:
        CheckDelegateKickInConditions(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f);
        return 1;
    // The payload is a GameObjHandle; a null one keeps the current focus yet still counts as
    // handled. UpdateInfo does not reread the focus, so a handle set here outlasts it.
    case kMsgSetFocusObject:
        if (data != nullptr)
            mhFocusObject = *static_cast<const GameObjHandle*>(data);
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

void CameraFocusAdvance::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfStickThreshold = args->ReadField<float>(kArgStickThreshold, 0.0f);
    mhDelegate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgDelegate, 0));
    mfQuietTime = args->ReadField<float>(kArgQuietTime, 0.0f);
}

void CameraFocusAdvance::EnterActive()
{
    // A zero step skips the turn limit, so the frame starts on the hero's actual heading instead
    // of swinging toward it.
    UpdateTargetOri(0.0f);
    mfDelegateTimer = 0.0f;
    // The query lives on the stack and is read right after the send, so the answer must be written
    // during the call. Unanswered, both values stay at ANY.
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhSelf};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetCameraSlot, &query);
    muiPriority = query.muiPriority;
    muiLayer = query.muiLayer;
    BaseCameraController::EnterActive();
}

// Replaces the controller's update: no time to live, looseness or anchor
// frame here.
void CameraFocusAdvance::UpdateActive(float dt)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCheckDelegate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    UpdateTargetOri(dt);
    CameraKeySet::CameraKey key;
    // When no key is selected, the camera keeps its last pose, although the frame and point of
    // interest have already moved on.
    if (mKeys.Select(Get2DKeyPos(HeroPos()), key) == CameraKeySet::kResultKey)
        TakeKey(key);
}

void CameraFocusAdvance::OnUnregistered()
{
    // A negative timer marks a delegate that still has to be released. Clearing it first makes a
    // second call do nothing.
    if (mfDelegateTimer >= 0.0f)
        return;
    mfDelegateTimer = 0.0f;
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const GameObjHandle delegate =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgDelegate, 0));
    if (delegate == kNoGameObjHandle)
        return;
    CameraDelegation::ReleaseDelegate(muiPriority, muiLayer);
}

// Without a focus object this yields the world origin, and the heading is then measured from
// there.
BXVector3 CameraFocusAdvance::FocusPos() const
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (mhFocusObject != kNoGameObjHandle)
        GLAPIGameObj::GetPos(mhFocusObject, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

BXVector3 CameraFocusAdvance::HeroPos() const
{
    return PlayerData::smHeroPos.GetTranslation();
}

void CameraFocusAdvance::UpdateTargetOri(float dt)
{
    const BXVector3 hero = HeroPos();
    mPointOfInterestBase = hero;
    BXVector3 v = hero - FocusPos();
    const float a = MathUtil::GetHorizontalAngle(mKeyPlaneDir, v);
    float s = a;
    // Limits the turn while keeping its sign. With a = 0.5 and 0.1 allowed this step, s is 0.1 and
    // the rotation below takes back the other 0.4.
    if (dt != 0.0f)
        s = std::copysign(std::min(std::fabs(a), kMaxHeadingSpeed * dt), a);
    v.RotateY(a - s);
    BXVector3 n = v;
    if (n.Length() <= kMinLength)
        n = BXVector3::sUnitZ;
    else
        n.Normalize();
    const float h = std::sqrt(v.x * v.x + v.z * v.z);
    if (h < kMinHorizontalLength) {
        // Almost straight above or below the focus there is no usable heading, so the last one
        // serves as the up reference and stays stored. Its sign flips with n.y, which matches the
        // up vector reached by tilting there from level.
        mTargetOri.FromAtAndWantedUp(n, n.y > 0.0f ? -mKeyPlaneDir : mKeyPlaneDir);
        return;
    }
    // Stores the limited heading, not the true one, so the next step continues turning from here.
    mKeyPlaneDir = BXVector3(v.x / h, 0.0f, v.z / h);
    mVerticalAxis = BXVector3::sUnitY;
    mTargetOri.FromAtAndWantedUp(n, BXVector3::sUnitY);
}

BXVector2 CameraFocusAdvance::Get2DKeyPos(const BXVector3& p) const
{
    const BXVector3 d = p - FocusPos();
    // Both products are dot products: x is distance along the heading, y is height over the focus.
    // While the heading lags, x shrinks: a hero 10 units out and 60 degrees off it gives 5.
    return BXVector2(d * mKeyPlaneDir, d * mVerticalAxis);
}

void CameraFocusAdvance::SetCameraPos(const BXVector3& keyPosition)
{
    const BXVector3 hero = HeroPos();
    // The frame's at axis runs from focus to hero, so a positive z puts the camera on the hero's
    // far side, with the focus beyond him.
    BXVector3 wanted = hero + mTargetOri.GetRight() * keyPosition.x + mTargetOri.GetUp() * keyPosition.y +
                       mTargetOri.GetAt() * keyPosition.z;
    const BXVector3 from = hero + BXVector3(0.0f, kCollisionFromHeight, 0.0f);
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    HandlePhysicCollision(dt, kCollisionRate, from, wanted, false, nullptr);
    const BUVector3 pos = wanted;
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
}

void CameraFocusAdvance::SetCameraLook(const BXMatrix3& keyOrientation)
{
    BXVector3 rows[3];
    for (int i = 0; i < 3; ++i) {
        // Each key axis is rebuilt from the frame's axes, turning the key's orientation along with
        // the heading.
        const BXVector3 k = keyOrientation.GetRow(i);
        rows[i] = mTargetOri.GetRight() * k.x + mTargetOri.GetUp() * k.y + mTargetOri.GetAt() * k.z;
    }
    // Level right axis: the camera never rolls.
    BXVector3 right(rows[0].x, 0.0f, rows[0].z);
    if (right.Length() <= kMinLength)
        right = BXVector3::sUnitZ;
    else
        right.Normalize();
    const BUVector3 up = rows[2] ^ right;
    const BUVector3 at = rows[2];
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, nullptr);
}

void CameraFocusAdvance::TakeKey(const CameraKeySet::CameraKey& key)
{
    SetCameraPos(key.mPosition);
    SetCameraLook(key.mOrientation);
}

bool CameraFocusAdvance::CheckDelegateKickInConditions(float dt)
{
    // A threshold of zero turns the stick check off altogether.
    if (IsUpdatingOut() || mfStickThreshold == 0.0f)
        return false;
    float x = 0.0f, y = 0.0f;
    GetCameraInput(x, y, true);
    if (!CameraDelegation::StickHeld(mfDelegateTimer, dt, mfStickThreshold, x, y))
        return false;
    // With no delegate to take over, the camera only steps aside for the quiet time, and the timer
    // is not marked as handed over.
    if (mhDelegate == kNoGameObjHandle) {
        return CameraDelegation::StepAside(muiPriority, muiLayer, mhSelf, mfQuietTime, false);
    }
    const BaseArgs* args = GetArgs();
    const GameObjHandle delegate =
        args != nullptr ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgDelegate, 0))
                        : kNoGameObjHandle;
    if (!CameraDelegation::HandOver(muiPriority, muiLayer, delegate, mfQuietTime, false))
        return false;
    // Set only after a successful hand over, since OnUnregistered decides from this timer whether
    // to release the delegate.
    mfDelegateTimer = kHandedOver;
    return true;
}
