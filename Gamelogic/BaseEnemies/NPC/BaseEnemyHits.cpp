// What a hit does to an enemy: the reaction action lists, the web-stun
// hand-over, the absorption that keeps it alive for its interludes and its
// last hit point, the once-per-life stun with its effect, timer and prompt,
// the hurt animations, and death with its notices and reward.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/NPC/EffectOff_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

// Hit flags.
constexpr uint32_t kHitConsecutive = 0x20;
constexpr uint32_t kHitThroughSync = 0x100;
// Two bits stand here, and code that tests this mask takes either of them as a match: 0x400 alone
// is enough, and so is 0x2000 alone.
constexpr uint32_t kHitSpecial = 0x400 | 0x2000;
constexpr uint32_t kHitSecondList = 0x8000;
constexpr uint32_t kHitTellHero = 0x100000;
constexpr uint32_t kHitHarmsAnyway = 0x200000;
constexpr uint32_t kHitNoStunThreshold = 0x400000;
// This mask holds both bits of kHitSpecial and the bit of kHitTellHero (0x2400 and 0x100000)
// besides two of its own. A hit with any one of these bits gets past the last-hit-point rule in
// CheckDamageAbsorption, so a new flag that reuses one of them changes who can die.
constexpr uint32_t kHitLethal = 0x10102480;
// Hit kinds, categories and types.
constexpr uint32_t kKindKnockback = 3;
constexpr uint32_t kKindWebStun = 4;
constexpr uint32_t kCategoryMelee = 0;
constexpr uint32_t kCategoryWeb = 1;
constexpr uint32_t kCategoryOther = 4;

// Action lists of the action block (parameter slot 3).
constexpr uint32_t kListAnyHit = 0x0C;
constexpr uint32_t kListCategoryOther = 0x78;
constexpr uint32_t kListKnockback = 0x7C;
constexpr uint32_t kListSpecial = 0x84;
constexpr uint32_t kListSecond = 0x88;
constexpr uint32_t kListMelee = 0x8C;
constexpr uint32_t kListSquadAlarm = 0xC0;
constexpr uint32_t kListStunStarts = 0xC4;

// The combat-sync state in which only hits through sync count, and the
// attack type that never stuns.
constexpr uint32_t kSyncAttackNoStun = 30;

// Stun thresholds by hero upgrade (type 1, the index): the best unlocked wins.
constexpr uint32_t kStunUpgradeType = UpgradeManager::UPGRADE_COMBAT;
// Pairs an upgrade index with the byte offset, inside the stun block, of the float threshold that
// applies once that upgrade is unlocked.
struct StunThreshold {
    uint32_t muiUpgrade;
    uint32_t muiOffset;
};
// The order matters, because the search in CheckMustTriggerStun stops at the first unlocked entry.
// With upgrades 9 and 10 unlocked but not 11, the entry for 10 is met first and the threshold is
// read at 0x14. With none unlocked, kStunThresholdBase is used.
constexpr StunThreshold kStunThresholds[] = {{11, 0x18}, {10, 0x14}, {9, 0x10}};
constexpr uint32_t kStunThresholdBase = 0x0C;
constexpr uint32_t kDifficultyStunBlock = 0x0C;

// The cocoon: its template's name in the flags block (parameter slot 6), the
// message that switches a copy on, and the frame a new copy gets on its bone.
constexpr uint32_t kFlagsCocoonTemplate = 0x38;
constexpr uint32_t kMsgActivateObject = 0x705598E1;
const BUVector3 kCocoonPosition(0.0f, 1.0f, 0.0f);
const BUVector3 kCocoonUp(1.0f, 0.0f, 0.0f);
const BUVector3 kCocoonAt(0.0f, -1.0f, 0.0f);

// The web that ties an enemy up to what is above it: one of three bones, a
// ray straight up from it, and a heavy, stiff rope from just below the hit.
constexpr uint32_t kWebBoneSlots[] = {8, 9, 6};
const BUVector3 kWebRay(0.0f, 5.0f, 0.0f);
constexpr uint32_t kWebRayFlags = 1;
constexpr float kfWebMinLength = 1e-6f;
constexpr uint32_t kWebInnerParticles = 6;
constexpr float kfWebDamping = 0.95f;
constexpr uint32_t kWebIterations = 20;
constexpr float kfWebStiffness = 1.0f;
constexpr float kfWebExtra = 1.0f;
constexpr float kfWebParticleMass = 10.0f;
constexpr uint32_t kWebTexture = 0x6C376AA1;
constexpr uint32_t kWebAttachMode = 0;
constexpr uint32_t kNoWebBone = 255;

