/*
 * Turns hit messages into damage for the health manager and a reaction of the hero. HandleHit
 * filters a hit, stores it in mLastHit and lets ProcessHitData choose a reaction, which is left in
 * muiNextState; TriggerHurtModule then either requests this module, whose Activate enters that
 * state, or changes state in place. The enter functions read mLastHit and start the clips, the
 * update functions poll for ways out, and the end of a clip or of the stun timer leads to
 * SwitchModule, which hands the hero to ledge running or ground movement. So mLastHit and
 * muiNextState must be filled before the trigger.
 */
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"
#include "Gamelogic/BaseVantor/PC/VNShockwaveHurtData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Ledge search radii at the end of a reaction: after a ledge run or a
// perch, and otherwise.
constexpr float kfLedgeRadius = 0.75f;
constexpr float kfNearLedge = 0.25f;

// The hero state flags the hurt reads.
constexpr uint32_t kHeroFlagsNoHurt = 0x04 | 0x20 | 0x40;
constexpr uint32_t kHeroFlagSwingIndoors = 0x10;
constexpr uint32_t kHeroFlagCrawling = 0x80;
constexpr uint32_t kHeroFlagPerched = 0x800;
constexpr uint32_t kHeroFlagKnockedBack = 0x20000;
// Compared with the whole state word, not tested as a bit: a state of 0x04 | 0x08 does not match.
// The same bit is also part of kHeroFlagsNoHurt.
constexpr uint32_t kHeroStateSpecial = 4;
// 0x80 | 0x40 | 0x20 | 0x08 | 0x04: crawling, in the air and the three no-hurt bits. In these
// states HandleDefaultHit plays no standing reaction and passes the hit to HandleBulletHit.
constexpr uint32_t kHeroFlagsBulletOnly = 0xEC;
// 0x800 | 0x40 | 0x20 | 0x08 | 0x04: like the mask above, but with the perched bit in place of the
// crawling one, which HandleBulletHit deals with earlier.
constexpr uint32_t kHeroFlagsBulletHurt = 0x86C;
constexpr uint32_t kHeroStateFlagInAir = 8;
constexpr uint32_t kContextDefault = 0;
constexpr uint32_t kContextSecond = 1;
constexpr uint32_t kCombatFlagActive = 0x1;
constexpr uint32_t kCombatFlagNoHurt = 0x2;

// Byte offsets into the tuning block, read through ReadTuning.
constexpr uint32_t kTuningDoTSoundInterval = 12;
constexpr uint32_t kTuningBlurDuration = 24;
constexpr uint32_t kTuningBulletCooldown = 28;
// Start of a row of floats, one per stun level: levels 0 to 4 lie at offsets 32, 36, 40, 44 and
// 48.
constexpr uint32_t kTuningStunByLevel = 32;
constexpr uint32_t kStunLevelCount = 5;
constexpr uint32_t kDifficultyMultiplierOffset = 16;
constexpr uint32_t kUpgradeResistance = 3;

// Byte offset in the hero's arguments of the first element's actions. Elements 2 to 5 use 140,
// 144, 148 and 152, so the strong-hit entry at 156 follows directly.
constexpr uint32_t kHeroElementActions = 140;
constexpr uint32_t kFirstActionElement = 2;
constexpr uint32_t kLastActionElement = 5;
constexpr uint32_t kHeroStrongHitActions = 156;
constexpr uint32_t kElementWater = 2;
constexpr uint32_t kElementShock = 4;

constexpr uint32_t kCameraHurt = 23;
constexpr uint32_t kCameraGround = 1;
constexpr uint32_t kStagedEventModule = 37;
constexpr uint32_t kExoSuitWebRushModule = 47;
constexpr uint32_t kEnemyGrabModule = 45;
constexpr uint32_t kWebRushSelectorModule = 27;

constexpr uint32_t kInputLayer = 128;
constexpr uint32_t kInputRecoveryA = 53;
constexpr uint32_t kInputRecoveryHeld = 54;
constexpr uint32_t kInputRecoveryB = 60;
constexpr uint32_t kInputRecoveryC = 61;
constexpr float kInputReleased = 1.0e-6f;

constexpr uint32_t kFlagsOverlay = 1;
constexpr uint32_t kFlagsOnce = 24;
constexpr uint32_t kFlagsLoop = 1;
constexpr uint32_t kFlagsRepulse = 16;
constexpr uint8_t kTransition = 2;
constexpr float kFlinchBlend = 0.2f;
constexpr uint32_t kFlinchLastWord = 3;
constexpr float kReactionBlend = 0.1f;
constexpr uint32_t kReactionLastWord = 1;
constexpr float kLandBlend = 0.1f;
constexpr float kKnockbackFriction = 0.0f;
constexpr float kLandFriction = 1.0f;
constexpr float kGroundProbe = 1.0f;
constexpr float kInAirDistance = 0.2f;
constexpr float kStillSpeedSq = 0.001f;
constexpr float kFlatSlopeY = 0.96f;
constexpr float kCeilingUpY = -0.9f;
constexpr float kWallForward = 0.2f;
constexpr float kWallDrop = 1.0f;
constexpr float kCeilingDrop = 1.7f;
// As a float this rounds up to 4294967296, one more than a uint32_t holds, so the comparison in
// ScaleDamage has to be >= to keep the cast in range.
constexpr float kMaxDamage = 4294967295.0f;
// The stored hit's position and direction read as unset.
constexpr float kNoPosition = FLT_MAX;

bool Has(uint32_t flags, uint32_t bits)
{
    return (flags & bits) != 0;
}

// Builds the right row as up cross at, so at must be horizontal and of unit length for the rows to
// be orthonormal. For at (0, 0, 1) the right row is (1, 0, 0).
BXMatrix3 UprightFacing(const BXVector3& at)
{
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kAtRow, at);
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(at.z, 0.0f, -at.x));
    return ori;
}

// Ground distance the clip's move bone covers, with height ignored: a final position of (3, 1, 4)
// gives 5. A missing clip or a failed query gives 0, which EnterKnockbackHurt checks before
// dividing.
float HorizontalTravel(ResourceHandle anim)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector4 rotation;
    if (anim == kNoResourceHandle || !gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &position, &rotation))
        return 0.0f;
    return std::sqrt(position.x * position.x + position.z * position.z);
}

} // namespace

