// Hides or fades the controlled emissions of an effect emitter by the
// player camera's frustum, by the distance from the camera rig and by the
// answer to a visibility query.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleVisibilityQuery : public FXEmitterModule {
public:
    static constexpr uint32_t kArgRadius = 12;
    // Also move the emissions' scale with the visibility.
    static constexpr uint32_t kArgMoveScale = 16;
    static constexpr uint32_t kArgScaleAtZero = 20;
    // Per emission index: the emission is controlled.
    static constexpr uint32_t kArgControlled = 24;
    // The engine's answer to a visibility query: the second word is the
    // visible fraction.
    static constexpr uint32_t kMsgVisibilityAnswer = 156;
    static constexpr uint32_t kAnswerFraction = 4;
    static constexpr uint32_t kFlagHidden = 0x1;

    FXEmitterModuleVisibilityQuery();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    void Start();
    void Stop();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void ChangeEmissionsOpacity(float visibility);

    float GetCutOffSq() const { return mfCutOffSq; }
    uint32_t GetFlags() const { return muiVisibilityFlags; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };
    // A fade span at or below this is no span: the emission is not faded.
    static constexpr float kMinFadeSpan = 1e-6f;

    bool IsControlled(uint32_t emission) const;
    // The number of control flags, or 0 when the emitter has fewer
    // emissions than flags.
    uint32_t ControlledCount() const;

    float mfBaseScale = 0.0f;
    // 0: no distance limit.
    float mfCutOffSq = 0.0f;
    const BaseArgs* mpArgs = nullptr;
    GameObjHandle mhQuery = kNoGameObjHandle;
    uint32_t muiVisibilityFlags = 0;
};
