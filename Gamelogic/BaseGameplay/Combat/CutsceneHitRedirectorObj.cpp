/*
 * Answers three cutscene messages and leaves the rest to the redirector base class. A hit is built
 * from a block inside the arguments, may take its type and damage from an animation event, and is
 * posted to the hero only if its damage is below the current health. The prompt messages look up a
 * text by kind and address the prompt display, using one shared action number to show and to
 * remove.
 */
#include "Gamelogic/BaseGameplay/Combat/CutsceneHitRedirectorObj.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// An offset of 0 would point back at the offset field itself, so it serves to say that there is no
// block.
constexpr uint16_t kNoBlock = 0;

// The camera's forward axis, reversed: the hit comes from the viewer.
BXVector3 HitDirection()
{
    BUVector3 at(0.0f, 0.0f, 1.0f);
    const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    gpAPIGameObj->GetPos(camera, nullptr, nullptr, nullptr, &at, nullptr);
    return -BXVector3(at);
}

} // namespace

BaseObject* GLInstanciateCutsceneHitRedirectorObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CutsceneHitRedirectorObj>(args, first, second);
}

CutsceneHitRedirectorObj::CutsceneHitRedirectorObj(const BaseArgs* args) : RedirectionObj(args) {}

// The block, when it lies inside the argument record.
const BaseArgs* CutsceneHitRedirectorObj::HitBlock() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return nullptr;
    // The offset counts from its own field, not from the start of the record: the field is at byte
    // 24, so an offset of 40 puts the block at byte 64.
    const uint16_t offset = args->ReadField<uint16_t>(kArgHitBlock, kNoBlock);
    if (offset == kNoBlock)
        return nullptr;
    const auto* block =
        reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(args) + kArgHitBlock + offset);
    // The header is checked first because muiSize is read from it; only then can the whole block
    // be measured against the record.
    if (!args->Contains(block, BaseArgs::kHeaderSize) || !args->Contains(block, block->muiSize))
        return nullptr;
    return block;
}

void CutsceneHitRedirectorObj::HitHero(const BaseArgs* event)
{
    // The block is required even when an event supplies type and damage, since the element and the
    // settings come from nowhere else.
    const BaseArgs* block = HitBlock();
    if (block == nullptr)
        return;
    HitData hit;
    hit.type = block->ReadField<uint32_t>(kBlockType, 0);
    hit.element = block->ReadField<uint32_t>(kBlockElement, 0);
    hit.setting1 = block->ReadField<uint32_t>(kBlockSetting1, 0);
    hit.setting2 = block->ReadField<float>(kBlockSetting2, 0.0f);
    hit.setting3 = block->ReadField<uint32_t>(kBlockSetting3, 0) != 0;
    hit.attacker = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    hit.source = kNoGameObjHandle;
    hit.flags = 0;
    const auto* damage =
        reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(block) + kBlockDamage);
    // The damage value is resolved against the block that holds it; a block too short to contain
    // it gives 0.
    hit.damage = block->Covers(kBlockDamage, sizeof(*damage)) ? DDT::GetVar(*damage, *block, 0) : 0;

    // An animation event gives its own type and its damage for the current
    // difficulty level (kept from the block when the level is past its array).
    if (event != nullptr && event->Covers(kEventDamage, sizeof(GLArgArray<int32_t>))) {
        // Only type and damage are replaced; the element and the three settings stay as the block
        // gave them.
        hit.type = event->ReadField<uint32_t>(kEventType, hit.type);
        const auto* levels =
            reinterpret_cast<const GLArgArray<int32_t>*>(reinterpret_cast<const uint8_t*>(event) + kEventDamage);
        const uint32_t level = gpAPILogic->GetMultiValueState(kDifficultyState);
        hit.damage = levels->Get(*event, level, hit.damage);
    }

    // A cutscene never kills the hero.
    if (static_cast<uint32_t>(hit.damage) >= HealthManager::smuiCurrentHealth)
        return;
    // Damage that reaches the current health drops the whole hit instead of being reduced: with
    // 100 health, 99 is posted and 100 is not. Negative damage turns into a huge unsigned number
    // in that comparison and is dropped too.
    hit.direction = HitDirection();
    HitData::PostHit(PlayerData::smPlayerInfo.mhHero, hit);
}

void CutsceneHitRedirectorObj::ShowPrompt(uint32_t kind)
{
    // Keeps the index inside the text table, whose last valid kind is 3.
    if (kind >= kPromptKindCount)
        return;
    const StringHandle text = gpAPIHUD->FindStringFromCRC(kPromptTexts[kind]);
    if (text == HUDTxtChars::kNoString)
        return;
    HUDButtonPromptData prompt{kPromptAction, kPromptDisplayKind, text, kPromptNoSecondText, kPromptFlags};
    gpAPILogic->SendMessage(HUDButtonPrompts::smhMyHandle, nullptr, HUDButtonPrompts::kMsgSetPrompt, &prompt);
}

void CutsceneHitRedirectorObj::RemovePrompt()
{
    // Removal names only the action, the same one ShowPrompt sent, so it need not know which kind
    // is showing. The message takes a pointer to writable data, hence the local copy.
    uint32_t action = kPromptAction;
    gpAPILogic->SendMessage(HUDButtonPrompts::smhMyHandle, nullptr, HUDButtonPrompts::kMsgRemovePrompt, &action);
}

// The three own messages return 1 even when nothing came of them, for example when the block is
// missing or the prompt kind is out of range, and they are not forwarded.
uint32_t CutsceneHitRedirectorObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCutsceneHit:
        // Null data is allowed here, unlike for the prompt kind: HitHero then uses the block's own
        // type and damage.
        HitHero(static_cast<const BaseArgs*>(data));
        return 1;
    case kMsgShowPrompt:
        if (data != nullptr)
            ShowPrompt(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgRemovePrompt:
        RemovePrompt();
        return 1;
    default:
        return RedirectionObj::HandleMessage(id, data);
    }
}
