// A sound kept by another game object: a start event, a stop event and one
// game parameter driven by a value from 0 to 1 (sent as 0 to 100, only when
// it changes).
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"

class VariableSFX {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr float kNoValue = -1.0f;
    static constexpr float kParameterScale = 100.0f;

    // Every argument other than -1 replaces its field; the bone name gives
    // the audio-object key on the owner.
    void SetSFXData(uint32_t startEvent, uint32_t stopEvent, uint32_t boneNameHash, uint32_t parameterId,
                    GameObjHandle owner);
    void Start();
    void Stop();
    void UpdateVariable(float value);

    GameObjHandle GetOwner() const { return mhOwner; }
    uint32_t GetStartEvent() const { return muiStartEvent; }
    uint32_t GetStopEvent() const { return muiStopEvent; }
    uint32_t GetKey() const { return muiKey; }
    uint32_t GetParameter() const { return muiParameter; }
    AudioHandle GetSound() const { return mhSound; }
    float GetLastValue() const { return mfLastValue; }

private:
    AudioHandle Trigger(uint32_t event) const;

    GameObjHandle mhOwner = kNoGameObjHandle;
    uint32_t muiStartEvent = kNone;
    uint32_t muiStopEvent = kNone;
    AudioHandle mhSound = kInvalidAudioHandle;
    uint32_t muiKey = 0;
    uint32_t muiParameter = kNone;
    float mfLastValue = kNoValue;
};
