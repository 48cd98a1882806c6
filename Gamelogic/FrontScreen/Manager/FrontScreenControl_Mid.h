// The front end's control: while the front end runs it owns the backdrop
// (a camera hung from an animated scene, the root window), the front-end
// music, the front end's input mask and cheat detection, and it opens the
// first screen: the title before the player has passed it, else the main
// menu. A game is started from here with a transition screen.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class FrontScreenControl_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kMainLevelControlName = 0xCCCF30C8u;
    static constexpr uint32_t kBackdropCameraName = 0x94D091BFu;
    static constexpr uint32_t kBackdropSceneName = 0xB343B964u;
    static constexpr uint32_t kRootWindowName = 0x55030A4Fu;
    static constexpr uint32_t kLowerBackdropWindowName = 0xF8A50984u;
    static constexpr uint32_t kCameraBoneName = 0xC2B2E5BFu;
    static constexpr uint32_t kMusicEventName = 0x3E33F2C0u;

    static constexpr uint32_t kMsgStartGame = 0x26E9293Fu; // {u32 level}
    static constexpr uint32_t kMsgGetState = 0x55B3E3F4u;  // {u32 out}
    // Messages the control accepts without doing anything.
    static constexpr uint32_t kIgnoredMessages[] = {0x860ACB7Fu, 0x7489B99Au, 0x8E2F0061u, 0xA78BE961u, 0xD3BD5B6Fu};
    static constexpr uint32_t kActionConsumed = 0x5EEDA1F1u;

    // The game state from which the title is skipped.
    static constexpr uint32_t kPassedTitleState = 2;
    // What GETSTATE finds when nobody answers.
    static constexpr uint32_t kUnansweredState = 3;

    static constexpr float kNearClip = 0.1f;
    static constexpr float kFarClip = 200.0f;
    static constexpr float kFieldOfView = 0.785398f;
    static constexpr uint32_t kRenderCamMask = 15;
    static constexpr uint32_t kInputMask = 4;
    static constexpr uint32_t kInputMaskPriority = 5;
    static constexpr uint32_t kFrontEndLevel = 3;
    static constexpr uint32_t kCheatSlot = 0;

    // The transition shown when a game starts.
    static constexpr float kTransitionHold = 0.1f;
    static constexpr uint32_t kTransitionPriority = 4;
    static constexpr uint32_t kTransitionEntry = 0;

    static constexpr unsigned int kNoMaskKey = 0xFFFFFFFFu;

    explicit FrontScreenControl_Mid(const BaseArgs* args);
    ~FrontScreenControl_Mid() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void StartGame(uint32_t level);

    GameObjHandle GetNextScreen() const { return mhNextScreen; }
    unsigned int GetInputMaskKey() const { return muiInputMaskKey; }

private:
    static uint32_t AskGameState();
    static void SetCheatDetection(bool enabled);
    void SetUpCamera();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);

    GameObjHandle mhNextScreen = kNoGameObjHandle;
    GameObjHandle mhBackdropCamera = kNoGameObjHandle;
    GameObjHandle mhBackdropScene = kNoGameObjHandle;
    HUD mRoot;
    unsigned int muiInputMaskKey = kNoMaskKey;
    // The backdrop figure: nothing plays on it here, the save select dresses it.
    GameObjHandle mhBackdropFigure = kNoGameObjHandle;
};

BaseObject* GLInstanciateFrontScreenControl_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
