/*
 * Runs the phone as a computer menu with its own opening and closing steps. The open message fires
 * the open actions and sends this object the activate message with the same payload. Entering the
 * active state turns cheat detection on, hides and locks the subtitles and starts the open timer.
 * The exit message and the closing inputs both end in Exit, which undoes the subtitle changes and
 * tells the requester.
 */
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSmartphone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Smartphone>(args, first, second);
}

void Smartphone::PostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableMask);
    Computer::PostInit();
}

uint32_t Smartphone::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgOpenPhone:
        FireList(kArgOnOpenActions);
        Send(Self(), kMsgActivate, data);
        return 1;
    case kMsgExitMenu:
        Exit();
        return 1;
    default:
        return Computer::HandleMessage(id, data);
    }
}

void Smartphone::EnterActive(uint32_t previous)
{
    Computer::EnterActive(previous);
    SetCheatDetection(true);
    TellSubtitles(SubtitleManager::kMsgSetVisible, false);
    TellSubtitles(SubtitleManager::kMsgVisibilityLock, true);
    mfOpenTimer = kOpenDelay;
}

void Smartphone::UpdateActive(float dt)
{
    // Counts on below zero without a clamp. From 0.5, two updates of 0.25 bring it to 0, and the
    // second of them already accepts the closing inputs.
    mfOpenTimer -= dt;
    if (mfOpenTimer <= 0.0f && gpAPIInput != nullptr &&
        (gpAPIInput->IsInputUp(kInputMenuBack, kBackInputMask) ||
         gpAPIInput->IsInputDown(kInputMenuStart, kStartInputMask))) {
        // Returns at once, so the menu just closed gets no further base update.
        Exit();
        return;
    }
    Computer::UpdateActive(dt);
}

void Smartphone::ExitActive(uint32_t next)
{
    // Done here and not in Exit, so leaving the active state by another way also ends cheat
    // detection.
    SetCheatDetection(false);
    Computer::ExitActive(next);
}

void Smartphone::Exit()
{
    FireList(kArgOnCloseActions);
    CloseComputer();
    // Reverse order of EnterActive: the lock is lifted first, then visibility follows the game's
    // subtitle setting, so subtitles switched off stay off.
    TellSubtitles(SubtitleManager::kMsgVisibilityLock, false);
    TellSubtitles(SubtitleManager::kMsgSetVisible, GameManager::smbSubtitles);
    Send(GetRequester(), kMsgExitMenu, nullptr);
}

void Smartphone::SetCheatDetection(bool on) const
{
    if (gpAPILogic == nullptr)
        return;
    const CheatsManagerKVR300::SetDetection_MsgData detection{static_cast<uint8_t>(on ? 1 : 0), kCheatSource};
    gpAPILogic->PostMessage(CheatsManagerKVR300::smhMyID, nullptr, CheatsManagerKVR300::kMsgSetDetection, &detection,
                            sizeof(detection), ENGINE_STATE_CURRENT_PHASE);
}

void Smartphone::TellSubtitles(uint32_t id, bool value) const
{
    uint8_t payload = value ? 1 : 0;
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSubtitleManagerName), id, &payload);
}