// The prompt shows within this squared distance of the target.
constexpr float kfPromptDistanceSq = 16.0f;

// Anim events.
constexpr uint32_t kAnimEventRagdoll = 0x8B0C5521;
constexpr uint32_t kAnimEventAlarm = 0x97702B90;
constexpr uint32_t kAnimEventVoice = 0xCB0FE06C;
constexpr uint32_t kAnimEventDeath = BaseEnemy::kAnimEventDeath;

// Voice lines: the event's index into the voice block's list of lines, and
// the priority they are spoken with.
constexpr uint32_t kVoiceEventIndex = 0x0C;
constexpr uint32_t kVoiceList = 0x0C;
constexpr uint32_t kNoVoiceLine = 0xFFFFFFFFu;
constexpr uint32_t kVoicePriority = 255;

// Reads an index from the anim event's data, looks it up in the list of lines held in the voice
// block, and schedules that line for the speaker. Missing event data, a missing block or a block
// too short to hold the list all end quietly with no line spoken.
void ScheduleVoiceLine(const AnimEvent_MsgData& event, const BaseArgs* voices, GameObjHandle speaker)
{
    const BaseArgs* data = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    // Covers has to pass before the cast below, since the list header is read straight out of the
    // block's memory at kVoiceList.
    if (data == nullptr || voices == nullptr || !voices->Covers(kVoiceList, sizeof(GLArgArray<uint32_t>)))
        return;
    // An event without the field yields 0xFFFFFFFF, which the range check below turns away like
    // any other index past the end, so absence needs no branch of its own.
    const uint32_t index = data->ReadField<uint32_t>(kVoiceEventIndex, kNoVoiceLine);
    const auto& lines =
        *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(voices) + kVoiceList);
    if (index >= lines.GetCount(*voices))
        return;
    VOManager::ScheduleVO(lines.Get(*voices, index), speaker, kVoicePriority, kNoGameObjHandle, nullptr, nullptr,
                          nullptr);
}

// Hurt animations play here, additively over the rest.
constexpr uint32_t kHurtAnimSlot = 0x36D8AACA;
constexpr uint32_t kHurtPlayMode = 3;
constexpr float kfHurtSpeed = 1.0f;
constexpr float kfHurtWeight = 1.0f;
// Fake-sync hurt animations: three from the front, one from behind, left and right.
constexpr float kfFrontBackCosine = 0.34f;
constexpr uint32_t kFrontHurtCount = 3;
constexpr uint32_t kHurtBehind = 3;
constexpr uint32_t kHurtLeft = 4;
constexpr uint32_t kHurtRight = 5;
constexpr float kfMinDirectionLength = 1e-06f;

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

// Some callers pass the address of a local variable and read the hero's answer from it as soon as
// this returns, so the message has to be sent and not posted. Without the logic API nothing is
// sent and the local keeps its starting value, which is why callers initialise it to a usable
// default.
void SendToHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(Hero(), nullptr, id, data);
}

} // namespace

