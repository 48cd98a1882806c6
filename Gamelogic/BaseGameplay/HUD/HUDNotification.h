// The in-game banner announcing rewards and progress: experience and
// web-tech earned, objectives, unlocked extras and new upgrade groups. Each
// notification goes into a ten-entry ring queue and they play one after
// another: list kinds slide up to three lines in and scroll them up, single
// kinds hold one line. Currency lines fill an experience bar and a full bar
// plays a level-up banner.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector4.h"

// Owns the queue, the text buffers and the window wrappers in fixed arrays, so a notification
// needs no allocation here. The getters expose the state without changing it.
class HUDNotification : public BaseLogic {
public:
    // The values index the icon, banner and title tables, so a new kind needs an entry in each of
    // them.
    enum Kind_e : uint8_t {
        KIND_CURRENCY = 0,
        KIND_OBJECTIVE = 1,
        KIND_UNLOCK = 2,
        KIND_NEW_UPGRADE = 3,
        // Doubles as the number of real kinds and as the mark for no kind chosen yet.
        KIND_NONE = 4,
    };
    static constexpr uint32_t kKindCount = KIND_NONE;

    // A queue entry; its text lives in one of the element's buffers.
    struct HUDNotificationData {
        // Experience the line adds to the bar; 0 for everything but experience lines.
        uint32_t value = 0;
        char16_t* text = nullptr;
        // Length in char16_t units. It must travel with the text, which may fill its buffer
        // without a terminator.
        uint32_t length = 0;
        uint8_t kind = KIND_NONE;
    };
    // From the objective tracker: the second word is the text.
    struct ShowObjective_MsgData {
        uint32_t unused;
        StringHandle text;
    };
    // From the unlockables and upgrade managers.
    struct HUDMassiveNotificationData {
        // Compared with the notification types in the source file; the message, not this field,
        // decides whether it is an unlock or an upgrade.
        uint32_t type;
    };

    // The numbers are not the playing order: a level-up runs 7, 10, 8, 9. Value 6 is unused, so
    // STATE_COUNT is 13 for twelve states.
    enum State_e : uint32_t {
        STATE_ARKEL_IN = 0,
        STATE_ARKEL_HIGHLIGHT = 1,
        STATE_TITLE_IN = 2,
        STATE_ITEM_SLIDE = 3,
        STATE_ITEM_WAIT = 4,
        STATE_ITEM_SCROLL = 5,
        STATE_LEVEL_UP_IN = 7,
        STATE_LEVEL_UP_WAIT = 8,
        STATE_LEVEL_UP_OUT = 9,
        STATE_LEVEL_UP_HIGHLIGHT = 10,
        STATE_ACTIVE = 11,
        STATE_OUT = 12,
        STATE_COUNT,
    };

    // Sizes both the ring and the set of text buffers, which keeps one buffer for each entry.
    static constexpr uint32_t kQueueSize = 10;
    static constexpr uint32_t kTextUnits = 64;
    static constexpr uint32_t kListLines = 3;

    // Experience to pass level L: base + step x L.
    static constexpr uint32_t kLevelBase = 2250;
    // Level 0 needs 2250, level 1 needs 2500 and level 4 needs 3250.
    static constexpr uint32_t kLevelStep = 250;

    static constexpr uint32_t kMsgAddXP = 0xD95DEA3Au;          // CurrencyManager::AddXP_MsgData
    static constexpr uint32_t kMsgAddWebTech = 0xB6E2DF81u;     // CurrencyManager::AddXP_MsgData
    static constexpr uint32_t kMsgShowObjective = 0x3A8E0B07u;  // ShowObjective_MsgData
    static constexpr uint32_t kMsgShowExtra = 0xD041D910u;      // HUDMassiveNotificationData
    static constexpr uint32_t kMsgShowNewUpgrade = 0x644136B4u; // HUDMassiveNotificationData
    static constexpr uint32_t kMsgReset = 0x2DE0D24Cu;

