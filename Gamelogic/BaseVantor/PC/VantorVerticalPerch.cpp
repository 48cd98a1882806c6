/*
 * Keeps the hero fixed at a stored perch point while he turns with the camera and additive head
 * cues follow the controls. The perch is set beforehand through SetPerch or
 * SetPerchPosFromMasterPosAndOri, and InitAnimHandle must have found the cues before EnterIdle
 * plays them. Activate stops the body, turns gravity off and starts the idle state, which builds
 * the animation tree that the head cues play in. From then on the camera frame message does the
 * work: it places the hero again and updates the yaw and pitch cues. Leaving is decided by the
 * hero's transition check.
 */
#include "Gamelogic/BaseVantor/PC/VantorVerticalPerch.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kuiNoCREnvFlag = 1;
constexpr uint32_t kuiPoseCueFlags = 0;
constexpr uint32_t kuiLoopCueFlags = 1;
constexpr float kfPoseBlend = 0.5f;
constexpr uint32_t kuiPlayLastWord = 3;
// The hero's root bone, first of the hero's bone table.
constexpr uint32_t kuiRootBoneIndex = 0;
// The procedural hold of the perch pose.
constexpr uint32_t kuiHoldFlags = 8;
constexpr uint8_t kuiHoldTransition = 4;
constexpr float kfHoldBlend = 1000000.0f;
constexpr uint32_t kuiHoldLastWord = 3;
constexpr uint32_t kuiHoldBone = 0xFF;
constexpr unsigned int kuiTransitionNoBone = 1;
constexpr unsigned int kuiTransitionWithBone = 2;
constexpr uint32_t kuiHoldBoneCount = 2;

} // namespace

VantorVerticalPerch::VantorVerticalPerch() : VantorModule(STATE_COUNT, 1), mPerchTree(0, kSelf)
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&VantorVerticalPerch::UpdateIdle),
               static_cast<TransitionFn>(&VantorVerticalPerch::EnterIdle), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // The base cue is looked up here, apart from the other six, which InitAnimHandle fetches.
    // Without the resource API the handle keeps its empty default.
    if (gpAPIResource != nullptr)
        mhBaseAnim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kBaseAnimName);
}

VantorVerticalPerch::~VantorVerticalPerch() = default;

uint32_t VantorVerticalPerch::HandleMessage(uint32_t id, void* data)
{
    return VantorModule::HandleMessage(id, data);
}

void VantorVerticalPerch::InitAnimHandle()
{
    if (gpAPIResource == nullptr)
        return;
    const auto find = [](uint32_t name) { return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name); };
    mhPoseAnim = find(kPoseAnimName);
    mhIdleAnim = find(kIdleAnimName);
    mhPitchNegAnim = find(kPitchNegAnimName);
    mhPitchPosAnim = find(kPitchPosAnimName);
    mhYawPosAnim = find(kYawPosAnimName);
    mhYawNegAnim = find(kYawNegAnimName);
}

// The camera handle is kept so that Deactivate can unregister the same camera. Both velocities are
// cleared so that motion from the previous move does not carry the hero off the perch.
void VantorVerticalPerch::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        const auto type = static_cast<Vantor::VNCameraType_e>(kCameraType);
        mhCamera = hero->GetCameraHandle(type);
        if (mhCamera != kNoGameObjHandle)
            hero->RegisterCamera(type);
    }
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    InitPhysics();
    // EnterIdle builds a new perch tree with no head cue in it, so both flags must start false;
    // otherwise the first cue would use the switch blend instead of the start blend.
    mbHeadYawActive = false;
    mbHeadPitchActive = false;
    SetNextState(STATE_IDLE, kExecutingSlot);
}

// Adds a no-collision-response flag against the environment to the hero's main primitive.
// Deactivate removes the same flag from the same primitive, so the two calls must stay matched.
void VantorVerticalPerch::InitPhysics()
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, hero->GetMainColPrim(), kuiNoCREnvFlag);
    // The parameters are read, changed and written back, so that only gravity differs and the
    // body's other settings survive.
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BXVector3::sZero;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
}

// Gravity stays off: the next module sets its own physics.
void VantorVerticalPerch::Deactivate(LogicModuleDisabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kuiNoCREnvFlag);
    CameraManager::UnregisterCamera(mhCamera);
}