// Runs one hit through the reactions in a fixed order and returns true only if no step has turned
// it away. It can change the hit itself (damage set to zero) and, through the stun and absorption
// checks, the enemy's health. False is returned for an enemy ignoring hits, a hit that hands over
// to the web stun, an absorbed hit, and one stopped by the generic block.
bool BaseEnemy::HandleHit(HitData* hit)
{
    const uint32_t damage = hit->damage > 0 ? static_cast<uint32_t>(hit->damage) : 0u;
    // The result is kept in a member because CheckDamageAbsorption reads it further down: a value
    // of 1 makes that method let the damage through. The call comes before the damage may be
    // zeroed below, so the stun test works with the damage as it arrived.
    mbStunAbsorbed = CheckMustTriggerStun(hit->flags, damage) ? 1 : 0;
    const bool byHero = hit->attacker == Hero();
    if (byHero)
        SendToHero(kMsgHeroHitEnemy, nullptr);
    // Only the damage is removed here. The hit still goes on to fire action lists and to notify
    // the web stun like any other.
    if (!byHero && mbHarmedByOthers == 0 && (hit->flags & kHitHarmsAnyway) == 0)
        hit->damage = 0;
    if (mbIgnoringHits != 0 || muiCurrentEvent == EVENT_TOO_FAR_FROM_GROUND)
        return false;

    const BaseArgs* actions = mParams.Get(EnemyParamsHelper::SLOT_ACTIONS);
    ManagerMessaging::FireActionList(actions, kListAnyHit);
    ManagerMessaging::FireActionList(GetArgs(), kArgHitActions);
    // At most one list of this chain fires, and the first match wins. A melee hit of type 3 that
    // also carries kHitSecondList fires the knockback list and not the second one. A web hit
    // without a special flag matches no branch.
    if ((hit->flags & kHitSpecial) != 0)
        ManagerMessaging::FireActionList(actions, kListSpecial);
    else if (hit->element == kCategoryMelee && hit->type == kKindKnockback)
        ManagerMessaging::FireActionList(actions, kListKnockback);
    else if (hit->element == kCategoryMelee && (hit->flags & kHitSecondList) != 0)
        ManagerMessaging::FireActionList(actions, kListSecond);
    else if (hit->element == kCategoryMelee)
        ManagerMessaging::FireActionList(actions, kListMelee);
    else if (hit->element == kCategoryOther)
        ManagerMessaging::FireActionList(actions, kListCategoryOther);

    mbHitStunnedTheWeb = 0;
    // Asked before SetEnemyWebStunned can run below, so the hit that hands the enemy over to the
    // web stun is not also reported as a hit taken during it.
    if (mWebStun.NotifyGettingHit()) {
        mbHitStunnedTheWeb = 1;
        mCombatSync.mbSuspendTurnAround = 1;
    }
    if ((hit->flags & kHitTellHero) != 0)
        SendToHero(kMsgHeroTold, nullptr);
    if (hit->element == kCategoryWeb && hit->type == kKindWebStun) {
        mWebStun.SetEnemyWebStunned(*hit);
        return false;
    }
    // Comes before the block test, so the absorption can already have changed the health by the
    // time a block would turn the hit away.
    if (CheckDamageAbsorption(*hit))
        return false;
    if (mCombatSync.IsInGenericBlock() && (hit->flags & kHitThroughSync) == 0)
        return false;
    // Reached only by hits that got past every earlier return, so absorbed and blocked hits do not
    // lengthen the hero's run. Counting a hit also ends the run of blocks.
    if (byHero && (hit->flags & kHitConsecutive) != 0) {
        ++mCombatBank.miConsecutiveHitReceive;
        mCombatBank.miConsecutiveBlock = 0;
    }
    return true;
}

// Sets the flag that makes HandleHit give up early and tells the combat table whether this enemy
// may be targeted. The web-shot registration follows only when webshot is true; otherwise it stays
// as it was, so a caller that switched it off with true must also pass true to get it back.
void BaseEnemy::SetInvulnerable(bool invulnerable, bool webshot)
{
    mbIgnoringHits = invulnerable ? 1 : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                invulnerable ? CombatTableManager::kMsgNotTargetable
                                             : CombatTableManager::kMsgTargetable,
                                &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
    if (!webshot)
        return;
    if (invulnerable)
        WebshotTargetModule::UnregisterTarget(mhSelf);
    else
        WebshotTargetModule::RegisterTarget(mhSelf);
}

// The hero hears of the hit in every case. The enemy's own reaction is then skipped while it holds
// an object or is in its death, knockback or launch event, so that these are not interrupted.
void BaseEnemy::HandleWebShotHit(HitData* hit)
{
    SendToHero(kMsgHeroWebShotHit, nullptr);
    if ((RetrieveCharacterStateFlag() & kCharHoldsObject) != 0 || muiCurrentEvent == EVENT_DEATH ||
        muiCurrentEvent == EVENT_KNOCKBACK || muiCurrentEvent == EVENT_LAUNCH)
        return;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgWebShotReaction, hit);
}

