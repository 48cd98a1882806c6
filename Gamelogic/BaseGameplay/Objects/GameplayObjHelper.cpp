/*
 * Collects static helpers that act on the object whose code is running, addressed through kSelf,
 * and on argument records handed in by the caller. They keep no state of their own, so they can be
 * called in any order, but those using kSelf make sense only from within an object's own code. A
 * missing engine interface turns a call into a no-op or an empty result instead of an error.
 */
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

void GameplayObjHelper::ApplyAutoDeactivationFix()
{
    if (GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED || gpAPIGameObj == nullptr)
        return;
    GODeactivableDistances distances{0.0f, 0.0f};
    gpAPIGameObj->GetAutoDeactivationDistances(kSelf, nullptr, distances);
    // A logic distance of 150000 is replaced by the clip distance, while one of 80 is kept. The
    // second distance goes through as it was read.
    if (distances.logic > kfUnlimitedDeactivation && gpAPI3dObj != nullptr)
        distances.logic = gpAPI3dObj->GetClipDistance(kSelf, nullptr);
    gpAPIGameObj->AutoDeactivationAddDeactivableObjects(kSelf, nullptr, distances);
}

void GameplayObjHelper::PostToSelf(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

const GameplayObjHelper::Values& GameplayObjHelper::ValuesAt(const BaseArgs& record, size_t offset)
{
    // Static because a reference is returned: it must outlive the call.
    static const Values kEmpty{0, 0};
    if (!record.Covers(offset, sizeof(Values)))
        return kEmpty;
    return *reinterpret_cast<const Values*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Bits 3, 5 and 40 give 0x8 | 0x20 = 0x28; 40 is skipped because shifting a 32-bit value that far
// is undefined. The list 3, 0, 5 returns false with flags left at 0x8, so the result must be
// tested before flags is used. An empty list returns true with no flags.
bool GameplayObjHelper::FlagsFromBits(const BaseArgs& record, const Values& bits, uint32_t& flags)
{
    flags = 0;
    const unsigned count = bits.GetCount(record);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t bit = bits.Get(i);
        if (bit == 0)
            return false;
        if (bit < kFlagBits)
            flags |= 1u << bit;
    }
    return true;
}

const BaseArgs* GameplayObjHelper::FindModelBlock(uint32_t typeId)
{
    if (gpAPI3dObj == nullptr || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    if (geometry == kNoResourceHandle)
        return nullptr;
    const uint32_t count = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < count; ++i) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(geometry, i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        // The lowest index wins when several blocks have the type. The pointer leads into the
        // geometry's own block, not to a copy.
        if (data != nullptr && data->muiTypeId == typeId)
            return data;
    }
    return nullptr;
}

float GameplayObjHelper::RandInterval(float min, float max)
{
    constexpr float kDrawRange = 32768.0f;
    const float r = static_cast<float>(MathUtil::smRandGen.Rand());
    // Draws go up to 32767, so max itself is just missed: between 2 and 6, a draw of 16384 gives 2
    // + 16384 * 4 / 32768 = 4.
    return min + r * (max - min) / kDrawRange;
}

void GameplayObjHelper::StopSoundAtOnce(uint32_t sound)
{
    constexpr uint32_t kStopKind = 1;
    constexpr uint32_t kStopCurve = 4;
    if (sound == kInvalidAudioHandle || gpAPIAudio2 == nullptr)
        return;
    gpAPIAudio2->StopHandle(static_cast<ADAPIStopHandleType>(kStopKind), sound, 0.0f, ADMapCurve(kStopCurve));
}

AnimCueGetParams GameplayObjHelper::MainCue()
{
    AnimCueGetParams cue;
    cue.muiNameCRC = kMainCue;
    return cue;
}

void GameplayObjHelper::InitMainTree()
{
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->TreeInitializeFromResourceID(kSelf, nullptr,
                                                     FindResource(CM_RESOURCE_ANIM_TREE, kMainTreeName));
}

ResourceHandle GameplayObjHelper::FindResource(CMResourceTypes_e type, uint32_t name)
{
    if (gpAPIResource == nullptr || name == kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(type, name);
}

const BaseArgs* GameplayObjHelper::FindParamBlock(uint32_t name)
{
    const ResourceHandle resource = FindResource(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    // gpAPIResource needs no test here: FindResource returns kNoResourceHandle when it is null.
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->mpData : nullptr;
}