// The generic and bullet states share one enter function, which tells them apart by the current
// state. The wall, ceiling and stunned states have no step function: the first two end with their
// clip, the third with its timer.
VantorHurt::VantorHurt() : VantorModule(VNHURT_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    // Until InitAnimHandle runs, the slots hold the no-resource value, which IsPlaying and
    // HandleAnimEnd refuse to match.
    for (ResourceHandle& anim : mahAnims)
        anim = kNoResourceHandle;
    const auto transition = static_cast<StepFn>(&VantorHurt::UpdateTransitionHurt);
    SetStateFn(VNHURT_GENERIC, transition, static_cast<TransitionFn>(&VantorHurt::EnterGenericHurt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_BULLET, transition, static_cast<TransitionFn>(&VantorHurt::EnterGenericHurt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_KNOCKBACK, static_cast<StepFn>(&VantorHurt::UpdateKnockbackHurt),
               static_cast<TransitionFn>(&VantorHurt::EnterKnockbackHurt),
               static_cast<TransitionFn>(&VantorHurt::ExitKnockbackHurt), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_WALL, nullptr, static_cast<TransitionFn>(&VantorHurt::EnterWallHurt), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(VNHURT_CEILING, nullptr, static_cast<TransitionFn>(&VantorHurt::EnterCeilingHurt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_STUNNED, nullptr, static_cast<TransitionFn>(&VantorHurt::EnterStunnedHurt),
               static_cast<TransitionFn>(&VantorHurt::ExitStunnedHurt), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_REPULSE, transition, static_cast<TransitionFn>(&VantorHurt::EnterRepulseHurt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_STUMBLE, transition, static_cast<TransitionFn>(&VantorHurt::EnterStumbleHurt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNHURT_RECOVERY, static_cast<StepFn>(&VantorHurt::UpdateKnockbackRecovery),
               static_cast<TransitionFn>(&VantorHurt::EnterKnockbackRecovery), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    InitVars();
}

uint32_t VantorHurt::GetModuleType() const
{
    return Vantor::VNMODULE_HURT;
}

// The parameter blocks have to be looked up before InitTimer, which reads its intervals from the
// tuning block. The DoT sound starts out ready so that the first such hit is heard.
void VantorHurt::InitVars()
{
    mpTuning = VantorHurtHelper::FindParamBlock(kTuningBlockName);
    mpResistance = VantorHurtHelper::FindParamBlock(kResistanceBlockName);
    mpDifficulty = VantorHurtHelper::FindParamBlock(kDifficultyBlockName);
    mLastHit.direction.x = kNoPosition;
    mbDoTSoundReady = 1;
    mbBulletCooldown = 0;
    InitTimer();
}

void VantorHurt::InitTimer()
{
    // Each timer's id is its index in mauiTimers; HandleTimer relies on this to check a message's
    // handle. The stun timer gets no interval here, because that depends on the hit's level and is
    // set in EnterStunnedHurt.
    for (uint32_t timer = 0; timer < TIMER_COUNT; ++timer)
        mauiTimers[timer] = GLAPIGameObj::TimerCreate(kSelf, nullptr, timer);
    GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_BULLET_COOLDOWN], ReadTuning(kTuningBulletCooldown, 0.0f));
    GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_DOT_SOUND], ReadTuning(kTuningDoTSoundInterval, 0.0f));
    GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_BLUR], ReadTuning(kTuningBlurDuration, 0.0f));
}

// A missing tuning block yields the fallback, so callers need no null check.
float VantorHurt::ReadTuning(uint32_t offset, float fallback) const
{
    return mpTuning != nullptr ? mpTuning->ReadField<float>(offset, fallback) : fallback;
}

// The reset comes first so that a timer restarted by a repeated hit counts its interval from the
// beginning.
void VantorHurt::RestartTimer(uint32_t timer, float interval)
{
    GLAPIGameObj::TimerReset(mauiTimers[timer]);
    GLAPIGameObj::TimerSetInterval(mauiTimers[timer], interval);
    GLAPIGameObj::TimerStart(mauiTimers[timer]);
}

void VantorHurt::InitAnimHandle()
{
    for (uint32_t anim = 0; anim < VNHURTANIM_COUNT; ++anim)
        mahAnims[anim] = VantorHurtHelper::FindAnim(skuiAnimNames[anim]);
    mhOverlay = VantorHurtHelper::FindAnim(kOverlayName);
    // Measured once, after the handles are loaded; the ratio of the two distances later scales the
    // strong clip in EnterKnockbackHurt.
    mfKnockbackTravel = HorizontalTravel(mahAnims[VNHURTANIM_KNOCKBACK]);
    mfStrongKnockbackTravel = HorizontalTravel(mahAnims[VNHURTANIM_STRONG_KNOCKBACK]);
}

void VantorHurt::InitAudioHandle()
{
    VantorHurtHelper::LoadHurtAudio(muiHurtSound, muiHurtVO);
}

void VantorHurt::InitVFXHandle()
{
    VantorHurtHelper::LoadHurtVFX(mhContactFX);
}

uint32_t VantorHurt::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired:
        return HandleTimer(data);
    case kMsgHit: {
        if (data == nullptr)
            return 0;
        // Works on a copy, so changing the type below does not reach the sender's data.
        HitData hit;
        std::memcpy(&hit, data, sizeof(hit));
        // While a staged event is the hero's main module, a hit of whatever type is turned into a
        // knockback.
        Vantor* hero = GetVantor();
        if (hero != nullptr && hero->GetCurrentMainModuleType() == kStagedEventModule)
            hit.type = HIT_KNOCKBACK;
        return HandleHit(hit);
    }
    case kMsgCustomHit:
        return HandleCustomHit(data);
    case kMsgShockwaveHurt:
        return HandleShockwaveHurt(id, data);
    // Answers through the payload byte from the stored hit. HandleHit stores a hit before
    // ProcessHitData can refuse it, so the answer may concern a hit that caused no damage.
    case kMsgIsDamageSurfaceHit:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = Has(mLastHit.flags, HitData::kFlagDamageSurface) ? 1 : 0;
        return 1;
    default:
        return VantorModule::HandleMessage(id, data);
    }
}

// Applies the damage and passes the data to the custom hurt module. It goes round HandleHit, so
// invincibility and the combat flags are not checked here and mLastHit keeps the previous hit. A
// dead hero or a null payload still counts as handled.
uint32_t VantorHurt::HandleCustomHit(void* data)
{
    if (data == nullptr || HealthManager::smuiCurrentHealth == 0)
        return 1;
    VNCustomHitData custom;
    std::memcpy(&custom, data, sizeof(custom));
    InflictDamage(custom.mHit);
    if (Vantor* hero = GetVantor())
        hero->GetHurtCustom().SetHurtCustomData(custom);
    return 1;
}

