/*
 * Plays the enter, exit and one-off animations of a menu element purely in answer to messages and
 * actions; it registers no states. Activation records the owner and starts the enter animations,
 * deactivation starts the exit ones, and each has its own count. End reports go to MenuUtil
 * together with both counts and the owner, so these three fields are the whole state of an enter
 * or an exit in progress.
 */
#include "Gamelogic/Common/HUD/NonSelectableMenuItem.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMenuTreeIndex = 0;
// Menu items run through every pause.
constexpr unsigned int kNoPauseMask = 0;

} // namespace

BaseObject* GLInstanciateNonSelectableMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<NonSelectableMenuItem>(args, first, second);
}

NonSelectableMenuItem::NonSelectableMenuItem(const BaseArgs* args)
    : BaseLogic(0, args), mAnimTree(kMenuTreeIndex, kSelf)
{}

void NonSelectableMenuItem::Init()
{
    mAnimTree = AnimTreeHelper(kMenuTreeIndex, kSelf);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPauseMask);
    MenuUtil::InitTree();
    mhOwner = kNoGameObjHandle;
    muiExitCount = 0;
}

const AnimInMenuArgs* NonSelectableMenuItem::Anims() const
{
    return MenuUtil::GetAnimArgs(GetArgs(), kArgAnims);
}

uint32_t NonSelectableMenuItem::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MenuUtil::kMsgAnimEnd:
        return MenuUtil::ItemAnimEnd(Anims(), mAnimTree, data, muiEnterCount, muiExitCount, mhOwner) ? 1 : 0;
    case MenuUtil::kMsgMatAnimEnd: {
        // The payload names the material and the animation that ended, so without it there is
        // nothing to match.
        if (data == nullptr)
            return 0;
        const ANMaterialAnimEnd_MsgData end = *static_cast<const ANMaterialAnimEnd_MsgData*>(data);
        return MenuUtil::ItemMatAnimEnd(Anims(), Anims(), mAnimTree.GetObject(), end.muiMaterialIndex, end.mhAnim,
                                        muiEnterCount, muiExitCount, mhOwner)
                   ? 1
                   : 0;
    }
    case BaseMenu::kMsgActivate:
        // The payload is the name CRC of the owner, not a handle, and is looked up among all
        // objects. Without a payload the item has no owner.
        mhOwner = data != nullptr ? gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, *static_cast<const uint32_t*>(data))
                                  : kNoGameObjHandle;
        // Counting starts afresh, so the reply tells whether this activation started anything: 0
        // means there is no enter animation to wait for.
        muiEnterCount = 0;
        MenuUtil::PlayEnterAnim(Anims(), mAnimTree, muiEnterCount);
        return muiEnterCount != 0 ? 1 : 0;
    case BaseMenu::kMsgDeActivate:
        // The owner stays the one that activated the item.
        muiExitCount = 0;
        MenuUtil::PlayExitAnim(Anims(), mAnimTree, muiExitCount);
        return muiExitCount != 0 ? 1 : 0;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t NonSelectableMenuItem::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionPlayAnim)
        return BaseLogic::HandleAction(context);
    // A record too short to hold the field gives kNoHash instead of a stray value.
    const ResourceHandle anim =
        MenuUtil::FindAnim(context->mpAction->ReadField<uint32_t>(kActionArgOffset, MenuUtil::kNoHash));
    if (anim != kNoResourceHandle)
        MenuUtil::PlayOnMenuCue(mAnimTree, anim, MenuUtil::kPlayOnce);
    // The action counts as handled even when no animation was found.
    return 1;
}
