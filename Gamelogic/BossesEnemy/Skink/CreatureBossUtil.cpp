/*
 * Stateless helpers that turn a creature boss's needs into engine messages and area-damage
 * requests. A blast usually starts from a hit-damage block, either passed in directly or dug out
 * of a parameter block by EmbeddedHitDamage, and ends as an immediate request to AoeManager. The
 * message helpers do nothing while the logic API is absent.
 */
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSync.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
constexpr uint32_t kBlastCastTag = 0x4E3F000F;
constexpr uint32_t kPromptPriority = 0;
} // namespace

void CreatureBossUtil::PostEventToSelf(uint8_t event)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, BaseEnemy::kMsgThrowEvent, &event, sizeof(event),
                                ENGINE_STATE_CURRENT_PHASE);
}

void CreatureBossUtil::RemoveButtonPrompt()
{
    uint32_t priority = kPromptPriority;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object, nullptr,
                                HUDManager::kMsgRemoveButtonPrompt, &priority);
}

const ParamDescBlocks::HitDamageArgs* CreatureBossUtil::EmbeddedHitDamage(const BaseArgs& block, uint32_t field)
{
    // The offset counts from the field itself, not from the start of the block: field 36 holding
    // 20 leads to byte 56.
    const uint16_t offset = block.ReadField<uint16_t>(field, 0);
    if (offset == 0)
        return nullptr;
    const size_t at = static_cast<size_t>(field) + offset;
    // The header must lie inside the block before its size may be read; the check after it then
    // covers the whole size the embedded block claims.
    if (!block.Covers(at, BaseArgs::kHeaderSize))
        return nullptr;
    const auto* embedded = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&block) + at);
    if (embedded->muiSize < BaseArgs::kHeaderSize || !block.Covers(at, embedded->muiSize))
        return nullptr;
    return static_cast<const ParamDescBlocks::HitDamageArgs*>(embedded);
}

void CreatureBossUtil::ExecuteBlast(GameObjHandle owner, const BXVector3& centre,
                                    const ParamDescBlocks::HitDamageArgs& block, uint32_t targetMask,
                                    uint32_t requestKind)
{
    HitDamageData damage;
    damage.FillFrom(block);
    AoeDataIn request{};
    request.mCast.tag = kBlastCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = owner;
    request.mCast.centre = centre;
    request.mCast.radius = damage.setting2;
    request.mCast.objectMask = targetMask;
    // Neither an object nor a group is excluded here, so targetMask is what selects the victims.
    request.mCast.ignoredObject = kNoGameObjHandle;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    request.mHit.muiType = damage.type;
    // Equal minimum and maximum leave no spread in the damage.
    request.mHit.miMinDamage = damage.damage;
    request.mHit.miMaxDamage = damage.damage;
    request.mHit.muiHitFlags = requestKind;
    request.mHit.mhAttacker = owner;
    request.mHit.mhSource = owner;
    AoeManager::ExecuteAoe(request);
}

uint32_t CreatureBossUtil::SyncType(const void* request)
{
    return CombatSyncRequest::Read(request).muiAttackType;
}