uint32_t VantorHurt::HandleShockwaveHurt(uint32_t id, void* data)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext != kContextDefault || data == nullptr)
        return 1;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 1;
    // With the shockwave reaction already running, the message goes to the base class, and neither
    // the damage nor the data is applied here.
    if (hero->GetCurrentMainModuleType() == Vantor::VNMODULE_SHOCKWAVEHURT)
        return VantorModule::HandleMessage(id, data);
    if (HealthManager::smuiCurrentHealth == 0)
        return 1;
    VNShockwaveHurtData shockwave;
    std::memcpy(&shockwave, data, sizeof(shockwave));
    // The damage is sent and the data stored before the module is requested, so the reaction finds
    // its data in place when it starts.
    InflictDamage(shockwave.mHit);
    hero->GetShockwaveHurt().SetShockwaveData(shockwave);
    hero->SafeSetNextMainModule(&hero->GetShockwaveHurt());
    return 1;
}

// Accepts a message only when its id and handle name the same timer of this module. The reply
// stops the timer, which makes each one a single shot until RestartTimer is called again. The
// default case is the stun timer, whose end finishes the reaction.
uint32_t VantorHurt::HandleTimer(void* data)
{
    if (data == nullptr)
        return 0;
    auto* timer = static_cast<GOTimer::Message*>(data);
    if (timer->id >= TIMER_COUNT || timer->handle != mauiTimers[timer->id])
        return 0;
    timer->reply = GOTimer::kReplyStop;
    switch (timer->id) {
    case TIMER_BULLET_COOLDOWN:
        mbBulletCooldown = 0;
        break;
    case TIMER_DOT_SOUND:
        mbDoTSoundReady = 1;
        break;
    case TIMER_BLUR:
        PostBlur(false);
        break;
    default:
        SwitchModule();
        break;
    }
    return 1;
}

uint32_t VantorHurt::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Reads the stored type after ProcessHitData may have changed it, so an ordinary hit on a
    // perched hero answers as a bullet.
    if (id == kMsgIsNotBulletHurt) {
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mLastHit.type != HIT_BULLET ? 1 : 0;
        return 1;
    }
    if (id == kMsgBlur) {
        TriggerBlur(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

// Runs the refusals first, from the hero's modules to invincibility, combat state and health, and
// returns 1 only when the hit was accepted and its damage sent. A refused hit returns 0 without
// damage or sound.
uint32_t VantorHurt::HandleHit(const HitData& hit)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 0;
    const uint32_t current = hero->GetCurrentMainModuleType();
    if (current == kExoSuitWebRushModule || current == kEnemyGrabModule)
        return 0;
    if (HealthManager::CheckInvincibility(hit.invincibility))
        return 0;
    const uint32_t combat = PlayerData::smHeroCombatStateFlags;
    if (Has(combat, kCombatFlagNoHurt) || hero->GetSmoothPauseCount() != 0)
        return 0;
    // Outside active combat a hit counts only when it carries the out-of-combat flag.
    if (!Has(hit.flags, HitData::kFlagOutOfCombat) && !Has(combat, kCombatFlagActive))
        return 0;
    // A hero in the knockback state takes no further hits, so one flight cannot be restarted or
    // changed by the next blow.
    if (GetCurrentState(0) == VNHURT_KNOCKBACK || HealthManager::smuiCurrentHealth == 0)
        return 0;
    // Stored before processing because the following steps read and change mLastHit. The damage
    // below is therefore worked out with the converted type: a type 0 hit on a perched hero gets
    // the bullet resistance.
    mLastHit = hit;
    if (!ProcessHitData())
        return 0;
    // The hit's own invincibility is added after the check above and after acceptance, so it
    // shields the hero from later hits and not from this one.
    if (mLastHit.invincibility.mask != 0 && mLastHit.invincibility.duration > 0.0f)
        HealthManager::AddInvincibility(mLastHit.invincibility);
    const uint32_t damage = ApplyDamageModifiers(mLastHit);
    if (damage != 0)
        LaunchHurtTrigger(mLastHit.type, mLastHit.element);
    // Sent for zero damage as well; only the hurt actions depend on a nonzero amount.
    SendInflictDamage(damage);
    return 1;
}

// Damage without a reaction, for the hits whose reaction belongs to another module. A dead hero
// gets neither the actions nor the message.
void VantorHurt::InflictDamage(const HitData& hit)
{
    if (HealthManager::smuiCurrentHealth == 0)
        return;
    const uint32_t damage = ApplyDamageModifiers(hit);
    if (damage != 0)
        LaunchHurtTrigger(hit.type, hit.element);
    SendInflictDamage(damage);
}

uint32_t VantorHurt::ApplyDamageModifiers(const HitData& hit) const
{
    // A negative damage books nothing.
    const uint32_t booked = hit.damage > 0 ? static_cast<uint32_t>(hit.damage) : 0u;
    // Resistance comes first and difficulty second, and each step drops the fraction. With factors
    // 0.5 and 1.5, a damage of 15 becomes 7 and then 10, while one multiplication by 0.75 would
    // give 11.
    const uint32_t damage = CheckResistanceUpgradeModifyDamageValue(booked, hit.type, hit.element);
    if (mpDifficulty == nullptr || !mpDifficulty->Covers(kDifficultyMultiplierOffset, sizeof(uint16_t)))
        return damage;
    // The multiplier is a multi-value argument inside the block and not a plain float, so it is
    // resolved in place through DDT, with 1.0 as the default.
    const auto* multiplier = reinterpret_cast<const GLArgMultiValue<float, 1>*>(
        reinterpret_cast<const uint8_t*>(mpDifficulty) + kDifficultyMultiplierOffset);
    return ScaleDamage(damage, DDT::GetVar(*multiplier, *mpDifficulty, 1.0f));
}

uint32_t VantorHurt::ScaleDamage(uint32_t damage, float factor)
{
    // A float holds whole numbers exactly up to 16777216, so larger damages may be rounded even
    // with a factor of 1.
    const float scaled = static_cast<float>(damage) * factor;
    // Written as a negation so that a NaN factor also ends at 0 instead of reaching the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= kMaxDamage)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(scaled);
}

// Picks one pair of upgrade levels for the hit and scales by the better unlocked one; the two
// levels replace each other and do not add up. Without a matching pair, an unlocked level or the
// parameter block, the damage is unchanged.
uint32_t VantorHurt::CheckResistanceUpgradeModifyDamageValue(uint32_t damage, uint32_t type, uint32_t element) const
{
    struct Choice {
        uint32_t muiHighLevel;
        uint32_t muiHighOffset;
        uint32_t muiLowLevel;
        uint32_t muiLowOffset;
    };
    // Each entry gives the higher level and its factor's byte offset, then the lower level and its
    // offset. For water, level 2 reads offset 32; with only level 1 unlocked, offset 28 is read.
    constexpr Choice kElementWaterChoice{2, 32, 1, 28};
    constexpr Choice kBulletChoice{4, 24, 3, 20};
    constexpr Choice kStrongChoice{6, 40, 5, 36};
    constexpr Choice kOtherChoice{8, 16, 7, 12};
    const Choice* choice = nullptr;
    // The order decides: a bullet with the water element takes the water pair, not the bullet
    // pair. A hit with another nonzero element that is neither bullet nor strong matches nothing
    // and keeps factor 1.
    if (element == kElementWater)
        choice = &kElementWaterChoice;
    else if (type == HIT_BULLET)
        choice = &kBulletChoice;
    else if (type == HIT_STRONG)
        choice = &kStrongChoice;
    else if (element == 0)
        choice = &kOtherChoice;
    float factor = 1.0f;
    if (choice != nullptr && mpResistance != nullptr) {
        if (UpgradeManager::IsUnlocked(kUpgradeResistance, choice->muiHighLevel))
            factor = mpResistance->ReadField<float>(choice->muiHighOffset, 1.0f);
        else if (UpgradeManager::IsUnlocked(kUpgradeResistance, choice->muiLowLevel))
            factor = mpResistance->ReadField<float>(choice->muiLowOffset, 1.0f);
    }
    return ScaleDamage(damage, factor);
}

void VantorHurt::SendInflictDamage(uint32_t damage)
{
    HealthManager::InflictDamage_MsgData payload{damage, 0};
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgInflictDamage, &payload);
}

