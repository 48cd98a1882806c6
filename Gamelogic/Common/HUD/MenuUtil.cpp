/*
 * Starts the animations of menus and their items and keeps count of those whose end must be
 * awaited. PlayEnterAnim and PlayExitAnim set a count from what they managed to start; ItemAnimEnd
 * and ItemMatAnimEnd match each reported end to the record, lower the count and notify the owner
 * at 0. Ends are recognised by looking the names up again, so no table of running animations is
 * kept. The remaining functions read lists and hashes at byte offsets in a record, testing that
 * the record covers the field first.
 */
#include "Gamelogic/Common/HUD/MenuUtil.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

namespace {

using ActionList = GLArgBlockArray<GLActionArgs>;

// The default timing of a menu play: no blend, from the start, at normal
// speed and full weight.
constexpr uint8_t kPlayTransition = 0;
constexpr float kPlayBlend = 0.0f;
constexpr float kPlayStart = 0.0f;
constexpr float kPlaySpeed = 1.0f;
constexpr float kPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = AnimCueParams::kDefaultTransitionFlags;

// Names the menu cue within one tree, for the engine calls that change or stop a cue directly.
AnimCueGetParams MenuCue(const AnimTreeHelper& tree)
{
    AnimCueGetParams cue;
    cue.muiTree = tree.GetTree();
    cue.muiNameCRC = MenuUtil::kMenuCue;
    return cue;
}

} // namespace

const MaterialAnimInMenuArgs* AnimInMenuArgs::GetMaterial(unsigned i) const
{
    // The entry's own size is tested because its fields are read straight from package data.
    // Callers must expect null and skip the entry.
    const MaterialAnimInMenuArgs* entry = mMaterials.Get(mHeader, i);
    if (entry == nullptr || entry->mHeader.muiSize < sizeof(MaterialAnimInMenuArgs))
        return nullptr;
    return entry;
}

ResourceHandle MenuUtil::FindAnim(uint32_t hash)
{
    // A missing name and a missing resource API give the same result, so callers have a single
    // value to test.
    if (hash == kNoHash || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, hash);
}

uint32_t MenuUtil::FindMaterial(GameObjHandle object, uint32_t hash)
{
    if (hash == kNoHash || gpAPI3dObj == nullptr)
        return kNoMaterial;
    return gpAPI3dObj->FindMaterialIndexFromCRC(object, nullptr, hash);
}

// True means that a play was requested, which is what PlayEnterAnim and PlayExitAnim count. Any
// missing part gives false, so callers may pass the result of FindMaterial untested.
bool MenuUtil::PlayMaterialAnim(GameObjHandle object, uint32_t material, uint32_t hash, uint32_t flags,
                                GameObjHandle target)
{
    if (material == kNoMaterial || hash == kNoHash || gpAPI3dObj == nullptr)
        return false;
    const MaterialAnimHandle anim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(object, nullptr, material, hash);
    if (anim == kNoMaterialAnimHandle)
        return false;
    gpAPI3dObj->MaterialAnimPlay(object, nullptr, material, anim, flags, target, nullptr);
    return true;
}

bool MenuUtil::IsMaterialAnim(GameObjHandle object, uint32_t material, uint32_t hash, uint32_t handle)
{
    if (hash == kNoHash || gpAPI3dObj == nullptr)
        return false;
    const MaterialAnimHandle anim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(object, nullptr, material, hash);
    // The first test keeps a name that was not found from matching a handle that is itself
    // kNoMaterialAnimHandle.
    return anim != kNoMaterialAnimHandle && anim == handle;
}

void MenuUtil::InitTree()
{
    if (gpAPIResource == nullptr || gpAPIAnimation == nullptr)
        return;
    // The tree is bound to the current logic's object, so this must be called while the object
    // that needs the tree is running.
    const ResourceHandle tree = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kMenuTree);
    gpAPIAnimation->TreeInitializeFromResourceID(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, tree);
}

void MenuUtil::PlayOnMenuCue(AnimTreeHelper& tree, ResourceHandle anim, uint32_t flags)
{
    tree.Play(kMenuCue, anim, flags, kPlayTransition, kPlayBlend, kPlayStart, kPlaySpeed, kPlayWeight, kPlayLastWord);
}

