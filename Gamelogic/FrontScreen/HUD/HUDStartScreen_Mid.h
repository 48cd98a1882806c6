// The title screen: the title and a blinking start prompt. The start input
// turns automatic saving on and asks the save-game manager to load the
// save file; once it has and the title has faded out, the save select
// opens (the main menu when saving is off).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUDStartScreen_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_START = 1,
        STATE_LOADINGSAVEGAME = 2,
        STATE_OUTRO = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kTitleName = 0xDFA9A041u;
    static constexpr uint32_t kPromptName = 0xB9D38B20u;
    // Senders after which the title shows at once.
    static constexpr uint32_t kNoFadeSenderName = 0x54B761BAu;
    // Woken while the title waits for the start input.
    static constexpr uint32_t kStartWaiterName = 0x5D8ABA09u;

    static constexpr uint32_t kMsgShowDialog = 0x03EF84DAu;
    static constexpr uint32_t kDialogText = 0xF2AB0518u;
    static constexpr uint32_t kDialogCaption = 0xC76A34FEu;
    static constexpr uint8_t kDialogPriority = 3;

    static constexpr float kTitleFadeTime = 0.75f;
    static constexpr float kPromptFadeTime = 0.5f;
    static constexpr uint32_t kFadeFlags =
        AnimatedHUD::kFlagColor | AnimatedHUD::kFlagAlphaOnly | AnimatedHUD::kFlagToChildren;
    static constexpr float kBlinkTime = 1.0f;

    static constexpr uint32_t kTitleState = 1;
    static constexpr uint32_t kPassedTitleState = 2;

    explicit HUDStartScreen_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Both fade in; with exit set both fade out instead.
    void SetAnimParams(bool unused, bool exit);

    bool IsLoadFinished() const { return mbLoadFinished; }
    bool IsAnimatingIntro() const { return mbAnimateIntro; }

private:
    void AnimReset();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterStart(uint32_t previous);
    void UpdateStart(float dt);
    void EnterLoadingSaveGame(uint32_t previous);
    void UpdateLoadingSaveGame(float dt);
    void EnterOutro(uint32_t previous);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mTitle;
    AnimatedHUD mPrompt;
    BXVector2 mvTitleHome{0.0f, 0.0f};
    BXVector2 mvPromptHome{0.0f, 0.0f};
    bool mbLoadFinished = false;
    bool mbAnimateIntro = false;
    const BaseArgs* mpMenuSounds = nullptr;
    TextWindowComponent mDialog;
    float mfBlinkTimer = 0.0f;
};

BaseObject* GLInstanciateHUDStartScreen_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
