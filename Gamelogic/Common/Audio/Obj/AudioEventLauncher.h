// A placed object that plays one audio event on itself: at set-up, after a
// random delay, in a loop (the next round starts when the sound has ended),
// or when the listener comes within the event's range.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class AudioEventLauncher : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_LOOP = 0, STATE_WATCH_DISTANCE = 1, STATE_COUNT = 2 };

    // Argument record.
    static constexpr uint32_t kArgEndActions = 12;
    static constexpr uint32_t kArgStartActions = 16;
    static constexpr uint32_t kArgStartAtSetUp = 20;
    static constexpr uint32_t kArgEvent = 24;
    static constexpr uint32_t kArgLoop = 28;
    static constexpr uint32_t kArgMinDelay = 32;
    static constexpr uint32_t kArgMaxDelay = 36;
    static constexpr uint32_t kArgNamedObjectMute = 40;
    static constexpr uint32_t kArgWatchDistance = 44;

    static constexpr uint32_t kMsgSetUp = 0x0FD4B3F6;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // {u8}: non-zero starts, zero stops.
    static constexpr uint32_t kMsgEnable = 86;
    static constexpr uint32_t kActionStart = 0x569791FC;
    // f32 fade at word 3, curve at word 4.
    static constexpr uint32_t kActionStop = 0x789CA41B;
    static constexpr uint32_t kActionFade = 12;
    static constexpr uint32_t kActionCurve = 16;

    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr float kStopFade = 0.3f;

    explicit AudioEventLauncher(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Start();
    void Stop(float fade, ADAPICurveInterpolation curve);

    AudioHandle GetSound() const { return mhSound; }
    float GetDelay() const { return mfDelay; }

private:
    uint32_t Arg(uint32_t offset) const;
    void SetUp();
    void EnterLoop(uint32_t previous);
    void UpdateLoop(float step);
    void EnterWatchDistance(uint32_t previous);
    void ExitWatchDistance(uint32_t next);

    GameObjHandle mhSelf = kNoGameObjHandle;
    float mfDelay = 0.0f;
    float mfTimer = 0.0f;
    AudioHandle mhSound = kInvalidAudioHandle;
};

BaseObject* GLInstanciateAudioEventLauncher(const BaseArgs* args, uint32_t* first, uint32_t* second);
