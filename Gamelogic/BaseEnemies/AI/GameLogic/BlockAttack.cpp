/*
 * Connects the enemy's block to the hero's combat. InitData keeps the leaf block and looks up the
 * animation, and Activate plays that animation on the combat cue. Messages then keep the blocking
 * flag and the hit counters, while GetBlockData decides whether the hero gets blocking data now.
 * It needs the leaf from InitData and gives nothing without it.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// How the block animation takes over the combat cue.
constexpr uint32_t kBlockAttackPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kBlockAttackTransition = 2;
constexpr float kfBlockAttackBlend = 0.3f;
constexpr uint32_t kBlockAttackTransitionFlags = 3;

} // namespace

BlockAttack::BlockAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount) {}

void BlockAttack::InitData(const BaseArgs* args)
{
    mpLeaf = args;
    // The enemy's animation list is read here too: a tree built after the
    // enemy's animation set-up still gets its block animation.
    InitAnimHandle();
}

void BlockAttack::InitAnimHandle()
{
    mhBlockAnim = kNoResourceHandle;
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindBlock && mhBlockAnim == kNoResourceHandle)
            mhBlockAnim = anim;
    });
}

void BlockAttack::Activate(LogicModuleEnabled_MsgData&)
{
    Enemy().mCombat.GetAnimHelper().Play(EnemyCombatModule::kCombatCue, mhBlockAnim, kBlockAttackPlayFlags,
                                         kBlockAttackTransition, kfBlockAttackBlend, 0.0f, 1.0f, 1.0f,
                                         kBlockAttackTransitionFlags);
}

uint32_t BlockAttack::HandleMessage(uint32_t id, void* data)
{
    BaseEnemy& enemy = Enemy();
    switch (id) {
    case kMsgBlocked:
        enemy.mbBlocking = 1;
        // A blocked blow breaks the run of received hits: after two hits and then one block, the
        // received count is 0 and the block count has gone up by one.
        enemy.mCombatBank.miConsecutiveHitReceive = 0;
        ++enemy.mCombatBank.miConsecutiveBlock;
        return 1;
    case kMsgBlockOver:
        enemy.mbBlocking = 0;
        return 1;
    case kMsgIsBlocking:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = enemy.mbBlocking;
        return 1;
    default:
        return AttackModule::HandleMessage(id, data);
    }
}

void BlockAttack::GetBlockData(const ParamDescBlocks::CombatBlockDataArgs** out)
{
    if (out == nullptr || mpLeaf == nullptr)
        return;
    const uint32_t name = mpLeaf->ReadField<uint32_t>(kLeafBlockDataId, kNoName);
    if (name == kNoName)
        return;
    BaseEnemy& enemy = Enemy();
    GameObjHandle attacked = kNoGameObjHandle;
    // With no answer, attacked stays kNoGameObjHandle and the comparison below turns the request
    // down.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, BaseEnemy::kMsgWhomAttacking, &attacked);
    if (attacked != enemy.mhSelf)
        return;
    // A webbed enemy does not block.
    const EnemyWebStun& web = enemy.mWebStun;
    // Needs an active web object as well as the level; a level equal to the torso threshold
    // already counts as webbed.
    if (web.mhWebObject != kNoGameObjHandle && GLAPIGameObj::IsActive(web.mhWebObject, nullptr) &&
        web.mfWebLevel >= web.mfTorsoThreshold)
        return;
    // Cleared before the tree runs again, so the tree is evaluated with the enemy not blocking.
    // kMsgBlocked sets the flag again once a blow is blocked.
    enemy.mbBlocking = 0;
    if (enemy.mCombat.ForceTreeUpdate() != this)
        return;
    *out = static_cast<const ParamDescBlocks::CombatBlockDataArgs*>(LevelUtil::FindBlock(name));
}
