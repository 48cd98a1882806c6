/*
 * Puts the arena cameras in place of the hero's while the boss fight lasts, driven by three states
 * that messages and trigger actions request. Activation looks the cameras up and sends the
 * overwrites, a separate start message begins the per-frame work, and the end state gives the
 * kinds back and returns to no state. Each fight frame works out the look-at point first, because
 * the timers test it against the view and the pan aims at it. The two timers are the shared state:
 * player input clears them, and either one running out lets the active camera pan.
 */
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"

#include <cmath>
#include <cstddef>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/VirtualCamData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using OverwriteRecord = VantorHurtCustom::OverrideCamera_MsgData;
// The hero reads the kind's low byte and the camera at offset 4.
static_assert(offsetof(OverwriteRecord, mhCamera) == 4);

// The order must match CurveSlot_e below: Init loads name i into mahCurves[i], and CurveAt reads
// the same array by enum value. Swapping two names would, for instance, feed the angle curve to
// the distance message.
constexpr uint32_t kCurveNames[] = {BossCameraDirector::kMainDistanceCurve, BossCameraDirector::kMainAngleCurve,
                                    BossCameraDirector::kForcedMainDistanceCurve,
                                    BossCameraDirector::kForcedDistanceCurve};
enum CurveSlot_e : uint32_t { CURVE_MAIN_DISTANCE, CURVE_MAIN_ANGLE, CURVE_FORCED_MAIN, CURVE_FORCED_DISTANCE };

// Camera kinds in the order they are overwritten and given back.
constexpr uint32_t kOverwrittenKinds[] = {BossCameraDirector::kKindDistanceA, BossCameraDirector::kKindDistanceB,
                                          BossCameraDirector::kKindMainA, BossCameraDirector::kKindMainB,
                                          BossCameraDirector::kKindExtra};

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// The difference is flattened before it is measured, unlike the distance to a forced point in
// UpdateDistance, which keeps its height.
float HorizontalDistance(const BXVector3& a, const BXVector3& b)
{
    return MathUtil::Flat(a - b).Length();
}

// Callers halve this angle and take its tangent, so the 0 given without a camera API turns their
// height offsets into 0 as well.
float FieldOfView(GameObjHandle camera)
{
    return gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(camera, nullptr) : 0.0f;
}

GameObjHandle HeroCamera()
{
    return PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
}

// The hero answers by writing into the byte passed as payload. It starts at 0, so a question that
// nobody answers counts as no.
uint8_t AskHero(uint32_t id)
{
    uint8_t answer = 0;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, &answer);
    return answer;
}

} // namespace

// The registry builds this function's name from the class name and declares it with these same
// parameters, so a change to either must be made in both places.
BaseObject* GLInstanciateBossCameraDirector(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BossCameraDirector>(args, first, second);
}

// The start and end states have only an enter function and the fight state only a step function.
// The object begins in no state and does nothing per frame until a message or action arrives.
BossCameraDirector::BossCameraDirector(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_START_BOSS_FIGHT, nullptr, static_cast<TransitionFn>(&BossCameraDirector::EnterStartBossFight),
               nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IN_BOSS_FIGHT, static_cast<StepFn>(&BossCameraDirector::UpdateInBossFight), nullptr, nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_END_BOSS_FIGHT, nullptr, static_cast<TransitionFn>(&BossCameraDirector::EnterEndBossFight),
               nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    SetNextState(kNoState, 0);
}

BossCameraDirector::~BossCameraDirector()
{
    // Each curve that Init found was loaded once and is released once here; a slot that still
    // holds kNoResourceHandle was never loaded.
    if (gpAPIResource != nullptr) {
        for (ResourceHandle curve : mahCurves)
            if (curve != kNoResourceHandle)
                gpAPIResource->UnloadDiscardableData(curve);
    }
    // The kinds are handed back here too, so an object destroyed in mid-fight does not leave the
    // hero pointing at arena cameras.
    RemoveCameraOverwrites();
}