uint32_t VantorVerticalPerch::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCameraFrame: {
        // An empty message still counts as handled and is not passed to the base class.
        if (data == nullptr)
            return 1;
        const auto* frame = static_cast<const CameraFrame_MsgData*>(data);
        // The position comes from the perch point on each camera frame, which cancels any drift.
        // Up is fixed to the world's Y axis and only the facing follows the camera.
        const BXVector3 position = mPerchPoint.GetPos();
        const BXVector3 up = BXVector3::sUnitY;
        const BXVector3 front = frame->mFrame.GetAt();
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, &position);
        const float dt = gpAPIEngine->GetDeltaTime(DELTA_STEP);
        UpdateYawHead(dt, frame->mfYaw);
        UpdatePitchHead(dt, frame->mfPitch);
        return 1;
    }
    case kMsgGetPerchObject:
        // The answer is written through the caller's pointer, which must point at a GameObjHandle.
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mPerchPoint.GetObjHandle();
        return 1;
    // The return value of 1 is itself the answer; no data is read or written.
    case kMsgOwnsCamera:
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

void VantorVerticalPerch::EnterIdle(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The pose must be played first: the value returned by Play identifies the tree in which the
    // base and idle cues, and later the head cues, are played.
    const unsigned int played =
        hero->GetAnimTree().Play(kBlenderMain, AnimCuePlay(mhPoseAnim, kuiPoseCueFlags, AnimCueParams::kTransitionBlendEnded,
                                                          kfPoseBlend, 0.0f, 1.0f, 1.0f, kuiPlayLastWord));
    mPerchTree = AnimTreeHelper(played, kSelf);
    mPerchTree.Play(kBlenderBase, AnimCuePlay(mhBaseAnim, kuiLoopCueFlags, AnimCueParams::kTransitionBlendEnded,
                                              kfPoseBlend, 0.0f, 1.0f, 1.0f, kuiPlayLastWord));
    mPerchTree.Play(kBlenderIdle, AnimCuePlay(mhIdleAnim, kuiLoopCueFlags, AnimCueParams::kTransitionBlendEnded,
                                              kfPoseBlend, 0.0f, 1.0f, 1.0f, kuiPlayLastWord));
}

void VantorVerticalPerch::UpdateIdle(float dt)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_PERCH_ALT, dt);
}

// --- Head cues --------------------------------------------------------------------

float VantorVerticalPerch::HeadWeight(float angle)
{
    return std::max(std::fabs(angle) * kfWeightPerRadian, kfMinWeight);
}

// Yaw input is asked of the active camera, while UpdatePitchHead reads the input API directly. The
// angle passed in only sets the weight.
void VantorVerticalPerch::UpdateYawHead(float dt, float yaw)
{
    float input = 0.0f;
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                            &active);
    // The handle must also still resolve to an object. If it does not, the input stays zero and a
    // running yaw cue fades out.
    if (active != kNoGameObjHandle && GLAPIGameObj::GetGameObj(active, nullptr) != kNoGameObjHandle) {
        // Zeroed so that a camera which leaves the message unanswered counts as no input.
        float turn[2] = {0.0f, 0.0f};
        gpAPILogic->SendMessage(active, nullptr, CameraMsg::kGetCameraInput, turn);
        input = turn[0];
    }
    UpdateHeadCue(dt, kBlenderHeadYaw, input, mbHeadYawActive, mhYawNegAnim, mhYawPosAnim, HeadWeight(yaw));
}

void VantorVerticalPerch::UpdatePitchHead(float dt, float pitch)
{
    const float input = gpAPIInput->GetInput(kInputCamMoveY, kInputCamMoveYMask);
    UpdateHeadCue(dt, kBlenderHeadPitch, input, mbHeadPitchActive, mhPitchNegAnim, mhPitchPosAnim, HeadWeight(pitch));
}

