/*
 * Moves the game between its menus by messages. With an empty stack EnterMenu sends the request to
 * the manager itself; otherwise it tells the top menu to leave and hands it the next hash, and the
 * stack changes once kMsgMenuFinished arrives. MenuFinished then shows the next menu or returns to
 * the one below. The pop that empties the stack posts kMsgMenusClosed, whose handler drops the
 * flags that OpenMenus raised. The stack and the published handle are static, so EnterMenu needs
 * no instance.
 */
#include "Gamelogic/Common/HUD/MenuManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Graphics/GRScreens.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;

GameObjHandle RootOf(HUD3DObjHandle menu)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->GetHUD3DRootObj(menu) : kNoGameObjHandle;
}

void SendToRoot(HUD3DObjHandle menu, uint32_t id, void* data)
{
    const GameObjHandle root = RootOf(menu);
    if (root != kNoGameObjHandle)
        gpAPILogic->SendMessage(root, nullptr, id, data);
}

void Show(HUD3DObjHandle menu)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Activate3DObjectInHUD(menu, SCREEN_TOP);
}

} // namespace

BaseObject* GLInstanciateMenuManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MenuManager>(args, first, second);
}

MenuManager::MenuManager(const BaseArgs* args) : BaseLogic(0, args)
{
    // Kept so that the destructor unregisters this same object and can tell whether smMyHandle is
    // its own.
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    Managers::Register(Managers::MANAGER_MENU, mhSelf);
}

MenuManager::~MenuManager()
{
    Managers::Unregister(Managers::MANAGER_MENU, mhSelf);
    // Cleared only while it still names this object, so the handle of a manager whose Init ran
    // later survives.
    if (smMyHandle == mhSelf)
        smMyHandle = kNoGameObjHandle;
}

void MenuManager::Init()
{
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    // Until this is set, EnterMenu on an empty stack sends nothing.
    smMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void MenuManager::EnterMenu(unsigned int menuHash, bool flag)
{
    if (smMenuStack.IsFull())
        return;
    // The hash must stay the first word, because HandleMessage reads the payload as a single
    // uint32_t. The request lives in this stack frame, so a receiver must not keep the pointer.
    EnterMenuData request{menuHash, flag ? 1u : 0u};
    if (!smMenuStack.IsEmpty())
        SendToRoot(smMenuStack.Top(), BaseMenu::kMsgDeActivate, &request);
    else if (smMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(smMyHandle, nullptr, kMsgOpenMenus, &request);
}

uint32_t MenuManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionEnterMenu:
        // An action too short for its argument is refused.
        if (action->Covers(kActionArgOffset, sizeof(uint32_t)))
            EnterMenu(action->ReadField<uint32_t>(kActionArgOffset, kBack), false);
        return 1;
    case kActionExitMenu:
        // The null payload names no next menu, unlike the request that EnterMenu sends with the
        // same message.
        if (!smMenuStack.IsEmpty())
            SendToRoot(smMenuStack.Top(), BaseMenu::kMsgDeActivate, nullptr);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t MenuManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgOpenMenus:
        if (data != nullptr)
            OpenMenus(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgMenuFinished:
        // A null payload counts as kBack.
        MenuFinished(data != nullptr ? *static_cast<const uint32_t*>(data) : kBack);
        return 1;
    case kMsgMenusClosed:
        MenusClosed();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// The push comes last, so until then Top() is still the menu below.
void MenuManager::ShowNew(uint32_t hash)
{
    const HUD3DObjHandle menu = gpAPIHUD != nullptr ? gpAPIHUD->FindHUD3DObjFromCRC(hash) : kNoMenu;
    Show(menu);
    SendToRoot(menu, BaseMenu::kMsgActivate, nullptr);
    smMenuStack.Push(menu);
}

void MenuManager::OpenMenus(uint32_t hash)
{
    // Reached through EnterMenu, which tests the capacity; a request from
    // elsewhere with the stack full is refused.
    if (smMenuStack.IsFull())
        return;
    // Each flag is held once, however many menus were opened this way.
    if (muiInputMaskKey == kNoKey)
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kMenuInputMask, kMenuInputPriority);
    if (muiPauseFlag == kNoKey)
        muiPauseFlag = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    if (muiHUDFlag == kNoKey)
        muiHUDFlag = GameStateManager::AddHUDManagerFlag(kMenuHUDFlag);
    ShowNew(hash);
}

void MenuManager::MenuFinished(uint32_t next)
{
    // A menu the manager never opened reports here too: nothing to replace.
    if (smMenuStack.IsEmpty())
        return;
    // Top() still names the finished menu here, so it has to be hidden before the push or pop
    // below changes the top.
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Deactivate3DObject(smMenuStack.Top());
    // A forward step with the stack full goes back instead.
    if (next != kBack && !smMenuStack.IsFull()) {
        // The finished menu stays on the stack under the new one: A naming B gives A, B, and when
        // B ends with kBack, A is shown again.
        ShowNew(next);
        return;
    }
    smMenuStack.Pop();
    if (smMenuStack.IsEmpty()) {
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgMenusClosed, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    Show(smMenuStack.Top());
    SendToRoot(smMenuStack.Top(), BaseMenu::kMsgReactivate, nullptr);
}

void MenuManager::MenusClosed()
{
    // A menu opened again before this notice came keeps the flags.
    if (!smMenuStack.IsEmpty())
        return;
    if (muiInputMaskKey != kNoKey)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    if (muiPauseFlag != kNoKey)
        GameStateManager::RemovePauseFlag(muiPauseFlag);
    if (muiHUDFlag != kNoKey)
        GameStateManager::RemoveHUDManagerFlag(muiHUDFlag);
    // Back to kNoKey, or the next OpenMenus would take the flags for raised and skip them.
    muiInputMaskKey = kNoKey;
    muiPauseFlag = kNoKey;
    muiHUDFlag = kNoKey;
}
