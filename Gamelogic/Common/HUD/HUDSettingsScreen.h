// What the settings screens share: a screen is opened by another with
// Activate and remembers who opened it, slides in from a side while it
// fades in, reads the pad and its touch buttons while active, slides out,
// and then activates the next screen (the one it came from or the one
// chosen). It has a lower-screen root and may have an upper-screen root;
// both slide together. The screen that opened the settings commits them
// and asks for a save when it is left by back after a change.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerSaveModule.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;
class YesNoWindowComponent;

class HUDSettingsScreen : public BaseLogic, public MenuKit {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };
    enum Root_e : uint32_t {
        ROOT_LOWER = 0,
        ROOT_UPPER = 1,
        ROOT_COUNT = 2,
    };

    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    // To the screen that opened a settings screen: a setting was changed.
    static constexpr uint32_t kMsgSettingsChanged = 0x3695BEA8u;
    // From the save-game manager to the requester: the save has ended.
    static constexpr uint32_t kMsgSaveDone = SaveGameManagerSaveModule::kMsgSaveDoneAutoSave;
    // Touch buttons: {12 row or entry, 16 column}.
    static constexpr uint32_t kActionSelect = 0xBF647360u;
    static constexpr uint32_t kArgRow = 12;
    static constexpr uint32_t kArgColumn = 16;
    // The plain objects the screens find by name.
    static constexpr uint32_t kSubtitleManagerName = 0x55D262BBu;
    static constexpr uint32_t kMsgSetSubtitles = 0x2C592774u; // u8 on
    // Texts of the pass-by box question: the question and the dialog's text slot.
    static constexpr uint32_t kDeleteBoxQuestion = 0xAA6DEEFBu;
    static constexpr uint32_t kDeleteBoxText = 0x797A34F4u;
    static constexpr uint32_t kCreateBoxQuestion = 0x0AFC12D3u;
    static constexpr uint32_t kCreateBoxText = 0x03E86434u;

    // Logic inputs, read in the menu context.
    // Package pauses that hold the screens.
    static constexpr unsigned int kPackagePauseMask = 2;

    HUDSettingsScreen(const BaseArgs* args, uint32_t rootCount);

    // Prepares each root's slide: in from the right or from the left, or,
    // reversed, out to that side.
    void SetAnimParams(bool fromRight, bool reverse);
    void AnimReset();

    GameObjHandle GetReturnScreen() const { return mhReturnScreen; }
    GameObjHandle GetNextScreen() const { return mhNextScreen; }
    bool IsLeftByBack() const { return mbLeftByBack; }
    bool IsSaveDone() const { return mbSaveDone; }
    const AnimatedHUD& GetRoot(uint32_t root) const;

protected:
    // The object of that name, or none.
    static GameObjHandle FindObject(uint32_t name);
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);
    static void SendToNamed(uint32_t name, uint32_t id, void* data) { Send(FindObject(name), id, data); }
    // The subtitles switch, turned: off when on, else on unless the debug
    // property keeps them off. The subtitle manager is told.
    static bool ToggleSubtitles();
    // Asks the player whether to delete the pass-by box, or to create it when
    // there is none; true when the question is the one to create it.
    static bool AskStreetPass(YesNoWindowComponent& dialog);
    // The dialog's answer: on yes the box is created or deleted as asked and
    // true comes back. The payload is a BaseWindowComponentResult.
    static bool AnswerStreetPass(const void* data, bool createBox);

    // Binds a root, hides it and hangs it under parent (none: left where it is).
    void BindRoot(Root_e root, uint32_t name, HUDWndHandle parent);
    // After the roots: the menu sounds, the other windows (BindWindows), the
    // home positions, and the slide in from the right.
    void FinishPostInit();
    virtual void BindWindows() {}

    virtual void EnterIntro() = 0;
    virtual void EnterActive();
    virtual void UpdateActive(float dt) = 0;
    // Whether the outro may end once the slide has: the screens that save
    // wait for the save to end.
    virtual bool OutroMayEnd() const { return true; }
    // Runs when the outro ends after a back, before the next screen is
    // activated.
    virtual void OnLeftByBack() {}

    void ActivateSelf();
    void ShowRoots(bool shown);
    // The screen's icons of the button helper: select and back, or back only.
    static void ShowButtons(bool withSelect);
    static void ClearButtons();
    void PlaySound(uint32_t offset) const;
    // A touch button told Activate with the window it borrows, or DeActivate.
    static void ActivateButton(uint32_t name, HUD& window);
    static void DeActivateButton(uint32_t name);
    // Repeat timer counted down; true while it still runs.
    bool RepeatWaits(float dt);
    static bool IsDown(uint32_t input);
    static float Axis(uint32_t input);
    // -1, 0 or +1 for an axis value past the threshold.
    static int Direction(float value);
    // Moves the cell by the pad's held direction, kept inside the grid;
    // false when no direction is held.
    static bool PadStep(uint32_t rows, uint32_t columns, uint32_t& row, uint32_t& column);
    // Commits the settings and, with saving on, asks the save-game manager
    // for a save whose end the outro waits for.
    void RunSaveFlow();
    // The frame's unscaled step: the screens run through pauses.
    static float Delta();

    AnimatedHUD maRoots[ROOT_COUNT];
    BXVector2 maHomes[ROOT_COUNT];
    uint32_t muiRootCount;
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    GameObjHandle mhReturnScreen = kNoGameObjHandle;
    bool mbLeftByBack = false;
    bool mbSettingsChanged = false;
    bool mbSaveDone = true;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;

private:
    void OnEnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void OnEnterActive(uint32_t previous);
    void OnUpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);
};