// A missing record reads as 0 for every argument. With a dead zone of 0 any input length, even 0,
// resets the timers, but an input time of 0 then lets UpdateLookAt through, since 0 < 0 is false.
float BossCameraDirector::Arg(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

void BossCameraDirector::Init()
{
    BaseLogic::Init();
    for (uint32_t i = 0; i < kCurveCount && gpAPIResource != nullptr; ++i) {
        mahCurves[i] = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kCurveNames[i]);
        if (mahCurves[i] != kNoResourceHandle)
            gpAPIResource->LoadDiscardableData(mahCurves[i]);
    }
    const uint32_t boss = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgBoss, kBUCRCNoName) : kBUCRCNoName;
    // The boss is looked up by name hash this once, and the fight step uses the stored handle from
    // then on.
    mhBoss = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, boss);
    // Set before the search because the member's default of 0 is an ordinary index, which would
    // stand if there were no 3D object API.
    muiBossBodyBone = GLAPI3dObj::kNoBone;
    if (gpAPI3dObj != nullptr)
        muiBossBodyBone = gpAPI3dObj->FindBoneIndexFromCRC(mhBoss, nullptr, kBossBodyBone);
}

// Messages that change the phase only request a state; the work is done in the enter functions.
// The forced look-at pair changes the flag and the point directly, in whatever state the object
// is.
uint32_t BossCameraDirector::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        SetNextState(STATE_START_BOSS_FIGHT, 0);
        return 1;
    case kMsgStartFight:
        SetNextState(STATE_IN_BOSS_FIGHT, 0);
        return 1;
    case kMsgDeActivate:
    case kMsgDeathTransition:
        SetNextState(STATE_END_BOSS_FIGHT, 0);
        return 1;
    case kMsgForceLookAt:
        // A null payload still counts as handled, but leaves an earlier forced point and its flag
        // as they were.
        if (data == nullptr)
            return 1;
        mvForcedPoint = *static_cast<const BXVector3*>(data);
        mbForcedLookAt = 1;
        return 1;
    case kMsgForceLookAtOff:
        mbForcedLookAt = 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Actions can activate and deactivate, but the fight step itself is requested only by
// kMsgStartFight.
uint32_t BossCameraDirector::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionActivate:
        SetNextState(STATE_START_BOSS_FIGHT, 0);
        return 1;
    case kActionDeactivate:
        SetNextState(STATE_END_BOSS_FIGHT, 0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// The record is a local, so it is valid only for the length of the call.
void BossCameraDirector::SendOverwrite(uint32_t kind, GameObjHandle camera) const
{
    OverwriteRecord record{kind, camera};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorHurtCustom::kMsgSetOverrideCamera, &record);
}

void BossCameraDirector::RemoveCameraOverwrites()
{
    if (gpAPILogic == nullptr)
        return;
    // The list must cover the kinds that EnterStartBossFight overwrites (5, 7, 1, 0 and 16); one
    // left out would stay with its arena camera after the fight.
    for (uint32_t kind : kOverwrittenKinds) {
        // The clear message carries just the kind as a single byte, not the kind and camera record
        // of the set message.
        uint8_t record = static_cast<uint8_t>(kind);
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorHurtCustom::kMsgClearOverrideCamera,
                                &record);
    }
}

// The camera handles are filled in here and not in Init, so this state has to be entered before
// the fight step can reach the arena cameras. A forced look-at set before activation is dropped.
void BossCameraDirector::EnterStartBossFight(uint32_t)
{
    mbForcedLookAt = 0;
    mhDistanceCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kDistanceCameraName);
    mhMainCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kMainCameraName);
    mhExtraCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kExtraCameraName);
    // Three cameras cover five kinds: 5 and 7 share the distance camera, 1 and 0 the main one, and
    // 16 has the extra one.
    SendOverwrite(kKindDistanceA, mhDistanceCamera);
    SendOverwrite(kKindDistanceB, mhDistanceCamera);
    SendOverwrite(kKindMainA, mhMainCamera);
    SendOverwrite(kKindMainB, mhMainCamera);
    SendOverwrite(kKindExtra, mhExtraCamera);
}

void BossCameraDirector::EnterEndBossFight(uint32_t)
{
    RemoveCameraOverwrites();
    // Leaving at once makes this a one-shot state, and a later activation can start the whole
    // sequence again.
    SetNextState(kNoState, 0);
}

