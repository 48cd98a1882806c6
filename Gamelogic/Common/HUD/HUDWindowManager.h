// Shows the modal dialogs of the lower screen one at a time: a queue of ten
// places ordered by priority, one shared frame that zooms in and out, a
// dimming layer behind it, and a dialog object per place that runs the
// component. A dialog of higher priority that arrives while another is open
// pushes that one out; it comes back from its zoom-in afterwards.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"

class BaseWindowComponent;
struct BaseArgs;

// One place of the dialog queue.
struct WindowComponentParams {
    static constexpr float kDefaultDimAlpha = 0.65f;

    GameObjHandle mhDialog = kNoGameObjHandle; // none: the place is free
    // False once the dialog has finished; the place is freed when the
    // manager next becomes idle.
    bool mbKeep = true;
    bool mbDim = false;
    uint8_t mucPriority = 1;
    float mfInTime = 0.0f;
    float mfOutTime = 0.0f;
    float mfDimAlpha = kDefaultDimAlpha;
    float mfLoopDelay = 0.0f;
};

class HUDWindowManager : public BaseObject {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_IN = 1,
        STATE_IN_DELAY = 2,
        STATE_LOOP = 3,
        STATE_OUT = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kPlaces = 10;
    static constexpr uint32_t kNoDialog = 0xFFFFFFFFu;
    static constexpr uint32_t kIdBits = 16;

    static constexpr uint32_t kFrameName = 0xCE979D4Cu;
    static constexpr uint32_t kCaptionName = 0x3C65FDABu;
    static constexpr uint32_t kContentName = 0x72DF759Au;
    static constexpr uint32_t kDimLayerName = 0xF150953Eu;
    static constexpr uint32_t kDimCoverName = 0x6DA1CCD5u;
    static constexpr uint32_t kNextCoverName = 0xDE3B8D0Au;
    // The button helper's window, deactivated while a dimming dialog is open.
    static constexpr uint32_t kSideWindowName = 0x95AD9B3Au;

    static constexpr uint32_t kMsgResize = 0xB27CE1C4u; // Resize_MsgData
    static constexpr uint32_t kMsgRestoreSize = 0xD76FBA06u;

    // The frame zooms from this fraction of its size.
    static constexpr float kZoomStart = 0.1f;
    static constexpr float kDimSnap = 0.001f;
    static constexpr float kDimVisible = 0.05f;

    struct Resize_MsgData {
        float mfWidth;
        float mfHeight;
    };

    explicit HUDWindowManager(const BaseArgs* args);
    ~HUDWindowManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Queues the component: the dialog id (place | counter << 16), or -1
    // with ten dialogs queued.
    static uint32_t AddComponent(BaseWindowComponent* component);

    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterIn(uint32_t previous);
    void UpdateIn(float dt);
    void EnterInDelay(uint32_t previous);
    void UpdateInDelay(float dt);
    void EnterLoop(uint32_t previous);
    void UpdateLoop(float dt);
    void ExitLoop(uint32_t next);
    void EnterOut(uint32_t previous);
    void UpdateOut(float dt);

    float GetDimAlpha() const { return mfDimAlpha; }
    float GetTargetDimAlpha() const { return mfTargetDimAlpha; }
    // The place shown now, or -1.
    static uint32_t GetTopPlace()
    {
        return smpTopWindow != nullptr ? static_cast<uint32_t>(smpTopWindow - smWindows) : kNoDialog;
    }
    // Empties the queue without telling anyone.
    static void ResetStatics();

    static inline WindowComponentParams smWindows[kPlaces];
    static inline WindowComponentParams* smpTopWindow = nullptr;
    static inline bool smbDirty = false;
    static inline GameObjHandle smhMyID = kNoGameObjHandle;

private:
    static float Delta();
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);
    void SendShown(bool shown);
    void BuildZoom(bool withColour);
    bool FrameDone(float duration) const;
    void AnimationStep(float dt);
    void DimScreen();
    void RestoreScreen();

    static inline uint16_t smuiCounter = 0;

    GameObjHandle mhSelf = kNoGameObjHandle;
    AnimatedHUD mFrame;
    HUD mCaption;
    HUD mContent;
    HUD mDimLayer;
    HUD mDimCover;
    HUD mNextCover;
    BURect mLoadedRect{};
    bool mbResized = false;
    float mfDimAlpha = 0.0f;
    float mfTargetDimAlpha = 0.0f;
    float mfTimer = 0.0f;
    float mfFadeInRate = 0.0f;
    float mfFadeOutRate = 0.0f;
    float mfSavedDisplayValue = 0.0f;
    bool mbDisplayChanged = false;
    bool mbSideWindowHidden = false;
};

BaseObject* GLInstanciateHUDWindowManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