// Counts hits against a running stun, then decides whether this hit starts one. Starting a stun is
// a side effect and still returns false; a true result can come only from CheckStunAbsorption, and
// HandleHit stores it in mbStunAbsorbed.
bool BaseEnemy::CheckMustTriggerStun(unsigned int flags, unsigned int damage)
{
    if (mCombatSync.mRequest.muiAttackType == kSyncAttackNoStun)
        return false;
    if (IsStunned()) {
        ++muiHitsTakenWhileStunned;
        // The hit that reaches the limit ends the stun at once. With 3 hits allowed, the third one
        // calls ClearStun, which also refills the health. The same hit cannot start a new stun,
        // because mbStunUsed is still set.
        if (muiHitsTakenWhileStunned >= muiHitsAllowedWhileStunned)
            ClearStun();
    }
    if ((flags & kHitSpecial) != 0 || IsStunned() || mbStunUsed != 0)
        return false;
    // The hero writes its answer into this local during the call. If nothing answers, the power
    // stays at 0 and any positive threshold is out of reach.
    float heroPower = 0.0f;
    SendToHero(kMsgHeroStunPower, &heroPower);

    const BaseArgs* difficulty = mParams.Get(EnemyParamsHelper::SLOT_DIFFICULTY);
    if (difficulty == nullptr)
        return false;
    const BaseArgs* stunBlock = nullptr;
    ResourceHandle resource = kNoResourceHandle;
    // A difficulty block that names no stun block gives no stun.
    if (!EnemyParamsHelper::FindNamed(difficulty->ReadField<uint32_t>(kDifficultyStunBlock, kNoName), stunBlock,
                                      resource))
        return false;
    uint32_t thresholdOffset = kStunThresholdBase;
    for (const StunThreshold& entry : kStunThresholds) {
        if (UpgradeManager::IsUnlocked(kStunUpgradeType, entry.muiUpgrade)) {
            thresholdOffset = entry.muiOffset;
            break;
        }
    }
    float threshold = stunBlock->ReadField<float>(thresholdOffset, 0.0f);

    // An enemy on its last point or already at zero is never stunned, and the check on the maximum
    // keeps the divisions below from dividing by zero.
    if (mHealth.muiCurrent <= 1 || mHealth.muiMaximum == 0)
        return false;
    const float maximum = static_cast<float>(mHealth.muiMaximum);
    const float ratioNow = static_cast<float>(mHealth.muiCurrent) / maximum;
    // Subtracts as floats, so damage above the current health gives a negative ratio instead of
    // wrapping round. With a maximum of 200, health of 60 and damage of 20, the ratio goes from
    // 0.3 to 0.2; against a stun ratio of 0.25 that makes below false and after true.
    const float ratioAfter = (static_cast<float>(mHealth.muiCurrent) - static_cast<float>(damage)) / maximum;
    const bool below = ratioNow <= mfStunHealthRatio;
    const bool after = ratioAfter <= mfStunHealthRatio;
    if ((flags & kHitNoStunThreshold) != 0)
        threshold = 0.0f;
    // A hero too weak for the threshold does not start a stun. If the health is at or under the
    // stun ratio, before or after the hit, CheckStunAbsorption decides the result instead.
    if (threshold > heroPower)
        return (below || after) ? CheckStunAbsorption() : false;
    if (!after)
        return false;

    // Nothing in ClearStun resets this flag, which is what limits the stun to one per life.
    mbStunUsed = 1;
    DisplayStunFX(true);
    GLAPIGameObj::TimerSetInterval(muiStunTimer, mfStunDuration);
    // The reset before the start gives the stun its whole duration whatever the timer held before.
    GLAPIGameObj::TimerReset(muiStunTimer);
    GLAPIGameObj::TimerStart(muiStunTimer);
    mbPromptEnabled = 1;
    DisplaySignatureMovePrompt(true, false);
    ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_ACTIONS), kListStunStarts);
    return false;
}

// Switches the effect and the kFlagStunned state bit together, so the two do not drift apart.
// Timer, prompt and health are not touched here; to end a stun completely, use ClearStun.
void BaseEnemy::DisplayStunFX(bool on)
{
    if (on) {
        // Without this return a second call would spawn another effect and overwrite the only
        // handle to the first.
        if (IsStunned())
            return;
        SpawnObjectParams params;
        params.mhTemplate = mhStunEffectTemplate;
        params.mhParent = mhSelf;
        params.muiBone = mauiBones[0];
        mhStunEffect = VFXUtil::SpawnObject(params, mhSelf);
        mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagStunned;
        return;
    }
    // The effect is told to go off, not deleted, and its handle is forgotten below. The rest of
    // the clean-up runs even when no effect was ever spawned.
    if (mhStunEffect != kNoGameObjHandle && gpAPILogic != nullptr) {
        EffectOff_MsgData off = kEffectOff;
        gpAPILogic->SendMessage(mhStunEffect, nullptr, kMsgEffectOff, &off);
    }
    // The count belongs to one stun, so it has to go back to zero with it.
    muiHitsTakenWhileStunned = 0;
    mhStunEffect = kNoGameObjHandle;
    mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagStunned;
}

