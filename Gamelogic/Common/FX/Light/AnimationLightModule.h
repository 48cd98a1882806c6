// The animation module of a light: copies named light objects around the
// light and animates intensity and attenuation of all of them together -
// a start delay, an optional fade-in, then linear blinking with hold times,
// fire or flicker, an optional random life time and a fade-out - starting
// effects, a sound and action lists at the turning points.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/LightInfo.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

struct BaseArgs;
class Light;

// Field offsets of the module's parameter block, from the block start.
struct AnimationLightModuleArgs {
    // Offsets count from the start of the block, so the first parameter follows the 12 bytes of
    // the record header. They must match the data layout, since F and U read by offset without
    // checking the type.
    static constexpr uint32_t kRiseTime = 12;
    static constexpr uint32_t kFallTime = 16;
    static constexpr uint32_t kHoldOnTime = 20;
    static constexpr uint32_t kHoldOffTime = 24;
    static constexpr uint32_t kKind = 28;
    // The end values go to LightInfo's secondRange and the start values to startDistance. Start
    // has to stay below end, or UpdateLightsInfo writes nothing.
    static constexpr uint32_t kEndOn = 32;
    static constexpr uint32_t kEndOff = 36;
    static constexpr uint32_t kStartOn = 40;
    static constexpr uint32_t kStartOff = 44;
    static constexpr uint32_t kDelay = 48;
    static constexpr uint32_t kOnEffects = 52;
    static constexpr uint32_t kOffEffects = 56;
    static constexpr uint32_t kOffIntensity = 60;
    static constexpr uint32_t kEffectGroup = 80;
    static constexpr uint32_t kCopiedLights = 84;
    static constexpr uint32_t kFireSpeed = 88;
    // Time between two draws of fire targets; 0 draws new ones on every update.
    static constexpr uint32_t kFireRetarget = 92;
    // Three floats at 96, 100 and 104, added to the position of each light when it is built.
    static constexpr uint32_t kOffset = 96;
    static constexpr uint32_t kLifeMin = 108;
    static constexpr uint32_t kLifeMax = 112;
    // The lit and dark lengths are whole numbers of updates, both ends included, unlike the times
    // above, which are floats.
    static constexpr uint32_t kLitFramesMin = 116;
    static constexpr uint32_t kLitFramesMax = 120;
    static constexpr uint32_t kDarkFramesMin = 124;
    static constexpr uint32_t kDarkFramesMax = 128;
    static constexpr uint32_t kStartingFadeIn = 132;
    static constexpr uint32_t kStoppingFadeOut = 136;
    // Counted in updates; 0 means that no new values are drawn during a lit phase.
    static constexpr uint32_t kFlickerRetarget = 140;
    static constexpr uint32_t kOnIntensity = 144;
    static constexpr uint32_t kRiseSound = 148;
    static constexpr uint32_t kColourOverride = 152;
    static constexpr uint32_t kColour = 156;
    static constexpr uint32_t kOnActions = 172;
    static constexpr uint32_t kOffActions = 176;
    static constexpr uint32_t kHoldOnActions = 180;
    static constexpr uint32_t kHoldOffActions = 184;
};

// Call Configure before Reset: without a block the parameters read as 0 and no light table is
// built. The module owns the table and the copies in it, but neither the Light nor the block.
class AnimationLightModule : public BaseModule {
public:
    static constexpr uint32_t kBlockType = 0xC708078E;
    static constexpr uint32_t kKindLinear = 0;
    static constexpr uint32_t kKindFire = 1;
    static constexpr uint32_t kKindFlicker = 2;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgStart = 0x8CA7BC03;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgStop = 0xCD0A3F05;
    static constexpr uint32_t kMsgRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgReset = 0xC48EE08E;
    // Byte payload: sets or clears kFlagExternal.
    static constexpr uint32_t kMsgExternalFlag = 0x8B57B0FB;
    // The payload is read as 32-bit words, and the second one is compared with kLifeTimer.
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kLifeTimer = 0xCB950D50;
    static constexpr uint32_t kActionStart = 0xC39FACB3;
    static constexpr uint32_t kActionStop = 0x8B4EFCCD;
    static constexpr uint32_t kActionKill = 0x08C47F6A;
    static constexpr uint32_t kResultPassOn = 2;

    static constexpr uint32_t kFlagRising = 0x2;
    // Tells UpdateFlicker which half of its cycle it is in, so it has to be set before
    // STATE_FLICKER begins lit.
    static constexpr uint32_t kFlagLit = 0x8;
    static constexpr uint32_t kFlagExternal = 0x10;
    // Below this engine time scale a flicker holds still.
    static constexpr float kFlickerFreezeScale = 0.4f;

    AnimationLightModule();
    ~AnimationLightModule() override;

    void Configure(Light* light, const BaseArgs* args);
    const BaseArgs* GetArgs() const { return mpArgs; }

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    // Builds the lights again and starts over (or stays dark when the light
    // was not active on start).
    void Reset();

