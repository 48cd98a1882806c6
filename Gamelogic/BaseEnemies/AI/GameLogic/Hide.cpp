/*
 * Runs an enemy's hiding behaviour as two timed states that end early when the hero is seen.
 * InitData resolves the animation, Activate takes the enemy off the web shot targets, starts the
 * watch and stops the AI's thinking, and the update of the current state then checks sight and
 * time. Finish hands control back and leaves both states, while Deactivate makes the enemy a
 * target again. The two timers are shared between the states and are reset only on activation.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/Hide.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySecondActionLists.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// How the hiding animation takes over the combat cue.
constexpr uint32_t kHidePlayFlags = 1;
constexpr uint32_t kHideLastWord = 3;

} // namespace

Hide::Hide(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    const uint32_t parent = BaseObjectStateEntry::kNoParent;
    // Neither state has an enter or exit function, so whoever requests a state must fire the
    // matching action list itself.
    SetStateFn(kStateRecovering, static_cast<StepFn>(&Hide::UpdateRecovering), nullptr, nullptr, nullptr, nullptr,
               nullptr, parent);
    SetStateFn(kStateWatchingRoom, static_cast<StepFn>(&Hide::UpdateWatchingRoom), nullptr, nullptr, nullptr, nullptr,
               nullptr, parent);
}

// A missing block or cue leaves kNoResourceHandle, and Activate then hides without an animation.
// Null arguments change nothing.
void Hide::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    mpLeaf = args;
    const BaseArgs* anim = LevelUtil::FindBlock(args->ReadField<uint32_t>(kLeafHideAnimId, kNoName));
    const uint32_t cue = anim != nullptr ? anim->ReadField<uint32_t>(kAnimBlockCue, kNoName) : kNoName;
    mhHideAnim = cue != kNoName && gpAPIResource != nullptr
                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cue)
                     : kNoResourceHandle;
}

void Hide::FireLeafList(uint32_t list) const
{
    ManagerMessaging::FireActionList(mpLeaf, list);
}

bool Hide::HeroSeen(uint8_t visions) const
{
    return (Enemy().mDetection.muiSeenMask & visions) != 0;
}

void Hide::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    EnemySecondActionLists::Fire(enemy, EnemySecondActionLists::kHideStartActions);
    // Without a leaf block no state starts and thinking is not stopped, so the AI is not left
    // waiting for a watch that cannot end.
    if (mpLeaf == nullptr)
        return;
    SetNextState(kStateWatchingRoom, 0);
    FireLeafList(kLeafWatchStartActions);
    if (mhHideAnim != kNoResourceHandle)
        enemy.mCombat.GetAnimHelper().Play(EnemyCombatModule::kCombatCue, mhHideAnim, kHidePlayFlags, 0, 0.0f, 0.0f,
                                           1.0f, 1.0f, kHideLastWord);
    mfRecoveryTimer = 0.0f;
    mfWatchTimer = 0.0f;
    StopThinking();
}

void Hide::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    EnemySecondActionLists::Fire(enemy, EnemySecondActionLists::kHideEndActions);
}

void Hide::Finish()
{
    CompleteBehavior();
    StartThinking();
    // Until the tree switches the module off, an ended watch fires nothing
    // more and tells the hero nothing more.
    SetNextState(kNoState, 0);
}

void Hide::UpdateWatchingRoom(float dt)
{
    mfWatchTimer += dt;
    // Sight is tested before time, so when both apply in one step only the spotted actions fire
    // and the hero is told.
    if (HeroSeen(kSeenVisions)) {
        FireLeafList(kLeafHeroSpottedActions);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroSpotted, nullptr);
        Finish();
        return;
    }
    // A block without a watch time reads 0, which ends the watch in the first step that has a
    // positive dt.
    if (mpLeaf != nullptr && mfWatchTimer > mpLeaf->ReadField<float>(kLeafWatchTime, 0.0f)) {
        FireLeafList(kLeafWatchEndActions);
        Finish();
    }
}

// The watch timer keeps running here, so recovering uses up watch time. With both timers at 0, a
// recover time of 2 and a watch time of 5 leave about 3 seconds of watching. A sighting in this
// state ends the behaviour without the spotted actions or the message to the hero.
void Hide::UpdateRecovering(float dt)
{
    mfRecoveryTimer += dt;
    mfWatchTimer += dt;
    if (HeroSeen(kSeenVisions)) {
        Finish();
        return;
    }
    if (mpLeaf != nullptr && mfRecoveryTimer > mpLeaf->ReadField<float>(kLeafRecoverTime, 0.0f)) {
        SetNextState(kStateWatchingRoom, 0);
        FireLeafList(kLeafRecoverEndActions);
    }
}
