// A logic object that owns one HUD window and makes it appear and disappear,
// at once or through a transition (fade, slide from or past a screen edge,
// or a subclass's own), on unscaled time so it runs through pauses.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BURect.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class BaseHUDElement : public BaseLogic {
public:
    // Transition kinds, the same numbering for in and out.
    enum Transition_e : uint32_t {
        TRANSITION_NONE = 0,
        TRANSITION_FADE = 1,
        TRANSITION_LEFT = 2,
        TRANSITION_RIGHT = 3,
        TRANSITION_UP = 4,
        TRANSITION_DOWN = 5,
        TRANSITION_CUSTOM = 6,
    };
    enum State_e : uint32_t {
        STATE_VISIBLE = 0,
        STATE_TRANSIT_IN = 1,
        STATE_TRANSIT_OUT = 2,
        STATE_COUNT = 3,
    };

    // Messages every element answers.
    static constexpr uint32_t kMsgShow = 0x049B34B5u;      // bool animate
    static constexpr uint32_t kMsgHide = 0x920C269Fu;      // bool animate
    static constexpr uint32_t kMsgIsShown = 0xC3F9A4B5u;   // bool to fill
    static constexpr uint32_t kMsgGetWindow = 0xFBCF4EEDu; // HUDWndHandle to fill

    static constexpr float kDefaultFadeTime = 1.0f;
    static constexpr float kDefaultSlideSpeed = 0.75f;
    static constexpr float kSlideDurationUnset = -1.0f;

    explicit BaseHUDElement(const BaseArgs* args);
    BaseHUDElement(const BaseArgs* args, bool stayActive, unsigned int stateCount, unsigned int stateSlot);
    ~BaseHUDElement() override = default;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void Appear(bool animate);
    virtual void Disappear(bool animate);
    virtual void EndDisappear() {}
    virtual void UpdateImp(float) {}
    virtual float GetFadeTime() { return kDefaultFadeTime; }
    virtual void UpdateFadeOut(float dt);
    virtual void EnterCustomIn() {}
    virtual void UpdateCustomIn(float) {}
    virtual void ExitCustomIn() {}
    virtual void EnterCustomOut() {}
    virtual void UpdateCustomOut(float) {}
    virtual void ExitCustomOut() {}
    virtual void SetElementAlpha(float alpha);
    virtual void OnVisible() {}

    void SetBaseWindow(HUDWndHandle window);
    void Update(float dt);

    // Shown: the window's visible flag is set and the element is not leaving.
    bool IsShown() const;
    bool InTransitOut() const;

    void SetTransitions(uint32_t in, uint32_t out)
    {
        muiInKind = in;
        muiOutKind = out;
    }
    void SetSlideDuration(float seconds) { mfSlideDuration = seconds; }
    void SetSlideSpeed(float speed) { mfSlideSpeed = speed; }
    float GetSlideSpeed() const { return mfSlideSpeed; }
    float GetBaseAlpha() const { return mfBaseAlpha; }
    const BURect& GetHomeRect() const { return mHomeRect; }
    HUD& GetHUD() { return mHud; }
    uint32_t GetStateSlot() const { return muiStateSlot; }

protected:
    HUD mHud;
    uint32_t muiInKind = TRANSITION_NONE;
    uint32_t muiOutKind = TRANSITION_NONE;
    float mfSlideDuration = kSlideDurationUnset;
    float mfTransitionTimer = 0.0f;
    float mfFadeOutStartAlpha = 0.0f;
    float mfBaseAlpha = 1.0f;
    BURect mHomeRect{0.0f, 0.0f, 0.0f, 0.0f};
    float mfSlideSpeed = kDefaultSlideSpeed;
    bool mbStayActive = false;
    uint32_t muiStateSlot = 0;

private:
    void RegisterStates();
    void EnterTransitIn(uint32_t other);
    void UpdateTransitIn(float step);
    void ExitTransitIn(uint32_t other);
    void EnterTransitOut(uint32_t other);
    void UpdateTransitOut(float step);
    void ExitTransitOut(uint32_t other);
    void EnterVisible(uint32_t other);
    void FinishHidden();
    void SetActive(bool active);
    float UnscaledDelta() const;
};

// A text window whose string is set by message.
class HUDText : public BaseHUDElement {
public:
    static constexpr uint32_t kWindowName = 0xFBC610ECu;
    static constexpr uint32_t kMsgSetText = 0x5794739Du; // StringHandle

    explicit HUDText(const BaseArgs* args) : BaseHUDElement(args) {}
    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
};

BaseObject* GLInstanciateHUDText(const BaseArgs* args, uint32_t* first, uint32_t* second);
