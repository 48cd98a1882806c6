/*
 * Starts a mission from the map and adapts the point to whether that mission is done. One bit of
 * the game's task mask selects the completed textures, the offer of more information and the
 * completed flow type. Activation plays the start sound, settles the flow type, stores the
 * checkpoint and current level, and last asks level streaming for the section.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_LevelLoad.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kLevelLoadFirstBlock = 0;
constexpr uint32_t kLevelLoadSectionFlags = 0;

} // namespace

BaseObject* GLInstanciateMapPOI_LevelLoad(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_LevelLoad>(args, first, second);
}

MapPOI_LevelLoad::MapPOI_LevelLoad(const BaseArgs* args) : MapPOI_AnimatedDescription(args) {}

bool MapPOI_LevelLoad::HasBeenCompleted() const
{
    const uint32_t bit = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgCompletionBit, kNoName) : kNoName;
    // The range is tested first, because a shift by the width of the mask or more is undefined.
    // Bit 5, for example, tests mask 0x20.
    return bit <= kLastTaskBit && ((GameManager::smTaskComplete >> bit) & 1u) != 0;
}

bool MapPOI_LevelLoad::HasMoreInfo() const
{
    return HasBeenCompleted();
}

uint32_t MapPOI_LevelLoad::NormalTexture() const
{
    return HasBeenCompleted() ? IconField(kIconCompletedTexture) : MapPOI::NormalTexture();
}

uint32_t MapPOI_LevelLoad::HighlightTexture() const
{
    return HasBeenCompleted() ? IconField(kIconCompletedHighlightTexture) : MapPOI::HighlightTexture();
}

void MapPOI_LevelLoad::OnShowMoreInfo()
{
    const GameObjHandle page = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kMoreInfoName);
    uint32_t id = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgMoreInfoId, 0) : 0;
    // The id is a local passed by address, so the receiver must read it during the call.
    if (page != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(page, nullptr, kMsgActivate, &id);
}

void MapPOI_LevelLoad::PlayStartSound() const
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle block = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundBlockName);
    const GLParamBlock* params =
        block != kNoResourceHandle ? gpAPIResource->GetParamBlock(block, kLevelLoadFirstBlock) : nullptr;
    const BaseArgs* sounds = params != nullptr ? params->mpData : nullptr;
    // The field offset of the start sound only has meaning in a block of this type, so another
    // type plays nothing.
    if (sounds == nullptr || sounds->muiTypeId != kSoundBlockType)
        return;
    const uint32_t event = sounds->ReadField<uint32_t>(kSoundStart, kNoName);
    const GameObjHandle self = Self();
    // The audio layer holds the sound back while a section streams in.
    if (event != kNoName && self != kNoGameObjHandle)
        AudioUtilStandIn::TriggerAudioEvent(event, self, kSoundKey);
}

bool MapPOI_LevelLoad::OnActivate()
{
    PlayStartSound();
    if (HasBeenCompleted())
        GameManager::smkFlowType = kCompletedFlowType;
    // Tests the flow type and not the completion, so the message also goes out for an uncompleted
    // mission if the type was already set.
    if (GameManager::smkFlowType == kCompletedFlowType && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgClearMemory, nullptr);

    const BaseArgs* args = GetArgs();
    const BaseArgs* checkpoint =
        args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgCheckpoint).Get(*args, 0) : nullptr;
    // Without a checkpoint record the level stays as it is, though the sound and the flow type
    // have been dealt with by now.
    if (checkpoint == nullptr)
        return false;
    const uint32_t section = checkpoint->ReadField<uint32_t>(kCheckpointSection, 0);
    // Checkpoint and level are stored before the streaming request, so they are in place when the
    // section change is handled.
    GameManager::SetCheckpointSectionIndex(section, checkpoint->ReadField<uint32_t>(kCheckpointIndex, 0));
    GameManager::smuiCurrentLevel = LevelUtil::FindGameLevelFromSection(section);
    LevelStreamingManager::SetCurrentSection_MsgData request{section, kLevelLoadSectionFlags};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                                LevelStreamingManager::kMsgSetCurrentSection, &request);
    return false;
}
