// The lower-screen menu in front of the two upgrade shops: experience
// upgrades or web-tech upgrades, each with a badge while that shop has
// something the player can buy. The choice is kept between openings.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUD_Mid_Upgrade : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };
    enum Choice_e : uint32_t {
        CHOICE_ORGANIC = 0,
        CHOICE_WEBTECH = 1,
        CHOICE_COUNT = 2,
    };

    static constexpr uint32_t kRootName = 0x7DCD450Fu;
    static constexpr uint32_t kLowerName = 0xB50EFC99u;
    static constexpr uint32_t kHighlightName = 0xE5573C61u;
    static constexpr uint32_t kChoiceNames[CHOICE_COUNT] = {0xAE0513EEu, 0xEA3A8EF6u};
    static constexpr uint32_t kBadgeNames[CHOICE_COUNT] = {0x6668CC56u, 0x7FA062EAu};
    static constexpr uint32_t kShopNames[CHOICE_COUNT] = {0x7F54C44Bu, 0x2EDC70CDu};
    static constexpr uint32_t kAreaNames[CHOICE_COUNT] = {0xFB280AB5u, 0x63D8FD3Cu};
    // Touch actions of the two choices.
    static constexpr uint32_t kActionChoose[CHOICE_COUNT] = {0x89325095u, 0xEE494BC4u};
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    explicit HUD_Mid_Upgrade(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    GameObjHandle GetOpener() const { return mhOpener; }

    static inline uint32_t smuiCurSelected = kNoSelection;

private:
    void SetSlide(bool fromRight, bool exit);
    void Choose(uint32_t choice);
    // Leaves toward the target; the slide is set by the caller.
    void TriggerNextMenu(GameObjHandle target);

    AnimatedHUD mRoot;
    BXVector2 mvRootStart{0.0f, 0.0f};
    HUD maChoices[CHOICE_COUNT];
    HUD maBadges[CHOICE_COUNT];
    AnimatedHUD mLower;
    BXVector2 mvLowerStart{0.0f, 0.0f};
    GameObjHandle mhHandBack = kNoGameObjHandle;
    GameObjHandle mhOpener = kNoGameObjHandle;
    const BaseArgs* mpSounds = nullptr;
    HUD mHighlight;
    float mfRepeatTimer = 0.0f;
    bool mbResetOnExit = false;
};

BaseObject* GLInstanciateHUD_Mid_Upgrade(const BaseArgs* args, uint32_t* first, uint32_t* second);