void VantorHurt::LaunchHurtTrigger(uint32_t type, uint32_t element)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Elements 2 to 5 have their own actions, and these take precedence over the strong-hit ones.
    // Element 3, for instance, reads offset 140 + 1 * 4 = 144.
    if (element >= kFirstActionElement && element <= kLastActionElement) {
        const uint32_t offset = kHeroElementActions + (element - kFirstActionElement) * sizeof(uint32_t);
        VantorHurtHelper::SendActions(hero->GetArgsRef(), offset, hero->GetHandle());
        return;
    }
    if (type == HIT_STRONG)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kHeroStrongHitActions, hero->GetHandle());
}

// Decides whether the hero's state lets the hit through, adapts the hit and starts the reaction.
// False means refused: HandleHit then sends no damage.
bool VantorHurt::ProcessHitData()
{
    // Read once, before a reaction can change the hero's state, and passed on so that the later
    // decisions use the same flags.
    const uint32_t state = PlayerData::smuiHeroStateFlags;
    const uint32_t flags = mLastHit.flags;
    if (Has(state, kHeroFlagsNoHurt)) {
        // Three ways past the no-hurt states: the hit ignores the hero's state, it is strong and
        // he is not already knocked back, or it is meant for the special state and he is in
        // exactly that one. A strong hit passes state 0x20 but not 0x20020, unless another way
        // applies.
        const bool forced = Has(flags, HitData::kFlagIgnoreHeroState) ||
                            (Has(flags, HitData::kFlagStrong) && !Has(state, kHeroFlagKnockedBack)) ||
                            (Has(flags, HitData::kFlagHitsSpecialState) && state == kHeroStateSpecial);
        if (!forced)
            return false;
    }
    Vantor* hero = GetVantor();
    // As a bullet, a hit on a hero crawling on the floor or along a spline is swallowed by
    // HandleBulletHit: damage and sound remain, but the crawl goes on. This replaces stronger
    // types such as a knockback too.
    const bool crawlBullet = Has(state, kHeroFlagCrawling) && hero != nullptr &&
                             (hero->GetCrawl().IsFloorCrawlMode() || hero->GetCrawl().IsSplineMode());
    if (crawlBullet || (Has(state, kHeroFlagPerched) && mLastHit.type == 0))
        mLastHit.type = HIT_BULLET;
    else if (Has(state, kHeroFlagSwingIndoors) && hero != nullptr &&
             PlayerData::smPlayerInfo.muiPlayerContext == kContextSecond)
        hero->GetWebSwingIndoors().SetSwingLockOut(1.0f);
    PlayHurtSFX();
    // Has to run before HandleHitType, which uses the direction to choose the clip and the way the
    // hero is thrown.
    ConvertHitSource();
    if (hero != nullptr)
        hero->GetCombat().CheckDodgeAttackerWhenHit(mLastHit.attacker);
    HandleHitType(state);
    return true;
}

// With a valid origin, replaces the sender's direction by the one from the origin to the hero,
// which is the way he is pushed. An origin at (2, 0, 0) and a hero at (5, 0, 0) give a push along
// +x. Without one, the sender's direction stays.
void VantorHurt::ConvertHitSource()
{
    if (!Has(mLastHit.flags, HitData::kFlagOriginValid))
        return;
    mLastHit.flags |= HitData::kFlagDirectionValid;
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    mLastHit.direction = VantorHurtHelper::FlatOrForward(position - mLastHit.origin);
}

