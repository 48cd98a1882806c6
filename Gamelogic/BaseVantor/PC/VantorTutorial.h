// The hero's scripted web-rush lessons. A level trigger fires a lesson at
// the hero; the module slows time, shows a prompt, opens the targeting
// zones to the whole screen, points the camera at the target and waits for
// the player to open the targeting, then swaps the prompt and fires the
// lesson's follow-up actions. The rush-back lesson only drives the ghosts
// and the manual camera control.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Manager/ContextualLayers.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

struct BaseArgs;

class VantorTutorial : public VantorModule {
public:
    // States of layer 0 (the lesson) and of layer 1 (the prompt).
    enum States_e : uint32_t {
        STATE_WEBRUSH = 0,
        STATE_WEBRUSHBACK = 1,
        STATE_DISPLAYHUD = 2,
        STATE_COUNT = 3,
    };
    enum Layers_e : uint32_t {
        LAYER_LESSON = 0,
        LAYER_HUD = 1,
        LAYER_COUNT = 2,
    };
    enum Kind_e : uint8_t {
        KIND_WEBRUSH = 0,
        KIND_WEBRUSHBACK = 1,
    };

    static constexpr uint32_t kModuleType = 48;
    static constexpr uint32_t kActionWebRush = 0x9315EAA1;
    static constexpr uint32_t kActionWebRushBack = 0xB12CF074;

    // The lesson record, by byte offset.
    static constexpr uint32_t kTimeScaleOffset = 12;
    static constexpr uint32_t kFirstWindowOffset = 16;
    static constexpr uint32_t kOverlayOffset = 20;
    static constexpr uint32_t kObjAnimsOffset = 24;
    static constexpr uint32_t kActivationActionsOffset = 28;
    static constexpr uint32_t kSecondWindowOffset = 52;
    static constexpr uint32_t kTargetingActionsOffset = 60;
    static constexpr uint32_t kGhostObjectOffset = 64;
    static constexpr uint32_t kGhostFromObjectOffset = 68;
    static constexpr uint32_t kTargetingModeOffset = 72;
    static constexpr float kMinTimeScale = 1.0e-6f;

    static constexpr uint32_t kMsgSetTimeScale = 0x99C58BFF;
    static constexpr uint32_t kMsgStopTimeScale = 0xC6F841DC;
    static constexpr uint32_t kMsgCameraPanToPoint = 0xEAC7FC21;
    static constexpr uint32_t kMsgPrepareRushBackCamera = 0x2079301E;
    static constexpr uint32_t kMsgGhostFromObject = 0x55CFE85E;
    static constexpr uint32_t kMsgTargetingObject = 0x91AA6393;
    static constexpr uint32_t kTargetingObject = 0x69EC5579;
    static constexpr uint32_t kWebRushCamera = 0x254B0915;
    static constexpr uint32_t kWebRushBackCamera = 0xE63392C4;
    static constexpr uint32_t kCameraPriority = 7;
    static constexpr ContextualLayers_e kGhostLayer = CONTEXTUALLAYER_TUTORIAL;

    // Payload of kMsgStopTimeScale.
    struct StopTimeScale_MsgData {
        GameObjHandle mhRequester;
        float mfTransition;
    };

    VantorTutorial();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override;

    // The lesson's time scale, never below kMinTimeScale.
    static float GetLessonTimeScale(const BaseArgs* lesson);

    const BaseArgs* GetLesson() const { return mpLesson; }
    uint8_t GetKind() const { return mucKind; }
    uint32_t GetCamera() const { return muiCamera; }
    bool IsTargetingOpened() const { return mbTargetingOpened != 0; }
    const HUD& GetFirstWindow() const { return mFirstWindow; }
    const HUD& GetSecondWindow() const { return mSecondWindow; }
    GameObjHandle GetGhost() const { return mGhost.GetObjHandle(); }

private:
    void EnterDisplayHUD(uint32_t previous);
    void EnterWebRushTutorial(uint32_t previous);
    void UpdateWebRushTutorial(float dt);
    void ExitWebRushTutorial(uint32_t next);
    void EnterWebRushBackTutorial(uint32_t previous);
    void UpdateWebRushBackTutorial(float dt);
    void ExitWebRushBackTutorial(uint32_t next);

    void PostTimeScale();
    void PlayOverlay();
    void PlayObjAnims();
    void RegisterLessonCamera();
    void InitGhostObject();
    void PanCameraToGhost();
    uint32_t ReadWord(uint32_t offset, uint32_t fallback) const;
    bool IsGhostFromObject() const;
    GameObjHandle HeroHandle() const;

    HUD mFirstWindow;
    HUD mSecondWindow;
    PositionHelper mGhost;
    const BaseArgs* mpLesson = nullptr;
    uint32_t muiCamera = 0xFFFFFFFFu;
    uint8_t mucKind = KIND_WEBRUSH;
    uint8_t mbTargetingOpened = 0;
};
