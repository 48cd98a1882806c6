/*
 * Runs one menu from activation to exit. Entering STATE_ACTIVE wakes the entries and companions,
 * plays the menu's own animations and waits until the reports counted in muiEntriesEntering and
 * muiOwnEntering have come in. Then the selected entry is highlighted and mbBusy cleared, which
 * lets UpdateActive turn input into moves, messages to that entry and fired lists. Leaving mirrors
 * this with the two leaving counters and ends by telling the activator, or the menu manager when
 * there is none. A menu can be an entry of another menu, since both sides use the same messages.
 */
#include "Gamelogic/Common/HUD/BaseMenu.h"

#include <cmath>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMenuTreeIndex = 0;
constexpr unsigned int kActivateOn = 1;
constexpr unsigned int kActivateOff = 0;
// Menus run through every pause.
constexpr unsigned int kNoPauseMask = 0;

struct PressKind {
    uint32_t muiInput;
    uint32_t muiList;
    const char* mpcName;
    uint32_t muiMessage;
};

// Tested in this order each frame.
constexpr PressKind kPresses[] = {
    {BaseMenu::kInputMenuSelect, BaseMenu::kArgOnMenuSelect, "OnMenuSelect", BaseMenu::kMsgOnMenuSelect},
    {BaseMenu::kInputMenuBack, BaseMenu::kArgOnMenuBack, "OnMenuBack", BaseMenu::kMsgOnMenuBack},
    {BaseMenu::kInputMenuStart, BaseMenu::kArgOnMenuStart, "OnMenuStart", BaseMenu::kMsgOnMenuStart},
    {BaseMenu::kInputMenuAltStart, BaseMenu::kArgOnMenuAltStart, "OnMenuAltStart", BaseMenu::kMsgOnMenuAltStart},
    {BaseMenu::kInputMenuPrevPage, BaseMenu::kArgOnMenuPreviousPage, "OnMenuPreviousPage",
     BaseMenu::kMsgOnMenuPreviousPage},
    {BaseMenu::kInputMenuNextPage, BaseMenu::kArgOnMenuNextPage, "OnMenuNextPage", BaseMenu::kMsgOnMenuNextPage},
    {BaseMenu::kInputMenuOpt1, BaseMenu::kArgOnMenuOption1, "OnMenuOption1", BaseMenu::kMsgOnMenuOption1},
    {BaseMenu::kInputMenuOpt2, BaseMenu::kArgOnMenuOption2, "OnMenuOption2", BaseMenu::kMsgOnMenuOption2},
};

} // namespace

BaseObject* GLInstanciateBaseMenu(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseMenu>(args, first, second);
}

BaseMenu::BaseMenu(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), mAnimTree(kMenuTreeIndex, kSelf)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&BaseMenu::UpdateActive),
               static_cast<TransitionFn>(&BaseMenu::EnterActive), static_cast<TransitionFn>(&BaseMenu::ExitActive),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void BaseMenu::Init()
{
    mAnimTree = AnimTreeHelper(kMenuTreeIndex, kSelf);
    muiSelected = 0;
    muiEntryCount = ReadEntryCount();
    mbKeepSelection = false;
    mbBusy = false;
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPauseMask);
    MenuUtil::InitTree();
    muiEntriesEntering = 0;
    muiEntriesLeaving = 0;
    muiOwnEntering = 0;
    muiOwnLeaving = 0;
    mfRepeatTimer = 0.0f;
    muiNextMenu = MenuUtil::kNoHash;
    mhActivator = kNoGameObjHandle;
}

uint32_t BaseMenu::ReadEntryCount() const
{
    return MenuUtil::GetHashCount(GetArgs(), kArgEntries);
}

const AnimInMenuArgs* BaseMenu::OwnAnims() const
{
    return MenuUtil::GetAnimArgs(GetArgs(), kArgAnims);
}

bool BaseMenu::IsVertical() const
{
    return GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgVertical, 0) != 0;
}

uint32_t BaseMenu::SendToSelected(uint32_t id, void* data) const
{
    const GameObjHandle entry = Entry(muiSelected);
    return entry != kNoGameObjHandle ? gpAPILogic->SendMessage(entry, nullptr, id, data) : 0;
}

GameObjHandle BaseMenu::Entry(uint32_t index) const
{
    return gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), kArgEntries, index));
}