void VantorHurt::HandleHitType(uint32_t heroFlags)
{
    switch (mLastHit.type) {
    case HIT_KNOCKBACK:
        PostBlur(true);
        SpawnHurtFXOnContact();
        muiNextState = VNHURT_KNOCKBACK;
        TriggerHurtModule();
        break;
    case HIT_DOT:
    case HIT_DOT_OTHER:
        HandleDoTHit();
        break;
    case HIT_BULLET:
        // A result of 0 means that the hero's state gave no special answer, so the standing
        // reaction is tried.
        if (HandleBulletHit(heroFlags, false) == 0)
            HandleDefaultHit(heroFlags);
        break;
    case HIT_STUN:
        muiNextState = VNHURT_STUNNED;
        TriggerHurtModule();
        break;
    case HIT_REPULSE:
        muiNextState = VNHURT_REPULSE;
        TriggerHurtModule();
        break;
    // With the wall argument set, a crawling hero skips the floor, spline and slow-down steps and
    // goes straight to the wall or ceiling reaction. A hero who is not crawling is treated as for
    // a bullet.
    case HIT_WALL_BULLET:
        if (HandleBulletHit(heroFlags, true) == 0 && HandleBulletHit(heroFlags, false) == 0)
            HandleDefaultHit(heroFlags);
        break;
    default:
        HandleDefaultHit(heroFlags);
        break;
    }
    // Told last and for each processed hit, so the listener sees the converted type and direction.
    const GameObjHandle listener = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kHandleHitObjectName);
    if (listener != kNoGameObjHandle)
        gpAPILogic->SendMessage(listener, nullptr, kMsgHandleHit, &mLastHit);
}

// Sorts the push direction by the hero's stronger axis: 0 against his forward axis (struck from
// the front), 1 along it (from behind), 2 along his right axis, 3 against it. Equal amounts count
// as front or back. With forward (0, 0, 1), a push of (0.6, 0, 0.8) gives 1. The result indexes
// the clip tables.
uint32_t VantorHurt::GetDirectionClass(const BXVector3& direction, const BXMatrix3& heroOri)
{
    BXVector3 d = direction;
    d.Normalize();
    const float a = d * heroOri.GetAt();
    const float s = d * heroOri.GetRight();
    if (std::fabs(a) >= std::fabs(s))
        return a >= 0.0f ? 1 : 0;
    return s >= 0.0f ? 2 : 3;
}

void VantorHurt::HandleDefaultHit(uint32_t heroFlags)
{
    // In the air, for instance, state 0x08 is in both masks, so a strong hit becomes a knockback
    // and others cause no reaction. The result can be ignored, as nothing else is left to try.
    if (Has(heroFlags, kHeroFlagsBulletOnly)) {
        HandleBulletHit(heroFlags, false);
        return;
    }
    const bool bullet = mLastHit.type == HIT_BULLET;
    // During the cooldown only the reaction is dropped; HandleHit still sends the damage.
    if (bullet && mbBulletCooldown != 0)
        return;
    if (!bullet)
        SpawnHurtFXOnContact();
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    muiDirectionClass = GetDirectionClass(mLastHit.direction, ori);
    if (bullet) {
        muiNextState = VNHURT_BULLET;
        mucAnimToPlay = skmuiBulletAnim[muiDirectionClass];
    } else {
        PostBlur(true);
        muiNextState = VNHURT_GENERIC;
        mucAnimToPlay = skmuiGenericAnim[muiDirectionClass];
    }
    TriggerHurtModule();
}

// Handles hits for a crawling hero and for the states in kHeroFlagsBulletHurt. It returns 1 also
// when it deliberately shows no reaction, and 0 when the caller should try the default one.
uint32_t VantorHurt::HandleBulletHit(uint32_t heroFlags, bool wall)
{
    Vantor* hero = GetVantor();
    if (Has(heroFlags, kHeroFlagCrawling) && hero != nullptr) {
        VantorCrawl& crawl = hero->GetCrawl();
        if (!wall) {
            if (crawl.IsFloorCrawlMode() || crawl.IsSplineMode())
                return 1;
            // The first bullet on a wall or ceiling slows the crawl; one that comes while the
            // crawl is still slowed brings on the hurt reaction.
            if (!crawl.IsSlowed()) {
                crawl.SetSlowed();
                return 1;
            }
        }
        // Has to be noted before this module is requested, since it depends on the module still
        // running. EnterWallHurt uses it to choose the clip and the facing.
        mbFromWallIdle = hero->GetCurrentMainModuleType() == Vantor::VNMODULE_WALLIDLE ? 1 : 0;
        BXMatrix3 ori;
        BXVector3 position;
        VantorHurtHelper::GetHeroTransform(ori, position);
        // An up axis below -0.9 lies within about 26 degrees of straight down, so the hero is
        // taken to hang from a ceiling; otherwise he is on a wall.
        muiNextState = ori.GetUp().y < kCeilingUpY ? VNHURT_CEILING : VNHURT_WALL;
        hero->SafeSetNextMainModule(this);
        return 1;
    }
    if (!Has(heroFlags, kHeroFlagsBulletHurt))
        return 0;
    if (Has(mLastHit.flags, HitData::kFlagStrong) && !Has(heroFlags, kHeroFlagKnockedBack)) {
        PostBlur(true);
        SpawnHurtFXOnContact();
        muiNextState = VNHURT_KNOCKBACK;
        TriggerHurtModule();
    }
    return 1;
}

// Attaches the hit's emitter to the hero and leaves muiNextState alone, so damage over time does
// not interrupt what he is doing. Codes 0 and 0xFFFFFFFF mean no effect.
void VantorHurt::HandleDoTHit()
{
    const uint32_t effect = mLastHit.code;
    if (effect == 0 || effect == kNone)
        return;
    SpawnObjectParams params;
    params.mhTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, effect);
    params.mhParent = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    VFXUtil::SpawnObject(params, params.mhParent);
}

// Expects muiNextState to be set. If the module is idle, the hero is asked to make it the main one
// and Activate enters the state. If it is running, the state changes only when the current one has
// its bit in kVNHurtInterruptible; state 2, for example, tests the mask 4. Otherwise the reaction
// in progress goes on.
void VantorHurt::TriggerHurtModule()
{
    const uint32_t current = GetCurrentState(0);
    if (current == kNoState) {
        if (Vantor* hero = GetVantor())
            hero->SafeSetNextMainModule(this);
        return;
    }
    if (current < VNHURT_COUNT && (kVNHurtInterruptible & (1u << current)) != 0) {
        SetNextState(muiNextState, 0);
        gpAPILogic->ForceStateTransition();
    }
}

void VantorHurt::SpawnHurtFXOnContact()
{
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::SpawnContactFX(*hero, mhContactFX, mLastHit.origin);
}

void VantorHurt::PlayHurtSFX()
{
    // Limits the sound of this DoT type to one per interval; HandleTimer makes it ready again.
    // HIT_DOT_OTHER is not limited here.
    if (mLastHit.type == HIT_DOT) {
        if (mbDoTSoundReady == 0)
            return;
        mbDoTSoundReady = 0;
        RestartTimer(TIMER_DOT_SOUND, ReadTuning(kTuningDoTSoundInterval, 0.0f));
    }
    Vantor* hero = GetVantor();
    VantorHurtHelper::PlayHurtSound(muiHurtSound, muiHurtVO, hero != nullptr ? hero->GetHandle() : kNoGameObjHandle);
}