// Only plays that run once are counted, since a looped idle reports no end to wait for. With a
// skeletal enter animation, one material that has an enter animation and one that has just an
// idle, count ends at 2.
void MenuUtil::PlayEnterAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree, unsigned int& count)
{
    // Reset before the null test, so a caller without a record sees 0 and has nothing to wait for.
    count = 0;
    if (arg == nullptr)
        return;
    const ResourceHandle enter = FindAnim(arg->muiEnterAnim);
    const ResourceHandle idle = FindAnim(arg->muiIdleAnim);
    if (enter != kNoResourceHandle) {
        PlayOnMenuCue(tree, enter, kPlayOnce);
        ++count;
    } else if (idle != kNoResourceHandle) {
        // With no enter animation the idle starts at once; otherwise ItemAnimEnd starts it when
        // the enter animation ends.
        PlayOnMenuCue(tree, idle, kPlayLoop);
    } else if (gpAPIAnimation != nullptr) {
        gpAPIAnimation->AnimCueChangeFlags(tree.GetObject(), nullptr, MenuCue(tree), kNoAnimCueFlags);
    }
    const GameObjHandle object = tree.GetObject();
    for (unsigned i = 0; i < arg->GetMaterialCount(); ++i) {
        const MaterialAnimInMenuArgs* entry = arg->GetMaterial(i);
        if (entry == nullptr)
            continue;
        const uint32_t material = FindMaterial(object, entry->muiMaterial);
        if (material == kNoMaterial)
            continue;
        if (PlayMaterialAnim(object, material, entry->muiEnterAnim, kMatPlayOnce, object)) {
            ++count;
        } else if (entry->muiIdleAnim == kNoHash) {
            // With neither animation named, whatever was still playing on the material is stopped.
            if (gpAPI3dObj != nullptr)
                gpAPI3dObj->MaterialAnimStop(object, nullptr, material);
        } else {
            PlayMaterialAnim(object, material, entry->muiIdleAnim, kMatPlayLoop, object);
        }
    }
}

// There is no idle fallback here: a cue or material without an exit animation is left as it is and
// adds nothing to count.
void MenuUtil::PlayExitAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree, unsigned int& count)
{
    count = 0;
    if (arg == nullptr)
        return;
    const ResourceHandle exit = FindAnim(arg->muiExitAnim);
    if (exit != kNoResourceHandle) {
        PlayOnMenuCue(tree, exit, kPlayOnce);
        ++count;
    }
    const GameObjHandle object = tree.GetObject();
    for (unsigned i = 0; i < arg->GetMaterialCount(); ++i) {
        const MaterialAnimInMenuArgs* entry = arg->GetMaterial(i);
        if (entry == nullptr)
            continue;
        const uint32_t material = FindMaterial(object, entry->muiMaterial);
        if (PlayMaterialAnim(object, material, entry->muiExitAnim, kMatPlayOnce, object))
            ++count;
    }
}

// Handles the skeletal part alone; the materials' idles are started by PlayEnterAnim or
// PlayMaterialIdle. Without an idle the cue is stopped.
void MenuUtil::PlayIdleAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree)
{
    if (arg == nullptr)
        return;
    const ResourceHandle idle = FindAnim(arg->muiIdleAnim);
    if (idle != kNoResourceHandle)
        PlayOnMenuCue(tree, idle, kPlayLoop);
    else if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCueStop(tree.GetObject(), nullptr, MenuCue(tree));
}

MenuUtil::MaterialEnd_e MenuUtil::FindMaterialEnd(const AnimInMenuArgs* record, GameObjHandle object, uint32_t material,
                                                  uint32_t handle, unsigned& entry)
{
    if (record == nullptr)
        return MATERIALEND_NONE;
    for (unsigned i = 0; i < record->GetMaterialCount(); ++i) {
        const MaterialAnimInMenuArgs* candidate = record->GetMaterial(i);
        if (candidate == nullptr || FindMaterial(object, candidate->muiMaterial) != material)
            continue;
        // Set before the animation is known to match, so entry has meaning only when the result is
        // not MATERIALEND_NONE. The loop goes on after a mismatch because a later entry may name
        // the same material.
        entry = i;
        if (IsMaterialAnim(object, material, candidate->muiEnterAnim, handle))
            return MATERIALEND_ENTER;
        if (IsMaterialAnim(object, material, candidate->muiExitAnim, handle))
            return MATERIALEND_EXIT;
    }
    return MATERIALEND_NONE;
}

void MenuUtil::PlayMaterialIdle(const AnimInMenuArgs* record, GameObjHandle object, unsigned i)
{
    const MaterialAnimInMenuArgs* entry = record != nullptr ? record->GetMaterial(i) : nullptr;
    if (entry == nullptr)
        return;
    // No tests are needed here, as PlayMaterialAnim refuses an unknown material or a missing idle.
    PlayMaterialAnim(object, FindMaterial(object, entry->muiMaterial), entry->muiIdleAnim, kMatPlayLoop, object);
}

