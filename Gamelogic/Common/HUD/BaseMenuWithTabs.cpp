/*
 * Runs a menu made of pages, where the current tab is told by message to enter or leave.
 * Activation enters the single state, which starts the menu's own animations, the current tab and
 * the companions; deactivation leaves it and sends them out again. Four counters hold what is
 * still entering or leaving, split into own animations and children, and the end messages bring
 * them down. Page input is read only while neither mbEntering nor mbLeaving is set. When both
 * leaving counters are zero, either the neighbouring tab enters or the menu manager is told.
 */
#include "Gamelogic/Common/HUD/BaseMenuWithTabs.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMenuTreeIndex = 0;
constexpr unsigned int kActivateOn = 1;
// Menus run through every pause.
constexpr unsigned int kNoPauseMask = 0;
constexpr int32_t kPrevious = -1;
constexpr int32_t kNext = 1;

} // namespace

BaseObject* GLInstanciateBaseMenuWithTabs(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseMenuWithTabs>(args, first, second);
}

BaseMenuWithTabs::BaseMenuWithTabs(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mAnimTree(kMenuTreeIndex, kSelf)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&BaseMenuWithTabs::UpdateActive),
               static_cast<TransitionFn>(&BaseMenuWithTabs::EnterActive),
               static_cast<TransitionFn>(&BaseMenuWithTabs::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void BaseMenuWithTabs::Init()
{
    mAnimTree = AnimTreeHelper(kMenuTreeIndex, kSelf);
    muiCurrentTab = 0;
    // The count is kept from here on, so a changed tab list takes effect only after
    // kMsgRereadCounts.
    muiTabCount = MenuUtil::GetHashCount(GetArgs(), kArgTabs);
    mbKeepTab = false;
    mbEntering = false;
    mbLeaving = false;
    mbSwitching = false;
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPauseMask);
    MenuUtil::InitTree();
    muiChildrenEntering = 0;
    muiChildrenLeaving = 0;
    muiOwnEntering = 0;
    muiOwnLeaving = 0;
    muiNextMenu = MenuUtil::kNoHash;
    miDirection = kNext;
}

const AnimInMenuArgs* BaseMenuWithTabs::OwnAnims() const
{
    return MenuUtil::GetAnimArgs(GetArgs(), kArgAnims);
}

// The tab is looked up by name hash on each call, and index must be below muiTabCount.
GameObjHandle BaseMenuWithTabs::Tab(uint32_t index) const
{
    return gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), kArgTabs, index));
}