// Posts to the hero itself; the message is picked up in HandleMessageWhenActive.
void VantorHurt::PostBlur(bool on)
{
    const uint8_t value = on ? 1 : 0;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgBlur, &value, sizeof(value), ENGINE_STATE_CURRENT_PHASE);
}

void VantorHurt::TriggerBlur(bool on)
{
    if (on)
        RestartTimer(TIMER_BLUR, ReadTuning(kTuningBlurDuration, 0.0f));
}

void VantorHurt::DoStumbleHurt()
{
    muiNextState = VNHURT_STUMBLE;
    TriggerHurtModule();
}

void VantorHurt::DoRepulseHurt()
{
    muiNextState = VNHURT_REPULSE;
    TriggerHurtModule();
}

// Probes the ground and reports the hero as in the air once it is more than 0.2 away.
uint32_t VantorHurt::GetStateFlag()
{
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kGroundProbe);
    return ground.mfDistance > kInAirDistance ? kHeroStateFlagInAir : kStateFlagOnGround;
}

// Prepares physics, camera and movement scale for a reaction and then enters the state chosen
// beforehand. The state comes after the setup because a knockback replaces the camera and may
// replace the scale of 1.0.
void VantorHurt::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    // Cleared for the length of the reaction; SwitchModule or Deactivate sets it again.
    if (hero != nullptr)
        hero->GetCombat().SetHurtFlag(false);
    VantorHurtHelper::SetHurtPhysicFlag(true);
    VantorHurtHelper::ZeroLinearVelocity();
    VantorHurtHelper::SetContext(VantorHurtHelper::kPhysicContextGrounded);
    if (hero != nullptr) {
        VantorHurtHelper::SetMoveByAnimScale(*hero, 1.0f);
        muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraGround));
    }
    SetNextState(muiNextState, 0);
    if (hero != nullptr)
        hero->GetWebShot().ForceStopWebShot();
    // Kept for SwitchModule, which searches further for a ledge when the hero came from a ledge
    // run or a perch.
    mpPreviousModule = data.mpPreviousModule;
}

void VantorHurt::Deactivate(LogicModuleDisabled_MsgData&)
{
    VantorHurtHelper::UnregisterCamera(muiCamera);
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        // When combat itself is next, its flag is left alone, in keeping with the same test in
        // SwitchModule.
        if (hero->GetNextModule(Vantor::kMainSlot) != &hero->GetCombat())
            hero->GetCombat().SetHurtFlag(true);
        hero->GetFall().ResetEntryParams();
    }
    VantorHurtHelper::SetHurtPhysicFlag(false);
    mLastHit.origin.x = kNoPosition;
}

// The transition event opens the early ways out that the update functions check through
// mbTransition. Other events go to the combat module, so its handling goes on during a reaction.
uint32_t VantorHurt::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data != nullptr && data->muiId == kEventTransition) {
        mbTransition = 1;
        return 1;
    }
    Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetCombat().HandleAnimEvent(data) : 0;
}

uint32_t VantorHurt::HandlePostAnimEvent(AnimEvent_MsgData* data)
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetCombat().HandlePostAnimEvent(data) : 0;
}

void VantorHurt::PlayOverlay()
{
    mAnimTree.Play(VantorHurtHelper::kHeroMainCue, mhOverlay, kFlagsOverlay, kTransition, kFlinchBlend, 0.0f, 1.0f,
                   1.0f, kFlinchLastWord);
}

void VantorHurt::PlayReaction(uint8_t anim, uint32_t flags)
{
    ReactionTree().Play(kHurtCue, mahAnims[anim], flags, kTransition, kFlinchBlend, 0.0f, 1.0f, 1.0f, kFlinchLastWord);
}

bool VantorHurt::IsPlaying(uint8_t anim)
{
    // The first test is needed because an unloaded clip and a cue with nothing playing could
    // otherwise compare as equal.
    return mahAnims[anim] != kNoResourceHandle && ReactionTree().GetPlaying(kHurtCue) == mahAnims[anim];
}

void VantorHurt::EnterGenericHurt(uint32_t)
{
    // Closes the early exits until this clip sends its own transition event.
    mbTransition = 0;
    PlayOverlay();
    PlayReaction(mucAnimToPlay, kFlagsOnce);
    if (GetCurrentState(0) != VNHURT_BULLET)
        return;
    // Starts with the reaction and not with the hit, so bullets that cause no reaction do not
    // prolong it. HandleDefaultHit reads the flag and HandleTimer clears it.
    mbBulletCooldown = 1;
    RestartTimer(TIMER_BULLET_COOLDOWN, ReadTuning(kTuningBulletCooldown, 0.0f));
}

// Throws the hero along the hit's direction, facing against it, with a clip and movement scale
// chosen by the hit's strength. The flight goes on in HandleAnimEnd and ends in CheckLand, unless
// a recovery or a transition comes first.
void VantorHurt::EnterKnockbackHurt(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    mbTransition = 0;
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraHurt));
    // If this input is already held when the hit lands, it must be let go before it can start a
    // recovery. Without an input API it counts as released.
    mbRecoveryReleased =
        gpAPIInput == nullptr || gpAPIInput->GetInput(kInputRecoveryHeld, kInputLayer) < kInputReleased ? 1 : 0;
    const BXVector3 push = VantorHurtHelper::FlatOrForward(mLastHit.direction);
    const BXMatrix3 wanted = UprightFacing(-push);
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextGrounded);
    const float scale = mLastHit.setting2;
    uint8_t anim = VNHURTANIM_KNOCKBACK;
    // The strong clip is scaled so that it covers scale times the normal clip's distance. With
    // travels of 4 and 8 and a scale of 3, the factor is 4 * 3 / 8 = 1.5, and 8 * 1.5 = 12 is
    // three times 4.
    if (scale > 1.0f) {
        anim = VNHURTANIM_STRONG_KNOCKBACK;
        const float linear =
            mfStrongKnockbackTravel > 0.0f ? mfKnockbackTravel * scale / mfStrongKnockbackTravel : scale;
        VantorHurtHelper::SetMoveByAnimScale(*hero, linear);
    }
    // Lets the hero slide during the flight; CheckLand raises the friction to 1 on landing.
    VantorHurtHelper::SetFriction(kKnockbackFriction);
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    TriggerPlayAndMoveAnim(anim, position, wanted);
}

