// The vigilante control's progression rules: the XP and AP bars and
// level-ups, the skill tracks, and the rewards from outside the missions
// (daily bonus, pass-by messages, play coins, the game's completion).
#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"
#include "Gamelogic/VNVigilante/HUD/VigilanteScreensStandIn.h"

namespace {

using Screens = VigilanteScreensStandIn;

constexpr uint32_t kXPWindow = 0x96869516u;
constexpr uint32_t kAPWindow = 0x8EFCD3C7u;
constexpr uint32_t kXPBar = 0xBB828365u;
constexpr uint32_t kAPBar = 0x49F8E5FBu;
constexpr uint32_t kAmountOfMaxText = 0xA3F58F0Du;
constexpr uint32_t kLevelWindow = 0x41FC3208u;
constexpr uint32_t kLevelText = 0x4E9F2142u;
constexpr uint32_t kGlowWindow = 0xC278BB4Du;
// Bar widths are shares of the level's maximum, from 0 to 1. A maximum of 0 is drawn as a full
// bar, which also keeps it out of the divisions.
constexpr float kFullBar = 1.0f;
constexpr float kEmptyBar = 0.0f;
constexpr float kPlainScale = 1.0f;
constexpr float kOpaque = 1.0f;
constexpr float kPercent = 100.0f;
constexpr uint32_t kUnlockText = 0x69F57158u;
constexpr uint32_t kUnlockTitle = 0x6F6BDDA3u;
// The first area whose level can be waited for; areas 0 and 1 are open from the start.
constexpr uint32_t kFirstUnlockArea = 2;

// Daily bonus.
constexpr uint8_t kFirstDayOfMonth = 1;
// The month itself is not compared, so any of these days may come before a 1st. The weekday test
// in CheckDailyBonus tells a real turn from a gap: from the 28th of a 31-day month to the 1st is
// four days, and the weekdays then do not follow on.
constexpr uint8_t kLastDaysOfMonth[] = {28, 29, 30, 31};
// Weekdays count from Sunday as 0 to Saturday as 6, so the step from 6 to 0 needs its own test.
constexpr uint8_t kSaturday = 6;
constexpr uint8_t kSunday = 0;
// The draw gives 0 to 4, so the last entry of kLootNames is not reached by the daily bonus.
constexpr uint32_t kBonusLootKinds = 5;
constexpr uint8_t kMaxLoot = 255;
constexpr uint32_t kBonusTitle = 0x71272C92u;
constexpr uint32_t kBonusFreeMissionText = 0x54AD8B83u;
constexpr uint32_t kBonusXPText = 0x889EBD1Du;
constexpr uint32_t kBonusXPLootText = 0x49730997u;
constexpr uint32_t kBonusLootText = 0xAE313948u;
// Indexed like muiLoot: the same number picks the count to raise and the name to show.
constexpr uint32_t kLootNames[VigilanteSaveData::kLootKindCount] = {0x9E96936Du, 0xE3D270ABu, 0x6A9689ABu,
                                                                    0x33729A46u, 0x1E624EA4u, 0xC179C65Au};

// Pass-by reward.
constexpr uint32_t kStreetPassTitle = 0xB82D2A7Bu;
constexpr uint32_t kStreetPassText = 0xA1DC71DCu;

// Play coins: coins spent by each option, and the percent each shows.
constexpr uint16_t kCoinsOfOption[VigilanteControl::kCoinOptionCount] = {1, 5, 10};
// For display only. BuyAP works out the gain from the level data's percent per coin, so the two
// agree when that value is 10: 5 coins give 50 percent.
constexpr uint32_t kPercentOfOption[VigilanteControl::kCoinOptionCount] = {10, 50, 100};
constexpr uint32_t kFullAPTitle = 0x35D05768u;
constexpr uint32_t kFullAPText = 0x39E045C4u;
constexpr uint32_t kTooFewCoinsText = 0x1242310Cu;
constexpr uint32_t kCoinQuestionTitle = 0xCAC7CD41u;
constexpr uint32_t kCoinQuestionText = 0x6CBB1F25u;
constexpr uint32_t kCoinAccept = 0xB3C5BBA9u;
constexpr uint32_t kCoinDecline = 0x73FFCBB9u;

// Skill point screen.
constexpr uint32_t kAPButtonName = 0xBD4FD2E6u;
constexpr uint32_t kXPButtonName = 0x75AB11CAu;
constexpr uint32_t kAPMarkerWindow = 0x786468F0u;
constexpr uint32_t kXPMarkerWindow = 0x433858B0u;

// Game completion.
constexpr uint32_t kGameCompleteTitle = 0x650CDDA3u;
constexpr uint32_t kGameCompleteText = 0x53D2BD3Du;

// Takes a signed 64-bit value so that products and sums reach the clamp before they can wrap:
// 70000 becomes 65535 and a negative value becomes 0.
uint16_t SaturatedU16(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

} // namespace

// The curve value is cut to a whole number. Zero, negative and NaN samples give 0, because
// converting a negative float to an unsigned type is undefined; callers that divide by the result
// must test for 0.
uint32_t VigilanteControl::GetAPMax(uint32_t level) const
{
    const float value = mAPCurve.Sample(static_cast<float>(level));
    return value > 0.0f ? static_cast<uint32_t>(value) : 0;
}

// Follows the same rule as GetAPMax. A result of 0 means the level needs no XP, which UpdateXP
// treats as a finished fill.
uint32_t VigilanteControl::GetXPNeeded(uint32_t level) const
{
    const float value = mXPCurve.Sample(static_cast<float>(level));
    return value > 0.0f ? static_cast<uint32_t>(value) : 0;
}

// Whole steps of five points, held at the last tier: 4 points give tier 0, 5 give 1, 14 give 2,
// and 15 or more give 3.
uint32_t VigilanteControl::GetTier(uint8_t points)
{
    return std::min<uint32_t>(points / kPointsPerTier, kTierCount);
}

// Returns a factor to multiply XP by, not a percentage. Tier 1 reads entry 0 of the table, so an
// entry of 25 there gives 1.25; without a tier the factor is 1.
float VigilanteControl::GetXPBonus() const
{
    const uint32_t tier = GetTier(mSaveData.muiExperienceTrack);
    if (tier == 0 || Args() == nullptr)
        return 1.0f;
    // A tier beyond the level data's table gives no bonus.
    const int32_t percent = ArgWord<int32_t>(*Args(), VigilanteControlArgs::kXPBonusOffset, tier - 1, 0);
    return 1.0f + static_cast<float>(percent) / kPercent;
}

// Unlike GetXPBonus this is the table's plain number, and 0 means no bonus.
int VigilanteControl::GetAPBonus() const
{
    const uint32_t tier = GetTier(mSaveData.muiActionPointTrack);
    if (tier == 0 || Args() == nullptr)
        return 0;
    return ArgWord<int32_t>(*Args(), VigilanteControlArgs::kAPReductionOffset, tier - 1, 0);
}

// The save data holds the end value as soon as a fill starts, so the count on screen has to come
// from muiShownXP until the fill is over.
uint16_t VigilanteControl::GetXPToShow() const
{
    return mbXPAnimating ? muiShownXP : mSaveData.muiExperience;
}

uint16_t VigilanteControl::GetAPToShow() const
{
    return mbAPAnimating ? muiShownAP : mSaveData.muiActionPoints;
}

// ---- bars ---------------------------------------------------------------------------------

void VigilanteControl::AddAP(unsigned int n)
{
    // During a running fill the count on screen is kept, so the gain worked out below spans what
    // is left of the old grant plus the new one.
    if (!mbAPAnimating)
        muiShownAP = mSaveData.muiActionPoints;
    // Saturated rather than wrapped: a long absence never takes AP away.
    const uint32_t sum = std::min<uint64_t>(uint64_t{mSaveData.muiActionPoints} + n, UINT16_MAX);
    // The level's maximum cuts the grant: with 45 AP, a maximum of 50 and n of 10, the sum of 55
    // is stored as 50 and the bar has 5 to gain.
    mSaveData.muiActionPoints = static_cast<uint16_t>(std::min(sum, GetAPMax(mSaveData.muiLevel)));
    miAPGain = int32_t{mSaveData.muiActionPoints} - int32_t{muiShownAP};
    // The tick timer starts at its limit, so the first update of the fill already plays a tick
    // instead of waiting a full interval.
    mfAPTick = kTickTime;
    if (miAPGain <= 0) {
        muiShownAP = mSaveData.muiActionPoints;
        return;
    }
    // UpdateAP also measures against the shown level while XP is filling; the starting width must
    // use the same scale or the bar would jump on its first step.
    const uint32_t max = GetAPMax(mucShownLevel != 0 && mbXPAnimating ? mucShownLevel : mSaveData.muiLevel);
    if (!mbAPAnimating)
        mfAPWidth = max != 0 ? static_cast<float>(muiShownAP) / static_cast<float>(max) : kFullBar;
    mbAPAnimating = true;
}

// The stored XP moves at once and the display follows in UpdateXP. One fill never passes the
// level's need; the rest waits in muiPendingXP. With 80 of 100 XP, adding 50 animates 20 and
// leaves 30 pending, which LevelUp hands back to this method for the next level.
void VigilanteControl::AddXP(unsigned int n)
{
    const uint16_t amount = static_cast<uint16_t>(std::min<unsigned int>(n, UINT16_MAX));
    // At the last level the amount is dropped and the XP is pinned to the need, so no fill starts
    // and LevelUp is not reached from here again.
    if (mSaveData.muiLevel == kMaxLevel) {
        mSaveData.muiExperience = SaturatedU16(GetXPNeeded(kMaxLevel));
        mbXPAnimating = false;
        return;
    }
    // A running fill has its target and speed fixed by muiExperience and muiAnimatedXP, so further
    // XP only queues until UpdateXP or LevelUp takes it up.
    if (mbXPAnimating) {
        muiPendingXP = SaturatedU16(int64_t{muiPendingXP} + amount);
        return;
    }
    muiShownXP = mSaveData.muiExperience;
    mucShownLevel = mSaveData.muiLevel;
    const uint32_t needed = GetXPNeeded(mSaveData.muiLevel);
    // The test before the subtraction keeps the unsigned gap from wrapping when the stored XP is
    // already at or above the need.
    const uint32_t gap = needed > mSaveData.muiExperience ? needed - mSaveData.muiExperience : 0;
    if (amount < gap) {
        muiAnimatedXP = amount;
    } else {
        // The cast loses nothing: in this branch the gap is at most amount, which fits 16 bits.
        muiAnimatedXP = static_cast<uint16_t>(gap);
        muiPendingXP = SaturatedU16(int64_t{muiPendingXP} + amount - gap);
    }
    mSaveData.muiExperience = static_cast<uint16_t>(mSaveData.muiExperience + muiAnimatedXP);
    mfXPWidth = needed != 0 ? static_cast<float>(muiShownXP) / static_cast<float>(needed) : kFullBar;
    mfXPTick = kTickTime;
    mbXPAnimating = true;
}

// Moves the bar one step towards the stored XP, then either levels up or takes up queued XP. The
// count on screen is derived from the width, so the two move together.
void VigilanteControl::UpdateXP(float dt)
{
    if (!mbXPAnimating)
        return;
    const uint32_t max = GetXPNeeded(mucShownLevel);
    const uint16_t xp = mSaveData.muiExperience;
    if (max == 0) {
        // Level data that needs no XP: the fill is complete at once.
        muiShownXP = xp;
        mfXPWidth = kFullBar;
    } else {
        // The speed is the fill's whole gain per unit of dt, so a fill takes about one second
        // whether it is large or small. From 80 to 100 of 100 the width goes from 0.8 to 1.0 at
        // 0.2 per second.
        mfXPWidth += static_cast<float>(muiAnimatedXP) / static_cast<float>(max) * dt;
        const float target = static_cast<float>(xp) / static_cast<float>(max);
        if (mfXPWidth <= target) {
            muiShownXP = static_cast<uint16_t>(static_cast<float>(max) * mfXPWidth);
        } else {
            // Snapping to the exact values matters: the count taken from the width is cut down and
            // could stop one short, and then the level-up test below would not match.
            mfXPWidth = target;
            muiShownXP = xp;
        }
    }
    Screens::SetBar(kXPBar, mfXPWidth);
    if (muiShownXP < xp) {
        mfXPTick += dt;
        if (mfXPTick > kTickTime) {
            PlaySound(SOUND_XP_TICK);
            mfXPTick = 0.0f;
        }
    } else {
        mbXPAnimating = false;
    }
    Screens::SetText(kXPWindow, kAmountOfMaxText, {muiShownXP, max});
    // AddXP stops a fill exactly at the need, so equality is enough to find a level-up. A need of
    // 0 with no stored XP passes as well. LevelUp takes over the pending XP, so nothing more is
    // done here.
    if (muiShownXP == max) {
        LevelUp(true);
        return;
    }
    if (!mbXPAnimating && muiPendingXP != 0) {
        const uint16_t pending = muiPendingXP;
        // Cleared before the call because AddXP adds its own remainder to this field; the old
        // amount would otherwise be counted twice.
        muiPendingXP = 0;
        AddXP(pending);
    }
}

// Raises the level by one, restarts the XP from 0, refills the AP and then feeds the surplus XP
// back in. It must not be called at the last level, where the 8-bit level would wrap to 0.
void VigilanteControl::LevelUp(bool withSound)
{
    BU_ASSERT(mSaveData.muiLevel < kMaxLevel, "no level above the last");
    ++mSaveData.muiLevel;
    mbLevelFlash = true;
    mfFlashTime = 0.0f;
    if (withSound)
        PlaySound(SOUND_LEVEL_UP);
    // Nothing is lost by the reset: XP beyond the old need was put in muiPendingXP when the fill
    // began.
    mSaveData.muiExperience = 0;
    mbXPAnimating = false;
    mfXPWidth = kEmptyBar;
    Screens::SetBar(kXPBar, kEmptyBar);
    Screens::SetText(kLevelWindow, kLevelText, {mSaveData.muiLevel});
    Screens::SetText(kXPWindow, kAmountOfMaxText, {0, GetXPNeeded(mSaveData.muiLevel)});
    // Has to follow the increment, since the new level is what gets compared with the next unlock.
    CheckLevelUp();
    // A new level refills the AP.
    muiShownAP = mSaveData.muiActionPoints;
    // The refill is shown as an ordinary AP fill from the old amount. With 12 AP and a new maximum
    // of 52, the bar starts at 12/52 and gains 40. If the new maximum is no higher than the old
    // AP, no fill is started.
    const uint32_t max = GetAPMax(mSaveData.muiLevel);
    mSaveData.muiActionPoints = SaturatedU16(max);
    miAPGain = int32_t{mSaveData.muiActionPoints} - int32_t{muiShownAP};
    if (miAPGain > 0) {
        mfAPWidth = max != 0 ? static_cast<float>(muiShownAP) / static_cast<float>(max) : kFullBar;
        mfAPTick = kTickTime;
        mbAPAnimating = true;
    }
    // The bar was emptied above and no further fill will come, so it is set full by hand. The
    // surplus is dropped and the XP pinned, matching what AddXP does at this level.
    if (mSaveData.muiLevel == kMaxLevel) {
        Screens::SetBar(kXPBar, kFullBar);
        muiPendingXP = 0;
        mSaveData.muiExperience = SaturatedU16(GetXPNeeded(kMaxLevel));
        return;
    }
    // The surplus may be enough for more levels. AddXP splits it again at the new need, so the
    // levels follow one after another, each with its own fill.
    if (muiPendingXP != 0) {
        const uint16_t pending = muiPendingXP;
        muiPendingXP = 0;
        AddXP(pending);
    }
}

// Steps the AP bar the way UpdateXP steps the XP bar, but reaching the maximum has no further
// effect. AddAP and LevelUp set the gain, the starting width and the flag that it runs on.
void VigilanteControl::UpdateAP(float dt)
{
    if (!mbAPAnimating)
        return;
    const uint32_t max = GetAPMax(mbXPAnimating ? mucShownLevel : mSaveData.muiLevel);
    const uint16_t ap = mSaveData.muiActionPoints;
    if (max == 0) {
        muiShownAP = ap;
        mfAPWidth = kFullBar;
    } else {
        // miAPGain is counted from the shown AP, so when AddAP extends a fill the remaining
        // stretch again takes about one second.
        mfAPWidth += static_cast<float>(miAPGain) / static_cast<float>(max) * dt;
        const float target = static_cast<float>(ap) / static_cast<float>(max);
        if (mfAPWidth <= target) {
            muiShownAP = static_cast<uint16_t>(static_cast<float>(max) * mfAPWidth);
        } else {
            // Lands on the exact stored amount, so that rounding cannot leave the fill running one
            // point short.
            mfAPWidth = target;
            muiShownAP = ap;
        }
    }
    Screens::SetBar(kAPBar, mfAPWidth);
    if (muiShownAP < ap) {
        mfAPTick += dt;
        if (mfAPTick > kTickTime) {
            PlaySound(SOUND_AP_TICK);
            mfAPTick = 0.0f;
        }
    } else {
        mbAPAnimating = false;
    }
    Screens::SetText(kAPWindow, kAmountOfMaxText, {muiShownAP, max});
}

void VigilanteControl::UpdateLevel(float dt)
{
    if (!mbLevelFlash)
        return;
    // The time before this frame is used, so the first call after LevelUp sees exactly 0 and turns
    // the glow on.
    const float t = mfFlashTime;
    if (t == 0.0f)
        Screens::ShowWindow(kGlowWindow, true);
    if (t <= kFlashTime) {
        // The slopes are matched to kFlashTime: at 0.5 the scale is 1.2 - 0.4 * 0.5 = 1.0 and the
        // alpha is 1 - 2 * 0.5 = 0. A change to one of these constants needs the others adjusted,
        // or the flash ends with a jump.
        Screens::SetScale(kLevelWindow, kFlashScale - kFlashScaleSlope * t);
        Screens::SetAlpha(kGlowWindow, kOpaque - kFlashAlphaSlope * t);
    } else {
        mbLevelFlash = false;
        Screens::SetScale(kLevelWindow, kPlainScale);
        Screens::ShowWindow(kGlowWindow, false);
        Screens::SetAlpha(kGlowWindow, kOpaque);
    }
    mfFlashTime += dt;
    Screens::SetText(kLevelWindow, kLevelText, {mbXPAnimating ? mucShownLevel : mSaveData.muiLevel});
}

// Takes the first area in table order that needs more than the current level, so it depends on the
// areas being listed by rising level. With none left the level stays 0, which cannot match after a
// level gain.
void VigilanteControl::ComputeNextUnlock()
{
    mucNextUnlockLevel = 0;
    muiNextUnlockName = 0;
    const unsigned count = Args() != nullptr ? Args()->GetAreaCount() : 0;
    for (unsigned i = kFirstUnlockArea; i < count; ++i) {
        const VigilanteAreaArgs* area = Args()->GetArea(i);
        if (area != nullptr && area->GetNeededLevel() > int32_t{mSaveData.muiLevel}) {
            // Held to the highest level so that a larger number in the level data does not wrap in
            // the 8-bit field.
            mucNextUnlockLevel = static_cast<uint8_t>(std::min<int32_t>(area->GetNeededLevel(), kMaxLevel));
            muiNextUnlockName = area->GetName();
            return;
        }
    }
}

// Equality is enough because LevelUp climbs one level at a time; a jump of several levels could
// pass the unlock without its message. The message is shown before ComputeNextUnlock, which
// overwrites the name it uses.
void VigilanteControl::CheckLevelUp()
{
    if (mSaveData.muiLevel == mucNextUnlockLevel) {
        Screens::ShowMessage(Screens::WINDOW_GENERAL, kUnlockTitle, kUnlockText, {muiNextUnlockName});
        mbMessageOpen = true;
        ComputeNextUnlock();
    }
    RedrawCurrentScreen();
}

void VigilanteControl::RedrawCurrentScreen()
{
    switch (GetCurrentState(0)) {
    case STATE_AREA_SELECTION:
        Screens::Draw(Screens::SCREEN_AREA_MAP);
        return;
    case STATE_MISSION_SELECTION:
        Screens::Draw(Screens::SCREEN_MISSION_LIST);
        return;
    case STATE_STYLE_SELECTION:
        Screens::Draw(Screens::SCREEN_STYLE_LIST);
        return;
    default:
        return;
    }
}

void VigilanteControl::ShowPlayerInfo()
{
    Screens::Draw(Screens::SCREEN_PLAYER_INFO);
    Screens::Draw(Screens::SCREEN_LOOT_BAR);
}

// ---- skill points ------------------------------------------------------------------------

void VigilanteControl::HandleSkillSelection(bool apTrack)
{
    // The first pick adds the point to a track and a pick of the other track moves it, so until
    // mbPointPlaced is cleared the two tracks gain one point in total. From 4 AP and 7 XP points,
    // picking AP gives 5 and 7, and then picking XP gives 4 and 8.
    if (GetCurrentState(0) != STATE_SKILL_POINT)
        return;
    // The same track twice would add a point without taking one back.
    if (mbPointPlaced && mbPointOnAPTrack == apTrack)
        return;
    uint8_t& chosen = apTrack ? mSaveData.muiActionPointTrack : mSaveData.muiExperienceTrack;
    uint8_t& other = apTrack ? mSaveData.muiExperienceTrack : mSaveData.muiActionPointTrack;
    // A full track is refused before anything changes, so a point already placed stays where it
    // is.
    if (chosen >= VigilanteSaveData::kMaxTrackPoints)
        return;
    PlaySound(SOUND_MOVE);
    ++chosen;
    SendToNamed(apTrack ? kAPButtonName : kXPButtonName, kMsgDeActivate, nullptr);
    Screens::ShowWindow(apTrack ? kAPMarkerWindow : kXPMarkerWindow, false);
    if (mbPointPlaced) {
        BU_ASSERT(other > 0, "a moved skill point comes from the other track");
        --other;
        SendToNamed(apTrack ? kXPButtonName : kAPButtonName, kMsgActivate, nullptr);
        Screens::ShowWindow(apTrack ? kXPMarkerWindow : kAPMarkerWindow, true);
    }
    // Worked out anew on each pick, so moving the point also withdraws a tier it had reached: in
    // the example above 5 sets the flag and 8 clears it.
    mbTierReached = chosen != 0 && chosen % kPointsPerTier == 0;
    mbPointPlaced = true;
    mbPointOnAPTrack = apTrack;
    Screens::Draw(Screens::SCREEN_SKILL_TRACKS);
}

// ---- rewards -----------------------------------------------------------------------------

void VigilanteControl::CheckDailyBonus()
{
    const SysTime now = Now();
    // This is a reference into the save block, not a copy. Once mLastSave is set to now further
    // down, last reads as now too, so the date comparisons have to come first.
    const SysTime& last = mSaveData.mLastSave;
    if (now.day == last.day)
        return;
    const bool nextWeekday = now.weekDay == last.weekDay + 1 || (last.weekDay == kSaturday && now.weekDay == kSunday);
    const bool monthTurned =
        now.day == kFirstDayOfMonth &&
        std::find(std::begin(kLastDaysOfMonth), std::end(kLastDaysOfMonth), last.day) != std::end(kLastDaysOfMonth) &&
        nextWeekday;
    // A missed day breaks the streak: from the 14th, the 15th carries on, while the 16th sets the
    // count back to 0.
    if (now.day != last.day + 1 && !monthTurned) {
        mSaveData.muiStreakDays = 0;
        return;
    }
    // The first day that follows on only starts the count and pays nothing. The next one finds a
    // streak of 1 and pays row 0.
    if (mSaveData.muiStreakDays == 0) {
        mSaveData.muiStreakDays = 1;
        return;
    }
    // Moving the date forward makes a second call on the same day return at the day test, so the
    // bonus is not paid twice.
    mSaveData.mLastSave = now;
    // A streak beyond the level data's rows gives no bonus.
    const VigilanteDailyBonusArgs* row =
        Args() != nullptr ? Args()->GetDailyBonus(mSaveData.muiStreakDays - 1u) : nullptr;
    const int64_t xp = row != nullptr ? int64_t{row->GetXPPerLevel()} * mSaveData.muiLevel : 0;
    if (xp > 0)
        AddXP(SaturatedU16(xp));
    const uint32_t k = MathUtil::smRandGen.Rand() % kBonusLootKinds;
    const int32_t loot = row != nullptr ? row->GetLootAmount() : 0;
    if (loot > 0) {
        // Saturated: a count near the top is not wrapped to a small one.
        uint8_t& count = mSaveData.muiLoot[k];
        count = static_cast<uint8_t>(std::min<int64_t>(int64_t{count} + loot, kMaxLoot));
        Screens::Draw(Screens::SCREEN_LOOT_BAR);
    }
    // Assigned rather than only set, so a row without a free mission also clears one left from
    // before.
    mbFreeMission = row != nullptr && row->IsFreeMission();
    // Must come before the streak advances, because the message looks up its row by the same
    // count. The level is still the one the XP was based on, since AddXP leaves level-ups to
    // UpdateXP.
    ShowDailyBonusMessage(static_cast<int>(k));
    // After the last day the count returns to 1, not 0, so the next day in a row pays row 0
    // without another unpaid starting day.
    mSaveData.muiStreakDays =
        mSaveData.muiStreakDays == VigilanteSaveData::kMaxStreakDays ? 1 : mSaveData.muiStreakDays + 1;
}

void VigilanteControl::ShowDailyBonusMessage(int lootIndex)
{
    PlaySound(SOUND_BONUS);
    const VigilanteDailyBonusArgs* row = Args() != nullptr && mSaveData.muiStreakDays > 0
                                             ? Args()->GetDailyBonus(mSaveData.muiStreakDays - 1u)
                                             : nullptr;
    const uint32_t streak = mSaveData.muiStreakDays;
    // Repeats the sum and the cap of CheckDailyBonus, so the number shown is the amount passed to
    // AddXP. The two must be changed together.
    const uint32_t xp = row != nullptr ? SaturatedU16(int64_t{row->GetXPPerLevel()} * mSaveData.muiLevel) : 0;
    const int32_t loot = row != nullptr ? row->GetLootAmount() : 0;
    const uint32_t amount = loot > 0 ? static_cast<uint32_t>(loot) : 0;
    // An index outside the table gives the name 0 instead of a read past its end.
    const uint32_t name =
        lootIndex >= 0 && static_cast<uint32_t>(lootIndex) < kLootKindCount ? kLootNames[lootIndex] : 0;
    // The cases run from the most special down: a free mission hides any XP or loot of the same
    // row, and a missing or empty row keeps the window's present text.
    if (row != nullptr && row->IsFreeMission())
        Screens::ShowMessage(Screens::WINDOW_DAILY_BONUS, kBonusTitle, kBonusFreeMissionText, {streak});
    else if (xp > 0 && amount == 0)
        Screens::ShowMessage(Screens::WINDOW_DAILY_BONUS, kBonusTitle, kBonusXPText, {streak, xp});
    else if (xp > 0)
        Screens::ShowMessage(Screens::WINDOW_DAILY_BONUS, kBonusTitle, kBonusXPLootText, {streak, xp, amount, name});
    else if (amount > 0)
        Screens::ShowMessage(Screens::WINDOW_DAILY_BONUS, kBonusTitle, kBonusLootText, {streak, amount, name});
    else
        Screens::ShowMessage(Screens::WINDOW_DAILY_BONUS, kBonusTitle, Screens::kKeepText, {});
    mbMessageOpen = true;
}

void VigilanteControl::CheckStreetPass()
{
    unsigned int n = 0;
    StreetPassControl::GetNbMessages(n);
    if (!StreetPassControl::IsBoxExist() || n == 0)
        return;
    // The reward grows with both level and messages: 10 XP per message at level 20 with 3 messages
    // gives 600. A negative value in the level data ends up as 0.
    const int64_t perMessage = Args() != nullptr ? Args()->GetXPPerStreetPass() : 0;
    // The count comes from outside: the product is saturated, not wrapped.
    const uint16_t xp = SaturatedU16(perMessage * mSaveData.muiLevel * int64_t{n});
    Screens::ShowMessage(Screens::WINDOW_STREETPASS, kStreetPassTitle, kStreetPassText, {n, xp});
    mbMessageOpen = true;
    PlaySound(SOUND_BONUS);
    AddXP(xp);
    // Rewarded once: the count is spent until the control has deleted them and read again.
    StreetPassControl::smuiNbMessage = 0;
    SendToNamed(StreetPassControl::kObjectName, StreetPassControl::kMsgRequestDeleteMessages, nullptr);
}

void VigilanteControl::HandlePlayCoinsSelection()
{
    // Only checks and asks; the coins are spent in BuyAP.
    if (mbLeaving)
        return;
    BU_ASSERT(muiCoinOption < kCoinOptionCount, "coin option within its list");
    PlaySound(SOUND_CONFIRM);
    const uint16_t coins = kCoinsOfOption[muiCoinOption];
    // Tested before the coins, so a player with full AP is told so and is not asked to pay for AP
    // that the maximum would cut off.
    if (mSaveData.muiActionPoints >= GetAPMax(mSaveData.muiLevel)) {
        PlaySound(SOUND_REFUSED);
        Screens::ShowMessage(Screens::WINDOW_GENERAL, kFullAPTitle, kFullAPText, {});
        mbMessageOpen = true;
        return;
    }
    if (muiPlayCoins < coins) {
        ShowMessage(kTooFewCoinsText);
        return;
    }
    Screens::ShowMessage(Screens::WINDOW_CHOICE, kCoinQuestionTitle, kCoinQuestionText,
                         {coins, kPercentOfOption[muiCoinOption], kCoinAccept, kCoinDecline});
    // The question sets this flag and leaves mbMessageOpen alone, so that its answer is not taken
    // for the closing of a plain message.
    mbCoinChoicePending = true;
    PlaySound(SOUND_INFORMATION);
}

void VigilanteControl::BuyAP()
{
    BU_ASSERT(muiCoinOption < kCoinOptionCount, "coin option within its list");
    // The option is read again here rather than kept from the question, so the selection must not
    // change while the question is open.
    const uint16_t coins = kCoinsOfOption[muiCoinOption];
    PlaySound(SOUND_COINS);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->UseGameCoin(muiPlayCoins, coins);
    // A negative value is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const uint64_t perCoin = Args() != nullptr ? static_cast<uint64_t>(std::max(Args()->GetAPPerCoin(), 0)) : 0;
    // The percentage of the maximum is multiplied out before the division, so small purchases keep
    // their share: 1 coin at 10 percent with a maximum of 45 gives 450 / 100 = 4, while dividing
    // first would give 0.
    const uint64_t gain = uint64_t{coins} * perCoin * GetAPMax(mSaveData.muiLevel) / static_cast<uint64_t>(kPercent);
    AddAP(static_cast<unsigned int>(std::min<uint64_t>(gain, UINT16_MAX)));
    ShowPlayerInfo();
    Screens::Draw(Screens::SCREEN_COIN_OPTIONS);
    mbDirty = true;
    CheckSave();
}

void VigilanteControl::ShowGameCompleteMessage()
{
    SendActions(VigilanteControlArgs::kGameCompleteActionsOffset);
    PlaySound(SOUND_INFORMATION);
    Screens::ShowMessage(Screens::WINDOW_GENERAL, kGameCompleteTitle, kGameCompleteText, {});
    mbMessageOpen = true;
    muiLastResult = kResultGameCompleteShown;
    mbDirty = true;
    // Without level data the unlock message still goes out, with item 0.
    uint32_t suit = Args() != nullptr ? Args()->GetSuitItem() : 0;
    SendToNamed(kUnlockablesManagerName, kMsgUnlockSuit, &suit);
    // Saved as it is: the block stays dirty, so the next save point commits it.
    if (SaveGameManager::IsAutoSave())
        SendSave();
}