uint32_t BaseMenuWithTabs::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MenuUtil::kMsgAnimEnd:
        return HandleAnimEnd(data);
    case MenuUtil::kMsgRereadCounts:
        muiTabCount = MenuUtil::GetHashCount(GetArgs(), kArgTabs);
        return 1;
    case MenuUtil::kMsgMatAnimEnd:
        return HandleMatAnimEnd(data);
    case BaseMenu::kMsgActivate:
    case BaseMenu::kMsgReactivate:
        // EnterActive reads this flag, so it is set before the state change: a reactivated menu
        // returns to the tab it had, an activated one starts at tab 0.
        mbKeepTab = id == BaseMenu::kMsgReactivate;
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        MenuUtil::FireList(GetArgs(), kArgActivation);
        return 1;
    case BaseMenu::kMsgDeActivate:
        // Kept until the exit animations have ended, when CheckAllOutAnimationsDone hands it to
        // the menu manager; kNoHash means that no next menu was named.
        muiNextMenu = data != nullptr ? *static_cast<const uint32_t*>(data) : MenuUtil::kNoHash;
        // Cancels a tab change under way, so that the end of the exit is reported instead of
        // opening the neighbouring tab.
        mbSwitching = false;
        SetNextState(kNoState, kExecutingSlot);
        MenuUtil::FireList(GetArgs(), kArgDeactivation);
        return 1;
    case BaseMenu::kMsgEnterDone:
        ChildEntered();
        return 1;
    case BaseMenu::kMsgExitDone:
        // Only while waiting for a child to leave.
        if (muiChildrenLeaving != 0) {
            // The counter is unsigned, so without the test above one report too many would wrap it
            // to 0xFFFFFFFF.
            --muiChildrenLeaving;
            CheckAllOutAnimationsDone();
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void BaseMenuWithTabs::ChildEntered()
{
    // Only while waiting for a child to enter.
    if (muiChildrenEntering == 0)
        return;
    --muiChildrenEntering;
    // The menu opens for input only when both counts are zero; whichever side ends last, here or
    // in OwnEnterEnded, clears the flag.
    if (muiChildrenEntering == 0 && muiOwnEntering == 0)
        mbEntering = false;
}

void BaseMenuWithTabs::OwnEnterEnded()
{
    if (muiOwnEntering == 0)
        return;
    --muiOwnEntering;
    if (muiOwnEntering == 0 && muiChildrenEntering == 0)
        mbEntering = false;
}

uint32_t BaseMenuWithTabs::HandleAnimEnd(const void* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = static_cast<const AnimCueEnd_MsgData*>(data)->muiEndedAnim;
    const AnimInMenuArgs* own = OwnAnims();
    // An end without a handle is turned away before the comparisons, so it cannot pass for an
    // enter or exit animation.
    if (own == nullptr || ended == kNoResourceHandle)
        return 0;
    if (ended == MenuUtil::FindAnim(own->muiEnterAnim)) {
        OwnEnterEnded();
        MenuUtil::PlayIdleAnim(own, mAnimTree);
        return 1;
    }
    if (ended == MenuUtil::FindAnim(own->muiExitAnim)) {
        // The check runs only for an end that was waited for, so a stray one cannot send a second
        // report to the manager.
        if (muiOwnLeaving != 0) {
            --muiOwnLeaving;
            CheckAllOutAnimationsDone();
        }
        return 1;
    }
    return 0;
}

uint32_t BaseMenuWithTabs::HandleMatAnimEnd(const void* data)
{
    if (data == nullptr)
        return 0;
    const ANMaterialAnimEnd_MsgData end = *static_cast<const ANMaterialAnimEnd_MsgData*>(data);
    const AnimInMenuArgs* own = OwnAnims();
    const GameObjHandle object = mAnimTree.GetObject();
    unsigned entry = 0;
    // Material ends are taken off the same own counters as in HandleAnimEnd, and the entry found
    // here selects the material that goes on to its idle animation.
    switch (MenuUtil::FindMaterialEnd(own, object, end.muiMaterialIndex, end.mhAnim, entry)) {
    case MenuUtil::MATERIALEND_ENTER:
        MenuUtil::PlayMaterialIdle(own, object, entry);
        OwnEnterEnded();
        return 1;
    case MenuUtil::MATERIALEND_EXIT:
        if (muiOwnLeaving != 0) {
            --muiOwnLeaving;
            CheckAllOutAnimationsDone();
        }
        return 1;
    default:
        return 0;
    }
}

void BaseMenuWithTabs::EnterActive(uint32_t)
{
    if (!mbKeepTab)
        muiCurrentTab = 0;
    MenuUtil::PlayEnterAnim(OwnAnims(), mAnimTree, muiOwnEntering);
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    // The tab counts whatever it answers; a menu without tabs waits for none.
    muiChildrenEntering = muiTabCount != 0 ? 1 : 0;
    mbEntering = true;
    const GameObjHandle tab = muiTabCount != 0 ? Tab(muiCurrentTab) : kNoGameObjHandle;
    if (tab != kNoGameObjHandle) {
        gpAPIGameObj->Activate(tab, nullptr, kActivateOn);
        MenuUtil::SendWithName(tab, BaseMenu::kMsgActivate, name);
    }
    const uint32_t companions = MenuUtil::GetHashCount(GetArgs(), kArgCompanions);
    for (uint32_t i = 0; i < companions; ++i) {
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), kArgCompanions, i));
        if (object == kNoGameObjHandle)
            continue;
        gpAPIGameObj->Activate(object, nullptr, kActivateOn);
        // Companions count only when they answer nonzero, unlike the tab. With a tab and three
        // companions of which two do, muiChildrenEntering is 1 + 2 = 3, so three kMsgEnterDone
        // messages are needed.
        muiChildrenEntering += MenuUtil::SendWithName(object, BaseMenu::kMsgActivate, name) ? 1 : 0;
    }
    // With nothing to wait for, no end message would come to clear the flag, so it is cleared
    // here.
    if (muiOwnEntering == 0 && muiChildrenEntering == 0)
        mbEntering = false;
}