// Shared by yaw and pitch, each with its own blender, cue pair and flag. The flag is passed by
// reference and carries over to the next call whether the input was strong.
void VantorVerticalPerch::UpdateHeadCue(float dt, uint32_t blender, float input, bool& active,
                                        ResourceHandle negativeCue, ResourceHandle positiveCue, float weight)
{
    const bool strong = std::fabs(input) > kfStrongInput;
    const ResourceHandle cue = input < 0.0f ? negativeCue : positiveCue;
    AnimCueGetParams query = mPerchTree.GetCueQuery();
    query.muiNameCRC = blender;
    // Scaled by the weight so that a full fade takes kfFadeTime whatever the weight is. At weight
    // 0.5 and a step of 0.02, the fade is 0.05, so ten steps, or 0.2 in time, bring it to zero.
    const float fade = dt * weight / kfFadeTime;
    // Starts a cue when the input becomes strong or changes sides. After a release the flag is
    // false, so pushing the same way again replays the cue even if it has not fully faded.
    if (strong && (!active || mPerchTree.GetPlaying(blender) != cue)) {
        mPerchTree.Play(blender, AnimCuePlay(cue, kuiHeadCueFlags, AnimCueParams::kTransitionBlendEnded,
                                             active ? kfSwitchBlend : kfStartBlend, 0.0f, 1.0f, weight,
                                             kuiPlayLastWord));
    } else {
        const float factor = gpAPIAnimation->AnimCueGetAddFactor(kSelf, nullptr, query);
        // With strong input the weight is the floor, so a rise applies at once while a fall sinks
        // by one fade per step. Without it the floor is zero, which stops the factor from going
        // negative.
        gpAPIAnimation->AnimCueSetAddFactor(kSelf, nullptr, query, std::max(factor - fade, strong ? weight : 0.0f));
    }
    // Must come last, as the choice of blend time above needs the value from the previous call.
    active = strong;
}

// --- Hand-over --------------------------------------------------------------------

void VantorVerticalPerch::SetPerchPosFromMasterPosAndOri()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Only the three axis rows are taken from the hero's matrix. The position comes from the root
    // bone instead.
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row)
        mPerchOri.SetRow(row, PlayerData::smHeroPos.GetRow(row));
    const uint32_t root = hero->GetBone(kuiRootBoneIndex);
    BUVector3 rootPos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, root, nullptr, nullptr, nullptr, &rootPos);
    mPerchPoint.Init(BXVector3(rootPos));
    // Half a turn about Y: a hero facing +Z gets a perch facing -Z.
    mPerchOri.Rotate(BXVector3::sUnitY, skfPi);
    // The rows are normalised in a copy for the animation record, so mPerchOri keeps whatever
    // scale the hero's matrix had.
    BXMatrix3 axes = mPerchOri;
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row) {
        BXVector3 axis = axes.GetRow(row);
        axis.TryNormalize();
        axes.SetRow(row, axis);
    }
    const BXVector3 position = mPerchPoint.GetPos();
    // The record below points at this local array, so it has to stay in scope until
    // AnimCuePlayProc has been called. Both entries carry the same target, one for bone 0 and one
    // for the root bone.
    const AnimTransBone bones[kuiHoldBoneCount] = {AnimTransBone{0, axes, position},
                                                   AnimTransBone{root, axes, position}};
    AnimCueProcTransitionBone record;
    record.muiFlags = kuiHoldFlags;
    // Takes the cue already playing on the main blender, so the hold builds on the current pose.
    record.muiCue = hero->GetAnimTree().GetPlaying(kBlenderMain);
    record.mfStartTime = 0.0f;
    record.mfSpeed = 1.0f;
    record.mfWeight = 1.0f;
    record.mucTransition = kuiHoldTransition;
    record.mfTransitionTime = kfHoldBlend;
    record.muiTransitionFlags = kuiHoldLastWord;
    record.muiBone = kuiHoldBone;
    record.mTargetOrientation = axes;
    record.mTargetPosition = position;
    record.muiBoneCount = kuiHoldBoneCount;
    record.mpBones = bones;
    AnimCueGetParams cue;
    cue.muiNameCRC = kBlenderMain;
    // The kind depends on whether the hero's bone table gave a root bone.
    const unsigned int kind = root == Vantor::kNoIndex ? kuiTransitionNoBone : kuiTransitionWithBone;
    gpAPIAnimation->AnimCuePlayProc(kSelf, nullptr, cue, &record, kind);
}
