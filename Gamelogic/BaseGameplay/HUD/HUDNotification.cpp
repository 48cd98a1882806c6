/*
 * Plays queued notifications one banner at a time through a state machine in a single state slot.
 * HandleMessage turns each request into a text buffer plus a ring entry, and Queue starts an idle
 * element. A banner brings in the emblem, then the title, then its lines, and EnterItemSlide is
 * the one place that takes entries out. Lines keep coming while the next entry has the same kind;
 * any other kind waits until ExitOut starts a new banner. Experience is added as a currency line
 * reaches the top, and a full bar detours through the level-up states before the list goes on.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDNotification.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kGroupMask = 0x4000;
constexpr uint32_t kSlot = 0;

// Curves of every animation, and the alpha curve of the line scroll.
constexpr uint32_t kCurveName = 0xA167F329u;
constexpr uint32_t kScrollAlphaCurveName = 0xB31213F3u;
// Fades start below zero: from -0.25 to 1 the span is 1.25, so its first fifth lies under zero
// alpha.
constexpr float kAlphaFrom = -0.25f;
constexpr float kSlideSpan = 1.0f;
constexpr float kHighlightScale = 1.1f;
// Time for one direction only; the pulse grows and shrinks, so it takes 0.15 in all.
constexpr float kHighlightHalfTime = 0.075f;
// From the top line to the bottom one, so newer lines look fainter until they scroll up.
constexpr float kDefaultLineAlphas[HUDNotification::kListLines] = {1.0f, 0.5f, 0.3f};
const BXVector4 kLevelUpTextColour(0.0f, 0.0f, 0.0f, 1.0f);

// Textures and titles by kind.
constexpr uint32_t kListIconNames[HUDNotification::kKindCount] = {0x547DD3A7u, 0xC67BCD51u, 0xF9AB722Eu, 0x547DD3A7u};
constexpr uint32_t kSingleIconNames[HUDNotification::kKindCount] = {0x69BA2329u, 0x42E70D4Au, 0x4B9C6D12u, 0x69BA2329u};
constexpr uint32_t kBannerTextureNames[HUDNotification::kKindCount] = {0x02C6D568u, 0xC67BCD51u, 0xF9AB722Eu,
                                                                       0x547DD3A7u};
// The currency entry is the text of the level-up banner, because currency lines use their own
// title window and leave mTitleBanner free.
constexpr uint32_t kTitleNames[HUDNotification::kKindCount] = {0x48822C7Cu, 0xF680D3E9u, 0xE15E8368u, 0xB5828BE0u};

// Unlock and upgrade texts by notification type.
constexpr uint32_t kTypeConceptArt = 19;
constexpr uint32_t kTypeBiography = 20;
constexpr uint32_t kTypeCombatUpgrades = 22;
constexpr uint32_t kTypeWebTechUpgrades = 23;
constexpr uint32_t kTypeSuit = 24;
constexpr uint32_t kTypeAudioEvidence = 25;
constexpr uint32_t kConceptArtText = 0x0C85999Fu;
constexpr uint32_t kBiographyText = 0xCAA1E980u;
constexpr uint32_t kSuitText = 0xCCC4CDCCu;
constexpr uint32_t kAudioEvidenceText = 0xCD376110u;
constexpr uint32_t kCombatUpgradesText = 0x8C74DD9Cu;
constexpr uint32_t kWebTechUpgradesText = 0x59240179u;
constexpr uint32_t kOtherText = 0xE9A474FAu;

// Positions of windows the package leaves at (0, 0).
const BXVector2 kDefaultTitlePos(0.3f, 0.05f);
// Slot order from top to bottom, matching maListLines.
const BXVector2 kDefaultLinePos[HUDNotification::kListLines] = {BXVector2(0.0f, 0.26f), BXVector2(0.0f, 0.46f),
                                                                BXVector2(0.0f, 0.65f)};

ResourceHandle FindResource(CMResourceTypes_e type, uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(type, name) : kNoResourceHandle;
}

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : HUDTxtChars::kNoString;
}

// The position is set and then read back, so the fallback applies only when both coordinates are
// exactly zero. A start of (0, 0.2) is kept, while (0, 0) is replaced.
void PlaceOrDefault(HUD& window, const BXVector2& start, const BXVector2& fallback)
{
    window.SetPos(start);
    const BXVector2 at = window.GetPos();
    if (at.x == 0.0f && at.y == 0.0f)
        window.SetPos(fallback);
}

// Kinds that show one line in mSingleLine and hold it; currency and unlock lines use the
// three-line list instead.
bool IsSingleKind(uint8_t kind)
{
    return kind == HUDNotification::KIND_OBJECTIVE || kind == HUDNotification::KIND_NEW_UPGRADE;
}

} // namespace

BaseObject* GLInstanciateHUDNotification(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDNotification>(args, first, second);
}

// Registers the enter, update and, for two states, exit handlers. Only the level-up fade and the
// final slide-out need an exit, since they hide windows and restore what the animations changed.
HUDNotification::HUDNotification(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    const auto state = [this](uint32_t id, StepFn update, TransitionFn enter, TransitionFn exit) {
        SetStateFn(id, update, enter, exit, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    };
    using N = HUDNotification;
    state(STATE_ARKEL_IN, static_cast<StepFn>(&N::UpdateArkelIn), static_cast<TransitionFn>(&N::EnterArkelIn), nullptr);
    state(STATE_ARKEL_HIGHLIGHT, static_cast<StepFn>(&N::UpdateArkelHighlight),
          static_cast<TransitionFn>(&N::EnterArkelHighlight), nullptr);
    state(STATE_TITLE_IN, static_cast<StepFn>(&N::UpdateTitleIn), static_cast<TransitionFn>(&N::EnterTitleIn), nullptr);
    state(STATE_ITEM_SLIDE, static_cast<StepFn>(&N::UpdateItemSlide), static_cast<TransitionFn>(&N::EnterItemSlide),
          nullptr);
    state(STATE_ITEM_WAIT, static_cast<StepFn>(&N::UpdateItemWait), static_cast<TransitionFn>(&N::EnterItemWait),
          nullptr);
    state(STATE_ITEM_SCROLL, static_cast<StepFn>(&N::UpdateItemScroll), static_cast<TransitionFn>(&N::EnterItemScroll),
          nullptr);
    state(STATE_LEVEL_UP_IN, static_cast<StepFn>(&N::UpdateLevelUpIn), static_cast<TransitionFn>(&N::EnterLevelUpIn),
          nullptr);
    state(STATE_LEVEL_UP_HIGHLIGHT, static_cast<StepFn>(&N::UpdateLevelUpHighlight),
          static_cast<TransitionFn>(&N::EnterLevelUpHighlight), nullptr);
    state(STATE_LEVEL_UP_WAIT, static_cast<StepFn>(&N::UpdateLevelUpWait),
          static_cast<TransitionFn>(&N::EnterLevelUpWait), nullptr);
    state(STATE_LEVEL_UP_OUT, static_cast<StepFn>(&N::UpdateLevelUpOut), static_cast<TransitionFn>(&N::EnterLevelUpOut),
          static_cast<TransitionFn>(&N::ExitLevelUpOut));
    state(STATE_ACTIVE, static_cast<StepFn>(&N::UpdateActive), static_cast<TransitionFn>(&N::EnterActive), nullptr);
    state(STATE_OUT, static_cast<StepFn>(&N::UpdateOut), static_cast<TransitionFn>(&N::EnterOut),
          static_cast<TransitionFn>(&N::ExitOut));
}

const AnimatedHUD& HUDNotification::GetListLine(uint32_t slot) const
{
    BU_ASSERT(slot < kListLines, "list line past the three lines");
    return maListLines[slot];
}

// The default alphas are written first, so they survive missing arguments or an array that does
// not fit. The times have no such defaults here: an absent field reads as 0, and without arguments
// they keep their initial zeros.
void HUDNotification::ReadArguments()
{
    for (uint32_t i = 0; i < kListLines; ++i)
        mafLineAlpha[i] = kDefaultLineAlphas[i];
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    // Three f32 alphas in a self-relative array; any other count keeps the defaults.
    const uint16_t offset = args->ReadField<uint16_t>(kLineAlphasOffset, 0);
    // The offset and the count are two 16-bit halves of one word. The offset counts from the word
    // itself, so with the word at 12 and an offset of 48 the alphas begin at byte 60.
    const uint16_t count = args->ReadField<uint16_t>(kLineAlphasOffset + sizeof(uint16_t), 0);
    const size_t first = size_t{kLineAlphasOffset} + offset;
    // Covers checks the whole array before any element is read.
    if (count == kListLines && args->Covers(first, kListLines * sizeof(float))) {
        for (uint32_t i = 0; i < kListLines; ++i)
            mafLineAlpha[i] = args->ReadField<float>(first + i * sizeof(float), kDefaultLineAlphas[i]);
    }
    const auto time = [args](uint32_t at) { return args->ReadField<float>(at, 0.0f); };
    mTimes.emblemFadeIn = time(kEmblemFadeInOffset);
    mTimes.lineSlideIn = time(kLineSlideInOffset);
    mTimes.bannerOut = time(kBannerOutOffset);
    mTimes.lineScroll = time(kLineScrollOffset);
    mTimes.barFill = time(kBarFillOffset);
    mTimes.levelUpFadeIn = time(kLevelUpFadeInOffset);
    mTimes.levelUpFadeOut = time(kLevelUpFadeOutOffset);
    mTimes.levelUpHold = time(kLevelUpHoldOffset);
    mTimes.listHold = time(kListHoldOffset);
    mTimes.titleSlideIn = time(kTitleSlideInOffset);
    mTimes.singleHold = time(kSingleHoldOffset);
}

// Binds the windows, then records their package positions and title colour before any animation
// can move or recolour them. Those saved values are what every later slide and reset returns to.
void HUDNotification::PostInit()
{
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    mRoot.Init(kRootName);
    mEmblem.Init(kEmblemName);
    mEmblemFrame.Init(kEmblemFrameName);
    for (uint32_t i = 0; i < kListLines; ++i)
        maListLines[i].Init(kListLineNames[i]);
    mSingleLine.Init(kSingleLineName);
    mCurrencyTitle.Init(kCurrencyTitleName);
    mBar.Init(kBarName);
    mTitleBanner.Init(kTitleBannerName);
    HideAll();
    mvEmblemStart = mEmblem.GetPos();
    for (uint32_t i = 0; i < kListLines; ++i) {
        mavListStarts[i] = maListLines[i].GetPos();
        mauiLineValues[i] = 0;
    }
    mvSingleStart = mSingleLine.GetPos();
    mvTitleStart = mTitleBanner.GetPos();
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        mahListIcons[kind] = FindResource(CM_RESOURCE_TEXTURE, kListIconNames[kind]);
        mahSingleIcons[kind] = FindResource(CM_RESOURCE_TEXTURE, kSingleIconNames[kind]);
        mahBannerTextures[kind] = FindResource(CM_RESOURCE_TEXTURE, kBannerTextureNames[kind]);
        mahTitles[kind] = FindString(kTitleNames[kind]);
    }
    ReadArguments();
    // The bar keeps its own copy of the player's progress within a level.
    muiExperience = PlayerData::smPlayerInfo.muiExperiencePoints;
    muiLevel = PlayerData::smPlayerInfo.muiExperienceLevel;
    // Experience at or below the need of its level stays there, so an exact match leaves a full
    // bar. With 5000 points at level 0, 2250 go to level 0 and 2500 to level 1, leaving 250 of
    // 2750 at level 2.
    while (muiExperience > LevelNeed(muiLevel)) {
        muiExperience -= LevelNeed(muiLevel);
        ++muiLevel;
    }
    SetBarFraction();
    mBar.SetWidth(mfBarFraction);
    // Kept because the level-up banner paints this same text black for a while.
    mvTitleTextColour = mTitleBanner.GetChild().GetColor();
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    // Starts idle; Queue sets the first state when a notification arrives.
    SetNextState(kNoState, kSlot);
}

// A known message without data is still reported as handled, but nothing is queued.
uint32_t HUDNotification::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAddXP:
    // Both messages carry the same data and become currency lines. Web-tech passes a value of 0,
    // so its line shows without moving the experience bar.
    case kMsgAddWebTech:
        if (data != nullptr)
            AddShowCurrency(data,
                            id == kMsgAddXP ? static_cast<const CurrencyManager::AddXP_MsgData*>(data)->muiValue : 0);
        return 1;
    case kMsgShowObjective:
        if (data != nullptr)
            AddShowString(static_cast<const ShowObjective_MsgData*>(data)->text, KIND_OBJECTIVE);
        return 1;
    case kMsgShowExtra:
        if (data != nullptr)
            AddShowExtra(static_cast<const HUDMassiveNotificationData*>(data)->type);
        return 1;
    case kMsgShowNewUpgrade:
        if (data != nullptr)
            AddShowNewUpgrade(static_cast<const HUDMassiveNotificationData*>(data)->type);
        return 1;
    case kMsgReset:
        Reset();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// A buffer counts as free when its first character is zero; there is no separate flag. SetLineText
// and Reset release buffers by writing that zero. There are as many buffers as queue entries, so a
// queue with room has one to give.
char16_t* HUDNotification::FreeBuffer()
{
    for (auto& buffer : maBuffers) {
        if (buffer[0] == 0)
            return buffer;
    }
    return nullptr;
}

// The caller must have checked mbQueueFull. The two indices are equal both when the ring is full
// and when it is empty, so the flags tell the cases apart. After ten entries from index 0 the
// write index wraps from 9 to 0, meets the read index and marks the ring full.
bool HUDNotification::Queue(uint32_t value, char16_t* buffer, uint32_t length, uint8_t kind)
{
    BU_ASSERT(!mbQueueFull && muiWriteIndex < kQueueSize, "writing into a full queue");
    maQueue[muiWriteIndex] = HUDNotificationData{value, buffer, length, kind};
    muiWriteIndex = (muiWriteIndex + 1) % kQueueSize;
    mbQueueFull = muiWriteIndex == muiReadIndex;
    mbQueueEmpty = false;
    // Only an idle element is started; a running banner finds the new entry itself in
    // EnterItemSlide, EnterItemScroll or ExitOut.
    if (GetNextState(kSlot) == kNoState)
        SetNextState(STATE_ARKEL_IN, kSlot);
    return true;
}

// The text lives in the sender's buffer: copied at once, never kept.
void HUDNotification::AddShowCurrency(const void* data, uint32_t value)
{
    const auto* currency = static_cast<const CurrencyManager::AddXP_MsgData*>(data);
    // Text longer than a buffer drops the whole notification rather than being cut.
    if (mbQueueFull || currency->muiLength > kTextUnits)
        return;
    char16_t* buffer = FreeBuffer();
    if (buffer == nullptr)
        return;
    // The copy adds no terminator, so a full 64-unit text is valid only together with its length.
    if (currency->muiLength != 0 && currency->mpText != nullptr)
        std::memcpy(buffer, currency->mpText, currency->muiLength * sizeof(char16_t));
    Queue(value, buffer, currency->muiLength, KIND_CURRENCY);
}

// Formats the string straight into the buffer. The returned length is capped at the buffer size,
// and with no string interface the line is queued with length 0. The value is 0 because only
// currency lines feed the bar.
void HUDNotification::AddShowString(StringHandle text, uint8_t kind)
{
    if (mbQueueFull)
        return;
    char16_t* buffer = FreeBuffer();
    if (buffer == nullptr)
        return;
    uint32_t length = 0;
    if (gpAPIString != nullptr)
        length = std::min(gpAPIString->FormatWString(buffer, kTextUnits, text), kTextUnits);
    Queue(0, buffer, length, kind);
}

// Types without a text of their own share kOtherText, so an unknown type still produces a line.
void HUDNotification::AddShowExtra(uint32_t type)
{
    uint32_t name = kOtherText;
    switch (type) {
    case kTypeConceptArt:
        name = kConceptArtText;
        break;
    case kTypeBiography:
        name = kBiographyText;
        break;
    case kTypeSuit:
        name = kSuitText;
        break;
    case kTypeAudioEvidence:
        name = kAudioEvidenceText;
        break;
    default:
        break;
    }
    AddShowString(FindString(name), KIND_UNLOCK);
}

// Unlike extras, new upgrades are a single-line kind, so each one gets its own banner.
void HUDNotification::AddShowNewUpgrade(uint32_t type)
{
    const uint32_t name = type == kTypeCombatUpgrades    ? kCombatUpgradesText
                          : type == kTypeWebTechUpgrades ? kWebTechUpgradesText
                                                         : kOtherText;
    AddShowString(FindString(name), KIND_NEW_UPGRADE);
}

// Returns a copy because the ring slot may be overwritten by the next Queue. The copied text
// pointer still refers to a buffer in use until SetLineText releases it.
HUDNotification::HUDNotificationData HUDNotification::Take()
{
    BU_ASSERT(!mbQueueEmpty, "taking a line from an empty queue");
    const HUDNotificationData entry = maQueue[muiReadIndex];
    muiReadIndex = (muiReadIndex + 1) % kQueueSize;
    mbQueueFull = false;
    mbQueueEmpty = muiReadIndex == muiWriteIndex;
    return entry;
}

// Drops everything waiting and goes idle. Buffers are released by hand because discarded entries
// never reach SetLineText. The experience and level already counted are kept.
void HUDNotification::Reset()
{
    SetNextState(kNoState, kSlot);
    muiReadIndex = 0;
    muiWriteIndex = 0;
    mbQueueFull = false;
    mbQueueEmpty = true;
    for (auto& buffer : maBuffers)
        buffer[0] = 0;
    HideAll();
    ResetPositions();
}

void HUDNotification::HideAll()
{
    mRoot.SetVisible(false);
    mEmblem.SetVisible(false);
    mEmblemFrame.SetVisible(false);
    for (AnimatedHUD& line : maListLines)
        line.SetVisible(false);
    mSingleLine.SetVisible(false);
    mCurrencyTitle.SetVisible(false);
    mBar.SetVisible(false);
    mTitleBanner.SetVisible(false);
}

// Emblem and frame share one position, as do the two title windows. This undoes the slides and
// scrolls of the last banner.
void HUDNotification::ResetPositions()
{
    mEmblem.SetPos(mvEmblemStart);
    mEmblemFrame.SetPos(mvEmblemStart);
    PlaceOrDefault(mTitleBanner, mvTitleStart, kDefaultTitlePos);
    PlaceOrDefault(mCurrencyTitle, mvTitleStart, kDefaultTitlePos);
    PlaceOrDefault(mSingleLine, mvSingleStart, kDefaultLinePos[0]);
    for (uint32_t i = 0; i < kListLines; ++i)
        PlaceOrDefault(maListLines[i], mavListStarts[i], kDefaultLinePos[i]);
}

// The text goes on the line's first child; then its buffer is free again.
void HUDNotification::SetLineText(AnimatedHUD& line, HUDNotificationData& entry)
{
    if (entry.text == nullptr)
        return;
    line.GetChild().SetString(entry.text, entry.length);
    entry.text[0] = 0;
}

// Without an engine interface the step is 0, so animations and the timers using it stand still.
float HUDNotification::Delta() const
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

// Ping-pong animations are done once their backward half has run too.
bool HUDNotification::Done(const AnimatedHUD& window)
{
    const uint32_t flags = window.GetFlags();
    const bool backHalfLeft = (flags & AnimatedHUD::kFlagPingPong) != 0 && (flags & AnimatedHUD::kFlagReverse) != 0;
    return window.GetTime() >= window.GetDuration() && !backHalfLeft;
}

// Fades a window together with its children, without moving it. Backwards plays the same ramp in
// reverse, which serves as the fade-out.
void HUDNotification::AppearAlpha(AnimatedHUD& window, float time, bool backwards)
{
    const ResourceHandle curve = FindResource(CM_RESOURCE_CURVE, kCurveName);
    uint32_t flags = AnimatedHUD::kFlagToChildren;
    if (backwards)
        flags |= AnimatedHUD::kFlagReverse;
    window.SetFlags(flags);
    window.AnimSetTiming(time, 0.0f);
    window.AnimSetAlpha(kAlphaFrom, 1.0f, curve);
    window.AnimReset();
}

// Moves a window in from one unit to its left while it fades in. A line resting at (0, 0.26)
// starts at (-1, 0.26); backwards, it leaves by the same path.
void HUDNotification::Slide(AnimatedHUD& window, const BXVector2& start, float time, bool backwards)
{
    const ResourceHandle curve = FindResource(CM_RESOURCE_CURVE, kCurveName);
    window.SetFlags(backwards ? uint32_t{AnimatedHUD::kFlagReverse} : 0u);
    window.AnimSetTiming(time, 0.0f);
    window.AnimSetTranslation(start + BXVector2(-kSlideSpan, 0.0f), start, curve, curve);
    window.AnimSetAlpha(kAlphaFrom, 1.0f, curve);
    window.AnimReset();
}

// The pulse is measured from the current size and comes back to it, so it can be repeated without
// the window growing.
void HUDNotification::Highlight(AnimatedHUD& window)
{
    const BXVector2 size = window.GetSize();
    window.SetFlags(AnimatedHUD::kFlagPingPong);
    window.AnimSetTiming(kHighlightHalfTime, 0.0f);
    window.AnimSetCenteredScaling(size, size * kHighlightScale, kNoResourceHandle, kNoResourceHandle);
    window.AnimReset();
}

// The need is at least 2250, so the division is never by zero. Experience beyond the need is
// clamped to exactly 1, the value LevelUpDue compares with.
void HUDNotification::SetBarFraction()
{
    const float need = static_cast<float>(LevelNeed(muiLevel));
    mfBarFraction = std::clamp(static_cast<float>(muiExperience) / need, 0.0f, 1.0f);
}

// Experience is counted at once and only the bar window lags behind. The bar's width is the
// fraction itself; its height stays the same. Callers must pass each line's value once, or it
// would be counted twice.
void HUDNotification::StartBarFill(uint32_t value)
{
    muiExperience += value;
    SetBarFraction();
    const BXVector2 size = mBar.GetSize();
    mBar.SetFlags(0);
    mBar.AnimSetTiming(mTimes.barFill, 0.0f);
    mBar.AnimSetScaling(size, BXVector2(mfBarFraction, size.y), kNoResourceHandle, kNoResourceHandle);
    mBar.AnimReset();
    mbBarFilling = true;
}

// Reads the window's width, not mfBarFraction, so a level-up waits until the fill has finished.
// The exact comparison works because the end of a fill sets the width to the clamped fraction.
bool HUDNotification::LevelUpDue() const
{
    return muiCurrentKind == KIND_CURRENCY && mBar.GetWidth() == 1.0f;
}

// Sets up the whole banner for the kind of the next entry. It only looks at that entry and leaves
// it queued, so EnterItemSlide can take it once emblem and title are in place.
void HUDNotification::EnterArkelIn(uint32_t)
{
    if (mbQueueEmpty) {
        SetNextState(kNoState, kSlot);
        return;
    }
    HideAll();
    ResetPositions();
    AppearAlpha(mEmblem, mTimes.emblemFadeIn, false);
    AppearAlpha(mEmblemFrame, mTimes.emblemFadeIn, false);
    mRoot.SetVisible(true);
    mEmblem.SetVisible(true);
    mEmblemFrame.SetVisible(true);
    mBar.SetVisible(true);
    muiCurrentKind = maQueue[muiReadIndex].kind;
    BU_ASSERT(muiCurrentKind < kKindCount, "a queued line without a kind");
    mbSingleLine = IsSingleKind(muiCurrentKind);
    for (AnimatedHUD& line : maListLines)
        line.SetTexture(mahListIcons[muiCurrentKind]);
    mSingleLine.SetTexture(mahSingleIcons[muiCurrentKind]);
    mTitleBanner.SetTexture(mahBannerTextures[muiCurrentKind]);
    HUD title = mTitleBanner.GetChild();
    // Set for currency too, although its title is another window: this prepares the text a
    // level-up will show.
    title.SetTextUppercase(mahTitles[muiCurrentKind]);
    title.SetColor(mvTitleTextColour, false);
}

void HUDNotification::UpdateArkelIn(float)
{
    const float dt = Delta();
    mEmblem.AnimUpdate(dt);
    mEmblemFrame.AnimUpdate(dt);
    if (Done(mEmblem) && Done(mEmblemFrame))
        SetNextState(STATE_ARKEL_HIGHLIGHT, kSlot);
}

void HUDNotification::EnterArkelHighlight(uint32_t)
{
    Highlight(mEmblem);
    Highlight(mEmblemFrame);
}

void HUDNotification::UpdateArkelHighlight(float)
{
    const float dt = Delta();
    mEmblem.AnimUpdate(dt);
    mEmblemFrame.AnimUpdate(dt);
    if (Done(mEmblem) && Done(mEmblemFrame))
        SetNextState(STATE_TITLE_IN, kSlot);
}

void HUDNotification::EnterTitleIn(uint32_t)
{
    // Remembered so that the same window is faded out again in EnterOut.
    mpTitleAnim = muiCurrentKind == KIND_CURRENCY ? &mCurrencyTitle : &mTitleBanner;
    Slide(*mpTitleAnim, mvTitleStart, mTimes.titleSlideIn, false);
    mpTitleAnim->SetVisible(true);
}

void HUDNotification::UpdateTitleIn(float)
{
    mpTitleAnim->AnimUpdate(Delta());
    if (!Done(*mpTitleAnim))
        return;
    // Must be zero before ITEM_SLIDE, which uses the count as the slot of the next line.
    muiLineCount = 0;
    SetNextState(STATE_ITEM_SLIDE, kSlot);
}

// Brings in one line per entry, or decides where to go when no line may be added. A due level-up
// comes first, so later lines do not slide in over a full bar.
void HUDNotification::EnterItemSlide(uint32_t)
{
    // Cleared first, because the branches below leave without a line and UpdateItemSlide checks
    // for that.
    mpSlidingLine = nullptr;
    if (LevelUpDue()) {
        SetNextState(STATE_LEVEL_UP_IN, kSlot);
        return;
    }
    if (muiLineCount > 0 && mbSingleLine) {
        SetNextState(STATE_ACTIVE, kSlot);
        return;
    }
    // An entry of another kind is left in the queue, since this banner's icon and title belong to
    // the current kind. A fourth line of the same kind also waits, until a scroll frees a slot.
    if (mbQueueEmpty || muiLineCount == kListLines || maQueue[muiReadIndex].kind != muiCurrentKind) {
        SetNextState(mbSingleLine ? STATE_ACTIVE : STATE_ITEM_WAIT, kSlot);
        return;
    }
    HUDNotificationData entry = Take();
    const uint32_t slot = muiLineCount;
    AnimatedHUD& line = mbSingleLine ? mSingleLine : maListLines[slot];
    const BXVector2 start = mbSingleLine ? mvSingleStart : mavListStarts[slot];
    SetLineText(line, entry);
    mauiLineValues[slot] = entry.value;
    // Slides in to the line's own final alpha.
    Slide(line, start, mTimes.lineSlideIn, false);
    line.AnimSetAlpha(kAlphaFrom, mbSingleLine ? 1.0f : mafLineAlpha[slot],
                      FindResource(CM_RESOURCE_CURVE, kCurveName));
    // Slide already reset the animation with a final alpha of 1, so it is reset again after the
    // change.
    line.AnimReset();
    line.SetVisible(true);
    mpSlidingLine = &line;
    // Only the top line feeds the bar now. Lines below keep their value in mauiLineValues until
    // EnterItemScroll moves them to the top.
    if (muiCurrentKind == KIND_CURRENCY && muiLineCount == 0)
        StartBarFill(entry.value);
    ++muiLineCount;
}

void HUDNotification::UpdateItemSlide(float)
{
    if (mpSlidingLine == nullptr)
        return;
    const float dt = Delta();
    mpSlidingLine->AnimUpdate(dt);
    if (mbBarFilling) {
        mBar.AnimUpdate(dt);
        if (Done(mBar)) {
            // Ends on the exact fraction instead of whatever the last animation step gave.
            mbBarFilling = false;
            mBar.SetWidth(mfBarFraction);
        }
    }
    if (!Done(*mpSlidingLine) || mbBarFilling)
        return;
    // The next state is this same state, so the transition is forced to run EnterItemSlide again
    // for the following line.
    SetNextState(STATE_ITEM_SLIDE, kSlot);
    gpAPILogic->ForceConcurrentStateTransition(kSlot);
}

void HUDNotification::EnterItemWait(uint32_t)
{
    mfTimer = mTimes.listHold;
}

// Counts with the step passed in, where the other timers use Delta().
void HUDNotification::UpdateItemWait(float step)
{
    mfTimer -= step;
    if (mfTimer <= 0.0f)
        SetNextState(STATE_ITEM_SCROLL, kSlot);
}

// Fills a free slot before scrolling, so the list stays as full as the queue allows. With two
// lines shown and a third of the same kind waiting, that line slides in and the hold starts again.
void HUDNotification::EnterItemScroll(uint32_t)
{
    if (LevelUpDue()) {
        SetNextState(STATE_LEVEL_UP_IN, kSlot);
        return;
    }
    if (!mbQueueEmpty && maQueue[muiReadIndex].kind == muiCurrentKind && muiLineCount < kListLines) {
        SetNextState(STATE_ITEM_SLIDE, kSlot);
        return;
    }
    const ResourceHandle curve = FindResource(CM_RESOURCE_CURVE, kCurveName);
    const ResourceHandle alphaCurve = FindResource(CM_RESOURCE_CURVE, kScrollAlphaCurveName);
    for (uint32_t i = 1; i < muiLineCount; ++i) {
        AnimatedHUD& line = maListLines[i];
        line.SetFlags(0);
        line.AnimSetTiming(mTimes.lineScroll, 0.0f);
        // Each line heads for the place and alpha of the one above: with the default alphas, the
        // middle line goes from 0.5 to 1 and the bottom one from 0.3 to 0.5.
        line.AnimSetTranslation(line.GetPos(), maListLines[i - 1].GetPos(), curve, curve);
        line.AnimSetAlpha(line.GetAlpha(), mafLineAlpha[i - 1], alphaCurve);
        line.AnimReset();
    }
    // The top line fades out in half the time.
    AppearAlpha(maListLines[0], mTimes.lineScroll * 0.5f, true);
    // The second line is about to become the top one, so its value is counted now. A last line
    // scrolling away has nothing behind it and starts no fill.
    if (muiCurrentKind == KIND_CURRENCY && muiLineCount > 1)
        StartBarFill(mauiLineValues[1]);
}

void HUDNotification::UpdateItemScroll(float)
{
    const float dt = Delta();
    bool done = true;
    for (uint32_t i = 0; i < muiLineCount; ++i) {
        maListLines[i].AnimUpdate(dt);
        done = done && Done(maListLines[i]);
    }
    if (mbBarFilling) {
        mBar.AnimUpdate(dt);
        if (Done(mBar)) {
            mbBarFilling = false;
            mBar.SetWidth(mfBarFraction);
        }
    }
    if (!done || mbBarFilling)
        return;
    BU_ASSERT(muiLineCount > 0 && muiLineCount <= kListLines, "scrolling without lines");
    // From here the count is also the index of the slot that has just become free.
    --muiLineCount;
    SetNextState(muiLineCount == 0 ? STATE_ACTIVE : STATE_ITEM_WAIT, kSlot);
    // The old top line goes to the free slot at the bottom, hidden.
    AnimatedHUD top = maListLines[0];
    top.SetVisible(false);
    top.SetAlpha(1.0f, true);
    top.SetPos(mavListStarts[muiLineCount]);
    // The windows rotate so that index 0 stays the top line. With A, B and C shown, the order
    // becomes B, C, A, and A waits hidden at the third position for the next text. The values move
    // along with their lines.
    for (uint32_t i = 0; i < muiLineCount; ++i) {
        maListLines[i] = maListLines[i + 1];
        mauiLineValues[i] = mauiLineValues[i + 1];
    }
    maListLines[muiLineCount] = top;
    mauiLineValues[muiLineCount] = 0;
}

// Reuses the title banner, whose texture and text were set for the currency kind in EnterArkelIn.
void HUDNotification::EnterLevelUpIn(uint32_t)
{
    AppearAlpha(mTitleBanner, mTimes.levelUpFadeIn, false);
    mTitleBanner.SetVisible(true);
    mTitleBanner.GetChild().SetColor(kLevelUpTextColour, false);
}

void HUDNotification::UpdateLevelUpIn(float)
{
    mTitleBanner.AnimUpdate(Delta());
    if (Done(mTitleBanner))
        SetNextState(STATE_LEVEL_UP_HIGHLIGHT, kSlot);
}

void HUDNotification::EnterLevelUpHighlight(uint32_t)
{
    Highlight(mTitleBanner);
}

void HUDNotification::UpdateLevelUpHighlight(float)
{
    mTitleBanner.AnimUpdate(Delta());
    if (Done(mTitleBanner))
        SetNextState(STATE_LEVEL_UP_WAIT, kSlot);
}

// Takes the passed level's need off and keeps the rest. At level 2, 2900 experience against 2750
// leaves 150, and the bar shows 150 of 3000, or 0.05. If the rest still fills the bar,
// EnterItemScroll finds another level-up due.
void HUDNotification::EnterLevelUpWait(uint32_t)
{
    mfTimer = mTimes.levelUpHold;
    ++muiLevel;
    const uint32_t passed = LevelNeed(muiLevel - 1);
    muiExperience = muiExperience > passed ? muiExperience - passed : 0;
    SetBarFraction();
    mBar.SetWidth(mfBarFraction);
}

void HUDNotification::UpdateLevelUpWait(float)
{
    mfTimer -= Delta();
    if (mfTimer <= 0.0f)
        SetNextState(STATE_LEVEL_UP_OUT, kSlot);
}

void HUDNotification::EnterLevelUpOut(uint32_t)
{
    AppearAlpha(mTitleBanner, mTimes.levelUpFadeOut, true);
}

void HUDNotification::UpdateLevelUpOut(float)
{
    mTitleBanner.AnimUpdate(Delta());
    // Goes on in ITEM_SCROLL, not ITEM_SLIDE; its enter handler checks for a further level-up and
    // for waiting lines before it scrolls.
    if (Done(mTitleBanner))
        SetNextState(STATE_ITEM_SCROLL, kSlot);
}

void HUDNotification::ExitLevelUpOut(uint32_t)
{
    mTitleBanner.SetVisible(false);
    mTitleBanner.GetChild().SetColor(mvTitleTextColour, false);
}

// A list has already had its hold in ITEM_WAIT, so its timer is 0 and it leaves on the first
// update.
void HUDNotification::EnterActive(uint32_t)
{
    mfTimer = mbSingleLine ? mTimes.singleHold : 0.0f;
}

void HUDNotification::UpdateActive(float)
{
    mfTimer -= Delta();
    if (mfTimer <= 0.0f)
        SetNextState(STATE_OUT, kSlot);
}

// Emblem and frame slide out while title and lines fade where they are, all over the same time.
void HUDNotification::EnterOut(uint32_t)
{
    Slide(mEmblem, mvEmblemStart, mTimes.bannerOut, true);
    Slide(mEmblemFrame, mvEmblemStart, mTimes.bannerOut, true);
    if (mpTitleAnim != nullptr)
        AppearAlpha(*mpTitleAnim, mTimes.bannerOut, true);
    if (mbSingleLine) {
        AppearAlpha(mSingleLine, mTimes.bannerOut, true);
        return;
    }
    for (uint32_t i = 0; i < muiLineCount; ++i)
        AppearAlpha(maListLines[i], mTimes.bannerOut, true);
}

void HUDNotification::UpdateOut(float)
{
    const float dt = Delta();
    mEmblem.AnimUpdate(dt);
    mEmblemFrame.AnimUpdate(dt);
    if (mpTitleAnim != nullptr)
        mpTitleAnim->AnimUpdate(dt);
    if (mbSingleLine)
        mSingleLine.AnimUpdate(dt);
    for (uint32_t i = 0; i < muiLineCount && !mbSingleLine; ++i)
        maListLines[i].AnimUpdate(dt);
    // The title and lines need no check of their own, because they share the emblem's duration.
    if (Done(mEmblem) && Done(mEmblemFrame))
        SetNextState(kNoState, kSlot);
}

// Hides before moving, so the jump back to the start positions is not seen. A waiting entry
// replaces the idle state with a new banner.
void HUDNotification::ExitOut(uint32_t)
{
    HideAll();
    ResetPositions();
    mpTitleAnim = nullptr;
    if (!mbQueueEmpty)
        SetNextState(STATE_ARKEL_IN, kSlot);
}
