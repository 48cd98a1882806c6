/*
 * Keeps a composite HUD's health bar and tech point text in step with the static values of
 * HealthManager and PlayerData. Init registers a single state whose step is Update, which polls
 * those values, finds the composite by the CRC of its name and sends it messages. The first
 * successful pass shows the composite and sends both values; later passes send only what differs
 * from the copies last recorded in the members.
 */
#include "Gamelogic/Sample/SampleHeroStats.h"

#include <cstddef>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/HUD/CompositeHUD.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"
#include "Gamelogic/Common/HUD/CompositeHUDProgressBar.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"

namespace {

constexpr uint32_t kShowState = 0;
constexpr uint32_t kTextUnits = 32;
constexpr char kTechFormat[] = "TECH %u";

// The composite's show-or-hide message: show, with its elements.
struct ShowMsg {
    // Three 32-bit words fill bytes 0 to 11, which puts the first field that counts at offset 12.
    uint32_t muiUnused[3] = {};
    uint32_t muiShow = 1;
    uint32_t muiElementsToo = 1;
};
// The progress bar's maximum and value messages, laid out as their
// records: the words before offset 12 are not read.
struct MaximumMsg {
    uint32_t muiUnused[3] = {};
    float mfMaximum = 0.0f;
    uint32_t muiWindowCRC = 0;
};
// The window CRC comes before the number here but after it in MaximumMsg, so the two records can't
// share a layout.
struct ValueMsg {
    uint32_t muiUnused[3] = {};
    uint32_t muiWindowCRC = 0;
    float mfValue = 0.0f;
    float mfTime = 0.0f;
    uint32_t muiAnimate = 0;
};
static_assert(offsetof(ShowMsg, muiShow) == 12 && offsetof(ShowMsg, muiElementsToo) == 16);
static_assert(offsetof(MaximumMsg, mfMaximum) == 12 && offsetof(MaximumMsg, muiWindowCRC) == 16);
static_assert(offsetof(ValueMsg, muiWindowCRC) == 12 && offsetof(ValueMsg, mfValue) == 16 &&
              offsetof(ValueMsg, mfTime) == 20 && offsetof(ValueMsg, muiAnimate) == 24);

} // namespace

SampleHeroStats::SampleHeroStats(const BaseArgs* args) : BaseLogic(1, args) {}

// The step function is registered before the state is requested, so the state has its Update when
// it is entered.
void SampleHeroStats::Init()
{
    SetStateFn(kShowState, static_cast<StepFn>(&SampleHeroStats::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kShowState, kExecutingSlot);
}

void SampleHeroStats::Update(float)
{
    if (gpAPILogic == nullptr)
        return;
    // The search is repeated on each update until the composite turns up, then the handle is kept.
    if (mhVitals == kNoGameObjHandle)
        mhVitals = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, BUCRCGenerate(samplehero::hud::kVitalsName));
    const uint32_t health = HealthManager::smuiCurrentHealth;
    const uint32_t maximum = HealthManager::smuiMaxHealth;
    const uint32_t techPoints = PlayerData::smPlayerInfo.muiTechPoints;
    // Shown once the composite is there and the hero's health is known.
    if (!mbShown) {
        // Returning with mbShown still false makes the next update try again.
        if (mhVitals == kNoGameObjHandle || maximum == 0)
            return;
        ShowMsg show;
        gpAPILogic->SendMessage(mhVitals, nullptr, CompositeHUD::kMsgShowOrHide, &show);
        // Runs while mbShown is still false, which forces the maximum out even if it equals the
        // recorded one; the bar is set at once, without a slide.
        ShowHealth(health, maximum, false);
        ShowTechPoints(techPoints);
        mbShown = true;
        return;
    }
    if (health != muiHealth || maximum != muiMaxHealth)
        ShowHealth(health, maximum, true);
    if (techPoints != muiTechPoints)
        ShowTechPoints(techPoints);
}

// The maximum goes out ahead of the value it bounds. A drop from 100 to 70 with the maximum
// unchanged sends only the value, sliding over kHealthSlideTime.
void SampleHeroStats::ShowHealth(uint32_t health, uint32_t maximum, bool slide)
{
    const uint32_t fill = BUCRCGenerate(samplehero::hud::kHealthFillWindow);
    if (maximum != muiMaxHealth || !mbShown) {
        // A bar without a maximum would divide by it: it keeps the one it has.
        if (maximum != 0) {
            MaximumMsg message;
            message.mfMaximum = float(maximum);
            message.muiWindowCRC = fill;
            gpAPILogic->SendMessage(mhVitals, nullptr, CompositeHUDProgressBar::kMsgSetMaximum, &message);
        }
        // Recorded even when it is zero and was not sent, so a zero doesn't count as a change
        // again on the next update, while a later return to 100 does and is sent.
        muiMaxHealth = maximum;
    }
    ValueMsg message;
    message.muiWindowCRC = fill;
    message.mfValue = float(health);
    message.mfTime = slide ? samplehero::hud::kHealthSlideTime : 0.0f;
    message.muiAnimate = slide ? 1u : 0u;
    gpAPILogic->SendMessage(mhVitals, nullptr, CompositeHUDProgressBar::kMsgSetValue, &message);
    muiHealth = health;
}

void SampleHeroStats::ShowTechPoints(uint32_t techPoints)
{
    // Recorded before the early returns below, so a text that could not be written is not tried
    // again until the points change.
    muiTechPoints = techPoints;
    if (gpAPIString == nullptr)
        return;
    char16_t text[kTextUnits] = {};
    const uint32_t length = gpAPIString->FormatCharString(text, kTextUnits, kTechFormat, techPoints);
    // A text that fills the buffer is dropped rather than shown cut short. The longest one, "TECH
    // 4294967295", takes 15 of the 32 units.
    if (length >= kTextUnits - 1)
        return;
    CompositeSetFormattedTextMsg message{text, length, 0, BUCRCGenerate(samplehero::hud::kTechWindow)};
    gpAPILogic->SendMessage(mhVitals, nullptr, CompositeHUDElem::kMsgSetFormattedText, &message);
}
