/*
 * Steers the camera during the boss fight, as a state module owned by the boss. In phase 1 it
 * measures each update how near the hero is to the closest part of the boss and asks the proximity
 * camera for a matching distance, or for its normal one when the hero is far away. In phase 3 it
 * registers a dedicated camera and a point of interest once on entry and takes them back on exit.
 * The boss supplies the settings through SetObjLookAt, SetProximity and StartPhase3. The look-at
 * target has to be set before phase 3 is entered, since it is copied at that moment.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidCameraModule.h"

#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseNPC/AI/Knowledge/Destroyer02MidKnowledgeBank.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The phase-3 point of interest: a full turn a second, no field of view
// of its own, exclusive, kept during the hero's special states.
constexpr float kfPoiPanSpeed = 6.2831855f;
constexpr float kfPoiNoFov = -1.0f;
constexpr float kfPoiFovBlend = 0.25f;
// Squared, so 2500 is a reach of 50 units.
constexpr float kfPoiMaxDistanceSq = 2500.0f;

// The proximity camera's distance request: the leading words are unread.
struct SetDistance_MsgData {
    uint32_t muiUnused;
    uint32_t muiNone;
    float mfDistance;
    float mfSpeed;
    float mfHold;
};

struct ResetDistance_MsgData {
    float mfSpeed;
};

// The position starts at the origin, so that is the result if GetPos writes nothing.
BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// Passes the address of a parameter, which is gone once this function returns. That works with
// SendMessage, whose receiver answers before the call returns, but not with a message left for
// later.
void SendByte(GameObjHandle target, uint32_t id, uint8_t value)
{
    gpAPILogic->SendMessage(target, nullptr, id, &value);
}

} // namespace

// Phase 1 is driven by its update and has an exit, while phase 3 is all set-up and tear-down and
// has no update. The constructor stores the boss reference without reading the boss, which is
// itself still being built at this point.
Destroyer02MidCameraModule::Destroyer02MidCameraModule(Destroyer02Mid& boss) : BaseModule(STATE_COUNT), mBoss(boss)
{
    using M = Destroyer02MidCameraModule;
    SetStateFn(STATE_PHASE1, static_cast<StepFn>(&M::UpdatePhase1), nullptr, static_cast<TransitionFn>(&M::ExitPhase1),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_PHASE3, nullptr, static_cast<TransitionFn>(&M::EnterPhase3),
               static_cast<TransitionFn>(&M::ExitPhase3), nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

const Destroyer02MidKnowledgeBank& Destroyer02MidCameraModule::Bank() const
{
    return mBoss.GetBank();
}

// This only stores the target. EnterPhase3 copies it into the point of interest and ExitPhase3
// withdraws the point by the same handle, so changing it during phase 3 would make the exit name a
// different object.
void Destroyer02MidCameraModule::SetObjLookAt(GameObjHandle object, uint32_t bone)
{
    mhLookAt = object;
    muiLookAtBone = bone;
}

// Switching off leaves the last angle in place.
void Destroyer02MidCameraModule::ForceLookAtObj(bool on, float angle)
{
    mbForceLookAt = on ? 1 : 0;
    if (on)
        mfForceLookAtAngle = angle;
}

// The limit is a squared distance, while the curve is read with the plain one. A limit of 10000
// applies the curve up to 100 units.
void Destroyer02MidCameraModule::SetProximity(ResourceHandle curve, float maxSquaredDistance, GameObjHandle camera)
{
    mhDistanceCurve = curve;
    mfMaxSquaredDistance = maxSquaredDistance;
    mhProximityCamera = camera;
}

void Destroyer02MidCameraModule::StartPhase3(uint32_t cameraCRC)
{
    // Stored before the state is requested, because EnterPhase3 addresses its messages to this
    // handle.
    mhPhase3Camera = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, cameraCRC);
    SetNextState(STATE_PHASE3, 0);
}

void Destroyer02MidCameraModule::EndPhase3()
{
    // Empties the layer, which runs ExitPhase3. Phase 1 does not resume by itself.
    SetNextState(kNoState, 0);
}

void Destroyer02MidCameraModule::EnterPhase3(uint32_t)
{
    // Starts at 0, so a camera that does not answer counts as a refusal and is not registered.
    uint8_t accepts = 0;
    gpAPILogic->SendMessage(mhPhase3Camera, nullptr, CameraMsg::kMayRegister, &accepts);
    if (accepts != 0) {
        const RegisterCamData request{kCameraPriority, kCameraLayer, mhPhase3Camera, kCameraTransition};
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kRegister, &request, sizeof(request),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    SendByte(mhPhase3Camera, Camera3rdCombat::kMsgSetForce, 1);
    SendByte(mhPhase3Camera, Camera3rdCombat::kMsgSetHeightMode, 1);

    // The braces clear the whole record, so a field not assigned below is zero and not leftover
    // memory.
    CameraManagerPOIDetails poi{};
    poi.mhObject = mhLookAt;
    poi.muiBone = muiLookAtBone;
    poi.mfLockTime = 0.0f;
    poi.mfPanSpeed = kfPoiPanSpeed;
    poi.mfFov = kfPoiNoFov;
    poi.mfFovBlendIn = kfPoiFovBlend;
    poi.mfFovBlendOut = kfPoiFovBlend;
    poi.mfMaxDistanceSq = kfPoiMaxDistanceSq;
    poi.mfVerticalFraming = 0.0f;
    poi.mbExclusive = 1;
    poi.mbKeepInHeroStates = 1;
    poi.mhHeightCurve = kNoResourceHandle;
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgRegister, &poi, sizeof(poi));

    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // The hero's two camera settings are changed here whether or not the camera was accepted.
    // ExitPhase3 sets both back outside its own camera check for the same reason.
    SendByte(hero, VantorWebShot::kMsgCameraAllowed, 0);
    gpAPILogic->SendMessage(mhPhase3Camera, nullptr, Camera3rdCombat::kMsgCombatBegins, nullptr);
    SendByte(hero, VantorFallInWater::kMsgReleaseCamera, 1);
}

void Destroyer02MidCameraModule::ExitPhase3(uint32_t)
{
    // Without a camera the wildcard release would empty every camera slot.
    if (mhPhase3Camera != kNoGameObjHandle) {
        const RegisterCamData drop{kDropPriority, kDropLayer, mhPhase3Camera, kCameraTransition};
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &drop, sizeof(drop),
                                ENGINE_STATE_CURRENT_PHASE);
        GameObjHandle lookAt = mhLookAt;
        CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgUnregister, &lookAt, sizeof(lookAt));
    }
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    SendByte(hero, VantorWebShot::kMsgCameraAllowed, 1);
    SendByte(hero, VantorFallInWater::kMsgReleaseCamera, 0);
}

// --- Proximity -------------------------------------------------------------------------------

float Destroyer02MidCameraModule::GetClosestBossPoint(const BXVector3& from, BXVector3& closest) const
{
    // Beginning with the boss's own position means closest is filled in even if no body part has
    // an object.
    closest = PositionOf(kSelf);
    float best = (closest - from).SquaredLength();
    const uint32_t count = mBoss.GetBodyPartCount();
    // Guards the unsigned subtraction. With 2 parts and 3 to leave out, the plain difference would
    // wrap to a huge count; here it becomes 0.
    const uint32_t walked = count > kTrailingBodyParts ? count - kTrailingBodyParts : 0;
    for (uint32_t i = 0; i < walked; ++i) {
        const GameObjHandle part = mBoss.GetBodyPart(i).mhObject;
        if (part == kNoGameObjHandle)
            continue;
        const BXVector3 position = PositionOf(part);
        const float squared = (position - from).SquaredLength();
        // A strict comparison, so on a tie the earlier point stays.
        if (squared < best) {
            best = squared;
            closest = position;
        }
    }
    return best;
}

// Reports whether the player has left the sticks alone long enough. Moving one past the dead zone
// refills the hold, and it then runs down by dt. With 0.02 left and a step of 0.03 it ends at
// -0.01 and the result turns true.
bool Destroyer02MidCameraModule::UpdateCameraInputDetection(float dt)
{
    if (!Bank().HasFlags(Destroyer02MidKnowledgeBank::kFlagCoreHit))
        return true;
    // Zeroed so that having no active camera reads as centred sticks.
    float input[2] = {0.0f, 0.0f};
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    if (camera != kNoGameObjHandle)
        gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kGetCameraInput, input);
    if (std::fabs(input[0]) > kfStickDeadZone || std::fabs(input[1]) > kfStickDeadZone)
        mfInputHold = kfInputHold;
    else if (mfInputHold > 0.0f)
        mfInputHold -= dt;
    return mfInputHold <= 0.0f;
}

void Destroyer02MidCameraModule::UpdatePhase1(float dt)
{
    using Bank_t = Destroyer02MidKnowledgeBank;
    // Both flags must be set for the camera to be left alone. With just one of them the update
    // goes on.
    if ((Bank().muiFlags & (Bank_t::kFlagCoreHit | Bank_t::kFlagCameraHold)) ==
        (Bank_t::kFlagCoreHit | Bank_t::kFlagCameraHold))
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    uint8_t module = Vantor::VNMODULE_NONE;
    gpAPILogic->SendMessage(hero, nullptr, CameraWebRush::kMsgHeroGetMainModuleType, &module);

    BXVector3 closest;
    const float squared = GetClosestBossPoint(PositionOf(hero), closest);
    // Compares squares, so the root is taken only when the curve needs it. A distance exactly at
    // the limit still uses the curve.
    if (squared > mfMaxSquaredDistance) {
        ResetDistance_MsgData reset{kfDistanceSpeed};
        gpAPILogic->SendMessage(mhProximityCamera, nullptr, Camera3rd::kMsgResetDistance, &reset);
    } else {
        // The hold of FLT_MAX means the distance will not lapse in practice. The reset request
        // above is what gives it up.
        SetDistance_MsgData distance{0, kNoGameObjHandle, gpAPICurve->GetYFromXAbs(mhDistanceCurve, std::sqrt(squared)),
                                     kfDistanceSpeed, FLT_MAX};
        gpAPILogic->SendMessage(mhProximityCamera, nullptr, Camera3rd::kMsgSetDistance, &distance);
    }

    const bool steerable = module == Vantor::VNMODULE_WEBSWING || module == Vantor::VNMODULE_AERIALFALL;
    if (steerable && !PlayerData::mbIsWebRushSelectorActive) {
        // Runs down while the hero swings or falls. If 0.5 was left and the swing lasts 0.2, 0.3
        // remains and the pitch is restored below; after a swing of 0.6 nothing is restored.
        mfResetTimer -= dt;
        UpdateCameraInputDetection(dt);
        return;
    }
    if (mfResetTimer > 0.0f) {
        gpAPILogic->SendMessage(mhProximityCamera, nullptr, Camera3rd::kMsgRestoreUpperPitch, nullptr);
        // Cleared so the restore is sent once and not on every following update.
        mfResetTimer = 0.0f;
    }
    mfInputHold = 0.0f;
}

void Destroyer02MidCameraModule::ExitPhase1(uint32_t)
{
    SendByte(PlayerData::smPlayerInfo.mhHero, VantorHurtCustom::kMsgClearOverrideCamera, kHeroCameraSlot);
}
