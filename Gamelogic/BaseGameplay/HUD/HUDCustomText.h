// A level-script text that fades in, may stay for a set time, and fades out.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

// The window names are read from the arguments once, in PostInit. The times and the string are
// read again at each state entry, so the only timing kept here is the running countdown.
class HUDCustomText : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        // Passed to BaseLogic as the number of states, so a new state belongs above it.
        STATE_COUNT,
    };

    // Arguments.
    static constexpr uint32_t kRootOffset = 12;
    // One time for both the fade in and the fade out.
    static constexpr uint32_t kFadeTimeOffset = 16;
    static constexpr uint32_t kDisplayTimeOffset = 20; // 0: until hidden
    static constexpr uint32_t kStringOffset = 24;
    static constexpr uint32_t kTextWindowOffset = 28;

    static constexpr uint32_t kActionShow = 0x5D1D4B4Bu;
    static constexpr uint32_t kActionHide = 0x950CC8CCu;

    explicit HUDCustomText(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleAction(const ActionContext* context) override;

    const AnimatedHUD& GetRoot() const { return mRoot; }

private:
    void Fade(bool in);
    float ArgFloat(uint32_t offset) const;
    void EnterIntro(uint32_t other);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t other);
    void UpdateActive(float dt);
    void EnterOutro(uint32_t other);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t other);

    AnimatedHUD mRoot;
    // May be bound to the same window as mRoot.
    HUD mText;
    bool mbTimed = false;
    // Counts down only while mbTimed is set; refilled on each entry to the active state.
    float mfRemaining = 0.0f;
};

BaseObject* GLInstanciateHUDCustomText(const BaseArgs* args, uint32_t* first, uint32_t* second);
