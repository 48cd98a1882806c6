/*
 * Turns a press of the menu start input into a pause, hands over to the phone object and waits for
 * its exit message. PostLogicIdle polls the input in STATE_IDLE; Pause raises an input mask, a
 * pause flag and a HUD-manager flag, keeps their keys and moves to kNoState, which stops the
 * polling. Smartphone::kMsgExitMenu then leads to Resume, which gives the keys back and returns to
 * STATE_IDLE.
 */
#include "Gamelogic/Common/HUD/PauseMenuControl.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;

using ActionList = GLArgBlockArray<GLActionArgs>;

} // namespace

BaseObject* GLInstanciatePauseMenuControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PauseMenuControl>(args, first, second);
}

PauseMenuControl::PauseMenuControl(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, static_cast<StepFn>(&PauseMenuControl::PostLogicIdle), nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_IDLE, kMainSlot);
}

PauseMenuControl::~PauseMenuControl()
{
    // Destroying the object during a pause would otherwise leave the mask and flags raised with
    // nobody holding their keys.
    ReleaseKeys();
}

void PauseMenuControl::Init()
{
    BaseLogic::Init();
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
}

uint32_t PauseMenuControl::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case Smartphone::kMsgExitMenu:
        Resume();
        return 1;
    case kMsgPhoneOpened:
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

bool PauseMenuControl::CanPause()
{
    // A pause raised by anything else also blocks this one.
    if (GameStateManager::IsPaused())
        return false;
    for (uint32_t kind = 0; kind < GameStateManager::BUSYFLAG_COUNT; ++kind) {
        // These two kinds are passed over; a single count in any other kind refuses the pause.
        if (kind == GameStateManager::BUSYFLAG_MOVIE || kind == GameStateManager::BUSYFLAG_4)
            continue;
        if (GameStateManager::GetBusyFlagCount(static_cast<GameStateManager::BusyFlag_e>(kind)) != 0)
            return false;
    }
    return true;
}

void PauseMenuControl::PostLogicIdle(float dt)
{
    // The timer runs only in STATE_IDLE. Pause sets it to 0.5, it stands still while the phone is
    // up, and the half second is counted from the resume: about 30 steps at 60 per second.
    mfRearmTimer -= dt;
    if (mfRearmTimer > 0.0f)
        return;
    // Held at zero so that it does not sink further with each idle step.
    mfRearmTimer = 0.0f;
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(MenuKit::kInputMenuStart, kPauseInputLayers) || !CanPause())
        return;
    Pause();
}

// The phone is looked up first: without a pause screen nobody would ever
// report the close, so the press is ignored and nothing is raised.
void PauseMenuControl::Pause()
{
    const GameObjHandle phone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, Smartphone::kObjectName);
    if (phone == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    BU_ASSERT(!IsHoldingAnything(), "a pause raises its mask and flags once, until the resume");
    muiInputMaskKey = GameStateManager::smInputMask.AddMask(kPauseInputMask, kPauseInputPriority);
    muiPauseFlagKey = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    muiHUDManagerFlagKey = GameStateManager::AddHUDManagerFlag(kHUDManagerFlag);
    // The level's actions run with the mask and flags already raised, so they see a paused game.
    FireActions(kArgOnPauseActions);
    SetReverb(kReverbPaused);
    // The phone gets this object's handle as payload, which tells it where to report its close.
    GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->SendMessage(phone, nullptr, Smartphone::kMsgOpenPhone, &self);
    SetNextState(kNoState, kMainSlot);
    mfRearmTimer = kRearmTime;
}

void PauseMenuControl::Resume()
{
    // The reverb and the on-resume actions come before ReleaseKeys, so those actions are sent
    // while the pause is still in force.
    SetReverb(kReverbRunning);
    FireActions(kArgOnResumeActions);
    ReleaseKeys();
    SetNextState(STATE_IDLE, kMainSlot);
}

void PauseMenuControl::ReleaseKeys()
{
    // Each key is checked by itself, so a partly filled set is released correctly too.
    if (muiInputMaskKey != kNoKey)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    if (muiPauseFlagKey != kNoKey)
        GameStateManager::RemovePauseFlag(muiPauseFlagKey);
    if (muiHUDManagerFlagKey != kNoKey)
        GameStateManager::RemoveHUDManagerFlag(muiHUDManagerFlagKey);
    // With the keys cleared, the destructor removes nothing a second time after a normal resume.
    muiInputMaskKey = kNoKey;
    muiPauseFlagKey = kNoKey;
    muiHUDManagerFlagKey = kNoKey;
}

void PauseMenuControl::FireActions(uint32_t offset)
{
    const BaseArgs* args = GetArgs();
    // A record too short to reach the list counts as having no actions.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    // The offset is counted from the start of the argument record, and the list is read in place
    // there.
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

void PauseMenuControl::SetReverb(float volume)
{
    if (gpAPIAudio != nullptr)
        gpAPIAudio->SetReverbGlobalVolume(volume);
}