// Brings back the ground camera and stands the hero upright where he is, keeping his heading. A
// landing on a slope may have tilted him to the ground, and that tilt must not pass to the next
// state.
void VantorHurt::ExitKnockbackHurt(uint32_t)
{
    VantorHurtHelper::UnregisterCamera(muiCamera);
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraGround));
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    const BXMatrix3 upright = UprightFacing(VantorHurtHelper::FlatOrForward(ori.GetAt()));
    const BXVector3 up = upright.GetUp();
    const BXVector3 at = upright.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &position);
}

void VantorHurt::UpdateKnockbackHurt(float dt)
{
    // Chosen on each update and before CheckRecovery, because that may leave for the recovery
    // state at once, whose enter function plays mucRecoveryAnim. Before a landing clip plays, the
    // loop variant is used.
    const bool landing = IsPlaying(VNHURTANIM_KNOCKBACK_LAND) || IsPlaying(VNHURTANIM_STRONG_KNOCKBACK_LAND);
    mucRecoveryAnim = landing ? VNHURTANIM_RECOVERY_FROM_LAND : VNHURTANIM_RECOVERY_FROM_LOOP;
    if (CheckRecovery())
        return;
    Vantor* hero = GetVantor();
    if (mbTransition != 0 && hero != nullptr &&
        (hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt) ||
         hero->CheckTransition(Vantor::CHECK_HURT_RECOVERY, dt)))
        return;
    CheckLand();
}

// Looks for a recovery input and, when there is one, requests the recovery state. It does not wait
// for the transition event, so the player can break off the flight early.
bool VantorHurt::CheckRecovery()
{
    if (gpAPIInput == nullptr)
        return false;
    // Remembers that the input was up at least once, so a button held since before the hit does
    // not count as a request.
    if (gpAPIInput->GetInput(kInputRecoveryHeld, kInputLayer) < kInputReleased)
        mbRecoveryReleased = 1;
    const bool asked = gpAPIInput->IsInputDown(kInputRecoveryA, kInputLayer) ||
                       gpAPIInput->IsInputDown(kInputRecoveryB, kInputLayer) ||
                       gpAPIInput->IsInputDown(kInputRecoveryC, kInputLayer) ||
                       (mbRecoveryReleased != 0 && gpAPIInput->IsInputDown(kInputRecoveryHeld, kInputLayer));
    if (!asked)
        return false;
    muiNextState = VNHURT_RECOVERY;
    // In this module the state changes directly. From another one the module is requested, and
    // Activate picks up muiNextState.
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetCurrentMainModuleType() == Vantor::VNMODULE_HURT)
        SetNextState(VNHURT_RECOVERY, 0);
    else if (hero != nullptr)
        hero->SafeSetNextMainModule(this);
    return true;
}

// Moves a finished knockback clip on to its loop, or ends the reaction when another listed clip
// finishes. It returns 0 for clips it does not act on.
uint32_t VantorHurt::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    const bool strong = ended == mahAnims[VNHURTANIM_STRONG_KNOCKBACK];
    if (ended != kNoResourceHandle && (strong || ended == mahAnims[VNHURTANIM_KNOCKBACK]) &&
        GetCurrentState(0) == VNHURT_KNOCKBACK) {
        // From here the hero falls freely: normal gravity is set and the grounded context removed
        // until CheckLand or the recovery adds it back.
        VantorHurtHelper::SetGravity(VantorHurtHelper::skDefaultGravity);
        VantorHurtHelper::RemoveContext(VantorHurtHelper::kPhysicContextGrounded);
        ReactionTree().Play(kHurtCue, mahAnims[strong ? VNHURTANIM_STRONG_KNOCKBACK_LOOP : VNHURTANIM_KNOCKBACK_LOOP],
                            kFlagsLoop, kTransition, kFlinchBlend, 0.0f, 1.0f, 1.0f, kFlinchLastWord);
        return 1;
    }
    // Clips whose end finishes the reaction. The named entries leave out the knockback loops,
    // which CheckLand ends by playing a landing clip.
    constexpr uint8_t kSwitchOnEnd[] = {0,
                                        1,
                                        2,
                                        3,
                                        4,
                                        5,
                                        6,
                                        7,
                                        VNHURTANIM_KNOCKBACK_LAND,
                                        VNHURTANIM_STRONG_KNOCKBACK_LAND,
                                        VNHURTANIM_RECOVERY_FROM_LOOP,
                                        VNHURTANIM_RECOVERY_FROM_LAND,
                                        VNHURTANIM_WALL_UP,
                                        VNHURTANIM_WALL_DOWN,
                                        VNHURTANIM_CEILING,
                                        VNHURTANIM_REPULSE};
    for (uint8_t anim : kSwitchOnEnd) {
        if (ended != kNoResourceHandle && ended == mahAnims[anim]) {
            SwitchModule();
            return 1;
        }
    }
    return 0;
}

// Works only while a flight loop plays, so a landing clip once started is not started again on the
// next update.
void VantorHurt::CheckLand()
{
    const bool strongLoop = IsPlaying(VNHURTANIM_STRONG_KNOCKBACK_LOOP);
    if (!strongLoop && !IsPlaying(VNHURTANIM_KNOCKBACK_LOOP))
        return;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kGroundProbe);
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // The flight goes on while the ground is over 0.2 away and the hero still moves. A speed below
    // about 0.03 (its square being 0.001) counts as landed too, so a hero caught on something does
    // not stay in the loop.
    if (ground.mfDistance > kInAirDistance && velocity.SquaredLength() > kStillSpeedSq)
        return;
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextGrounded);
    VantorHurtHelper::SetFriction(kLandFriction);
    const uint8_t landing = strongLoop ? VNHURTANIM_STRONG_KNOCKBACK_LAND : VNHURTANIM_KNOCKBACK_LAND;
    // A normal of at least 0.96 in y means a slope of up to about 16 degrees, where the landing
    // plays as it is. On steeper ground the hero is moved to the hit point and tilted to the
    // slope.
    if (ground.mNormal.y >= kFlatSlopeY) {
        ReactionTree().Play(kHurtCue, mahAnims[landing], kFlagsOnce, kTransition, kLandBlend, 0.0f, 1.0f, 1.0f,
                            kFlinchLastWord);
        return;
    }
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    BXMatrix3 slope;
    slope.FromUpAndWantedAt(ground.mNormal, ori.GetAt());
    TriggerPlayAndMoveAnim(landing, ground.mHitPos, slope);
}