void BaseMenuWithTabs::UpdateActive(float)
{
    if (mbEntering || mbLeaving)
        return;
    const bool previous = gpAPIInput->IsInputDown(BaseMenu::kInputMenuPrevPage, BaseMenu::kMenuInputContext);
    const bool next = gpAPIInput->IsInputDown(BaseMenu::kInputMenuNextPage, BaseMenu::kMenuInputContext);
    // Without tabs there is nothing to switch to.
    if ((!previous && !next) || muiTabCount == 0)
        return;
    // Only the tab leaves on a page change; the menu's own animations and the companions stay as
    // they are.
    muiChildrenLeaving = 1;
    const GameObjHandle tab = Tab(muiCurrentTab);
    if (tab != kNoGameObjHandle)
        gpAPILogic->SendMessage(tab, nullptr, BaseMenu::kMsgDeActivate, nullptr);
    // With both buttons down, previous wins.
    miDirection = previous ? kPrevious : kNext;
    mbSwitching = true;
}

void BaseMenuWithTabs::ExitActive(uint32_t)
{
    muiChildrenLeaving = muiTabCount != 0 ? 1 : 0;
    mbLeaving = true;
    const GameObjHandle tab = muiTabCount != 0 ? Tab(muiCurrentTab) : kNoGameObjHandle;
    if (tab != kNoGameObjHandle)
        gpAPILogic->SendMessage(tab, nullptr, BaseMenu::kMsgDeActivate, nullptr);
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    const uint32_t companions = MenuUtil::GetHashCount(GetArgs(), kArgCompanions);
    for (uint32_t i = 0; i < companions; ++i) {
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), kArgCompanions, i));
        muiChildrenLeaving += MenuUtil::SendWithName(object, BaseMenu::kMsgDeActivate, name) ? 1 : 0;
    }
    MenuUtil::PlayExitAnim(OwnAnims(), mAnimTree, muiOwnLeaving);
    // Called directly because there may be no animation and no child to wait for, and then no
    // later message would finish the exit.
    CheckAllOutAnimationsDone();
}

void BaseMenuWithTabs::CheckAllOutAnimationsDone()
{
    if (muiOwnLeaving != 0 || muiChildrenLeaving != 0)
        return;
    mbLeaving = false;
    if (mbSwitching && muiTabCount != 0) {
        muiChildrenEntering = 1;
        const int32_t count = static_cast<int32_t>(muiTabCount);
        // Adding count before the remainder keeps the sum from going below zero, since % in C++
        // keeps the sign of its left side. With three tabs, previous from tab 0 gives (0 - 1 + 3)
        // % 3 = 2, and next from tab 2 gives (2 + 1 + 3) % 3 = 0.
        muiCurrentTab = static_cast<uint32_t>((static_cast<int32_t>(muiCurrentTab) + miDirection + count) % count);
        mbEntering = true;
        const GameObjHandle tab = Tab(muiCurrentTab);
        MenuUtil::SendWithName(tab, BaseMenu::kMsgActivate, GLAPIGameObj::GetGameObjCRC(kSelf, nullptr));
        return;
    }
    const uint32_t next = muiNextMenu;
    gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_MENU], nullptr, MenuManager::kMsgMenuFinished, &next,
                            sizeof(next), ENGINE_STATE_CURRENT_PHASE);
}