uint32_t BaseMenu::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MenuUtil::kMsgAnimEnd:
        return HandleAnimEnd(data);
    case MenuUtil::kMsgRereadCounts:
        muiEntryCount = ReadEntryCount();
        return 1;
    case MenuUtil::kMsgMatAnimEnd:
        return HandleMatAnimEnd(data);
    // The payload is the activator's name hash. Without one the menu counts as top level and
    // reports to the menu manager when it ends.
    case kMsgActivate:
        mhActivator = data != nullptr
                          ? gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, *static_cast<const uint32_t*>(data))
                          : kNoGameObjHandle;
        mbKeepSelection = false;
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        MenuUtil::FireList(GetArgs(), kArgActivation);
        return 1;
    // Coming back keeps both the selection and the earlier activator.
    case kMsgReactivate:
        mbKeepSelection = true;
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        MenuUtil::FireList(GetArgs(), kArgActivation);
        return 1;
    case kMsgDeActivate:
        // The payload names the menu to follow. A parent menu's DeActivateAll sends its own name
        // instead, which has no effect on a menu with an activator, as the value is read only when
        // there is none.
        muiNextMenu = data != nullptr ? *static_cast<const uint32_t*>(data) : MenuUtil::kNoHash;
        SetNextState(kNoState, kExecutingSlot);
        MenuUtil::FireList(GetArgs(), kArgDeactivation);
        return 1;
    // A report the menu is not waiting for (an entry's highlight ending
    // after the menu has entered) changes nothing.
    case kMsgEnterDone:
        // Without this test the unsigned count would wrap from 0 to its largest value and the menu
        // would stay busy.
        if (muiEntriesEntering != 0) {
            --muiEntriesEntering;
            CheckAllInAnimationsDone();
        }
        return 1;
    case kMsgExitDone:
        if (muiEntriesLeaving != 0) {
            --muiEntriesLeaving;
            CheckAllOutAnimationsDone();
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Matches the ended animation against the menu's own enter animation first, then its exit
// animation, and answers 0 for others. The idle animation starts even when the counter is already
// 0.
uint32_t BaseMenu::HandleAnimEnd(const void* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = static_cast<const AnimCueEnd_MsgData*>(data)->muiEndedAnim;
    const AnimInMenuArgs* own = OwnAnims();
    if (own == nullptr || ended == kNoResourceHandle)
        return 0;
    if (ended == MenuUtil::FindAnim(own->muiEnterAnim)) {
        if (muiOwnEntering != 0) {
            --muiOwnEntering;
            CheckAllInAnimationsDone();
        }
        MenuUtil::PlayIdleAnim(own, mAnimTree);
        return 1;
    }
    if (ended == MenuUtil::FindAnim(own->muiExitAnim)) {
        if (muiOwnLeaving != 0) {
            --muiOwnLeaving;
            CheckAllOutAnimationsDone();
        }
        return 1;
    }
    return 0;
}

// Material animations share muiOwnEntering and muiOwnLeaving with the tree animation handled
// above, so the menu waits for both kinds together. FindMaterialEnd fills entry, which picks the
// idle animation to play next.
uint32_t BaseMenu::HandleMatAnimEnd(const void* data)
{
    if (data == nullptr)
        return 0;
    const ANMaterialAnimEnd_MsgData end = *static_cast<const ANMaterialAnimEnd_MsgData*>(data);
    const AnimInMenuArgs* own = OwnAnims();
    const GameObjHandle object = mAnimTree.GetObject();
    unsigned entry = 0;
    switch (MenuUtil::FindMaterialEnd(own, object, end.muiMaterialIndex, end.mhAnim, entry)) {
    case MenuUtil::MATERIALEND_ENTER:
        MenuUtil::PlayMaterialIdle(own, object, entry);
        if (muiOwnEntering != 0) {
            --muiOwnEntering;
            CheckAllInAnimationsDone();
        }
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

// Returns how many objects answered, which is how many kMsgEnterDone reports the menu then waits
// for. With three names, one not found and one answering 0, the result is 1. An object that
// answers must report later, or the menu stays busy.
uint32_t BaseMenu::ActivateAll(uint32_t offset)
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    uint32_t answered = 0;
    const uint32_t count = MenuUtil::GetHashCount(GetArgs(), offset);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), offset, i));
        if (object == kNoGameObjHandle)
            continue;
        gpAPIGameObj->Activate(object, nullptr, kActivateOn);
        answered += MenuUtil::SendWithName(object, kMsgActivate, name) ? 1 : 0;
    }
    return answered;
}

// The objects are left active here so that they can play their exit; DisableAll is the step that
// switches them off.
uint32_t BaseMenu::DeActivateAll(uint32_t offset)
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    uint32_t answered = 0;
    const uint32_t count = MenuUtil::GetHashCount(GetArgs(), offset);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), offset, i));
        answered += MenuUtil::SendWithName(object, kMsgDeActivate, name) ? 1 : 0;
    }
    return answered;
}

void BaseMenu::DisableAll(uint32_t offset)
{
    const uint32_t count = MenuUtil::GetHashCount(GetArgs(), offset);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, MenuUtil::GetHash(GetArgs(), offset, i));
        if (object != kNoGameObjHandle)
            gpAPIGameObj->Activate(object, nullptr, kActivateOff);
    }
}

void BaseMenu::EnterActive(uint32_t)
{
    mfRepeatTimer = 0.0f;
    if (!mbKeepSelection)
        muiSelected = 0;
    muiEntriesEntering = 0;
    mbBusy = true;
    muiEntriesEntering += ActivateAll(kArgEntries);
    MenuUtil::PlayEnterAnim(OwnAnims(), mAnimTree, muiOwnEntering);
    muiEntriesEntering += ActivateAll(kArgCompanions);
    // Needed when nothing answered and no animation was started, because no report would then
    // arrive to open the menu.
    CheckAllInAnimationsDone();
}

