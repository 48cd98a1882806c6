// The front end's main menu: four choices in a ring with a highlight that
// follows the selection and a badge for new unlocked content. Choice 0
// starts the story at the saved checkpoint, 1 opens the screen behind it,
// 2 the extras, 3 the vigilante mode; back returns to the save select (or
// the title when saving is off).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUDMainMenu_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };
    enum Choice_e : uint32_t {
        CHOICE_STORY = 0,
        CHOICE_OPTION1 = 1,
        CHOICE_EXTRAS = 2,
        CHOICE_VIGILANTE = 3,
        CHOICE_COUNT = 4,
    };

    static constexpr uint32_t kMenuName = 0xEA3AFA29u;
    static constexpr uint32_t kHighlightName = 0x0FFE189Fu;
    static constexpr uint32_t kChoiceNames[CHOICE_COUNT] = {0xA4835A77u, 0xD31D8887u, 0x48B8C4E8u, 0x3C202D67u};
    static constexpr uint32_t kBadgeName = 0x167ADDB3u;
    static constexpr uint32_t kAreaNames[CHOICE_COUNT] = {0x3D5F08DCu, 0xCF08E524u, 0x281543B3u, 0xF0D63895u};

    // Runs a pending start of the story or of the vigilante mode at once.
    static constexpr uint32_t kActionStartNow = 0x42442512u;
    static constexpr uint32_t kVigilanteLevel = 3100;
    static constexpr uint32_t kFrontEndLevel = 3;
    // From this checkpoint level a story start is not a restart.
    static constexpr uint32_t kFirstStoryLevel = 2;

    explicit HUDMainMenu_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    void TriggerNextMenu(GameObjHandle target);

    // The choice shown, kept while another screen is open.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    void Select(uint32_t choice);
    // The story or vigilante start, when one is pending.
    void RunPendingStart();
    void StartStory();
    void StartVigilante();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mMenu;
    BXVector2 mvMenuHome{0.0f, 0.0f};
    HUD mHighlight;
    HUD maChoices[CHOICE_COUNT];
    HUD mBadge;
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    bool mbRestoreHighlight = false;
    bool mbVigilante = false;
    bool mbStartStory = false;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
};

BaseObject* GLInstanciateHUDMainMenu_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