namespace {

// Lowers count; at 0 the owner hears the report.
void CountDown(unsigned int& count, GameObjHandle owner, uint32_t report)
{
    // An end that arrives with nothing awaited must not wrap the unsigned count or report a second
    // time. From 2, the first end gives 1 silently and the second gives 0 and the report.
    if (count == 0)
        return;
    --count;
    if (count == 0 && owner != kNoGameObjHandle)
        gpAPILogic->PostMessage(owner, nullptr, report, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

bool MenuUtil::ItemAnimEnd(const AnimInMenuArgs* main, AnimTreeHelper& tree, const void* data, unsigned int& enter,
                           unsigned int& exit, GameObjHandle owner)
{
    if (main == nullptr || data == nullptr)
        return false;
    const ResourceHandle ended = static_cast<const AnimCueEnd_MsgData*>(data)->muiEndedAnim;
    // Without this test an end carrying no animation would equal the result of FindAnim for a
    // missing enter animation and be counted as its end.
    if (ended == kNoResourceHandle)
        return false;
    // Enter is tested first, so an animation used for both enter and exit counts as an enter end.
    if (ended == FindAnim(main->muiEnterAnim)) {
        PlayIdleAnim(main, tree);
        CountDown(enter, owner, kMsgEnterDone);
        return true;
    }
    if (ended == FindAnim(main->muiExitAnim)) {
        CountDown(exit, owner, kMsgExitDone);
        return true;
    }
    return false;
}

bool MenuUtil::ItemMatAnimEnd(const AnimInMenuArgs* record, const AnimInMenuArgs* main, GameObjHandle object,
                              uint32_t material, uint32_t handle, unsigned int& enter, unsigned int& exit,
                              GameObjHandle owner)
{
    unsigned entry = 0;
    switch (FindMaterialEnd(record, object, material, handle, entry)) {
    case MATERIALEND_ENTER:
        // The entry index found in record is used on main, so the two records must list their
        // materials in the same order for the right idle to start.
        PlayMaterialIdle(main, object, entry);
        CountDown(enter, owner, kMsgEnterDone);
        return true;
    case MATERIALEND_EXIT:
        CountDown(exit, owner, kMsgExitDone);
        return true;
    default:
        return false;
    }
}

const AnimInMenuArgs* MenuUtil::GetAnimArgs(const BaseArgs* record, uint32_t offset)
{
    // Two checks are needed: the record must reach far enough to hold the link, and the linked
    // record must be long enough for its own fields.
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgPtr<AnimInMenuArgs>)))
        return nullptr;
    const auto* link =
        reinterpret_cast<const GLArgPtr<AnimInMenuArgs>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    const AnimInMenuArgs* args = link->Get(*record);
    // A record too short for its fields counts as missing.
    if (args == nullptr || args->mHeader.muiSize < sizeof(AnimInMenuArgs))
        return nullptr;
    return args;
}

void MenuUtil::FireList(const BaseArgs* record, uint32_t offset)
{
    if (record == nullptr || !record->Covers(offset, sizeof(ActionList)))
        return;
    FireList(record, reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(record) + offset));
}

// The list must belong to this record, because its count and actions are resolved against it. An
// empty list sends nothing.
void MenuUtil::FireList(const BaseArgs* record, const ActionList* list)
{
    if (record == nullptr || list == nullptr || list->GetCount(*record) == 0)
        return;
    TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

// Makes the same checks as FireList, so true means that FireList at this offset would send
// something.
bool MenuUtil::HasList(const BaseArgs* record, uint32_t offset)
{
    if (record == nullptr || !record->Covers(offset, sizeof(ActionList)))
        return false;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(record) + offset);
    return list->GetCount(*record) != 0;
}

uint32_t MenuUtil::GetHashCount(const BaseArgs* record, uint32_t offset)
{
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgArray<uint32_t>)))
        return 0;
    const auto* array =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    return array->GetCount(*record);
}

uint32_t MenuUtil::GetHash(const BaseArgs* record, uint32_t offset, uint32_t index)
{
    // A record that ends before the array yields kNoHash, which FindAnim and FindMaterial treat as
    // no name.
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgArray<uint32_t>)))
        return kNoHash;
    const auto* array =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    return array->Get(*record, index, kNoHash);
}

bool MenuUtil::SendWithName(GameObjHandle object, uint32_t id, uint32_t senderName)
{
    if (object == kNoGameObjHandle)
        return false;
    // The payload points at this function's own parameter, so the receiver must read the hash
    // during the call and not keep the pointer.
    return gpAPILogic->SendMessage(object, nullptr, id, &senderName) == 1;
}