float BossCameraDirector::CurveAt(uint32_t curve, float x) const
{
    BU_ASSERT(curve < kCurveCount, "curve slot past the table");
    return gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(mahCurves[curve], x) : 0.0f;
}

void BossCameraDirector::UpdateInBossFight(float dt)
{
    const GameObjHandle heroCamera = HeroCamera();
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(mhBoss, nullptr, muiBossBodyBone, nullptr, nullptr, nullptr, &bone);
    mvLookAtPoint = bone;
    const float cameraDistance = (mvLookAtPoint - PositionOf(heroCamera)).Length();
    // At distance d the view is 2 * d * tan(fov / 2) high, and the point drops by a quarter of
    // that. With a 90 degree view and a distance of 20 the view is 40 high, so the point drops 10
    // and the boss appears above the centre of a camera aimed at it. The distance is taken before
    // y changes.
    mvLookAtPoint.y -= kLookAtRaise * 2.0f * std::tan(FieldOfView(heroCamera) * 0.5f) * cameraDistance;

    // Fetched once, so the camera asked for input is also the one that is told to pan in this
    // frame.
    const GameObjHandle active = CameraManager::GetActiveCamHandle();
    UpdateTimers(dt, active);

    const float bossDistance = HorizontalDistance(PlayerData::smHeroPos.GetTranslation(), PositionOf(mhBoss));
    UpdateDistance(bossDistance);
    CameraAngle_MsgData angle;
    // The curve gives degrees and the message takes radians. The yaw stays at its default of 0.
    angle.mfPitch = CurveAt(CURVE_MAIN_ANGLE, bossDistance) * skfDegToRad;
    gpAPILogic->SendMessage(mhMainCamera, nullptr, Camera3rd::kMsgSetLookOffsets, &angle);
    UpdateLookAt(bossDistance, active);
}

// mfInputTime is the time since the last input that reached the dead zone; mfViewTime is the part
// of it during which the point has stayed in view without a break. With a dead zone of 0.2, an
// input of (0.3, 0.4) has length 0.5 and clears both.
void BossCameraDirector::UpdateTimers(float dt, GameObjHandle active)
{
    float input[2] = {0.0f, 0.0f};
    gpAPILogic->SendMessage(active, nullptr, CameraMsg::kGetCameraInput, input);
    if (std::sqrt(input[0] * input[0] + input[1] * input[1]) >= Arg(kArgInputDeadZone)) {
        mfInputTime = 0.0f;
        mfViewTime = 0.0f;
        return;
    }
    mfInputTime += dt;
    const PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    // The test uses the lowered look-at point, not the bone, and the hero's default camera, which
    // need not be the active one.
    if (MathUtil::IsInFrustum(player.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT],
                              PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0), mvLookAtPoint))
        mfViewTime += dt;
    else
        mfViewTime = 0.0f;
}

void BossCameraDirector::UpdateDistance(float bossDistance)
{
    CameraDistance_MsgData main;
    const float forcedSq = (mvForcedPoint - PlayerData::smHeroPos.GetTranslation()).SquaredLength();
    // Squares are compared, so the root is taken only when needed. A point 18 away gives 324 <=
    // 900 and both forced curves are read at 18; one 31 away gives 961 and the boss distance is
    // used instead.
    if (mbForcedLookAt != 0 && forcedSq <= kForcedNearDistance * kForcedNearDistance) {
        const float d = std::sqrt(forcedSq);
        main.mfDistance = CurveAt(CURVE_FORCED_MAIN, d);
        CameraDistance_MsgData near;
        near.mfDistance = CurveAt(CURVE_FORCED_DISTANCE, d);
        gpAPILogic->SendMessage(mhMainCamera, nullptr, Camera3rd::kMsgSetDistance, &main);
        gpAPILogic->SendMessage(mhDistanceCamera, nullptr, Camera3rd::kMsgSetDistance, &near);
        return;
    }
    main.mfDistance = CurveAt(CURVE_MAIN_DISTANCE, bossDistance);
    gpAPILogic->SendMessage(mhMainCamera, nullptr, Camera3rd::kMsgSetDistance, &main);
    float blend = kDistanceBlend;
    // Without a near forced point only the main camera follows a curve; the distance camera is
    // told to drop the distance it was given, with the blend value as payload.
    gpAPILogic->SendMessage(mhDistanceCamera, nullptr, Camera3rd::kMsgResetDistance, &blend);
}

