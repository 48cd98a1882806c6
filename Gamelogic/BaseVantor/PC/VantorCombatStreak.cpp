// The combat streak (the hit counter on the combat HUD: its rise with each
// hit, its decay along a half sine wave once no hit has come for a while,
// the HUD updates and the end-of-fight reward) and the fight's start and
// end bookkeeping.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// Defaults while the combat parameters are missing.
constexpr float kfDefaultStreakIncrement = 1.0f;
constexpr float kfDefaultDecayRate = 0.25f;
constexpr float kfDefaultTimerInterval = 1.0f;
// A streak above this counts as started.
constexpr float kfStreakStarted = 1e-6f;
// The decay wave: peak/2 + peak/2 sin(phase + rate t).
constexpr float kfDecayPhase = 1.6f;
constexpr float kfHalf = 0.5f;
// A decay target at or below this clears the stun of the enemies.
constexpr float kfStunClearStreak = 1.0f;
// The fight's highest streak earns a reward from this on.
constexpr float kfRewardStreak = 5.0f;
// The streak sound fades with this curve when stopped.
constexpr ADAPIStopHandleType kStreakSoundStop = static_cast<ADAPIStopHandleType>(1);
constexpr auto kStreakSoundCurve = static_cast<ADAPICurveInterpolation>(4);
constexpr float kfStreakSoundFade = 0.0f;
// Enemies within this distance (or flagged in combat) are still alive.
constexpr float kfAliveRange = 25.0f;
// One interval record: {u32 threshold, f32 interval}.
constexpr uint32_t kIntervalThreshold = 0;
constexpr uint32_t kIntervalValue = 4;
constexpr uint32_t kIntervalRecordSize = 8;

// The record goes out by address and size, so T must be laid out exactly as the receiver of this
// message id reads it. Without the logic API the record is silently dropped.
template <class T>
void PostRecord(GameObjHandle target, uint32_t id, const T& record)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(target, nullptr, id, &record, sizeof(record), ENGINE_STATE_CURRENT_PHASE);
}

bool AskByte(GameObjHandle target, uint32_t id)
{
    // Starting from 0 makes silence a no: a target that leaves the answer untouched counts the
    // same as a missing target or a missing logic API.
    uint8_t answer = 0;
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, &answer);
    return answer != 0;
}

} // namespace

float VantorCombat::GetCombatParam(uint32_t offset, float fallback) const
{
    return mpCombatParams != nullptr ? mpCombatParams->ReadField<float>(offset, fallback) : fallback;
}

// With allow, the present streak becomes the peak the decay wave falls from, and count is ignored.
// Without it the decay stops, its clock returns to zero and, if count is set, a hit is added.
// Allowing does not touch the clock; it relies on the reset made when decay was last forbidden or
// ran out.
void VantorCombat::AllowCombatStreakDecrementOverTime(bool allow, bool count)
{
    mbStreakDecayAllowed = allow ? 1 : 0;
    float& streak = mCombatHelper.mfCombatStreak;
    if (allow) {
        mfStreakDecayPeak = streak;
        StopStreakSound();
        return;
    }
    mfStreakDecayClock = 0.0f;
    if (!count)
        return;
    // A main target that is immune or behind a force field keeps the streak going without raising
    // it: 0 becomes 1, 7 stays 7. The return also leaves the fight's highest streak as it was.
    if (AskByte(mhMainTarget, kMsgIsImmune) || AskByte(mhMainTarget, kMsgIsForceFieldActive)) {
        if (streak <= kfStreakStarted)
            streak = 1.0f;
        streak = std::min(streak, kfMaxStreak);
        return;
    }
    streak = std::min(streak + GetCombatParam(kParamsStreakIncrement, kfDefaultStreakIncrement), kfMaxStreak);
    // Decay does not lower this maximum, so the reward follows the best moment of the fight and
    // not the streak left at its end.
    mfFightMaxStreak = std::max(mfFightMaxStreak, streak);
}

void VantorCombat::UpdateCombatStreakDecrementOverTime()
{
    if (mbStreakDecayAllowed == 0)
        return;
    mfStreakDecayClock += gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    const float rate = GetCombatParam(kParamsStreakDecayRate, kfDefaultDecayRate);
    const float half = mfStreakDecayPeak * kfHalf;
    // At clock 0 the sine is almost 1, so the wave starts at the peak. With a peak of 10 and the
    // default rate of 0.25 it passes 5 at a clock of about 6.2 and drops under 0.5 at about 10.6.
    const float target = half + half * std::sin(kfDecayPhase + rate * mfStreakDecayClock);
    float& streak = mCombatHelper.mfCombatStreak;
    // The wave can lower the streak but not raise it; a streak already under the wave stays where
    // it is.
    if (streak > target) {
        if (target <= kfStunClearStreak)
            ClearStunOnEnemies();
        streak = target;
        if (target < mCombatHelper.GetStreakThreshold())
            StopStreakSound();
    }
    // Under 0.5 the wave rounds to 0 and the decay ends, leaving the clock at zero for the next
    // one. The streak keeps its small remainder, which the HUD record truncates to 0.
    if (std::lround(target) == 0) {
        mbStreakDecayAllowed = 0;
        mfStreakDecayClock = 0.0f;
    }
}

