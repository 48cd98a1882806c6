/*
 * Turns the messages a menu sends to one of its entries into animations and action lists.
 * Activation stores the sender as owner and starts the enter animation; the later end-of-animation
 * messages go to MenuUtil with the two running counts and that owner. Select and unselect play
 * animations of their own, yet share the enter count with the main one. Presses and direction
 * offers are looked up in one table, and an id found nowhere goes on to BaseLogic.
 */
#include "Gamelogic/Common/HUD/BaseMenuItem.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMenuTreeIndex = 0;
// Menu items run through every pause.
constexpr unsigned int kNoPauseMask = 0;

// The action list of each press or direction offer.
struct MessageList {
    uint32_t muiMessage;
    uint32_t muiList;
};

// The offsets must be the item's own, since BaseMenu uses the same names for other places:
// kArgOnMenuBack is 16 here and 20 there.
constexpr MessageList kMessageLists[] = {
    {BaseMenu::kMsgOnMenuSelect, BaseMenuItem::kArgOnMenuSelect},
    {BaseMenu::kMsgOnMenuBack, BaseMenuItem::kArgOnMenuBack},
    {BaseMenu::kMsgHandleMenuX, BaseMenuItem::kArgHandleMenuX},
    {BaseMenu::kMsgHandleMenuY, BaseMenuItem::kArgHandleMenuY},
    {BaseMenu::kMsgOnMenuStart, BaseMenuItem::kArgOnMenuStart},
    {BaseMenu::kMsgOnMenuAltStart, BaseMenuItem::kArgOnMenuAltStart},
    {BaseMenu::kMsgOnMenuPreviousPage, BaseMenuItem::kArgOnMenuPreviousPage},
    {BaseMenu::kMsgOnMenuNextPage, BaseMenuItem::kArgOnMenuNextPage},
    {BaseMenu::kMsgOnMenuOption1, BaseMenuItem::kArgOnMenuOption1},
    {BaseMenu::kMsgOnMenuOption2, BaseMenuItem::kArgOnMenuOption2},
};

} // namespace

BaseObject* GLInstanciateBaseMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseMenuItem>(args, first, second);
}

BaseMenuItem::BaseMenuItem(const BaseArgs* args) : BaseLogic(0, args), mAnimTree(kMenuTreeIndex, kSelf) {}

void BaseMenuItem::Init()
{
    mAnimTree = AnimTreeHelper(kMenuTreeIndex, kSelf);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPauseMask);
    MenuUtil::InitTree();
    muiEnterCount = 0;
    muiExitCount = 0;
    mhOwner = kNoGameObjHandle;
}

const AnimInMenuArgs* BaseMenuItem::Anims(uint32_t offset) const
{
    return MenuUtil::GetAnimArgs(GetArgs(), offset);
}

uint32_t BaseMenuItem::FireAnswer(uint32_t offset) const
{
    if (!MenuUtil::HasList(GetArgs(), offset))
        return 0;
    MenuUtil::FireList(GetArgs(), offset);
    return 1;
}

void BaseMenuItem::SetOwner(const void* data)
{
    // A message without data clears the owner, so a deactivation must carry the sender's name hash
    // again if the item is to keep one.
    mhOwner = data != nullptr ? gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, *static_cast<const uint32_t*>(data))
                              : kNoGameObjHandle;
}

uint32_t BaseMenuItem::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MenuUtil::kMsgAnimEnd:
        return HandleAnimEnd(data);
    case MenuUtil::kMsgMatAnimEnd: {
        if (data == nullptr)
            return 0;
        const ANMaterialAnimEnd_MsgData end = *static_cast<const ANMaterialAnimEnd_MsgData*>(data);
        // The main record is tried first, and the first record that claims the ended animation
        // stops the search.
        for (uint32_t record : {kArgMainAnims, kArgSelectAnims, kArgUnselectAnims})
            if (HandleMatAnimEndByType(record, end.muiMaterialIndex, end.mhAnim) == 1)
                return 1;
        return 0;
    }
    case BaseMenu::kMsgActivate:
        SetOwner(data);
        muiEnterCount = 0;
        MenuUtil::PlayEnterAnim(Anims(kArgMainAnims), mAnimTree, muiEnterCount);
        // The count was zeroed above, so it is nonzero only if an enter animation started, which
        // tells the sender whether to wait for this item.
        return muiEnterCount != 0 ? 1 : 0;
    case BaseMenu::kMsgDeActivate:
        SetOwner(data);
        MenuUtil::PlayExitAnim(Anims(kArgMainAnims), mAnimTree, muiExitCount);
        return muiExitCount != 0 ? 1 : 0;
    case BaseMenu::kMsgSelect:
        // The answer comes from the action list, not from the animation: an item with a highlight
        // but no select list answers 0.
        MenuUtil::PlayEnterAnim(Anims(kArgSelectAnims), mAnimTree, muiEnterCount);
        return FireAnswer(kArgSelect);
    case BaseMenu::kMsgUnselect:
        MenuUtil::PlayEnterAnim(Anims(kArgUnselectAnims), mAnimTree, muiEnterCount);
        return FireAnswer(kArgUnselect);
    default:
        break;
    }
    // A listed id ends here even when its list is empty: the answer is then 0 and BaseLogic does
    // not see the message.
    for (const MessageList& entry : kMessageLists)
        if (entry.muiMessage == id)
            return FireAnswer(entry.muiList);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t BaseMenuItem::HandleAnimEnd(const void* data)
{
    return MenuUtil::ItemAnimEnd(Anims(kArgMainAnims), mAnimTree, data, muiEnterCount, muiExitCount, mhOwner) ? 1 : 0;
}

uint32_t BaseMenuItem::HandleMatAnimEndByType(uint32_t record, uint32_t material, uint32_t handle)
{
    return MenuUtil::ItemMatAnimEnd(Anims(record), Anims(kArgMainAnims), mAnimTree.GetObject(), material, handle,
                                    muiEnterCount, muiExitCount, mhOwner)
               ? 1
               : 0;
}
