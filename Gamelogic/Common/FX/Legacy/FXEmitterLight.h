// A light that its owning emitter configures by a set-up message: it fades
// the named light in, flickers it with random intensities, attenuations
// and phase lengths (lit and dark, in frames), and fades it out. It owns
// the light object and kills it when it goes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

// Payload of FXEmitterLight::kMsgSetUp.
struct FXEmitterLightSetUp_MsgData {
    float mfFadeOut = 0.0f;
    float mfFadeIn = 0.0f;
    float mfIntensityMax = 1.0f;
    float mfIntensityMin = 1.0f;
    int32_t miLitMax = 2;
    int32_t miLitMin = 2;
    int32_t miDarkMax = 1;
    int32_t miDarkMin = 1;
    GameObjHandle mhLight = kNoGameObjHandle;
    GameObjHandle mhEmitter = kNoGameObjHandle;
    // Kept, not read.
    uint32_t muiValue = 0;
    float mfAttStartMin = 0.0f;
    float mfAttStartMax = 0.0f;
    float mfAttEndMin = 0.0f;
    float mfAttEndMax = 0.0f;
};

class FXEmitterLight : public BaseLogic {
public:
    static constexpr uint32_t kMsgSetUp = 0xF75B4665;
    static constexpr uint32_t kMsgStart = 0x7617DCFE;
    static constexpr uint32_t kMsgPause = 0x20CE505D; // byte: non-zero pauses
    static constexpr uint32_t kMsgStop = 0xF61B054C;
    static constexpr uint32_t kMsgOwnerGone = 0x2E9E5D23; // u32 emitter
    static constexpr uint32_t kGroupId = 13;
    // A ramp this short or shorter jumps to its end.
    static constexpr float kMinRamp = 1e-6f;

    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_FADE_IN = 1,
        STATE_ACTIVE = 2,
        STATE_FADE_OUT = 3,
        STATE_COUNT = 4,
    };

    explicit FXEmitterLight(const BaseArgs* args);
    ~FXEmitterLight() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsLit() const { return muiPhase == kPhaseLit; }

private:
    static constexpr uint32_t kPhaseDark = 0;
    static constexpr uint32_t kPhaseLit = 1;

    void UpdateLightParams();
    // True (and the object killed) when the light is gone.
    bool LightGone();
    void SetIntensity(float intensity);
    static int32_t DrawFrames(int32_t lo, int32_t hi);
    void BeginLitPhase();

    void EnterFadeIn(uint32_t previous);
    void UpdateFadeIn(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);

    FXEmitterLightSetUp_MsgData mSetUp;
    int32_t miCounter = 0;
    int32_t miPhaseLength = 0;
    uint32_t muiPhase = kPhaseLit;
    // The fade-out time taken when the active state last began.
    float mfFadeDuration = 0.0f;
    float mfTime = 0.0f;
    float mfTarget = 0.0f;
};

BaseObject* GLInstanciateFXEmitterLight(const BaseArgs* args, uint32_t* first, uint32_t* second);