void VantorHurt::EnterKnockbackRecovery(uint32_t)
{
    mbTransition = 0;
    // A recovery out of the loop comes after HandleAnimEnd has removed this context, so it is
    // added again here.
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextGrounded);
    PlayOverlay();
    PlayReaction(mucRecoveryAnim, kFlagsOnce);
}

// Combat may take over at any time, other recoveries only after the clip's transition event.
void VantorHurt::UpdateKnockbackRecovery(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt))
        return;
    if (mbTransition != 0)
        hero->CheckTransition(Vantor::CHECK_HURT_RECOVERY, dt);
}

// Takes the hero off the wall: he ends upright, a little in front of and below his position. From
// wall idle he faces along his forward axis, from a crawl along his up axis. The clip depends on
// whether he was heading up or down.
void VantorHurt::EnterWallHurt(uint32_t)
{
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    const uint8_t anim = (mbFromWallIdle != 0 || ori.GetAt().y >= 0.0f) ? VNHURTANIM_WALL_UP : VNHURTANIM_WALL_DOWN;
    const BXVector3 forward = VantorHurtHelper::FlatOrForward(mbFromWallIdle != 0 ? ori.GetAt() : ori.GetUp());
    const BXMatrix3 wanted = UprightFacing(forward);
    // Keeps gravity from pulling him away while the clip moves him to the target.
    VantorHurtHelper::SetGravity(BXVector3::sZero);
    // From (0, 10, 0) with forward (0, 0, 1) the target is (0, 9, 0.2).
    const BXVector3 target = position + forward * kWallForward - BXVector3(0.0f, kWallDrop, 0.0f);
    TriggerPlayAndMoveAnim(anim, target, wanted);
}

void VantorHurt::EnterCeilingHurt(uint32_t)
{
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    // Negating both right and up rolls the hero half a turn about his forward axis, so an up of
    // (0, -1, 0) becomes (0, 1, 0). Negating one alone would mirror him.
    BXMatrix3 turned = ori;
    turned.SetRow(BXMatrix3::kRightRow, -ori.GetRight());
    turned.SetRow(BXMatrix3::kUpRow, -ori.GetUp());
    TriggerPlayAndMoveAnim(VNHURTANIM_CEILING, position - BXVector3(0.0f, kCeilingDrop, 0.0f), turned);
    VantorHurtHelper::SetGravity(BXVector3::sZero);
}

void VantorHurt::EnterStunnedHurt(uint32_t)
{
    // A level out of range falls back to 0, which keeps the read inside the row. Level 3 reads
    // offset 32 + 3 * 4 = 44.
    const uint32_t level = mLastHit.setting1 < kStunLevelCount ? mLastHit.setting1 : 0;
    RestartTimer(TIMER_STUN, ReadTuning(kTuningStunByLevel + level * sizeof(float), 0.0f));
    PlayOverlay();
    PlayReaction(mLastHit.element == kElementShock ? VNHURTANIM_STUN_ELEMENT : VNHURTANIM_STUN, kFlagsLoop);
}

void VantorHurt::ExitStunnedHurt(uint32_t)
{
    // If the stun is left early, a timer still running would fire during a later reaction and end
    // it through SwitchModule.
    GLAPIGameObj::TimerStop(mauiTimers[TIMER_STUN]);
}

void VantorHurt::EnterRepulseHurt(uint32_t)
{
    mbTransition = 0;
    PlayOverlay();
    PlayReaction(VNHURTANIM_REPULSE, kFlagsRepulse);
}

void VantorHurt::EnterStumbleHurt(uint32_t)
{
    mbTransition = 0;
    PlayOverlay();
    PlayReaction(VNHURTANIM_STUMBLE, kFlagsRepulse);
}

// Offers the ways out in order and stops at the first one taken: combat at any time, recovery
// after the transition event, and a web rush if the hero allows that module.
void VantorHurt::UpdateTransitionHurt(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt))
        return;
    if (mbTransition != 0 && hero->CheckTransition(Vantor::CHECK_HURT_RECOVERY, dt))
        return;
    if (hero->IsModuleTransitionAllowed(static_cast<Vantor::VNModuleType_e>(kWebRushSelectorModule)))
        hero->GetWebRushSelector().AllowWebRush(dt);
}

void VantorHurt::TriggerPlayAndMoveAnim(uint8_t anim, const BXVector3& target, const BXMatrix3& ori)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The main tree brings the hero to the target and orientation while the reaction tree plays
    // the visible clip, so both have to start together.
    VantorHurtHelper::PlayAndMove(mAnimTree, mhOverlay, kTransition, target, ori);
    ReactionTree().Play(kHurtCue, mahAnims[anim], kFlagsOnce, kTransition, kReactionBlend, 0.0f, 1.0f, 0.0f,
                        kReactionLastWord);
}

// Ends a reaction by choosing the hero's next main module: combat already waiting, a ledge within
// reach, or else ground movement.
void VantorHurt::SwitchModule()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // A combat move set up during the reaction (an attack press) takes the
    // hero over: it has closed the combat input until it runs.
    if (hero->GetNextModule(Vantor::kMainSlot) == &hero->GetCombat())
        return;
    hero->GetCombat().SetHurtFlag(true);
    // Hurt on a ledge (or a perch on one), the hero gets back onto it.
    const bool onLedge = mpPreviousModule == &hero->GetLedgeRun() || mpPreviousModule == &hero->GetPerch();
    // A hero hurt on a ledge or perch may be up to 0.75 away to return to it; others must be
    // within 0.25, so a passing ledge does not catch them.
    const GameObjHandle ledge =
        LedgeRunManager::GetSpline(PlayerData::smHeroPos.GetRow(3), nullptr, onLedge ? kfLedgeRadius : kfNearLedge, 0,
                                   nullptr, nullptr, nullptr, kNoGameObjHandle);
    if (ledge != kNoGameObjHandle) {
        // The spline has to be set before the ledge run is requested, so that it starts on the
        // ledge just found.
        hero->GetLedgeRun().SetEntrySpline(ledge);
        hero->SafeSetNextMainModule(&hero->GetLedgeRun());
        return;
    }
    hero->SafeSetNextMainModule(&hero->GetGroundMove());
}
