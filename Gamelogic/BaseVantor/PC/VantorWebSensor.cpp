/*
 * Runs the hero's stay on a sensor as a small state machine. SetSensor has to supply the object
 * and its parameter block before Activate, which picks the first point and queues STATE_IN. From
 * then on the ends of the hero's cues move things along: the in cue leads to selection, a step cue
 * leads back to it, and the out cue hands him to the ground move. The glide in and the drop out
 * share one interpolation between mStartMtx and mEndMtx, so each state that uses it fills both
 * matrices and the timer on entry. Deactivate takes back what Activate changed in cameras, ghosts,
 * gravity and spawned webs.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebSensor.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCameraPriority = 10;
constexpr uint32_t kCameraLayer = 0;
constexpr uint32_t kCameraUnregisterPriority = 14;
constexpr uint32_t kCameraUnregisterLayer = 3;
constexpr uint32_t kCameraTransition = 3;
constexpr uint32_t kPhysicContextSensor = 0;
constexpr uint32_t kInputMask = 128;
constexpr uint32_t kInputStickX = 51;
constexpr uint32_t kInputJump = 53;
constexpr uint32_t kInputInteract = 57;
constexpr uint32_t kInputWebAttack = 81;
// Every play record of the module ends with this word.
constexpr uint32_t kPlayWord = 3;
constexpr uint32_t kInPlayFlags = 24;
constexpr uint8_t kInTransition = 2;
constexpr float kfInBlend = 0.2f;
constexpr uint32_t kModelPlayFlags = 8;
constexpr uint32_t kIdlePlayFlags = 1;
constexpr uint8_t kIdleTransition = 2;
constexpr float kfIdleBlend = 0.2f;
constexpr uint32_t kStepPlayFlags = 24;
constexpr uint8_t kStepTransition = 1;
constexpr float kfStepBlend = 0.2f;
constexpr float kfShakeFadeOut = 0.1f;
constexpr uint32_t kFadeOutFlags = 3;
// The drop to the ground: a ray from just above the hero, 50 down.
constexpr float kfGroundRayLift = 0.5f;
constexpr float kfGroundRayLength = 50.0f;
constexpr unsigned int kGroundRayEnvironment = 0x21;
constexpr float kfNoStart = 0.0f;
constexpr float kfFullRate = 1.0f;
constexpr float kfFullWeight = 1.0f;
constexpr float kfNoBlend = 0.0f;
constexpr uint8_t kNoTransition = 0;
// The shake sound is cut at once when the module ends.
constexpr float kfNoFade = 0.0f;
constexpr uint32_t kStopCurve = 4;

const BXVector3 kUp(0.0f, 1.0f, 0.0f);

// The axes start as an identity at the origin, and that is the result when there is no object API.
BXMatrix4 TransformOf(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &pos);
    BXMatrix4 m = BXMatrix4::sIdentity;
    m.SetRow(BXMatrix3::kRightRow, right);
    m.SetRow(BXMatrix3::kUpRow, up);
    m.SetRow(BXMatrix3::kAtRow, at);
    m.SetTranslation(pos);
    return m;
}

// The rotation rows of a transform.
BXMatrix3 RotationOf(const BXMatrix4& m)
{
    BXMatrix3 axes;
    for (int row = 0; row < 3; ++row)
        axes.SetRow(row, m.GetRow(row));
    return axes;
}

// Passes on up and at but not the right axis, so ori has to be a plain rotation for the object to
// end up with the same rows.
void SetTransform(GameObjHandle object, const BXMatrix3& ori, const BXVector3& pos)
{
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    const BUVector3 where = pos;
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetPos(object, nullptr, &up, &at, &where);
}

// The world's up is the fixed axis and the direction to the target is the wanted one. The two
// points must lie apart, since a zero direction gives no heading.
BXMatrix3 FacingFlat(const BXVector3& from, const BXVector3& to)
{
    BXVector3 at = to - from;
    at.Normalize();
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(kUp, at);
    return ori;
}

// Without an input API this reads 0, which stays under the step threshold, so nothing is chosen.
float Input(uint32_t input)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kInputMask) : 0.0f;
}

bool InputDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kInputMask);
}

// A missing resource API gives kNoResourceHandle, the same value as an unset cue; HandleAnimEnd
// turns that value away before it compares cues.
ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

} // namespace

// The camera, the model and the web template are looked up once, here, so they have to exist by
// the time the module is built.
VantorWebSensor::VantorWebSensor()
    : VantorModule(STATE_COUNT, 1),
      maWebAnimTrees{{AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf},
                     {AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf},
                     {AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf},
                     {AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf}},
      mvCamFront(0.0f, 0.0f, 0.0f), mAnimTree(AnimTreeHelper::kOwnTree, kSelf),
      mhSensorCam(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSensorCameraName)),
      mhModelObj(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kModelName)),
      mhWebTemplate(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kWebTemplateName)), mStartMtx(BXMatrix4::sIdentity),
      mEndMtx(BXMatrix4::sIdentity)
{
    for (ResourceHandle& cue : mahCues)
        cue = kNoResourceHandle;
    // Deactivate kills whatever differs from kNoGameObjHandle, so the slots must hold that value
    // before the first web is made.
    for (uint32_t i = 0; i < kWebCount; ++i) {
        mahWebs[i] = kNoGameObjHandle;
        mahWebTips[i] = kNoGameObjHandle;
        // Each set is one row of the table, so set[i] is the cue of web i in that set.
        for (ResourceHandle* set : mahWebAnims)
            set[i] = kNoResourceHandle;
    }
    SetStateFn(STATE_IN, static_cast<StepFn>(&VantorWebSensor::UpdateTransition),
               static_cast<TransitionFn>(&VantorWebSensor::EnterIn),
               static_cast<TransitionFn>(&VantorWebSensor::ExitIn), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_SELECTION, static_cast<StepFn>(&VantorWebSensor::UpdateSelection),
               static_cast<TransitionFn>(&VantorWebSensor::EnterSelection),
               static_cast<TransitionFn>(&VantorWebSensor::ExitSelection), nullptr, nullptr, nullptr, kNoState);
    // The turn has no step function: nothing happens per frame, and HandleAnimEnd leaves the state
    // when the step cue is over.
    SetStateFn(STATE_TURN, nullptr, static_cast<TransitionFn>(&VantorWebSensor::EnterTurn), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_OUT, static_cast<StepFn>(&VantorWebSensor::UpdateOut),
               static_cast<TransitionFn>(&VantorWebSensor::EnterOut), nullptr, nullptr, nullptr, nullptr, kNoState);
}

void VantorWebSensor::InitAnimHandle()
{
    for (uint32_t i = 0; i < VNANIM_COUNT; ++i)
        mahCues[i] = FindCue(kHeroCueNames[i]);
    for (uint32_t i = 0; i < kWebCount; ++i) {
        // The in and tip cues differ from web to web, while out and shake use one name for all
        // eight. The shared ones are still stored per web, so that every set is indexed the same
        // way.
        mahWebAnims[WEBANIM_IN][i] = FindCue(kWebInCueNames[i]);
        mahWebAnims[WEBANIM_OUT][i] = FindCue(kWebOutCueName);
        mahWebAnims[WEBANIM_SHAKE][i] = FindCue(kWebShakeCueName);
        mahWebAnims[WEBANIM_TIP][i] = FindCue(kWebTipCueNames[i]);
    }
    mhModelCue = FindCue(kModelCueName);
    if (gpAPI3dObj != nullptr) {
        // The bone indices come from the template but are used on the spawned webs, so those need
        // the template's skeleton.
        muiWebEndBone = gpAPI3dObj->FindBoneIndexFromCRC(mhWebTemplate, nullptr, kWebEndBoneName);
        muiWebTipBone = gpAPI3dObj->FindBoneIndexFromCRC(mhWebTemplate, nullptr, kWebTipBoneName);
    }
}

// --- Look-at points ---------------------------------------------------------------------------

// The array is read only when it lies inside the block and its records
// hold the object name; the sensor object keeps values for eight points.
uint32_t VantorWebSensor::GetLookAtCount() const
{
    if (mpSensorParams == nullptr || !mpSensorParams->Covers(kArgLookAtPoints, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* list = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpSensorParams) + kArgLookAtPoints);
    const uint32_t count = list->GetCount(*mpSensorParams);
    // The first record is checked on behalf of the others, which relies on the records of one
    // array sharing a layout.
    if (count == 0 || !list->Get(0)->Covers(kLookAtObject, sizeof(uint32_t)))
        return 0;
    // A block with 12 records yields 8 and one with 3 yields 3. GetLookAt tests against this same
    // number, so records past the eighth cannot be reached.
    return count < kMaxLookAtPoints ? count : kMaxLookAtPoints;
}

const BaseArgs* VantorWebSensor::GetLookAt(uint32_t point) const
{
    // This test also covers a missing block and an array outside it, because both make the count
    // 0. The cast below depends on it.
    if (point >= GetLookAtCount())
        return nullptr;
    const auto* list = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpSensorParams) + kArgLookAtPoints);
    return list->Get(point);
}

// The object is looked up by name on every call, so a point that moves is read where it is now. A
// point without a record falls back to the hero's own position.
BXVector3 VantorWebSensor::GetLookAtPos(uint32_t point) const
{
    const BaseArgs* record = GetLookAt(point);
    if (record == nullptr)
        return PlayerData::GetHeroPos().GetTranslation();
    const uint32_t name = record->ReadField<uint32_t>(kLookAtObject, 0);
    return TransformOf(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name)).GetTranslation();
}

// A missing block reads as kNoSound, which TriggerShake checks before it starts anything.
uint32_t VantorWebSensor::ReadSound(uint32_t offset) const
{
    return mpSensorParams != nullptr ? mpSensorParams->ReadField<uint32_t>(offset, kNoSound) : kNoSound;
}

// Picks the point whose horizontal direction from the sensor is closest to mvCamFront, which must
// be set beforehand. The sign is dropped, so left and right count alike: angles of -0.3, 0.2 and
// 1.1 give point 1. On a tie the lower index stays, and with no points the result is 0.
uint32_t VantorWebSensor::FindInitPanToPointIndex() const
{
    const uint32_t count = GetLookAtCount();
    const BXVector3 sensor = TransformOf(mhSensorObj).GetTranslation();
    uint32_t best = 0;
    float bestAngle = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float angle = std::fabs(MathUtil::GetHorizontalAngle(GetLookAtPos(i) - sensor, mvCamFront));
        // The first point is taken whatever its angle, so the starting 0 in bestAngle never
        // competes.
        if (i == 0 || angle < bestAngle) {
            best = i;
            bestAngle = angle;
        }
    }
    return best;
}

// The position is the hero's present one, not the sensor's; only the heading depends on the point.
void VantorWebSensor::FindLookAtPointTransform(uint32_t point, BXVector3& pos, BXMatrix3& ori) const
{
    pos = PlayerData::GetHeroPos().GetTranslation();
    ori = FacingFlat(pos, GetLookAtPos(point));
}

// --- Switching --------------------------------------------------------------------------------

void VantorWebSensor::Activate(LogicModuleEnabled_MsgData& data)
{
    VantorModule::Activate(data);
    Vantor* hero = GetVantor();
    // A sensor without points has nowhere to turn: the hero is released
    // where he stands.
    if (mhSensorObj == kNoGameObjHandle || GetLookAtCount() == 0) {
        if (hero != nullptr)
            hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return;
    }
    SetNextState(STATE_IN, 0);
    // The view direction is taken before the sensor camera is requested, so the first point
    // follows from where the player was looking. FindInitPanToPointIndex reads it on the next
    // line.
    mvCamFront = TransformOf(PlayerData::smPlayerInfo.mahCameras[0]).GetRow(BXMatrix3::kAtRow);
    muiCurPoint = FindInitPanToPointIndex();
    muiPrevPoint = muiCurPoint;
    RegisterSensorCamera();
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBSENSOR, false);
    if (hero != nullptr)
        hero->EnableGravity(false);
    // The glide writes the hero's transform directly. Leftover velocity, like gravity, would pull
    // against it.
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextSensor);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    }
    if (gpAPIGameObj != nullptr) {
        gpAPIGameObj->Activate(mhModelObj, nullptr, GLAPIGameObj::kActivateOn);
        const BXMatrix4 sensor = TransformOf(mhSensorObj);
        SetTransform(mhModelObj, RotationOf(sensor), sensor.GetTranslation());
    }
    // The webs do not exist yet; EnterSelection finds the front one once they are in place.
    miFrontWeb = kNoWeb;
}

// Remembers the camera even when it declines to register, so Deactivate sends an unregistration in
// that case too. Used on the way in and again by EnterOut.
void VantorWebSensor::RegisterSensorCamera()
{
    mhActiveCam = mhSensorCam;
    if (gpAPILogic == nullptr)
        return;
    // Starts at 0, so a camera that leaves the byte untouched counts as a refusal.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(mhActiveCam, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed == 0)
        return;
    const RegisterCamData request{kCameraPriority, kCameraLayer, mhActiveCam, kCameraTransition};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                            sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
}

void VantorWebSensor::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mhSensorObj, nullptr, kMsgSensorEnd, nullptr);
        // A wildcard unregistration of no camera would take another's slot.
        if (mhActiveCam != kNoGameObjHandle) {
            const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhActiveCam,
                                          kCameraTransition};
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        }
    }
    // Clearing this matters for the next stay: if Activate returns early then, no camera is
    // recorded and no unregistration goes out.
    mhActiveCam = kNoGameObjHandle;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBSENSOR, true);
    if (Vantor* hero = GetVantor())
        hero->EnableGravity(true);
    // Emitters sit below the webs as well as the hero, so they are stopped while the webs still
    // exist.
    StopAllEmitters();
    for (uint32_t i = 0; i < kWebCount; ++i) {
        // Webs and tips are treated alike. Each slot is emptied after the kill, so a second pass
        // finds nothing to kill.
        for (GameObjHandle* slot : {&mahWebs[i], &mahWebTips[i]}) {
            if (*slot != kNoGameObjHandle && gpAPIGameObj != nullptr)
                gpAPIGameObj->Kill(*slot, nullptr);
            *slot = kNoGameObjHandle;
        }
    }
    if (mhShakeSound != kNoSound)
        AudioUtilStandIn::StopSound(mhShakeSound, kfNoFade, kStopCurve);
    mhShakeSound = kNoSound;
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->Activate(mhModelObj, nullptr, 0);
    VantorModule::Deactivate(data);
}

// --- Messages and animation -------------------------------------------------------------------

uint32_t VantorWebSensor::HandleMessage(uint32_t id, void* data)
{
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorWebSensor::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCreateTips:
        CreateWebTips();
        return 1;
    case GOGameObj::kMsgRedirected: {
        // Animation events of the webs arrive wrapped: the outer message names the object, the
        // payload holds the event. Only the attach event is taken here, and anything else goes to
        // the base module.
        const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
        if (redirected == nullptr || redirected->id != AnimEventUtil::kMsgAnimEvent || redirected->payload == nullptr ||
            static_cast<const AnimEvent_MsgData*>(redirected->payload)->muiId != kEventWebAttached)
            return VantorModule::HandleMessageWhenActive(id, data);
        // The sender's handle tells which web has stuck. Empty slots are skipped so that an empty
        // handle cannot match them.
        for (uint32_t i = 0; i < kWebCount; ++i)
            if (mahWebs[i] != kNoGameObjHandle && mahWebs[i] == redirected->handle)
                mabWebAttached[i] = 1;
        return 1;
    }
    case kMsgCameraTurned:
        // Shakes at once and restarts the full period, so UpdateSelection does not shake again
        // right after the camera has settled.
        mfShakeTimer = kfShakePeriod;
        TriggerShake();
        return 1;
    case kMsgFollowWebs:
        FollowSlowestWeb();
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t VantorWebSensor::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Cues that could not be found hold kNoResourceHandle themselves. Without this test such an
    // end would match one of them and switch states.
    if (data == nullptr || data->muiEndedAnim == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiEndedAnim;
    if (ended == mahCues[VNANIM_IN]) {
        SetNextState(STATE_SELECTION, 0);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhSensorObj, nullptr, kMsgSensorInPlace, nullptr);
        return 1;
    }
    if (ended == mahCues[VNANIM_STEPPREV] || ended == mahCues[VNANIM_STEPNEXT]) {
        SetNextState(STATE_SELECTION, 0);
        return 1;
    }
    // The module is left when the out cue ends, not when the drop reaches the ground.
    if (ended == mahCues[VNANIM_OUT]) {
        if (Vantor* hero = GetVantor())
            hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return 1;
    }
    return 0;
}

// The tips are made after the frame's animation has placed the webs.
uint32_t VantorWebSensor::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr || event->muiId != kEventInTips)
        return 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgCreateTips, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

// --- Placement --------------------------------------------------------------------------------

void VantorWebSensor::UpdateTransition(float dt)
{
    mfTransTime += dt;
    if (mfTransTime <= mfTransDelay)
        return;
    // Progress counts from the end of the delay. With a delay of 0.2 and a rate of 2, time 0.45
    // gives 0.5 and the glide ends at 0.7; the drop, with a delay of 0.5, ends at 1.0.
    const float b = (mfTransTime - mfTransDelay) * kfTransRate;
    // Past the end the exact target is written on each further update, which holds the hero there
    // for as long as the state lasts.
    if (b >= 1.0f) {
        SetTransform(kSelf, RotationOf(mEndMtx), mEndMtx.GetTranslation());
        return;
    }
    // Runs from 0 to 1 without turning back, quick at both ends and slowest in the middle: b of
    // 0.25, 0.5 and 0.75 gives 0.4375, 0.5 and 0.5625.
    const float s = 3.0f * (1.0f - b) * (1.0f - b) * b + b * b * b;
    BXMatrix3 ori;
    ori.Slerp(RotationOf(mStartMtx), RotationOf(mEndMtx), s);
    const BXVector3 start = mStartMtx.GetTranslation();
    SetTransform(kSelf, ori, start + (mEndMtx.GetTranslation() - start) * s);
}

// --- States -----------------------------------------------------------------------------------

void VantorWebSensor::EnterIn(uint32_t)
{
    const BXMatrix4 sensor = TransformOf(mhSensorObj);
    const BXMatrix3 facing = FacingFlat(sensor.GetTranslation(), GetLookAtPos(muiCurPoint));
    // The target keeps the sensor's position but takes its rotation rows from the heading to the
    // chosen point.
    mEndMtx = sensor;
    for (int row = 0; row < 3; ++row)
        mEndMtx.SetRow(row, facing.GetRow(row));
    mStartMtx = PlayerData::GetHeroPos();
    mfTransTime = 0.0f;
    mfTransDelay = kfInDelay;
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(kHeroBlender, mahCues[VNANIM_IN], kInPlayFlags, kInTransition, kfInBlend, kfNoStart,
                                 kfFullRate, kfFullWeight, kPlayWord);
    // The webs must be created before their in cues can play on them.
    CreateWebs();
    PlayWebAnim(WEBANIM_IN, false);
    AnimTreeHelper model(AnimTreeHelper::kOwnTree, mhModelObj);
    model.Play(kModelBlender, mhModelCue, kModelPlayFlags, kNoTransition, kfNoBlend, kfNoStart, kfFullRate,
               kfFullWeight, kPlayWord);
}

// The webs stay where they are in the world.
void VantorWebSensor::ExitIn(uint32_t)
{
    // Once detached, the webs no longer follow the hero when he turns between points.
    for (GameObjHandle web : mahWebs)
        if (web != kNoGameObjHandle && gpAPIGameObj != nullptr)
            gpAPIGameObj->LeaveParent(web, nullptr);
}

void VantorWebSensor::EnterSelection(uint32_t previous)
{
    InitTree();
    // Found again on each entry, because a turn changes which web is in front of the hero.
    miFrontWeb = FindFrontWebIndex();
    // At 0 the first update takes the timer below zero, so the shake is tried at once instead of
    // after two seconds.
    mfShakeTimer = 0.0f;
    // Coming from a turn the idle cue is not started again; only the additive shake layers are
    // cleared.
    if (previous != STATE_TURN) {
        mAnimTree.Play(kTreeBlender, mahCues[VNANIM_IDLE], kIdlePlayFlags, kIdleTransition, kfIdleBlend, kfNoStart,
                       kfFullRate, kfFullWeight, kPlayWord);
        return;
    }
    StopAllEmitters();
    if (miFrontWeb == kNoWeb || gpAPIAnimation == nullptr)
        return;
    AnimTreeHelper& web = maWebAnimTrees[miFrontWeb];
    AnimCueGetParams cue = web.GetCueQuery();
    // The helper's query is reused with just the name replaced, which aims the stop at the
    // additive blender.
    cue.muiNameCRC = kWebAddBlender;
    gpAPIAnimation->AnimCueStop(web.GetObject(), nullptr, cue);
    cue = mAnimTree.GetCueQuery();
    cue.muiNameCRC = kShakeAddBlender;
    gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, cue);
}

void VantorWebSensor::UpdateSelection(float dt)
{
    if (mpSensorParams == nullptr)
        return;
    mfShakeTimer -= dt;
    if (mfShakeTimer < 0.0f) {
        // Set to the full period rather than added to the remainder, so the overshoot of a frame
        // is dropped.
        mfShakeTimer = kfShakePeriod;
        TriggerShake();
    }
    if (GetLookAtCount() > 0)
        ChooseStep();
    // Leaving wins over a step asked in the same frame.
    if (InputDown(kInputInteract) || InputDown(kInputJump) || InputDown(kInputWebAttack))
        SetNextState(STATE_OUT, 0);
}

// The stick or the camera input past half steps to the next (positive) or
// previous point, round the ends; the camera wins a tie.
void VantorWebSensor::ChooseStep()
{
    const uint32_t count = GetLookAtCount();
    const float stick = Input(kInputStickX);
    // Stays at zero when there is no live camera to ask, which leaves the choice to the stick.
    float camera[2] = {0.0f, 0.0f};
    GameObjHandle active = kNoGameObjHandle;
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &active);
        if (active != kNoGameObjHandle && !GLAPIGameObj::IsKilled(active, nullptr))
            gpAPILogic->SendMessage(active, nullptr, CameraMsg::kGetCameraInput, camera);
    }
    // A value of exactly 0.5 does not step; it has to be exceeded.
    if (std::fabs(stick) <= kfStepThreshold && std::fabs(camera[0]) <= kfStepThreshold)
        return;
    // The larger deflection decides, sign included: stick 0.6 against camera -0.8 gives -0.8, a
    // step to the previous point.
    const float v = std::fabs(stick) > std::fabs(camera[0]) ? stick : camera[0];
    const uint32_t old = muiCurPoint;
    if (v > 0.0f) {
        // With three points, going on from point 2 leads to 0, and going back from 0 leads to 2.
        muiCurPoint = muiCurPoint + 1 < count ? muiCurPoint + 1 : 0;
        mbTurnToPrev = 0;
    } else {
        muiCurPoint = muiCurPoint > 0 ? muiCurPoint - 1 : count - 1;
        mbTurnToPrev = 1;
    }
    BU_ASSERT(muiCurPoint < count, "web-sensor point beyond the look-at points");
    // With a single point both directions wrap onto it, and no turn is started.
    if (muiCurPoint == old)
        return;
    // Both points are set before the turn begins: EnterTurn takes its starting heading from the
    // previous one, while the current one is already the target.
    muiPrevPoint = old;
    SetNextState(STATE_TURN, 0);
}

void VantorWebSensor::ExitSelection(uint32_t)
{
    // The stop event goes out only while a shake sound is held. Clearing the handle afterwards
    // lets TriggerShake start a new one and keeps Deactivate from stopping it again.
    if (mhShakeSound != kNoSound) {
        const GameObjHandle web = miFrontWeb != kNoWeb ? mahWebs[miFrontWeb] : kNoGameObjHandle;
        AudioUtilStandIn::TriggerAudioEvent(ReadSound(kArgShakeStopSound), web, muiWebTipBone);
        mhShakeSound = kNoSound;
    }
    StopAllEmitters();
}

// The step starts with the hero facing the old point; the cue's motion
// turns him to the new one.
void VantorWebSensor::EnterTurn(uint32_t)
{
    BXVector3 pos;
    BXMatrix3 ori;
    FindLookAtPointTransform(muiPrevPoint, pos, ori);
    AnimCuePlayParams play;
    play.muiCue = mahCues[mbTurnToPrev != 0 ? VNANIM_STEPPREV : VNANIM_STEPNEXT];
    play.muiFlags = kStepPlayFlags;
    play.mucTransition = kStepTransition;
    play.mfTransitionTime = kfStepBlend;
    play.muiWord = kPlayWord;
    mAnimTree.PlayAndMove(kTreeBlender, play, pos, ori, true, nullptr, 0);
    // The trembling fades out over 0.1 seconds while the step cue blends in.
    mAnimTree.SetAddFactorFade(kShakeAddBlender, 0.0f, kfShakeFadeOut, kFadeOutFlags);
    // This is still the web in front of the old point, as the index is not renewed until selection
    // is entered again.
    if (miFrontWeb != kNoWeb)
        maWebAnimTrees[miFrontWeb].SetAddFactorFade(kWebAddBlender, 0.0f, kfShakeFadeOut, kFadeOutFlags);
}

void VantorWebSensor::EnterOut(uint32_t)
{
    BXVector3 pos;
    BXMatrix3 ori;
    // If a step was chosen in the same frame as leaving, muiCurPoint has already moved, so the
    // hero leaves facing the new point.
    FindLookAtPointTransform(muiCurPoint, pos, ori);
    PlayWebOut();
    AnimCuePlayParams play;
    play.muiCue = mahCues[VNANIM_OUT];
    play.muiFlags = kStepPlayFlags;
    play.mucTransition = kStepTransition;
    play.mfTransitionTime = kfStepBlend;
    play.muiWord = kPlayWord;
    if (Vantor* hero = GetVantor()) {
        AnimTreeHelper& tree = hero->GetAnimTree();
        if (tree.GetPlaying(kHeroBlender) != kNoResourceHandle && gpAPILogic != nullptr)
            VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
        tree.PlayAndMove(kHeroBlender, play, pos, ori, true, nullptr, 0);
    }
    RegisterSensorCamera();
    // Without ground below the hero stays where the out cue takes him.
    mStartMtx = BXMatrix4::sIdentity;
    for (int row = 0; row < 3; ++row)
        mStartMtx.SetRow(row, ori.GetRow(row));
    mStartMtx.SetTranslation(pos);
    // With equal ends the drop moves nothing, so a ray that hits nothing leaves him at this
    // height.
    mEndMtx = mStartMtx;
    if (gpAPIPhysic != nullptr) {
        PSRayIntersectionIn ray;
        // From a height of 10 the ray starts at 10.5 and reaches down to -39.5. The lift keeps a
        // floor level with his feet from being missed.
        ray.start = pos + BXVector3(0.0f, kfGroundRayLift, 0.0f);
        ray.rayVector = BXVector3(0.0f, -kfGroundRayLength, 0.0f);
        ray.radius = 0.0f;
        ray.flags = 0;
        ray.objectMask = 0;
        ray.environmentMask = kGroundRayEnvironment;
        ray.objectDisableMask = 0;
        ray.objectExclusionMask = 0;
        ray.ignoredObject = PSRayIntersectionIn::kNoObject;
        PSRayIntersectionOut out;
        // Only the position is replaced, so he keeps his heading all the way down.
        if (gpAPIPhysic->RayIntersect(ray, out) != PSRayIntersectionOut::kResultNone)
            mEndMtx.SetTranslation(out.point);
    }
    mfTransTime = 0.0f;
    mfTransDelay = kfOutDelay;
}

void VantorWebSensor::UpdateOut(float dt)
{
    // The hero is moved first. Following the webs is posted to himself for a flush phase instead
    // of being called here, and comes back through HandleMessageWhenActive.
    UpdateTransition(dt);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgFollowWebs, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

// --- Shake ------------------------------------------------------------------------------------

void VantorWebSensor::TriggerShake()
{
    if (mpSensorParams == nullptr || mhSensorObj == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The sensor gets the address of a copy, so its handler cannot change the current point.
    uint32_t point = muiCurPoint;
    const uint32_t value = gpAPILogic->SendMessage(mhSensorObj, nullptr, kMsgGetShakeValue, &point);
    if (muiCurPoint >= GetLookAtCount() || value == 0)
        return;
    // The hero's shake plays before the sound checks, so a sensor without a sound still trembles.
    PlayAdd(VNANIM_SHAKE, false);
    const uint32_t sound = ReadSound(kArgShakeSound);
    // A sound already held is left running, so repeated shakes do not stack sounds. The handle
    // stays until ExitSelection or Deactivate clears it.
    if (mhShakeSound != kNoSound || miFrontWeb == kNoWeb || sound == kNoSound)
        return;
    mhShakeSound = AudioUtilStandIn::TriggerAudioEvent(sound, mahWebs[miFrontWeb], muiWebTipBone);
}
