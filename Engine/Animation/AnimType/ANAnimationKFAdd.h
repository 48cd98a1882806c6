// The additive keyframe slot (type 1): its pose is added onto what lies
// below it with a factor (the slot's weight) that can fade over time and
// stop the slot once it has faded out.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"

class ANAnimCue;
struct AnimFade;

class ANAnimationKFAdd : public ANAnimationKF {
    BU_DECLARE_POOL(ANAnimationKFAdd, 16)

public:
    // Fade flags.
    static constexpr uint32_t kFadePerUnit = 0x1;
    static constexpr uint32_t kFadeStopAtZero = 0x2;

    ANAnimationKFAdd() : ANAnimationKF(ANIMTYPE_KF_ADD) {}

    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    float GetDuration() const override;

    void SetAddFade(const AnimFade* fade, ANAnimCue* cue);
    // Moves the buffer's factor along the fade; 1 when the slot must stop.
    int UdateFade(ANAnimationHandler& handler, ANAnimBuffer* buffer, float dt);

    uint32_t muiFadeFlags = 0;
    float mfFadeTime = 0.0f;
    float mfFadeElapsed = 0.0f;
    float mfFadeTarget = 0.0f;
};
