/*
 * Holds the hero's health and turns it into a level that the rest of the game reacts to. Messages
 * change or query the health, while actions post such messages back to the manager itself. In the
 * active state each update regenerates health, derives the level from the ratio of current to
 * maximum, and tells the hero and HealthEventManager when that level changes; then it runs down
 * the dizzy and invincibility timers. Health, regeneration ratio, dizzy flag and invincibility
 * windows are static and public, so other code can read them without a message.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"

#include <algorithm>
#include <bit>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthEventManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Below this squared speed the hero stands still (1e-6).
const float kfMovingSpeedSq = std::bit_cast<float>(0x358637BDu);

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

// Asks the hero; the answer stays as given when the hero does not reply.
template <class T>
T AskHero(uint32_t id, T answer)
{
    // The answer is read as soon as SendMessage returns, so the hero has to write it through the
    // pointer during the call.
    gpAPILogic->SendMessage(Hero(), nullptr, id, &answer);
    return answer;
}

} // namespace

BaseObject* GLInstanciateHealthManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HealthManager>(args, first, second);
}

HealthManager::HealthManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HealthManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    smhHealthManagerHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupManager);
}

void HealthManager::Init()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
    SetNextState(STATE_ACTIVE, 0);
    InitParams();
}

float HealthManager::ArgFloat(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

int32_t HealthManager::ArgInt(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<int32_t>(offset, 0) : 0;
}

// Runs at Init and again on each level respawn. Setting the level to HEALTHLEVEL_NONE, which
// CheckForEvent never computes, makes the next check announce the level it finds, even if it is
// the same as before the respawn.
void HealthManager::InitParams()
{
    smuiMaxHealth = static_cast<uint32_t>(ArgInt(kMaxHealthOffset));
    smuiCurrentHealth = smuiMaxHealth;
    smfRegenRatio = ArgFloat(kDefaultRatioOffset);
    muiHealthLevel = HEALTHLEVEL_NONE;
    mpDizzyArgs = LevelUtil::FindBlock(kDizzyBlock);
}

uint32_t HealthManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLevelRespawn:
        InitParams();
        return 1;
    case kMsgInflictDamage:
        if (data != nullptr)
            InflictDamage(*static_cast<const InflictDamage_MsgData*>(data));
        return 1;
    case kMsgHeal:
        if (data != nullptr)
            Heal(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgRefill:
        Refill();
        return 1;
    case kMsgSetActive:
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kMsgSetInactive:
        // UpdateActive is registered for STATE_ACTIVE only, so regeneration, level checks and both
        // kinds of timer stand still until kMsgSetActive. Damage and healing messages are still
        // handled meanwhile.
        SetNextState(kFirstSpecialState, 0);
        return 1;
    case kMsgResetRegenRatio:
        smfRegenRatio = ArgFloat(kDefaultRatioOffset);
        return 1;
    case kMsgSetRegenRatio:
        if (data != nullptr)
            smfRegenRatio = *static_cast<const float*>(data);
        return 1;
    default:
        break;
    }
    // The queries below write their answer through data, so a null pointer must not reach them.
    // The messages above either need no payload or check it themselves.
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgGetRegenRatio:
        *static_cast<float*>(data) = smfRegenRatio;
        return 1;
    case kMsgGetHealth:
        *static_cast<uint32_t*>(data) = smuiCurrentHealth;
        return 1;
    case kMsgGetMaxHealth:
        *static_cast<uint32_t*>(data) = smuiMaxHealth;
        return 1;
    case kMsgIsFull:
        *static_cast<bool*>(data) = smuiCurrentHealth == smuiMaxHealth;
        return 1;
    case kMsgGetHealthLevel:
        *static_cast<uint32_t*>(data) = muiHealthLevel;
        return 1;
    case kMsgGetWeakThreshold:
        *static_cast<float*>(data) = ArgFloat(kWeakThresholdOffset);
        return 1;
    case kMsgGetNearDeathThreshold:
        *static_cast<float*>(data) = ArgFloat(kNearDeathThresholdOffset);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HealthManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionDifficultyHeal: {
        // A record too short for the values counts as handled but heals nothing.
        if (!action.Covers(kActionHealValuesOffset, sizeof(GLArgMultiValue<int, 1>)))
            return 1;
        const auto* values = reinterpret_cast<const GLArgMultiValue<int, 1>*>(
            reinterpret_cast<const uint8_t*>(&action) + kActionHealValuesOffset);
        // A negative amount heals nothing rather than wrapping to a huge one.
        const uint32_t amount = static_cast<uint32_t>(std::max(DDT::GetVar(*values, action, 0), 0));
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHeal, &amount, sizeof(amount), ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kActionRefill:
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgRefill, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void HealthManager::UpdateActive(float dt)
{
    // Regeneration comes before the level check, so health gained in this update already counts
    // towards the level.
    CheckRegen(dt);
    CheckForEvent();
    UpdateDizzy(dt);
    UpdateInvincibility(dt);
}

// Invincibility windows are not consulted here; a caller that wants them honoured has to ask
// CheckInvincibility first.
void HealthManager::InflictDamage(const InflictDamage_MsgData& damage)
{
    mfRegenTimer = 0.0f;
    // Compared before subtracting because the values are unsigned: with 30 health, 50 damage gives
    // 0 instead of wrapping to a huge number, and 20 damage gives 10.
    smuiCurrentHealth = damage.muiDamage > smuiCurrentHealth ? 0 : smuiCurrentHealth - damage.muiDamage;
    if (damage.mbDizzy != 0 && mpDizzyArgs != nullptr) {
        // A second dizzy hit can lengthen the remaining time but not shorten it: with 1.5 left and
        // a duration of 4 the timer becomes 4. The start list runs only on the change from not
        // dizzy to dizzy.
        mfDizzyTimer = std::max(mfDizzyTimer, mpDizzyArgs->ReadField<float>(kDizzyDurationOffset, 0.0f));
        if (!smbDizzy) {
            smbDizzy = true;
            RunDizzyList(kDizzyStartListOffset);
        }
    }
    if (smuiCurrentHealth == 0) {
        gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroDied, nullptr);
        // A hit that leaves no health is not logged with PlayerManager.
        return;
    }
    InflictDamage_MsgData record = damage;
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_DAMAGE, &record);
}

void HealthManager::Heal(uint32_t amount)
{
    // Summed in 64 bits so that a very large amount reaches the clamp instead of wrapping:
    // 0xFFFFFFF0 plus 0x20 would be 0x10 in 32 bits. Unlike CheckRegen, this also raises health
    // from 0.
    const uint64_t healed = uint64_t{smuiCurrentHealth} + amount;
    smuiCurrentHealth = static_cast<uint32_t>(std::min<uint64_t>(healed, smuiMaxHealth));
}

void HealthManager::Refill()
{
    smuiCurrentHealth = smuiMaxHealth;
    if (smbDizzy)
        EndDizzy();
}

void HealthManager::CheckRegen(float dt)
{
    // A hero without health does not regenerate; only Heal, Refill or InitParams bring him back
    // above 0.
    if (smuiCurrentHealth == 0 || smuiCurrentHealth >= smuiMaxHealth)
        return;
    // Either yes restarts the whole delay, as damage does. The second question is sent only if the
    // first was answered no.
    if (AskHero<bool>(kMsgHeroAskBlocksRegen, false) || AskHero<bool>(kMsgHeroAskBlocksRegen2, false)) {
        mfRegenTimer = 0.0f;
        return;
    }
    // The update that brings the timer up to the delay does not heal yet; healing starts with the
    // next one and goes on until damage or a blocking answer clears the timer.
    if (mfRegenTimer < ArgFloat(kRegenDelayOffset)) {
        mfRegenTimer += dt;
        return;
    }
    const int32_t rate = ArgInt(IsHeroMoving() ? kRegenMovingOffset : kRegenStillOffset);
    // Negative rates or ratios from data gain nothing (an unsigned
    // conversion of a negative value would give a huge gain).
    const uint32_t step = static_cast<uint32_t>(std::max(static_cast<float>(rate) * dt, 0.0f));
    // Fractions are dropped twice and not carried over. At rate 100 and dt 0.033 the step is 3.3,
    // cut to 3; a ratio of 1.5 then makes 4.5, cut to a gain of 4.
    const uint32_t gain = static_cast<uint32_t>(std::max(smfRegenRatio * static_cast<float>(step), 0.0f));
    Heal(gain);
}

// Tries the cheapest evidence first: actual speed, then the moving flag, then a further question
// if the hero's state asks for one. Without a reply to that question he counts as moving.
bool HealthManager::IsHeroMoving() const
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(Hero(), nullptr, velocity);
    if (velocity.LengthSq() >= kfMovingSpeedSq)
        return true;
    const uint32_t state = AskHero<uint32_t>(kMsgHeroAskStateFlags, 0);
    if ((state & kHeroStateMoving) != 0)
        return true;
    if ((state & kHeroStateAsk) != 0)
        return AskHero<bool>(kMsgHeroAskMovingInState, true);
    return false;
}

void HealthManager::CheckForEvent()
{
    // A maximum of 0 gives ratio 0 instead of a division by zero.
    const float ratio =
        smuiMaxHealth != 0 ? static_cast<float>(smuiCurrentHealth) / static_cast<float>(smuiMaxHealth) : 0.0f;
    uint32_t level = HEALTHLEVEL_NORMAL;
    // The first match wins and the bounds are inclusive, so the thresholds must rise from near
    // death through weak to strong. With 0.2, 0.5 and 0.8, health 40 of 100 gives 0.4, which is
    // weak.
    if (ratio <= ArgFloat(kNearDeathThresholdOffset))
        level = HEALTHLEVEL_NEARDEATH;
    else if (ratio <= ArgFloat(kWeakThresholdOffset))
        level = HEALTHLEVEL_WEAK;
    else if (ratio <= ArgFloat(kStrongThresholdOffset))
        level = HEALTHLEVEL_STRONG;
    if (level == muiHealthLevel)
        return;

    static constexpr uint32_t kLevelMessages[] = {kMsgHeroNearDeath, kMsgHeroWeak, kMsgHeroStrong};
    // Normal needs its own branch: kLevelMessages has entries for levels 0 to 2 only, and this
    // message has no payload.
    if (level == HEALTHLEVEL_NORMAL) {
        gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroNormal, nullptr);
    } else {
        // Relies on the levels being numbered from worst to best: weak (1) to strong (2) is
        // healthier, normal (3) to strong is not. Coming from HEALTHLEVEL_NONE (4) it is always
        // false.
        bool healthier = level > muiHealthLevel;
        gpAPILogic->SendMessage(Hero(), nullptr, kLevelMessages[level], &healthier);
    }
    muiHealthLevel = level;
    // The level is passed on as an event number, so HealthLevel_e and Event_e must keep the same
    // values. The leading 1 sets mbIgnoreIfCurrent; without it, repeating the current event would
    // switch it off.
    const HealthEventManager::HealthTriggerData trigger{1, level};
    gpAPILogic->PostMessage(HealthEventManager::smhHealthEventManagerHandle, nullptr,
                            HealthEventManager::kMsgTriggerEvent, &trigger, sizeof(trigger),
                            ENGINE_STATE_CURRENT_PHASE);
}

void HealthManager::UpdateDizzy(float dt)
{
    if (!smbDizzy)
        return;
    mfDizzyTimer -= dt;
    if (mfDizzyTimer <= 0.0f)
        EndDizzy();
}

void HealthManager::EndDizzy()
{
    // Cleared before the end list is sent, so the flag is already down when those actions run.
    smbDizzy = false;
    RunDizzyList(kDizzyEndListOffset);
}

void HealthManager::RunDizzyList(size_t offset) const
{
    // Without a dizzy block in the level, or with one too short to hold the list, no actions are
    // sent.
    if (mpDizzyArgs == nullptr || !mpDizzyArgs->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpDizzyArgs) + offset);
    TriggerUtil::SendActions(*mpDizzyArgs, *list, nullptr, TriggerDebugInfo{});
}

void HealthManager::UpdateInvincibility(float dt)
{
    // Walks backwards because an expired entry is overwritten by the last one, which this pass has
    // already aged. If entry 1 of 3 expires, entry 2 moves into its place, the count drops to 2
    // and the loop goes on with entry 0, so none is skipped or aged twice. An empty list ends at
    // once.
    for (uint32_t i = mInvincibility.GetCount(); i-- > 0;) {
        mInvincibility[i].duration -= dt;
        if (mInvincibility[i].duration > 0.0f)
            continue;
        mInvincibility[i] = mInvincibility[mInvincibility.GetCount() - 1];
        mInvincibility.Erase(mInvincibility.GetCount() - 1);
    }
}

void HealthManager::AddInvincibility(const HitInvincibilityData& window)
{
    // A window without kinds or time grants nothing and takes no entry.
    if (window.mask == 0 || window.duration <= 0.0f)
        return;
    for (HitInvincibilityData& entry : mInvincibility) {
        // Masks must be equal, not just overlap: 0x1 and 0x3 take separate entries with their own
        // times.
        if (entry.mask == window.mask) {
            entry.duration = std::max(entry.duration, window.duration);
            return;
        }
    }
    if (!mInvincibility.IsFull())
        mInvincibility.PushBack(window);
}

bool HealthManager::CheckInvincibility(const HitInvincibilityData& hit)
{
    if (hit.mask == 0 || hit.duration <= 0.0f)
        return false;
    // One shared bit is enough here, unlike in AddInvincibility: a hit with mask 0x6 meets an
    // entry with mask 0x4. Entry times need no check, since UpdateInvincibility removes those that
    // run out.
    for (const HitInvincibilityData& entry : mInvincibility)
        if ((entry.mask & hit.mask) != 0)
            return true;
    return false;
}