    // Windows.
    static constexpr uint32_t kRootName = 0x21F0E3CDu;
    static constexpr uint32_t kEmblemName = 0xC5EEF630u;
    static constexpr uint32_t kEmblemFrameName = 0xD96B8324u;
    static constexpr uint32_t kListLineNames[kListLines] = {0x45BF74A7u, 0xF8751869u, 0x25E3C1ECu};
    static constexpr uint32_t kSingleLineName = 0x513CFA8Cu;
    static constexpr uint32_t kCurrencyTitleName = 0x590A87B3u;
    static constexpr uint32_t kBarName = 0xE5DBA9BDu;
    static constexpr uint32_t kTitleBannerName = 0xEF5844C6u;

    // Arguments.
    static constexpr uint32_t kLineAlphasOffset = 12;
    static constexpr uint32_t kEmblemFadeInOffset = 16;
    static constexpr uint32_t kLineSlideInOffset = 20;
    static constexpr uint32_t kBannerOutOffset = 24;
    static constexpr uint32_t kLineScrollOffset = 28;
    static constexpr uint32_t kBarFillOffset = 32;
    static constexpr uint32_t kLevelUpFadeInOffset = 36;
    static constexpr uint32_t kLevelUpFadeOutOffset = 40;
    static constexpr uint32_t kLevelUpHoldOffset = 44;
    static constexpr uint32_t kListHoldOffset = 48;
    static constexpr uint32_t kTitleSlideInOffset = 52;
    static constexpr uint32_t kSingleHoldOffset = 56;

