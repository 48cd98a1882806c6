// A HUD window with timed tracks: position, size (optionally about its
// centre), colour or alpha, rotation, each shaped by an optional curve, with
// a start delay, looping, ping-pong, reverse play and start/end notices.
// Owners drive it from their own update and may set or clear the flags word.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/HUD.h"

class AnimatedHUD : public HUD {
public:
    enum Flags_e : uint32_t {
        kFlagStopped = 0x1,
        kFlagTranslation = 0x2,
        kFlagSize = 0x4,
        kFlagColor = 0x8,
        // Time applied as 1 - t; in ping-pong, the backward half.
        kFlagReverse = 0x10,
        kFlagLoop = 0x20,
        kFlagAlphaOnly = 0x40,
        kFlagToChildren = 0x80,
        kFlagPingPong = 0x100,
        kFlagRotation = 0x200,
        kFlagCenteredScaling = 0x400,
    };
    // Sent to the target with a pointer to the notification value.
    static constexpr uint32_t kMsgAnimStarted = 0xEFCFEF70u;
    static constexpr uint32_t kMsgAnimEnded = 0x9881D9BFu;

    static const BXVector4 kOpaqueWhite;
    static const BXVector4 kTransparentWhite;
    static const BXVector4 kOpaqueBlack;
    static const BXVector4 kTransparentBlack;

    AnimatedHUD() = default;

    void AnimSetTiming(float duration, float delay);
    void AnimSetTranslation(const BXVector2& start, const BXVector2& end, ResourceHandle curveX,
                            ResourceHandle curveY);
    void AnimSetScaling(const BXVector2& start, const BXVector2& end, ResourceHandle curveX, ResourceHandle curveY);
    // Scaling that keeps the window's current centre.
    void AnimSetCenteredScaling(const BXVector2& startSize, const BXVector2& endSize, ResourceHandle curveX,
                                ResourceHandle curveY);
    void AnimSetColor(const BXVector4& start, const BXVector4& end, ResourceHandle curve, bool alphaOnly);
    void AnimSetAlpha(float start, float end, ResourceHandle curve);
    void AnimSetRotation(float start, float end, ResourceHandle curve);
    void AnimSetNotifications(GameObjHandle target, unsigned int value);
    void AnimReset();
    void AnimUpdate(float dt);
    void AnimSetTime(float t);

    uint32_t GetFlags() const { return muiFlags; }
    void SetFlags(uint32_t flags) { muiFlags = flags; }
    float GetTime() const { return mfTime; }
    float GetDuration() const { return mfDuration; }

private:
    enum Curve_e : uint32_t {
        CURVE_TRANSLATION_X,
        CURVE_TRANSLATION_Y,
        CURVE_SIZE_X,
        CURVE_SIZE_Y,
        CURVE_COLOR,
        CURVE_ROTATION,
        CURVE_COUNT,
    };
    float Shape(Curve_e curve, float u) const;
    void Notify(uint32_t id);

    float mfTime = 0.0f;
    float mfDuration = 0.0f;
    float mfDelay = 0.0f;
    float mfRotationStart = 0.0f;
    float mfRotationEnd = 0.0f;
    uint32_t muiFlags = 0;
    BXVector2 mvTranslationStart{0.0f, 0.0f};
    BXVector2 mvSizeStart{1.0f, 1.0f};
    BXVector2 mvTranslationEnd{0.0f, 0.0f};
    BXVector2 mvSizeEnd{1.0f, 1.0f};
    BXVector2 mvCenteringStart{0.0f, 0.0f};
    BXVector2 mvCenteringEnd{0.0f, 0.0f};
    BXVector4 mvColorStart{1.0f, 1.0f, 1.0f, 1.0f};
    BXVector4 mvColorEnd{1.0f, 1.0f, 1.0f, 1.0f};
    ResourceHandle mahCurves[CURVE_COUNT] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle,
                                             kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiValue = 0;
};