// The full end of a stun: effect and state bit, timer, prompt, and then health back to full. The
// early return matters because of that last step, since calling this on an enemy that is not
// stunned would otherwise heal it.
void BaseEnemy::ClearStun()
{
    if (!IsStunned())
        return;
    DisplayStunFX(false);
    GLAPIGameObj::TimerStop(muiStunTimer);
    GLAPIGameObj::TimerReset(muiStunTimer);
    mbPromptEnabled = 0;
    DisplaySignatureMovePrompt(false, false);
    ResetHealthToFull();
}

// Adds or removes the prompt at once, without any distance test. With setEnabled false,
// mbPromptEnabled is left to the caller, as the stun start and ClearStun both do; that flag is
// what lets CheckVulnerablePromptState take over the prompt afterwards.
void BaseEnemy::DisplaySignatureMovePrompt(bool show, bool setEnabled)
{
    if (show) {
        HUDButtonPrompts::AddAction({.priority = kPromptPriority,
                                     .text = HUDButtonPrompts::FindStringFromCRC(kPromptText),
                                     .secondText = HUDButtonPrompts::FindStringFromCRC(kPromptSecondText)});
        muiPromptState = PROMPT_SHOWN;
    } else {
        HUDButtonPrompts::RemoveAction(kPromptPriority);
        muiPromptState = PROMPT_NONE;
    }
    if (setEnabled)
        mbPromptEnabled = show ? 1 : 0;
}

// Keeps an enabled prompt in step with distance and with the hero's permission. muiPromptState
// remembers what was last done, so repeated calls add or remove the action only when the answer
// changes.
void BaseEnemy::CheckVulnerablePromptState()
{
    if (mbPromptEnabled == 0)
        return;
    const BXVector3 offset = mAIBank.mvTargetPosition - mAIBank.mvPosition;
    // The product is a dot product, so it gives the squared distance: the limit of 16 means 4
    // units, and exactly 4 still counts as near.
    const bool near = offset * offset <= kfPromptDistanceSq;
    // Starts as allowed, so the prompt shows if the hero leaves the value alone. The hero is asked
    // only when the enemy is near.
    uint8_t allowed = 1;
    if (near)
        SendToHero(kMsgHeroPromptAllowed, &allowed);
    if (near && allowed != 0) {
        if (muiPromptState != PROMPT_SHOWN) {
            HUDButtonPrompts::AddAction({.priority = kPromptPriority,
                                         .text = HUDButtonPrompts::FindStringFromCRC(kPromptText),
                                         .secondText = HUDButtonPrompts::FindStringFromCRC(kPromptSecondText)});
            muiPromptState = PROMPT_SHOWN;
        }
        return;
    }
    // PROMPT_HIDDEN means enabled but out of reach, unlike PROMPT_NONE, which
    // DisplaySignatureMovePrompt sets when it takes the prompt away. From either of the other
    // states the action is removed once.
    if (muiPromptState != PROMPT_HIDDEN) {
        HUDButtonPrompts::RemoveAction(kPromptPriority);
        muiPromptState = PROMPT_HIDDEN;
    }
}

