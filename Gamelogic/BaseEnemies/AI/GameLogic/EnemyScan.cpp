/*
 * Lets an enemy look around for the hero and either spot him or give up. The scan-in animation
 * comes first; its end starts the looping one and moves on to scanning, or to waiting while the
 * hero cannot be detected. Waiting and scanning both stop as soon as the enemy is aware of the
 * hero by other means. Each ending goes through EndScan, which closes the event and clears the
 * state, while the end actions are left to Deactivate.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyScan.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWakeUp.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainCue = 0x4E7D63B4;
constexpr uint32_t kFlagsOnce = 16;
constexpr uint32_t kFlagsLoop = 0;
constexpr uint8_t kTransitionIn = 1;
constexpr uint8_t kTransitionLoop = 2;
constexpr uint32_t kTransitionWord = 3;
constexpr float kfBlend = 0.2f;
constexpr float kfWeight = 1.0f;
constexpr float kfNormalSpeed = 1.0f;
constexpr float kfInSpeedMin = 0.75f;
constexpr float kfInSpeedMax = 1.25f;
constexpr float kfLoopStartMax = 0.5f;

} // namespace

EnemyScan::EnemyScan() : BaseEnemyModule(STATE_COUNT), mAnimHelper(AnimTreeHelper::kNoId, kSelf)
{
    // This state has no update: it is left through HandleAnimEnd, when the scan-in animation ends.
    SetStateFn(STATE_PLAYING_IN, nullptr, static_cast<TransitionFn>(&EnemyScan::EnterPlayingIn), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAITING_FOR_LAND, static_cast<StepFn>(&EnemyScan::UpdateWaitingForLand), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SCANNING, static_cast<StepFn>(&EnemyScan::UpdateScanning),
               static_cast<TransitionFn>(&EnemyScan::EnterScanning), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyScan::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the scan runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

bool EnemyScan::IsAware() const
{
    return (Enemy().mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0;
}

void EnemyScan::Init()
{
    mAnimHelper = Enemy().mAnimHelper;
}

void EnemyScan::InitAnimHandle()
{
    // Cleared first, so kinds absent from the list stay without an animation; of several entries
    // of one kind the last is kept.
    mhScanInAnim = kNoResourceHandle;
    mhScanLoopAnim = kNoResourceHandle;
    const BaseArgs* list = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list == nullptr)
        return;
    EnemyNavigationAnims::ForEach(*list, ~0u, [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindScanIn)
            mhScanInAnim = anim;
        else if (kind == kAnimKindScanLoop)
            mhScanLoopAnim = anim;
    });
}

// Callers return straight after this, since a state set later in the same call would replace
// kNoState.
void EnemyScan::EndScan()
{
    Enemy().CatchEventEnd(BaseEnemy::EVENT_SCAN);
    SetNextState(kNoState, 0);
}

void EnemyScan::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    // An enemy that already knows of the hero has nothing to look for, so the event ends before
    // the start actions fire.
    if (IsAware()) {
        EndScan();
        return;
    }
    BaseEnemy& enemy = Enemy();
    // Copied again from the enemy at each activation, so a change since Init is picked up.
    mAnimHelper = enemy.mAnimHelper;
    SetNextState(STATE_PLAYING_IN, 0);
    EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::ScanStartActions);
    // One pass of the loop animation is the time limit of the scan. Without that animation the
    // limit is 0, and the first update with time passing gives up unless it detects the hero.
    mfScanDuration = mhScanLoopAnim != kNoResourceHandle && gpAPIAnimation != nullptr
                         ? gpAPIAnimation->AnimationGetDuration(mhScanLoopAnim)
                         : 0.0f;
    if (gpAPIPhysic != nullptr) {
        const BUVector3 still(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, still);
    }
}

void EnemyScan::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Fired here and not in EndScan, so a scan that something else interrupts gets its end actions
    // too.
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::ScanEndActions);
    BaseEnemyModule::Deactivate(data);
}

void EnemyScan::EnterPlayingIn(uint32_t)
{
    if (mhScanInAnim == kNoResourceHandle)
        return;
    // The random speed keeps enemies that start scanning together from moving in step.
    mAnimHelper.Play(kMainCue, mhScanInAnim, kFlagsOnce, kTransitionIn, kfBlend, 0.0f,
                     MathUtil::smRandGen.Randf(kfInSpeedMin, kfInSpeedMax), kfWeight, kTransitionWord);
}

bool EnemyScan::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Only the end of the scan-in animation during its own state counts; an empty cue must not
    // match a missing animation.
    if (data == nullptr || GetCurrentState(0) != STATE_PLAYING_IN || data->muiCue != mhScanInAnim ||
        mhScanInAnim == kNoResourceHandle)
        return false;
    mAnimHelper.Play(kMainCue, mhScanLoopAnim, kFlagsLoop, kTransitionLoop, kfBlend,
                     MathUtil::smRandGen.Randf(0.0f, kfLoopStartMax), kfNormalSpeed, kfWeight, kTransitionWord);
    // The loop already plays while waiting, but the scan time does not run: the timer starts on
    // entering the scanning state.
    SetNextState(EnemyUtil::IsHeroDetectable() ? STATE_SCANNING : STATE_WAITING_FOR_LAND, 0);
    return true;
}

void EnemyScan::UpdateWaitingForLand(float)
{
    if (IsAware()) {
        EndScan();
        return;
    }
    if (EnemyUtil::IsHeroDetectable())
        SetNextState(STATE_SCANNING, 0);
}

void EnemyScan::EnterScanning(uint32_t)
{
    // Reset on entry, so each scan gets its full time however long the wait before it was.
    mfScanTimer = 0.0f;
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::ScanningActions);
}

void EnemyScan::UpdateScanning(float dt)
{
    if (IsAware()) {
        EndScan();
        return;
    }
    BaseEnemy& enemy = Enemy();
    mfScanTimer += dt;
    const BaseArgs* vision = enemy.GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    // An enemy without vision parameters cannot detect the hero by scanning; it can only run out
    // of time.
    const bool canDetect =
        vision != nullptr && vision->ReadField<uint32_t>(EnemyDetection::kParamScanCanDetect, 0) != 0;
    const float detectTime =
        vision != nullptr ? vision->ReadField<float>(EnemyDetection::kParamScanDetectTime, 0.0f) : 0.0f;
    // Tested before the time limit, so detection wins if both are due in one update. With a detect
    // time of 2 and a loop of 5 seconds, the hero is spotted in the first update past 2; if
    // detection is off, the enemy gives up past 5.
    if (canDetect && mfScanTimer > detectTime) {
        // Marked aware before the hero is told, so the enemy's own state is already right when the
        // message goes out.
        enemy.FlagAwareOfHero();
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, EnemyWakeUp::kMsgHeroSpotted, nullptr);
        EndScan();
        return;
    }
    if (mfScanTimer > mfScanDuration) {
        EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::ScanGiveUpActions);
        EndScan();
    }
}
