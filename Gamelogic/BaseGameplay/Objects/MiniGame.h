// The common frame of the touch-screen mini games. A starter (an object in
// the world or a map point) asks for the puzzle; the frame pauses the game,
// fades the puzzle's windows in over a dimmed backdrop, shows the
// instructions for a while, hands over to the kind's play state, shows an
// optional success panel, fades out and reports won or lost to the starter.
// A mini game won once answers every later start with a win at once.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class MiniGame : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_FADEIN = 0,
        STATE_INSTRUCTIONS = 1,
        STATE_SUCCESS = 2,
        STATE_FADEOUT = 3,
        // The kind's own play state.
        STATE_ACTIVE = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;
    // The lower screen's root window; the success panel hangs there.
    static constexpr HUDWndHandle kLowerRoot = 0xFFFFFFFDu;

    // Block 0 of every kind's parameter block (type 21, under the kind's
    // own name): the fields the frame uses.
    static constexpr uint32_t kBlockRootWindow = 12;       // u32 window name hash
    static constexpr uint32_t kBlockInstructionWindow = 28; // u32 window name hash
    static constexpr uint32_t kBlockInstructionFadeOut = 32; // f32 seconds
    static constexpr uint32_t kBlockInstructionDisplay = 36; // f32 seconds
    static constexpr uint32_t kBlockInstructionText = 40;   // u32 string name hash
    // Every kind shows its success panel this long.
    static constexpr float kSuccessActiveTime = 2.0f;

    // GameObjHandle of the starter, or none: the sender starts it.
    static constexpr uint32_t kMsgBeginMiniGame = 0xC6A9EF87u;
    // u32 input code, from a touch button of the mini game's screen.
    static constexpr uint32_t kMsgInput = 0x725D0014u;
    static constexpr uint32_t kMsgWon = 0xE9EAA4A0u;
    static constexpr uint32_t kMsgLost = 0xA77178D3u;
    static constexpr uint32_t kSubtitleManagerName = 0x55D262BBu;
    // The timer message of the engine: its second word is the user value.
    static constexpr uint32_t kMsgTimer = 5;
    // Messages to the kind's buttons: play begins, the play ends.
    static constexpr uint32_t kMsgButtonsOn = 0xCB5997A1u;
    static constexpr uint32_t kMsgButtonsOff = 0x6D0E7498u;

    static constexpr uint32_t kPackagePausableMask = 2;
    static constexpr uint32_t kInputMask = 4;
    static constexpr uint32_t kInputMaskPriority = 4;
    static constexpr uint32_t kButtonIcon = 21;

    // Alpha per second of the fades.
    static constexpr float kFadeRate = 2.0f;
    static constexpr float kBackdropAlpha = 0.4f;
    static constexpr unsigned int kBackdropPriority = 100;
    static constexpr uint32_t kBackdropFlags = 0xC0;

    // The success panel slides in from one screen to the right.
    static constexpr float kSuccessSlideTime = 0.75f;
    static constexpr float kSuccessSlideOffset = 1.0f;
    static constexpr float kSuccessStartAlpha = -0.25f;
    static constexpr uint32_t kSuccessCurveName = 0xA167F329u;
    static constexpr uint32_t kSuccessAnimFlags = 0xCA;

    MiniGame(uint32_t stateCount, const BaseArgs* args);
    ~MiniGame() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void PrepareMiniGame(GameObjHandle* starter);
    virtual void BeginMiniGame();
    virtual void EndMiniGame(bool won);
    virtual void HandleInput(unsigned int code);
    virtual float GetInstructionDisplayTime() = 0;
    virtual float GetInstructionFadeoutTime() = 0;
    virtual float GetSuccessActiveTime() = 0;
    virtual HUDWndHandle GetInstructionHUD() = 0;
    virtual StringHandle GetInstructionText() = 0;

    GameObjHandle GetStarter() const { return mhStarter; }
    bool IsWon() const { return mbWon; }
    // A state is current or asked for.
    bool IsRunning() const { return GetNextState(0) < GetStateCount(); }

protected:
    static constexpr uint32_t kInputMenuBack = 15;
    static constexpr uint32_t kAnyInputMask = 0xFFFFFFFFu;
    static constexpr uint32_t kFirstBlock = 0;
    static constexpr uint32_t kSecondBlock = 1;

    uint32_t Send(GameObjHandle to, uint32_t id, void* data) const;
    void SetSubtitlesVisible(bool visible) const;

    // Block index of the parameter-block resource (type 21) named name;
    // null when either is missing.
    static const BaseArgs* FindParamBlock(uint32_t name, uint32_t index);
    // The common fields of a kind's block 0.
    static HUDWndHandle InstructionHUDOf(const BaseArgs* block);
    static StringHandle InstructionTextOf(const BaseArgs* block);
    static float InstructionDisplayTimeOf(const BaseArgs* block);
    static float InstructionFadeoutTimeOf(const BaseArgs* block);
    // Fires the action list at offset of the construction arguments.
    void FireActions(uint32_t offset) const;
    // Sends id to every object named in the name list at offset of block.
    void SendToEach(const BaseArgs* block, uint32_t offset, uint32_t id) const;
    static bool IsMenuBackDown();
    uint32_t StartTimer(uint32_t userValue, float seconds) const;

    uint32_t muiInputMaskKey = kNoKey;
    uint32_t muiPauseFlagKey = kNoKey;
    GameObjHandle mhStarter = kNoGameObjHandle;
    HUD mRoot;
    HUD mBackdrop;
    AnimatedHUD mInstructions;
    HUD mUpperWindow;
    bool mbSucceeded = false;
    bool mbWon = false;
    float mfSuccessTimer = 0.0f;
    AnimatedHUD mSuccessWindow;

private:
    void RemoveInputMask();
    void RemovePauseFlag();

    void EnterFadeIn(uint32_t previous);
    void UpdateFadeIn(float dt);
    void UpdateInstructions(float dt);
    void EnterSuccess(uint32_t previous);
    void UpdateSuccess(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);
};