// Returns true when the hit's damage must not be applied, having set the health itself where
// needed. Two rules apply in turn: the current interlude's health threshold, then the last hit
// point. Both are skipped for a stunned enemy and when the stun check of this same hit returned
// true.
bool BaseEnemy::CheckDamageAbsorption(const HitData& hit)
{
    if (IsStunned() || mbStunAbsorbed == 1)
        return false;
    const uint32_t damage = hit.damage > 0 ? static_cast<uint32_t>(hit.damage) : 0u;
    const bool throughInterlude = (hit.flags & kHitThroughSync) != 0;
    if (!mInterludes.IsEmpty() && muiInterludeStep < mInterludes.GetCount() && CheckIsLastEnemyInCombat()) {
        // Guards the unsigned subtraction: damage above the current health counts as nothing left
        // instead of wrapping to a huge number.
        const uint32_t remaining = damage > mHealth.muiCurrent ? 0u : mHealth.muiCurrent - damage;
        const uint32_t threshold = mInterludes[muiInterludeStep].muiHealthThreshold;
        // The hit stops at the threshold. With health 100, threshold 60 and damage 50, 50 would
        // remain, so the health is set to 60 and the hit is absorbed. Damage of 40 leaves exactly
        // 60 and goes on to the next test.
        if (remaining < threshold && !throughInterlude) {
            // Health of zero stays zero, here and in the rule below, so a hit on a dead enemy
            // cannot bring it back to life.
            if (mHealth.muiCurrent != 0)
                mHealth.muiCurrent = threshold;
            return true;
        }
        if (CheckShouldTriggerInterlude() && !throughInterlude)
            return true;
    }
    // A hit that would kill without a lethal flag leaves one point: health 30 with damage 30 or
    // more becomes 1. An enemy at 1 therefore survives any number of such hits, and only a hit
    // with one of the kHitLethal bits gets through to finish it.
    if ((hit.flags & kHitLethal) == 0 && damage >= mHealth.muiCurrent) {
        if (mHealth.muiCurrent != 0)
            mHealth.muiCurrent = 1;
        return true;
    }
    return false;
}

void BaseEnemy::PlayAdditiveHurt(const void*)
{
    FlagAwareOfHero();
    // A hurt enemy drops out of a combat sync: the event is ended only if that module is the one
    // running on the behavior layer.
    if (GetCurrentModule(kLayerBehavior) == &mCombatSync)
        CatchEventEnd(EVENT_COMBAT_SYNC);
    // A hurt already playing in the slot is left to finish, so quick hits do not restart it.
    if (mhAdditiveHurt != kNoResourceHandle && mAnimHelper.GetPlaying(kHurtAnimSlot) == kNoResourceHandle)
        mAnimHelper.Play(kHurtAnimSlot, mhAdditiveHurt, kHurtPlayMode, 0, 0.0f, 0.0f, kfHurtSpeed, kfHurtWeight, 0);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgReleaseMovement, nullptr);
}

// Unlike PlayAdditiveHurt, this starts its animation even if the hurt slot is busy, and it picks
// one by the target's direction. Movement release, scaling and the end of the sync happen even
// when there is no animation to play.
void BaseEnemy::PlayFakeSyncHurt()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgReleaseMovement, nullptr);
    // Undoes any stretch of the root motion left from an earlier animation, since the scale stays
    // in the physics module until it is set again.
    ApplyAnimScaling(1.0f);
    FlagAwareOfHero();
    if (GetCurrentModule(kLayerBehavior) == &mCombatSync)
        CatchEventEnd(EVENT_COMBAT_SYNC);
    const uint32_t index = PickFakeSyncHurt();
    if (!mbFakeSyncHurtsCreated || mahFakeSyncHurts[index] == kNoResourceHandle)
        return;
    mAnimHelper.Play(kHurtAnimSlot, mahFakeSyncHurts[index], kHurtPlayMode, 0, 0.0f, 0.0f, kfHurtSpeed, kfHurtWeight,
                     0);
}

// Returns an index into mahFakeSyncHurts: 0 to 2 at random for a target in front, 3 behind, 4
// left, 5 right. The direction is projected on the enemy's own axes, with height dropped so that a
// target above or below does not weaken the result.
uint32_t BaseEnemy::PickFakeSyncHurt()
{
    BXVector3 direction = mAIBank.mvTargetPosition - mAIBank.mvPosition;
    direction.y = 0.0f;
    const float length = std::sqrt(direction * direction);
    // With the target on the same spot the direction becomes zero instead of being divided by a
    // length near zero. Both projections are then 0, and the result is kHurtLeft.
    direction = length > kfMinDirectionLength ? direction * (1.0f / length) : BXVector3(0.0f, 0.0f, 0.0f);
    const float front = direction * mAIBank.mvAxisZ;
    const float side = direction * mAIBank.mvAxisX;
    // A cosine of 0.34 is about 70 degrees, so front and back are wide and the sides get the
    // narrow rest. A target 3 along the X axis and 1 along Z gives front 0.32 and side 0.95, hence
    // right; 1 along X and 2 along Z gives front 0.89, hence one of the front three.
    if (std::fabs(front) >= kfFrontBackCosine)
        return front > 0.0f ? static_cast<uint32_t>(MathUtil::smRandGen.Rand()) % kFrontHurtCount : kHurtBehind;
    return side > 0.0f ? kHurtRight : kHurtLeft;
}

