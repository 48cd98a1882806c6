// The three-option pause menu built from 3D objects: Continue, Settings and
// Quit over a screenshot of the paused game. Opening grabs the screen into a
// borrowed dynamic texture that replaces the background texture; the menu
// becomes active once the grab is done. Quit asks for confirmation, commits
// the persistent data, saves when saving is on, waits for the save and
// returns to the front end.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Objects/Computer.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/HUD/PauseMenuControl.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct BaseArgs;
class HUDPauseMenu;

struct HUDPauseMenuOption {
    using Handler = void (HUDPauseMenu::*)();

    GameObjHandle mhObject = kNoGameObjHandle;
    Handler mpHandler = nullptr;
};

class HUDPauseMenu : public BaseLogic, public MenuKit {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_CLOSING = 1,
        STATE_COUNT = 2,
    };
    enum Option_e : uint32_t {
        OPTION_CONTINUE = 0,
        OPTION_SETTINGS = 1,
        OPTION_QUIT = 2,
        OPTION_COUNT = 3,
    };
    enum Anim_e : uint32_t {
        ANIM_OPEN = 0,
        ANIM_IDLE = 1,
        ANIM_CLOSE = 2,
        ANIM_TO_SETTINGS = 3,
        ANIM_FROM_SETTINGS = 4,
        ANIM_COUNT = 5,
    };
    // Per material: its name hash, then its selected, deselected and
    // normal material animations.
    enum MaterialValue_e : uint32_t {
        MATVALUE_NAME = 0,
        MATVALUE_SELECTED = 1,
        MATVALUE_DESELECTED = 2,
        MATVALUE_NORMAL = 3,
        MATVALUE_COUNT = 4,
    };
    enum Material_e : uint32_t {
        MATERIAL_A = 0,
        MATERIAL_B = 1,
        MATERIAL_COUNT = 2,
    };

    static constexpr int32_t kNoTexture = -1;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    // The grabbed screen is in the texture.
    static constexpr uint32_t kMsgScreenshotReady = 154;
    static constexpr uint32_t kMsgAnimEnd = 0;
    // To the sender: the menu has opened.
    static constexpr uint32_t kMsgOpened = PauseMenuControl::kMsgPhoneOpened;
    static constexpr uint32_t kMsgExitMenu = Computer::kMsgExitMenu;
    static constexpr uint32_t kMsgSettingsClosed = Computer::kMsgMenuClosed;
    // Passed on to the host object as a confirmation record to show.
    static constexpr uint32_t kMsgForwardToHost = 0x0146EF82u;
    static constexpr uint32_t kMsgShowConfirmation = 0x049B34B5u;
    static constexpr uint32_t kMsgQuitAnswer = 0x5A923663u; // u32, 0 = quit
    static constexpr uint32_t kMsgStartClosing = 0x5C7DDBAAu;
    static constexpr uint32_t kMsgSaveFinished = 0x532F9F42u;
    // Level data closes the menu.
    static constexpr uint32_t kActionClose = 0x1E0EA9DEu;

    static constexpr uint32_t kBackgroundTextureName = 0x41103BC6u;
    static constexpr uint32_t kLabelNames[OPTION_COUNT] = {0x3D23D3D7u, 0x2DF4317Eu, 0xC38A1AEEu};
    // The quit confirmation: title, text, yes, no.
    static constexpr uint32_t kConfirmStringCount = 4;
    static constexpr uint32_t kConfirmStrings[kConfirmStringCount] = {0xC38A1AEEu, 0x7F0C2893u, 0x85181865u,
                                                                      0xC94021DBu};

    static constexpr uint32_t kOpenPlayFlags = 16;
    // Frames between the quit answer and the closing state.
    static constexpr uint32_t kClosingDelayFrames = 10;
    static constexpr unsigned int kPackagePauseMask = 2;
    // Arguments: the on-opened and on-continue action lists.
    static constexpr uint32_t kArgOnOpenedActions = 12;
    static constexpr uint32_t kArgOnContinueActions = 16;

    // What the menu reads but never assigns: its objects, animations and
    // material-animation values, bound by whoever builds the menu.
    struct Links {
        GameObjHandle mhHost = kNoGameObjHandle;
        GameObjHandle mhSettingsScreen = kNoGameObjHandle;
        GameObjHandle mahOptions[OPTION_COUNT] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
        ResourceHandle maAnims[ANIM_COUNT] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle,
                                              kNoResourceHandle, kNoResourceHandle};
        uint32_t maMaterialValues[MATERIAL_COUNT][MATVALUE_COUNT] = {};
    };

    // The quit confirmation shown by the host object.
    struct Confirmation {
        GameObjHandle mhRequester;
        StringHandle mahStrings[kConfirmStringCount];
        uint8_t mbDefault;
        uint8_t mbYesNo;
    };

    explicit HUDPauseMenu(const BaseArgs* args);
    ~HUDPauseMenu() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetLinks(const Links& links);

    GameObjHandle GetSender() const { return mhSender; }
    int32_t GetTexture() const { return miTexture; }
    uint32_t GetSelected() const { return muiSelected; }
    bool IsInputEnabled() const { return mbInputEnabled; }

private:
    void Open(const void* data);
    bool FromSettingsScreen() const;
    void BackFromSettings();
    void ScreenshotReady();
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void UpdateActive(float dt);
    void UpdateClosing(float dt);
    void Move(int step);
    void Continue();
    void Settings();
    void Quit();
    void QuitAnswered(const void* data);
    void SaveFinished();
    void Close();
    // Gives the background back its texture and the texture back to its
    // manager, when one is held.
    void ReleaseTexture();
    void ResetHost() const;
    void PlayAnim(Anim_e anim, uint32_t flags);
    void PlayOptionAnim(uint32_t option, MaterialValue_e value) const;
    void PlaySound(uint32_t offset) const;
    void FireActions(uint32_t offset);
    void SetCheats(bool enabled) const;

    GameObjHandle mhSender = kNoGameObjHandle;
    const BaseArgs* mpSounds = nullptr;
    HUDPauseMenuOption maOptions[OPTION_COUNT];
    AnimTreeHelper mAnimTree;
    Links mLinks;
    int32_t miTexture = kNoTexture;
    ResourceHandle mhBackground = kNoResourceHandle;
    uint32_t muiSelected = OPTION_CONTINUE;
    float mfRepeatTimer = 0.0f;
    bool mbInputEnabled = false;
};

BaseObject* GLInstanciateHUDPauseMenu(const BaseArgs* args, uint32_t* first, uint32_t* second);