// Called after each counted report, and passes only when both counts are 0: with one own animation
// and two entries, the third report opens the menu. The activator gets the same kMsgEnterDone that
// this menu's entries send, so nested menus finish from the inside out.
void BaseMenu::CheckAllInAnimationsDone()
{
    if (muiOwnEntering != 0 || muiEntriesEntering != 0)
        return;
    if (mhActivator != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhActivator, nullptr, kMsgEnterDone, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    if (muiEntryCount != 0)
        SendToSelected(kMsgSelect, nullptr);
    mbBusy = false;
}

// The repeat timer holds back buttons as well as axes, and runs down even while the menu is busy.
// It is tested once, so a move in x does not stop y or a button in the same frame.
void BaseMenu::UpdateActive(float)
{
    mfRepeatTimer -= gpAPIEngine->GetDeltaTime(DELTA_CLAMPED);
    if (mfRepeatTimer > 0.0f || mbBusy)
        return;
    const float x = gpAPIInput->GetInput(kInputMenuX, kMenuInputContext);
    const float y = gpAPIInput->GetInput(kInputMenuY, kMenuInputContext);
    if (std::fabs(x) > kAxisThreshold)
        HandleMenuX(x);
    if (std::fabs(y) > kAxisThreshold)
        HandleMenuY(y);
    for (const PressKind& press : kPresses)
        if (gpAPIInput->IsInputDown(press.muiInput, kMenuInputContext))
            HandlePress(press.muiList, press.mpcName, press.muiMessage);
}

// Both axes reach the selected entry, but only the one along the menu's layout can move the
// selection.
void BaseMenu::HandleMenuX(float x)
{
    HandleAxis(kMsgHandleMenuX, kArgHorizontalMove, x, !IsVertical());
}

void BaseMenu::HandleMenuY(float y)
{
    HandleAxis(kMsgHandleMenuY, kArgVerticalMove, y, IsVertical());
}

// An answer of exactly 1 means the entry used the input itself, so the selection stays. The list
// is fired either way, unlike in HandlePress. An empty menu has to return before the modulo below,
// which would divide by 0.
void BaseMenu::HandleAxis(uint32_t message, uint32_t list, float value, bool moves)
{
    mfRepeatTimer = kRepeatDelay;
    uint32_t answer = 0;
    if (muiEntryCount != 0)
        answer = SendToSelected(message, &value);
    MenuUtil::FireList(GetArgs(), list);
    if (!moves || answer == 1 || muiEntryCount == 0)
        return;
    // Adding the count before taking 1 away keeps the unsigned index from going below 0: with 4
    // entries, moving back from 0 gives (0 + 4 - 1) % 4 = 3, and forward from 3 gives 4 % 4 = 0. A
    // single entry is unselected and selected again.
    SendToSelected(kMsgUnselect, nullptr);
    // Wraps from the last entry to the first and back.
    muiSelected = value > 0.0f ? (muiSelected + 1) % muiEntryCount : (muiSelected + muiEntryCount - 1) % muiEntryCount;
    SendToSelected(kMsgSelect, nullptr);
}

// The selected entry is asked first, and an answer of 1 keeps the list from firing. Any other
// answer, a missing entry or an empty menu falls through to the list.
void BaseMenu::HandlePress(uint32_t list, const char*, uint32_t message)
{
    if (muiEntryCount != 0 && SendToSelected(message, nullptr) == 1)
        return;
    MenuUtil::FireList(GetArgs(), list);
}

// Each object that answers owes one kMsgExitDone. The closing check covers a menu with nothing to
// wait for, which would otherwise not report its end.
void BaseMenu::ExitActive(uint32_t)
{
    muiEntriesLeaving = 0;
    muiEntriesLeaving += DeActivateAll(kArgEntries);
    muiEntriesLeaving += DeActivateAll(kArgCompanions);
    MenuUtil::PlayExitAnim(OwnAnims(), mAnimTree, muiOwnLeaving);
    CheckAllOutAnimationsDone();
}

// Without an activator the manager gets the next menu's hash, or kNoHash if none was named. With
// one, the activator is told and the entries and companions are switched off, which has to wait
// until here so that their exit animations can play out.
void BaseMenu::CheckAllOutAnimationsDone()
{
    if (muiOwnLeaving != 0 || muiEntriesLeaving != 0)
        return;
    if (mhActivator == kNoGameObjHandle) {
        const uint32_t next = muiNextMenu;
        gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_MENU], nullptr, MenuManager::kMsgMenuFinished,
                                &next, sizeof(next), ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    gpAPILogic->PostMessage(mhActivator, nullptr, kMsgExitDone, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    DisableAll(kArgEntries);
    DisableAll(kArgCompanions);
}