// Stretches the root motion of the animations across the ground; height is
// left as animated.
void BaseEnemy::ApplyAnimScaling(float scale)
{
    const uint32_t module = mauiPhysicModules[kPhysicModuleMoveByAnim];
    PSMoveByAnimationParams params;
    // Reads the module's present settings first, so that writing the block back changes the scales
    // and nothing else.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = BUVector3(scale, 1.0f, scale);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

// Makes sure the enemy has one cocoon, taking an existing child before making a copy. mhCocoon is
// set only on success, so after a missing template or a failed copy a later call tries again.
void BaseEnemy::SpawnCocoon()
{
    if (mhCocoon != kNoGameObjHandle)
        return;
    const BaseArgs* flags = mParams.Get(EnemyParamsHelper::SLOT_FLAGS);
    if (flags == nullptr)
        return;
    const uint32_t name = flags->ReadField<uint32_t>(kFlagsCocoonTemplate, kNoName);
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (source == kNoGameObjHandle)
        return;
    // A cocoon made earlier still hangs on the enemy: it is used again.
    mhCocoon = GOUtil::GetChildInstanceFromSource(mhSelf, source);
    if (mhCocoon != kNoGameObjHandle)
        return;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    // The frame is set before the copy is activated and hung on the bone.
    GLAPIGameObj::SetPos(copy, nullptr, &kCocoonUp, &kCocoonAt, &kCocoonPosition);
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(copy, nullptr, kMsgActivateObject, nullptr);
    GOUtil::SafeAddChild(mhSelf, nullptr, copy, nullptr, mauiBones[kBoneSlotCocoon]);
    mhCocoon = copy;
}

// Shoots a ray up from a random bone and, if it hits something within 5 units, builds a rope at
// that point and attaches the enemy to it. If the ray misses or the rope cannot be created,
// mhWebRope stays empty and the enemy is not tied.
void BaseEnemy::WebEnemyToEnv()
{
    // One rope at a time: a second would leave the first with no owner.
    if (mhWebRope != kNoSoftBodyHandle || gpAPIPhysic == nullptr || gpAPISoftBody == nullptr)
        return;
    const uint32_t pick = static_cast<uint32_t>(MathUtil::smRandGen.Rand()) % std::size(kWebBoneSlots);
    BU_ASSERT(kWebBoneSlots[pick] < kBoneCount, "the web's bones are slots of the bone table");
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(mhSelf, nullptr, mauiBones[kWebBoneSlots[pick]], nullptr, nullptr, nullptr, &bone);
    PSRayIntersectionIn ray;
    ray.start = bone;
    ray.rayVector = kWebRay;
    ray.radius = 0.0f;
    ray.flags = kWebRayFlags;
    // The ray starts inside the enemy's own body, so the enemy has to be left out of the test.
    ray.ignoredObject = mhSelf;
    ray.requester = mhSelf;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == 0)
        return;
    BXVector3 down = BXVector3(bone) - BXVector3(hit.point);
    // A hit right at the bone leaves no direction to normalise, so a fixed one stands in.
    if (down.Length() < kfWebMinLength)
        down = BXVector3(0.0f, 0.0f, 1.0f);
    else
        down.Normalize();
    // The rope is laid out one unit long, however far the bone is. With the bone at height 1 and
    // the hit at height 4, down is (0, -1, 0) and the rope runs from height 3 to height 4.
    SBRopeParams rope{BXVector3(hit.point) + down, hit.point, 0, kWebInnerParticles};
    mhWebRope = gpAPISoftBody->SpringSysCreate(SB_SPRINGSYSTEM_ROPE, &rope, 0);
    if (mhWebRope == kNoSoftBodyHandle)
        return;
    SBSpringSystemParams params;
    gpAPISoftBody->SpringSysGetParams(mhWebRope, params);
    params.mfDamping = kfWebDamping;
    params.muiIterations = kWebIterations;
    params.mfLinkStiffness = kfWebStiffness;
    params.mafExtra[0] = kfWebExtra;
    gpAPISoftBody->SpringSysSetParams(mhWebRope, params);
    const uint32_t particles = gpAPISoftBody->SpringSysGetNbParticles(mhWebRope);
    // Each particle but the last gets the heavy mass; the last keeps the one it was created with.
    // Writing the test as i + 1 < particles also copes with a count of zero, where particles - 1
    // would wrap.
    for (uint32_t i = 0; i + 1 < particles; ++i)
        gpAPISoftBody->ParticleSetMass(mhWebRope, i, kfWebParticleMass);
    const SBParticleChildParams child = {mhSelf, nullptr, kWebAttachMode, 0, kNoWebBone, BUVector3(0.0f, 0.0f, 0.0f)};
    gpAPISoftBody->ParticleAddChild(mhWebRope, child);
    const ResourceHandle texture = gpAPIResource != nullptr
                                       ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kWebTexture)
                                       : kNoResourceHandle;
    gpAPISoftBody->DrawSoftBody(mhWebRope, texture);
}

