// The front end's extras menu: five choices that open the galleries of
// unlocked content and the credits, a badge for each kind of content with
// something new, and one save of the persistent data on the way back to the
// main menu when a gallery has marked something as seen.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUDExtras_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };
    enum Badge_e : uint32_t {
        BADGE_SUIT = 0,
        BADGE_AUDIOEVIDENCE = 1,
        BADGE_BIO = 2,
        BADGE_ART = 3,
        BADGE_COUNT = 4,
    };
    static constexpr uint32_t kChoiceCount = 5;

    static constexpr uint32_t kPanelName = 0xA482F07Bu;
    static constexpr uint32_t kHighlightName = 0x36160742u;
    static constexpr uint32_t kChoiceNames[kChoiceCount] = {0x0DB72D95u, 0x7A29FF65u, 0xE18CB30Au, 0x95145A85u,
                                                            0x0EB116EAu};
    static constexpr uint32_t kBadgeNames[BADGE_COUNT] = {0xA832E70Du, 0x81FA53FFu, 0x2F92C26Eu, 0xD26B3A1Bu};
    static constexpr uint32_t kAreaNames[kChoiceCount] = {0x33E84FD8u, 0xC1BFA220u, 0x26A204B7u, 0xFE617F91u,
                                                          0x197CD906u};
    // The screen each choice opens: galleries and the credits.
    static constexpr uint32_t kTargetNames[kChoiceCount] = {0x1C6672ABu, 0x5FFB6C1Eu, 0xF5B9B577u, 0x50B9C8BEu,
                                                            0xFDCCB18Cu};

    // A gallery marked something as seen: the persistent data must be saved.
    static constexpr uint32_t kMsgDataChanged = 0x6B875A08u;
    // The credits reached their main part, and faded out.
    static constexpr uint32_t kMsgCreditsStarted = 0xCBE3FCD1u;
    static constexpr uint32_t kMsgCreditsEnded = 0xECB1D4BCu;
    // Hands over to the stored next screen at once.
    static constexpr uint32_t kActionOpenNow = 0x42442512u;

    explicit HUDExtras_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    void TriggerNextMenu(GameObjHandle target);

    // The choice shown, kept while a gallery is open.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    void Select(uint32_t choice);
    void Open(bool fromRight);
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterOutro(uint32_t previous);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mPanel;
    BXVector2 mvPanelHome{0.0f, 0.0f};
    HUD mHighlight;
    HUD maChoices[kChoiceCount];
    HUD maBadges[BADGE_COUNT];
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    bool mbResetHighlight = false;
    bool mbDataChanged = false;
    bool mbSaveFinished = true;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
};

BaseObject* GLInstanciateHUDExtras_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
