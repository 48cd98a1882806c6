/*
 * Carries out five kinds of action on one menu object: playing an animation or a material
 * animation, jumping to the end of either, and swapping two materials. HandleAction picks the
 * method by the action's type id. The two play methods also store a pointer to an action list, and
 * HandleMessage fires it when the matching end message arrives. The jump methods play silently so
 * that they do not set off a stored list.
 */
#include "Gamelogic/Common/HUD/SimpleAnimatedMenuItem.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMenuTreeIndex = 0;
// Plays without reporting its end.
constexpr uint32_t kPlaySilent = 0;

uint32_t Arg(const BaseArgs& action, uint32_t offset)
{
    // A field the record does not cover reads as kNoHash.
    return action.ReadField<uint32_t>(offset, MenuUtil::kNoHash);
}

} // namespace

BaseObject* GLInstanciateSimpleAnimatedMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleAnimatedMenuItem>(args, first, second);
}

SimpleAnimatedMenuItem::SimpleAnimatedMenuItem(const BaseArgs* args)
    : BaseLogic(0, args), mAnimTree(kMenuTreeIndex, kSelf)
{}

void SimpleAnimatedMenuItem::PostInit()
{
    mAnimTree = AnimTreeHelper(kMenuTreeIndex, kSelf);
    MenuUtil::InitTree();
}

uint32_t SimpleAnimatedMenuItem::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MenuUtil::kMsgAnimEnd:
        // The payload is not looked at: the list fired is the one stored by the latest
        // kActionPlayAnim.
        MenuUtil::FireList(mAnimEndList.mpRecord, mAnimEndList.muiOffset);
        return 1;
    case MenuUtil::kMsgMatAnimEnd:
        MenuUtil::FireList(mMatAnimEndList.mpRecord, mMatAnimEndList.muiOffset);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t SimpleAnimatedMenuItem::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionPlayAnim:
        PlayAnim(action);
        return 1;
    case kActionShowAnimEnd:
        ShowAnimEnd(action);
        return 1;
    case kActionPlayMatAnim:
        PlayMatAnim(action);
        return 1;
    case kActionShowMatAnimEnd:
        ShowMatAnimEnd(action);
        return 1;
    case kActionSwapMaterials:
        SwapMaterials(action);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void SimpleAnimatedMenuItem::PlayAnim(const BaseArgs& action)
{
    MenuUtil::FireList(&action, kArg1);
    // Only a pointer into the action's record is kept, so that record has to stay in memory until
    // the animation has ended. A later play action replaces the list.
    mAnimEndList = {&action, kArg2};
    const ResourceHandle anim = MenuUtil::FindAnim(Arg(action, kArg0));
    // By now the start list has been fired and the end list replaced, even though nothing will
    // play.
    if (anim == kNoResourceHandle)
        return;
    // A record without the loop field reads 0 and plays once.
    const bool loop = action.ReadField<uint32_t>(kArg3, 0) != 0;
    MenuUtil::PlayOnMenuCue(mAnimTree, anim, loop ? MenuUtil::kPlayLoop : MenuUtil::kPlayOnce);
}

void SimpleAnimatedMenuItem::ShowAnimEnd(const BaseArgs& action)
{
    const ResourceHandle anim = MenuUtil::FindAnim(Arg(action, kArg0));
    if (anim == kNoResourceHandle || gpAPIAnimation == nullptr)
        return;
    // The cue needs a playing animation before its time can be set. The silent mode keeps this
    // jump from reporting an end, which would fire mAnimEndList.
    MenuUtil::PlayOnMenuCue(mAnimTree, anim, kPlaySilent);
    AnimCueGetParams cue;
    cue.muiTree = mAnimTree.GetTree();
    cue.muiNameCRC = MenuUtil::kMenuCue;
    const GameObjHandle object = mAnimTree.GetObject();
    const ResourceHandle playing = gpAPIAnimation->AnimCueGetPlayingAnim(object, nullptr, cue);
    // The duration is asked only of a plain animation resource. For another type, or when nothing
    // plays, it stays 0 and the cue is set to its start.
    const bool isAnimation = playing != kNoResourceHandle && gpAPIResource != nullptr &&
                             gpAPIResource->GetResourceType(playing) == CM_RESOURCE_HANIM;
    const float duration = isAnimation ? gpAPIAnimation->AnimationGetDuration(playing) : 0.0f;
    gpAPIAnimation->AnimCueSetTime(object, nullptr, cue, duration);
}

void SimpleAnimatedMenuItem::PlayMatAnim(const BaseArgs& action)
{
    // Here the end list is stored before the start list is fired, the reverse of the order in
    // PlayAnim.
    mMatAnimEndList = {&action, kArg3};
    MenuUtil::FireList(&action, kArg2);
    const GameObjHandle object = mAnimTree.GetObject();
    const uint32_t material = MenuUtil::FindMaterial(object, Arg(action, kArg0));
    MenuUtil::PlayMaterialAnim(object, material, Arg(action, kArg1), MenuUtil::kMatPlayOnce, object);
}

void SimpleAnimatedMenuItem::ShowMatAnimEnd(const BaseArgs& action)
{
    const GameObjHandle object = mAnimTree.GetObject();
    const uint32_t material = MenuUtil::FindMaterial(object, Arg(action, kArg0));
    // The time can be set only on a material animation that has started, so a failed start ends
    // the call here.
    if (!MenuUtil::PlayMaterialAnim(object, material, Arg(action, kArg1), kPlaySilent, kNoGameObjHandle))
        return;
    // Setting the time to the full duration shows the last state at once.
    gpAPI3dObj->MaterialAnimSetTime(object, nullptr, material,
                                    gpAPI3dObj->MaterialAnimGetDuration(object, nullptr, material));
}

void SimpleAnimatedMenuItem::SwapMaterials(const BaseArgs& action)
{
    const GameObjHandle object = mAnimTree.GetObject();
    const uint32_t first = MenuUtil::FindMaterial(object, Arg(action, kArg0));
    const uint32_t second = MenuUtil::FindMaterial(object, Arg(action, kArg1));
    // Both materials have to be found; if one is missing, neither is touched.
    if (first == MenuUtil::kNoMaterial || second == MenuUtil::kNoMaterial)
        return;
    gpAPI3dObj->MaterialSwap(object, nullptr, first, second);
}