    explicit HUDNotification(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The need of this level alone, not a running total, so experience is reduced by it at each
    // level passed.
    static uint32_t LevelNeed(uint32_t level) { return kLevelBase + kLevelStep * level; }

    bool IsQueueEmpty() const { return mbQueueEmpty; }
    bool IsQueueFull() const { return mbQueueFull; }
    // Also 1 while a single line is shown, and the last count stays after a banner ends, until the
    // next title is in.
    uint32_t GetLineCount() const { return muiLineCount; }
    uint8_t GetCurrentKind() const { return muiCurrentKind; }
    uint32_t GetExperience() const { return muiExperience; }
    uint32_t GetLevel() const { return muiLevel; }
    float GetBarFraction() const { return mfBarFraction; }
    const AnimatedHUD& GetListLine(uint32_t slot) const;
    const AnimatedHUD& GetSingleLine() const { return mSingleLine; }
    const AnimatedHUD& GetBar() const { return mBar; }
    const AnimatedHUD& GetTitleBanner() const { return mTitleBanner; }
    const AnimatedHUD& GetEmblem() const { return mEmblem; }
    const HUD& GetRoot() const { return mRoot; }

private:
    struct Times {
        float emblemFadeIn = 0.0f;
        float lineSlideIn = 0.0f;
        float bannerOut = 0.0f;
        float lineScroll = 0.0f;
        float barFill = 0.0f;
        float levelUpFadeIn = 0.0f;
        float levelUpFadeOut = 0.0f;
        float levelUpHold = 0.0f;
        float listHold = 0.0f;
        float titleSlideIn = 0.0f;
        float singleHold = 0.0f;
    };

    // Queueing.
    char16_t* FreeBuffer();
    bool Queue(uint32_t value, char16_t* buffer, uint32_t length, uint8_t kind);
    void AddShowCurrency(const void* data, uint32_t value);
    void AddShowString(StringHandle text, uint8_t kind);
    void AddShowExtra(uint32_t type);
    void AddShowNewUpgrade(uint32_t type);
    HUDNotificationData Take();
    void Reset();

    // Windows and animations.
    void ReadArguments();
    void HideAll();
    void ResetPositions();
    // Releases the entry's buffer as well as showing its text, so the entry must not be used for
    // text afterwards.
    void SetLineText(AnimatedHUD& line, HUDNotificationData& entry);
    void AppearAlpha(AnimatedHUD& window, float time, bool backwards);
    void Slide(AnimatedHUD& window, const BXVector2& start, float time, bool backwards);
    void Highlight(AnimatedHUD& window);
    void StartBarFill(uint32_t value);
    void SetBarFraction();
    bool LevelUpDue() const;
    float Delta() const;
    // Static, because it depends only on the window's own flags and times.
    static bool Done(const AnimatedHUD& window);

    // States.
    void EnterArkelIn(uint32_t other);
    void UpdateArkelIn(float step);
    void EnterArkelHighlight(uint32_t other);
    void UpdateArkelHighlight(float step);
    void EnterTitleIn(uint32_t other);
    void UpdateTitleIn(float step);
    void EnterItemSlide(uint32_t other);
    void UpdateItemSlide(float step);
    void EnterItemWait(uint32_t other);
    void UpdateItemWait(float step);
    void EnterItemScroll(uint32_t other);
    void UpdateItemScroll(float step);
    void EnterLevelUpIn(uint32_t other);
    void UpdateLevelUpIn(float step);
    void EnterLevelUpHighlight(uint32_t other);
    void UpdateLevelUpHighlight(float step);
    void EnterLevelUpWait(uint32_t other);
    void UpdateLevelUpWait(float step);
    void EnterLevelUpOut(uint32_t other);
    void UpdateLevelUpOut(float step);
    void ExitLevelUpOut(uint32_t other);
    void EnterActive(uint32_t other);
    void UpdateActive(float step);
    void EnterOut(uint32_t other);
    void UpdateOut(float step);
    void ExitOut(uint32_t other);

    HUD mRoot;
    AnimatedHUD mEmblem;
    AnimatedHUD mEmblemFrame;
    // Index 0 is the top line. The windows change places after each scroll, so an index means a
    // position on screen, not a fixed window.
    AnimatedHUD maListLines[kListLines];
    AnimatedHUD mSingleLine;
    AnimatedHUD mCurrencyTitle;
    // Its width runs from 0 to 1 and shows the share of the current level.
    AnimatedHUD mBar;
    AnimatedHUD mTitleBanner;
    BXVector2 mvEmblemStart{0.0f, 0.0f};
    uint8_t muiCurrentKind = KIND_NONE;
    // Chosen from the kind when a banner starts; it decides between mSingleLine and the list in
    // the slide, hold and out states.
    bool mbSingleLine = false;
    uint32_t muiLineCount = 0;
    // Points at one of the two title members while a banner runs and is null after ExitOut.
    AnimatedHUD* mpTitleAnim = nullptr;
    // The line now sliding in, or null when EnterItemSlide added none.
    AnimatedHUD* mpSlidingLine = nullptr;
    uint32_t muiReadIndex = 0;
    uint32_t muiWriteIndex = 0;
    bool mbQueueFull = false;
    // Starts true, because equal indices alone could also mean a full ring.
    bool mbQueueEmpty = true;
    HUDNotificationData maQueue[kQueueSize];
    // A zero first character marks a buffer as free, so the zero initialiser makes all ten
    // available.
    char16_t maBuffers[kQueueSize][kTextUnits] = {};
    // Shared by the list hold, level-up hold and single hold; only one of these states runs at a
    // time, and each sets it on entry.
    float mfTimer = 0.0f;
    BXVector2 mavListStarts[kListLines];
    BXVector2 mvSingleStart{0.0f, 0.0f};
    BXVector2 mvTitleStart{0.0f, 0.0f};
    ResourceHandle mahListIcons[kKindCount] = {};
    ResourceHandle mahSingleIcons[kKindCount] = {};
    ResourceHandle mahBannerTextures[kKindCount] = {};
    StringHandle mahTitles[kKindCount] = {};
    // Progress within muiLevel, not the player's total. It may exceed the level's need until the
    // level-up takes that need off.
    uint32_t muiExperience = 0;
    uint32_t muiLevel = 0;
    float mfBarFraction = 0.0f;
    // Values of the shown lines by slot. Lines below the top have not been added to muiExperience
    // yet.
    uint32_t mauiLineValues[kListLines] = {};
    float mafLineAlpha[kListLines] = {};
    BXVector4 mvTitleTextColour{1.0f, 1.0f, 1.0f, 1.0f};
    // Holds back the end of a slide or scroll until the bar has caught up.
    bool mbBarFilling = false;
    Times mTimes;
};

BaseObject* GLInstanciateHUDNotification(const BaseArgs* args, uint32_t* first, uint32_t* second);
