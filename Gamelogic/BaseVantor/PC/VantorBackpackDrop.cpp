/*
 * Runs the hero's set-down as a single state driven by messages the module posts to itself.
 * Activation prepares the camera and physics, then requests the drop state, whose entry posts the
 * message that detaches the carried object, asks it for an animation name and starts the clip. The
 * clip's handle is kept so that the matching animation end can post the second message, which
 * clears the carry state and requests ground movement. When no clip is found, the module skips the
 * wait and leaves at once.
 */
#include "Gamelogic/BaseVantor/PC/VantorBackpackDrop.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kLeaveState = BaseObject::kNoState;
constexpr uint32_t kMoveByAnimModule = 0;
// Preset for the name query: if the carried object writes no answer, or nothing is carried, this
// value is what reaches FindAnim.
constexpr uint32_t kNoAnimName = 0xFFFFFFFFu;
constexpr uint8_t kCameraLandValue = 0;
constexpr uint32_t kDropPlayFlags = 24;
constexpr uint8_t kDropTransition = 1;
constexpr float kDropBlend = 0.25f;
constexpr float kDropSpeed = 1.0f;

} // namespace

VantorBackpackDrop::VantorBackpackDrop() : VantorModule(STATE_COUNT, 1)
{
    // Only the enter callback is set; the rest of the drop runs through HandleMessage,
    // HandleAnimEnd and the physics override.
    SetStateFn(STATE_DROP, nullptr, static_cast<TransitionFn>(&VantorBackpackDrop::EnterDrop), nullptr, nullptr,
               nullptr, nullptr, kNoState);
}

uint32_t VantorBackpackDrop::GetModuleType() const
{
    return Vantor::VNMODULE_BACKPACKDROP;
}

uint32_t VantorBackpackDrop::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgDropBackpack:
        DropBackpack();
        return 1;
    case kMsgDropEnd:
        EndDrop();
        return 1;
    default:
        return VantorModule::HandleMessage(id, data);
    }
}

uint32_t VantorBackpackDrop::HandleAction(const ActionContext*)
{
    return 0;
}

void VantorBackpackDrop::Activate(LogicModuleEnabled_MsgData&)
{
    if (Vantor* hero = GetVantor()) {
        muiCamera = hero->RegisterCamera(Vantor::VNCAMERA_GROUND);
        if (muiCamera != kNoGameObjHandle) {
            uint8_t land = kCameraLandValue;
            gpAPILogic->SendMessage(muiCamera, nullptr, kMsgCameraLand, &land);
        }
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContext);
    SetUpMoveByAnimation();
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    SetNextState(STATE_DROP, 0);
}

void VantorBackpackDrop::SetUpMoveByAnimation()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const uint32_t module = hero->GetPhysicModule(kMoveByAnimModule);
    PSMoveByAnimationParams params;
    // Reads the current parameters first, so fields not assigned below go back unchanged. The mode
    // flags are replaced whole, not merged with the old ones.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.modeFlags = kMoveByAnimFlags;
    params.linearOffset = BXVector3::sZero;
    params.linearScales = BXVector3(1.0f, 1.0f, 1.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void VantorBackpackDrop::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (muiCamera != kNoGameObjHandle)
        VantorHurtHelper::UnregisterCamera(muiCamera);
    // Resetting the handle keeps a repeated Deactivate from unregistering the same camera twice.
    muiCamera = kNoGameObjHandle;
    if (Vantor* hero = GetVantor())
        hero->AllowAllModuleTransitions();
}

void VantorBackpackDrop::EnterDrop(uint32_t)
{
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgDropBackpack, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void VantorBackpackDrop::DropBackpack()
{
    const GameObjHandle carried = PlayerData::smPlayerInfo.mhBackPack;
    GLAPIGameObj::LeaveParent(carried, nullptr);
    uint32_t animName = kNoAnimName;
    // The reply is written into animName during the call, so it can be looked up on the next line.
    if (carried != kNoGameObjHandle)
        gpAPILogic->SendMessage(carried, nullptr, kMsgGetDropAnim, &animName);
    mhDropAnim = VantorHurtHelper::FindAnim(animName);
    Vantor* hero = GetVantor();
    // Without a clip no animation end would arrive to finish the drop, so the carry state is
    // cleared and the state left here. This also happens when there is no hero; only the module
    // change is skipped.
    if (mhDropAnim == kNoResourceHandle || hero == nullptr) {
        ClearBackpack();
        if (hero != nullptr)
            hero->SafeSetNextMainModule(&hero->GetGroundMove());
        SetNextState(kLeaveState, 0);
        return;
    }
    hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, mhDropAnim, kDropPlayFlags, kDropTransition, kDropBlend,
                             0.0f, kDropSpeed, 1.0f, AnimCueParams::kDefaultTransitionFlags);
}

uint32_t VantorBackpackDrop::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // The end names the cue played (not the clip it played).
    if (data == nullptr || mhDropAnim == kNoResourceHandle || data->muiCue != mhDropAnim)
        return 0;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgDropEnd, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

void VantorBackpackDrop::EndDrop()
{
    PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
    SetNextState(kLeaveState, 0);
}

uint32_t VantorBackpackDrop::HandlePhysicPreUpdate(PSRedirector_Base_MsgData*)
{
    // Zeroed at every physics pre-update, so linear velocity gained since the last one is
    // discarded; Activate clears the angular velocity just once.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    return 1;
}

void VantorBackpackDrop::ClearBackpack()
{
    const GameObjHandle carried = PlayerData::smPlayerInfo.mhBackPack;
    // The release message goes out while the carry state is still set; with nothing carried, only
    // the state is cleared.
    if (carried != kNoGameObjHandle)
        gpAPILogic->SendMessage(carried, nullptr, kMsgRelease, nullptr);
    PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
}