void VantorCombat::UpdateCombatStreakHUD() const
{
    // The casts truncate, so a streak of 3.9 is shown as 3.
    const StreakHUD_MsgData record{static_cast<uint32_t>(mCombatHelper.mfCombatStreak),
                                   static_cast<uint32_t>(mCombatHelper.GetStreakThreshold())};
    PostRecord(HUDManager::smHudData[kCombatHUDEntry].object, kMsgStreakHUD, record);
}

void VantorCombat::HandleEndOfCombatMaxStreak()
{
    // A maximum of 7.8 posts a reward of 7, one of 4.9 posts nothing. It is cleared in both cases,
    // so a second call for the same fight pays nothing more.
    if (mfFightMaxStreak >= kfRewardStreak) {
        const uint32_t reward = static_cast<uint32_t>(mfFightMaxStreak);
        PostRecord(CurrencyManager::smhMyHandle, kMsgMaxStreakReward, reward);
    }
    mfFightMaxStreak = 0.0f;
}

// The interval table: {u16 offset from the field, u16 count} of
// {s32 threshold, f32 interval} records.
float VantorCombat::DetermineAppropriateTimerInterval() const
{
    // Both 16-bit halves of the table header have to lie inside the block before they are read.
    if (mpCombatParams == nullptr || !mpCombatParams->Covers(kParamsStreakIntervals, sizeof(uint32_t)))
        return kfDefaultTimerInterval;
    const uint16_t offset = mpCombatParams->ReadField<uint16_t>(kParamsStreakIntervals, 0);
    const uint16_t count = mpCombatParams->ReadField<uint16_t>(kParamsStreakIntervals + sizeof(uint16_t), 0);
    // The offset counts from the field itself, not from the start of the block.
    const size_t first = size_t{kParamsStreakIntervals} + offset;
    if (!mpCombatParams->Covers(first, size_t{count} * kIntervalRecordSize))
        return kfDefaultTimerInterval;
    float interval = kfDefaultTimerInterval;
    int32_t best = -1;
    // The highest threshold not above the streak wins, whatever the order of the records; of equal
    // thresholds the later one wins. With records (0, 2.0), (5, 1.5) and (10, 1.0) a streak of 7
    // gives 1.5. Negative thresholds are skipped, and without a match the default stays.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = first + size_t{i} * kIntervalRecordSize;
        const int32_t threshold = mpCombatParams->ReadField<int32_t>(record + kIntervalThreshold, -1);
        if (threshold < 0 || threshold < best || static_cast<float>(threshold) > mCombatHelper.mfCombatStreak)
            continue;
        best = threshold;
        interval = mpCombatParams->ReadField<float>(record + kIntervalValue, kfDefaultTimerInterval);
    }
    return interval;
}

void VantorCombat::NotifyCombatStarted()
{
    // Further calls during a fight must stop here, or they would wipe the highest streak reached
    // so far.
    if (PlayerData::smPlayerInfo.mbCombatStarted != 0)
        return;
    mfFightMaxStreak = 0.0f;
    PlayerData::smPlayerInfo.mbCombatStarted = 1;
    ActivateCombatGauge(true);
}

void VantorCombat::ActivateCombatGauge(bool on)
{
    const uint8_t record = on ? 1 : 0;
    PostRecord(HUDManager::smHudData[kCombatHUDEntry].object, kMsgActivateCombatGauge, record);
}

void VantorCombat::StopStreakSound()
{
    if (mhStreakSound == AudioUtil::kNoAudioHandle)
        return;
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStreakSoundStop, mhStreakSound, kfStreakSoundFade, kStreakSoundCurve);
    // Forgetting the handle lets the decay call this on each update below the threshold without
    // stopping the sound again.
    mhStreakSound = AudioUtil::kNoAudioHandle;
}

// Reaches just the enemies in the current candidate list, which GetCombatTargets gathers, not
// others nearby.
void VantorCombat::ClearStunOnEnemies()
{
    for (const CombatTargettingData& candidate : mCandidates) {
        if (!IsAlive(candidate.mhEnemy) || !GLAPIGameObj::IsActive(candidate.mhEnemy, nullptr))
            continue;
        PostSimpleMessage(candidate.mhEnemy, kMsgClearStun, ENGINE_STATE_CURRENT_PHASE);
    }
}

bool VantorCombat::CheckEnemiesAlive(uint32_t count) const
{
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    CombatTableManager::CombatTableSpecialiseTargetting query;
    // The query keeps a pointer to the local position, so hero has to outlive the search below.
    query.mpCentre = &hero;
    query.mfMaxRange = kfAliveRange;
    query.mfMinRange = 0.0f;
    query.miLimit = count > 0 ? static_cast<int32_t>(count) : 0;
    CombatTableManager::ProcessGetTargetInRange(query);
    // An exact match is asked for: finding more or fewer than count gives false.
    return query.muiFound == count;
}

// Either check can veto the end: checkCurrent while this is the main module, checkInCombat while
// the fight is still marked as started. Past both, the streak reward is settled and the end timer
// starts over.
void VantorCombat::CheckEndCombat(bool checkInCombat, bool, bool checkCurrent)
{
    if (checkCurrent && IsMainModule())
        return;
    if (checkInCombat && PlayerData::smPlayerInfo.mbCombatStarted != 0)
        return;
    HandleEndOfCombatMaxStreak();
    GLAPIGameObj::TimerReset(mauiTimers[TIMER_END_OF_COMBAT]);
    GLAPIGameObj::TimerStart(mauiTimers[TIMER_END_OF_COMBAT]);
}