// Branches on health. A living enemy becomes targetable again, for the combat table and for web
// shots. A dead one is taken out of both, unregistered, and sent into its death event.
void BaseEnemy::ActivateRagdoll()
{
    if (mHealth.muiCurrent != 0) {
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                    CombatTableManager::kMsgTargetable, &mhSelf, sizeof(mhSelf),
                                    ENGINE_STATE_CURRENT_PHASE);
        mWebshotTarget.ActivateTargetting();
        return;
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                CombatTableManager::kMsgNotTargetable, &mhSelf, sizeof(mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
    mWebshotTarget.DeactivateTargetting();
    CombatTableManager::UnregisterEnemy(mhSelf);
    ThrowEvent(EVENT_DEATH, false);
}

void BaseEnemy::TriggerGenericRagdoll()
{
    ActivateRagdoll();
}

// Returns true for every event id it knows, even when the enemy's state means nothing is done, and
// false only for ids left to others. The ragdoll and death events act only at zero health, so
// neither can reach the living branch of ActivateRagdoll.
bool BaseEnemy::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventRagdoll:
        if (mHealth.muiCurrent == 0)
            ActivateRagdoll();
        return true;
    case kAnimEventAlarm: {
        if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareAlert) == 0)
            return true;
        FlagAwareOfHero();
        const BaseArgs* args = GetArgs();
        // The squad list is optional: without it the broadcast is skipped, but the alarm's action
        // list below still fires.
        if (args != nullptr && args->Covers(kArgSquads, sizeof(GLArgArray<uint32_t>))) {
            const auto& squads =
                *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kArgSquads);
            SquadManager::BroadcastMessageMultipleSquad(kMsgSquadAlarm, squads, *args, mhSelf, nullptr);
        }
        ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_ACTIONS), kListSquadAlarm);
        return true;
    }
    case kAnimEventVoice:
        ScheduleVoiceLine(*event, mParams.Get(EnemyParamsHelper::SLOT_VOICE_LINES), mhSelf);
        return true;
    case kAnimEventDeath:
        if (mHealth.muiCurrent == 0)
            ActivateRagdoll();
        return true;
    default:
        return false;
    }
}

// deathKind is both input and output: it is overwritten with EVENT_DEATH only when the combat sync
// asks for the ragdoll to be ignored, and otherwise keeps the caller's value.
void BaseEnemy::HandleDeath(unsigned int& deathKind)
{
    DropAllWeapons();
    SendToHero(kMsgHeroEnemyDied, &mhSelf);
    if (mCombatSync.MustIgnoreRagdoll())
        deathKind = EVENT_DEATH;
    // The token manager is told only when this enemy was after something other than the hero, so
    // that it can be removed as an attacker of that target.
    if (mpTargetSensor == nullptr || mAIBank.mhTarget == Hero())
        return;
    const TokenManager::Attacker_MsgData died{mhSelf, mAIBank.mhTarget};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgRemoveAttacker, &died, sizeof(died),
                                 false);
}

void BaseEnemy::GiveDeathXP()
{
    if (mbExperienceGiven != 0)
        return;
    // Set before the post, so however often this is called, the reward is announced at most once.
    mbExperienceGiven = 1;
    const CurrencyManager::EnemyDeathData death{mhSelf, GetArchetype()};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgEnemyDeath, &death,
                                sizeof(death), ENGINE_STATE_CURRENT_PHASE);
}

void BaseEnemy::TriggerTooFarFromGroundDeath()
{
    // The health is written directly, so neither the interlude threshold nor the last-point rule
    // can keep the enemy alive. It is zero before the event is thrown, and during that event
    // HandleHit turns hits away early.
    mHealth.muiCurrent = 0;
    ThrowEvent(EVENT_TOO_FAR_FROM_GROUND, false);
}
