// The effect emitter's life cycle: a start delay, an emission period with
// an opacity fade-in, a fade-out, then repeats after a repeat delay until
// the periods run out, when the object is deactivated or removed. Every
// duration is drawn from a range of the emitter's arguments; one timer of
// the object ends the timed phases.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/FX/FXEmitterModule.h"

struct FXEmitterModuleLifeTimeArgs;
class FXEmitter;

class FXEmitterModuleLifeTime : public FXEmitterModule {
public:
    enum State_e : uint32_t { STATE_START = 0, STATE_EMIT = 1, STATE_REPEAT = 2, STATE_FADEOUT = 3, STATE_COUNT = 4 };

    static constexpr uint32_t kTimerId = 0x1EFB6C2D;
    static constexpr uint32_t kMsgKill = 0x31BCBBDD;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

    static constexpr uint16_t kFlagRemove = 0x1;
    static constexpr uint16_t kFlagSkipFade = 0x2;
    static constexpr uint16_t kFlagFadeInDone = 0x8;
    static constexpr uint16_t kFlagStopping = 0x10;

    FXEmitterModuleLifeTime();
    ~FXEmitterModuleLifeTime() override;

    void InitWithParamBlock(BaseObject* owner, const FXEmitterModuleLifeTimeArgs& args);
    void Start();
    // Fades out, then ends the life cycle.
    void Stop();
    // Ends the life cycle and removes the object; immediate skips the
    // fade-out duration.
    void Kill(bool immediate);

    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    uint16_t GetLifeFlags() const { return muiFlags; }
    int16_t GetRemainingPeriods() const { return miRemainingPeriods; }

private:
    static constexpr uint32_t kLeave = kFirstSpecialState;

    FXEmitter* Emitter() const;
    void SetOpacity(float opacity) const;
    void OnTimer();

    void EnterStart(uint32_t previous);
    void EnterEmit(uint32_t previous);
    void UpdateEmit(float dt);
    void ExitEmit(uint32_t next);
    void EnterRepeat(uint32_t previous);
    void ExitRepeat(uint32_t next);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);

    const FXEmitterModuleLifeTimeArgs* mpArgs = nullptr;
    uint32_t muiTimer = kNoTimer;
    float mfDuration = 0.0f;
    float mfElapsed = 0.0f;
    int16_t miRemainingPeriods = 0;
    uint16_t muiFlags = kFlagRemove;
    bool mbEnding = false;
};
