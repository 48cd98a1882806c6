// A map point whose description panel slides in when it is selected and
// whose icon pulses between two sizes while it waits.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

class MapPOI_AnimatedDescription : public MapPOI {
public:
    enum State_e : uint32_t {
        STATE_WAIT_SELECTION = 0,
        STATE_SELECTED = 1,
        STATE_WAIT_UNSELECTION = 2,
        STATE_UNSELECTED = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kArgSlideOnSelect = kArgKindFirst;      // u32
    static constexpr uint32_t kArgSlideFromLeft = kArgKindFirst + 4;  // u32
    static constexpr uint32_t kArgSlideDuration = kArgKindFirst + 8;  // f32 s
    static constexpr uint32_t kArgSlideDelay = kArgKindFirst + 12;    // f32 s
    static constexpr uint32_t kArgSlideCurveX = kArgKindFirst + 16;   // u32 curve name
    static constexpr uint32_t kArgSlideCurveY = kArgKindFirst + 20;   // u32 curve name
    static constexpr uint32_t kArgPulseIcon = kArgKindFirst + 24;     // u32
    static constexpr uint32_t kArgPulseDuration = kArgKindFirst + 28; // f32 s
    static constexpr uint32_t kArgPulseDelay = kArgKindFirst + 32;    // f32 s
    static constexpr uint32_t kArgPulseScaleA = kArgKindFirst + 36;   // 2 x f32
    static constexpr uint32_t kArgPulseScaleB = kArgKindFirst + 44;   // 2 x f32
    // Where MapPOI_LevelLoad's own arguments start.
    static constexpr uint32_t kArgAnimatedKindFirst = kArgKindFirst + 52;

    // Translation, alpha-only colour, applied to the children.
    static constexpr uint32_t kSlideInFlags = 0xCA;

    explicit MapPOI_AnimatedDescription(const BaseArgs* args);

    void Init() override;
    bool Select() override;

    void EnterWaitSelection(uint32_t previous);
    void UpdateWaitSelection(float dt);
    void EnterSelected(uint32_t previous);
    void UpdateSelected(float dt);
    void UpdateWaitUnselection(float dt);

    const AnimatedHUD& GetIconAnim() const { return mIconAnim; }
    const AnimatedHUD& GetPanelAnim() const { return mPanelAnim; }
    const BXVector2& GetPulseSizeA() const { return mvPulseSizeA; }
    const BXVector2& GetPulseSizeB() const { return mvPulseSizeB; }

private:
    bool Flag(uint32_t offset) const;
    float Float(uint32_t offset) const;
    ResourceHandle Curve(uint32_t offset) const;
    void PulseTo(const BXVector2& size, float duration);

    AnimatedHUD mPanelAnim;
    BXVector2 mvPanelPos;
    AnimatedHUD mIconAnim;
    BXVector2 mvPulseSizeA;
    BXVector2 mvPulseSizeB;
};
