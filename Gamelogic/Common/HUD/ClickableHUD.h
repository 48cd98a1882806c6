// A touch button: a logic object bound to one HUD window of the lower
// screen. While active it is registered with the touch-button manager,
// which tells it when the touch point enters or leaves its window and when
// the touch goes down on it; it answers with the action lists of its
// arguments. Its actions can force a pad input, play a sound, swap the
// window's texture for a moment or forward a record to the object that
// activated it. A screen may lend it one of its own windows at activation.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/RGBA.h"

struct ActionContext;
struct BaseArgs;

class ClickableHUD : public BaseObject {
public:
    // Argument offsets, counted from the record's head.
    static constexpr uint32_t kArgOwnWindow = 12;      // u32 window name hash, -1 none
    static constexpr uint32_t kArgClickList = 16;      // action list
    static constexpr uint32_t kArgShowWindow = 20;     // u32: non-zero shows the window while active
    static constexpr uint32_t kArgTouchEnterList = 24; // action list
    static constexpr uint32_t kArgTouchLeaveList = 28; // action list

    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    // Ids given to the effect timer.
    static constexpr uint32_t kTimerTexture = 0;
    static constexpr uint32_t kTimerColour = 1;

    // Touch protocol, from the manager.
    static constexpr uint32_t kMsgTouchEnter = 0xB9EDA546u;
    static constexpr uint32_t kMsgTouchLeave = 0xEF875699u;
    static constexpr uint32_t kMsgClick = 0x91FD467Fu;
    // Requests.
    static constexpr uint32_t kMsgRestoreToggledTexture = 0x2F9A711Au;
    static constexpr uint32_t kMsgGetWindow = 0x30BC40A4u;  // HUDWndHandle to fill
    static constexpr uint32_t kMsgSetColor = 0x68874637u;   // SetColor_MsgData
    static constexpr uint32_t kMsgSetTexture = 0xD48FC25Fu; // SetTexture_MsgData
    static constexpr uint32_t kMsgDeactivateKeepVisible = 0x6D0E7498u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u; // HUD* to borrow, or none
    static constexpr uint32_t kMsgActivateForSender = 0xCB5997A1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    // To the activating sender, with a pointer to the forwarded record.
    static constexpr uint32_t kMsgForwarded = 0x725D0014u;

    // Actions of its own beyond the forced inputs.
    static constexpr uint32_t kActionPlaySound = 0xB7F57C68u;     // 12: sound event name hash
    static constexpr uint32_t kActionToggleTexture = 0xBBF652BFu; // 12: texture name hash, 16: f32 duration
    static constexpr uint32_t kActionForwardToSender = 0xDF6F6D8Bu;
    // One of the forced inputs: the hero's rush back.
    static constexpr uint32_t kActionForceWebRushBack = 0xAC62737Cu;

    // The audio manager is asked whether a bus may play during a load, and
    // told of a sound paused for later.
    static constexpr uint32_t kMsgBusMayPlay = 0x5AA0CDA7u;
    static constexpr uint32_t kMsgResumeLater = 0xEEFB654Eu; // AudioHandle

    struct SetColor_MsgData {
        RGBA mColour;
        float mfDuration;
    };
    static_assert(sizeof(SetColor_MsgData) == 8);

    struct SetTexture_MsgData {
        ResourceHandle mhTexture;
        float mfDuration;
    };
    static_assert(sizeof(SetTexture_MsgData) == 8);

    using BusMayPlay_MsgData = AudioUtil::BusQuery_MsgData;

    explicit ClickableHUD(const BaseArgs* args);
    ~ClickableHUD() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    virtual uint32_t HandleAction(const ActionContext* context);

    // Registers with the manager, on the lent window when there is one.
    void Activate(const HUD* borrowed);
    // Hides, undoes texture and colour effects and unregisters.
    void Deactivate();
    // Only buttons that show their window while active.
    void SetVisible(bool visible);

    // The borrowed window when there is one, else the own window.
    const HUD& GetWindow() const { return mbBorrowed ? mBorrowedWindow : mOwnWindow; }
    bool HasEffectTimer() const { return muiEffectTimer != kNoTimer; }
    bool IsTextureToggled() const { return mbTextureToggled; }

protected:
    HUD& Window() { return mbBorrowed ? mBorrowedWindow : mOwnWindow; }
    bool ShowsWindow() const;
    void FireList(uint32_t offset) const;
    // Puts the saved texture back (if any) and forgets it.
    void RestoreSavedTexture();
    void EndEffect(uint32_t timerId);
    // The effect timer for a change of this kind (kTimerTexture or kTimerColour).
    void StartEffectTimer(uint32_t kind, float duration);
    void StartColorEffect(const SetColor_MsgData& request);
    void StartTextureEffect(const SetTexture_MsgData& request);
    uint32_t ToggleTexture(const BaseArgs* action);
    void PlaySound(uint32_t eventName);
    uint32_t ForwardToSender(const BaseArgs* action);
    void PostToManager(uint32_t id, HUDWndHandle window) const;

    const BaseArgs* mpArgs = nullptr;
    HUD mOwnWindow;
    // A copy of the lent window's handle: the screen that lent it may go
    // first, and a handle of a destroyed window simply finds nothing.
    HUD mBorrowedWindow;
    bool mbBorrowed = false;
    uint32_t muiEffectTimer = kNoTimer;
    // What the running effect timer undoes: kTimerTexture or kTimerColour.
    uint32_t muiEffectKind = kTimerTexture;
    ResourceHandle mhSavedTexture = kNoResourceHandle;
    RGBA mSavedColour{0, 0, 0, 0};
    bool mbTextureToggled = false;
    GameObjHandle mhActivatingSender = kNoGameObjHandle;
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateClickableHUD(const BaseArgs* args, uint32_t* first, uint32_t* second);
