// A full-screen yes/no question of the save select: the question text comes
// from the object's data, the highlight starts on no, and the answer goes
// back to the save select as a message before it is activated again.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUDValidation_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };
    enum HUDValidationHighlight_e : uint32_t {
        HIGHLIGHT_YES = 0,
        HIGHLIGHT_NO = 1,
        HIGHLIGHT_COUNT = 2,
    };

    static constexpr uint32_t kUpperPanelName = 0x72113BBCu;
    static constexpr uint32_t kLowerPanelName = 0x951C63C1u;
    static constexpr uint32_t kQuestionName = 0x52493374u;
    static constexpr uint32_t kHighlightName = 0xFFFB0A62u;
    static constexpr uint32_t kAnswerNames[HIGHLIGHT_COUNT] = {0x72094B58u, 0x8CF126ACu};
    static constexpr uint32_t kAreaNames[HIGHLIGHT_COUNT] = {0xD287F373u, 0x13EF04A5u};
    // The question string's name: the first field of the construction arguments.
    static constexpr uint32_t kArgQuestion = 12;

    // To the save select: the pending operation is confirmed or dropped.
    static constexpr uint32_t kMsgConfirmed = 0x7AC3B642u;
    static constexpr uint32_t kMsgCancelled = 0x478CA311u;
    // The touch action's index is read from its low byte.
    static constexpr uint32_t kIndexMask = 0xFFu;

    explicit HUDValidation_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    HUDValidationHighlight_e GetHighlight() const { return meHighlight; }

private:
    void AnimReset();
    void SetHighlight(HUDValidationHighlight_e highlight);
    // Answers the save select with the message and the sound, then leaves.
    void Answer(uint32_t message, uint32_t sound);
    void ConfirmAction();
    void CancelAction();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mUpperPanel;
    BXVector2 mvUpperHome{0.0f, 0.0f};
    AnimatedHUD mLowerPanel;
    BXVector2 mvLowerHome{0.0f, 0.0f};
    HUDValidationHighlight_e meHighlight = HIGHLIGHT_NO;
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
};

BaseObject* GLInstanciateHUDValidation_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