// Inside the band the result is the offset from the centre, outside it a fixed step: 0.6 gives
// 0.1, 0.9 gives 0.25 and 0.1 gives -0.25.
float BossCameraDirector::ScreenCorrection(float screenY)
{
    if (screenY < kScreenBandLow)
        return -kScreenCorrection;
    if (screenY > kScreenBandHigh)
        return kScreenCorrection;
    return screenY - kScreenCentre;
}

// The forced point raised or lowered so that it lands near the middle of
// the hero camera's view.
BXVector3 BossCameraDirector::CorrectedForcedPoint() const
{
    const GameObjHandle heroCamera = HeroCamera();
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(heroCamera, nullptr, nullptr, nullptr, &at, &position);
    VirtualCamData view;
    view.mPosition = position;
    view.mUp = BXVector3::sUnitY;
    view.mAt = at;
    // The order of the cross product decides which side counts as right. Looking straight up or
    // down makes it zero, and UnitOrZero then gives a zero vector instead of dividing by zero.
    view.mRight = MathUtil::UnitOrZero(view.mUp ^ view.mAt);
    view.mfFOV = FieldOfView(heroCamera);
    view.mfAspect = gpAPICamera != nullptr ? gpAPICamera->GetAspectRatio(heroCamera, nullptr) : 0.0f;
    BXVector2 screen;
    MathUtil::WorldToVirtualScreen(view, mvForcedPoint, screen, nullptr);
    BXVector3 point = mvForcedPoint;
    const float distance = (mvForcedPoint - view.mPosition).Length();
    // The screen fraction is turned into world height at the point's distance. With a 90 degree
    // view, a distance of 10 and a screen height of 0.9, the view is 20 high and the point rises
    // by 20 * 0.25 = 5.
    point.y += std::tan(view.mfFOV * 0.5f) * distance * 2.0f * ScreenCorrection(screen.y);
    return point;
}

void BossCameraDirector::UpdateLookAt(float bossDistance, GameObjHandle active)
{
    const float inputThreshold = Arg(kArgInputTime);
    // Raising the timer to its threshold passes the test below in this same frame, and the panning
    // goes on afterwards until the player's camera input clears the timer.
    if (gpAPIInput != nullptr && gpAPIInput->GetInput(kInputLookAtBoss, kInputMask) != 0.0f)
        mfInputTime = inputThreshold;
    // One expired timer is enough; the pan waits only while both are short of their limits.
    if (mfInputTime < inputThreshold && mfViewTime < Arg(kArgViewTime))
        return;
    // The hero is busy with a web shot at a target: keep the timer expired.
    const uint8_t shooting = AskHero(VantorWebShot::kMsgIsShootingAlso);
    const uint8_t hasTarget = AskHero(VantorWebShot::kMsgHasTarget);
    if (shooting != 0 && hasTarget != 0) {
        mfInputTime = inputThreshold;
        return;
    }
    CameraPanToPointData pan{};
    // A forced point skips the selector and distance checks below, which apply only to looking at
    // the boss.
    if (mbForcedLookAt != 0) {
        pan.mPoint = CorrectedForcedPoint();
    } else {
        if (PlayerData::mbIsWebRushSelectorActive)
            return;
        // The near limit holds only for the main camera; any other active camera pans to the boss
        // at every distance.
        if (active == mhMainCamera && bossDistance <= Arg(kArgNoPanDistance))
            return;
        pan.mPoint = mvLookAtPoint;
    }
    pan.mfPanSpeed = kPanSpeed;
    pan.mhRequester = kNoGameObjHandle;
    // Sent again on each frame that passes the checks, so the target keeps up with a moving boss.
    gpAPILogic->SendMessage(active, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
}