    float GetIntensity() const { return mfIntensity; }
    float GetAttenuationStart() const { return mfAttStart; }
    float GetAttenuationEnd() const { return mfAttEnd; }
    uint32_t GetLightCount() const { return muiLightCount; }
    // Returns kNoGameObjHandle for an index past the end, but also for a listed light whose source
    // was not found, so that value does not mark the end of the table.
    GameObjHandle GetLight(uint32_t index) const;
    uint32_t GetFlags() const { return muiFlags; }

private:
    // STATE_LIGHTS_INFO belongs to kSlotInfo, the others to kSlotAnimation. RISE, HOLD_ON, FALL
    // and HOLD_OFF form the linear cycle in that order. STATE_COUNT sizes the state table in the
    // constructor and has to stay last.
    enum State_e : uint32_t {
        STATE_LIGHTS_INFO = 0,
        STATE_STARTING_FADE_IN = 1,
        STATE_WAIT = 2,
        STATE_RISE = 3,
        STATE_HOLD_ON = 4,
        STATE_FALL = 5,
        STATE_HOLD_OFF = 6,
        STATE_FIRE = 7,
        STATE_STOPPING_FADE_OUT = 8,
        STATE_FLICKER = 9,
        STATE_COUNT = 10,
    };
    static constexpr uint32_t kSlotInfo = 0;
    static constexpr uint32_t kSlotAnimation = 1;
    static constexpr uint32_t kSlotCount = 2;

    float F(uint32_t offset) const;
    uint32_t U(uint32_t offset) const;
    // A fraction, a value and a whole number from the game's generator.
    static float DrawRange(float lo, float hi);
    static int32_t DrawFrames(int32_t lo, int32_t hi);

    void KillCopies();
    void CreateLights();
    void ForEachCopy(void (*fn)(GameObjHandle)) const;
    void Start();
    void StartLightAnimated();
    void EnterKindState();
    // Lit, with the frame counters cleared and a lit phase length drawn.
    void BeginLitPhase();
    void StartEffect(uint32_t offset) const;
    void FireActions(uint32_t offset) const;
    void TurnOn() const;
    void TurnOff() const;
    void StepAttenuation(float dt, bool rising);
    // Sets both attenuation ends at once to their on or off values.
    void SetTrackers(bool on);

    void PreUpdate(float dt);
    void UpdateLightsInfo(float dt);
    void EnterStartingFadeIn(uint32_t previous);
    void UpdateStartingFadeIn(float dt);
    void EnterWait(uint32_t previous);
    void UpdateWait(float dt);
    void EnterLinearLightIn(uint32_t previous);
    void UpdateLinearLightIn(float dt);
    void EnterLinearLightPendingOn(uint32_t previous);
    void UpdateLinearLightPendingOn(float dt);
    void EnterLinearLightOut(uint32_t previous);
    void UpdateLinearLightOut(float dt);
    void EnterLinearLightPendingOff(uint32_t previous);
    void UpdateLinearLightPendingOff(float dt);
    void UpdateFireLight(float dt);
    void EnterStopingFadeOut(uint32_t previous);
    void UpdateStopingFadeOut(float dt);
    void ExitStopingFadeOut(uint32_t next);
    void UpdateFlicker(float dt);

    Light* mpLight = nullptr;
    const BaseArgs* mpArgs = nullptr;
    // Holds the settings shared by all lights. Its intensity and distances are replaced in a local
    // copy before each write, so the template itself is not animated.
    LightInfo mTemplate;
    // Allocated by CreateLights and freed by KillCopies. Entries may be empty handles, and the own
    // object, if it is a light, is the last one.
    GameObjHandle* mpLights = nullptr;
    uint32_t muiLightCount = 0;
    // Time in the current animation state, cleared by the enter functions. Fire and flicker have
    // none and do not read it.
    float mfTime = 0.0f;
    float mfIntensity = 0.0f;
    float mfIntensityTarget = 0.0f;
    // Intensity at the moment the fade-out began; the fade scales this value down to 0.
    float mfSnapshot = 0.0f;
    float mfAttStart = 0.0f;
    float mfAttEnd = 0.0f;
    float mfAttStartTarget = 0.0f;
    float mfAttEndTarget = 0.0f;
    // Length of the running ramp, taken from the block when a rise, fall or fade-out is entered.
    float mfDuration = 0.0f;
    // Fire keeps this separate clock because it restarts at each draw of targets, while the state
    // itself goes on.
    float mfRetargetClock = 0.0f;
    uint32_t muiPhaseLength = 0;
    // Restarts with each lit or dark phase, whereas muiRetargetFrames is cleared only by
    // BeginLitPhase and runs on across phases.
    uint32_t muiPhaseFrames = 0;
    uint32_t muiRetargetFrames = 0;
    uint32_t muiFlags = 0;
};
