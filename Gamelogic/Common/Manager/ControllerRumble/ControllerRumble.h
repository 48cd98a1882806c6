// The controller's vibration player: up to three sequences at once, each
// shaped by two curves and attenuated by the distance between a source and
// a listener. This platform starts no sequence, so the player only keeps its
// slots; nothing advances them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

// One vibration channel of a sequence: its curve, the curve's length and
// the channel's strength.
struct RumbleChannel {
    static constexpr float kDefaultLength = 1.0f;

    ResourceHandle mhCurve = kNoResourceHandle;
    float mfLength = kDefaultLength;
    float mfIntensity = 0.0f;
};

// A running sequence; a duration of 0 marks the slot free.
struct RumbleSequenceJob {
    static constexpr uint32_t kChannelCount = 2;
    static constexpr float kNoAttenuationYet = -1.0f;

    RumbleChannel maChannels[kChannelCount];
    float mfDuration = 0.0f;
    GameObjHandle mhNotify = kNoGameObjHandle;
    PositionHelper mSource;
    PositionHelper mListener;
    float mfMinAttenuation = 1.0f;
    float mfFallOff = 0.0f;
    float mfFullStrengthRadius = 0.0f;
    float mfAttenuationInterval = 0.0f;
    float mfTime = 0.0f;
    float mfLastAttenuationTime = kNoAttenuationYet;
    float mfAttenuation = 0.0f;

    bool IsFree() const { return mfDuration <= 0.0f; }
};

class ControllerRumble {
public:
    static constexpr uint32_t kJobCount = 3;
    static constexpr uint8_t kNoPad = 255;
    static constexpr uint32_t kNoSequence = 0xFFFFFFFFu;

    uint32_t GetActiveJobCount() const;
    const RumbleSequenceJob& GetJob(uint32_t i) const;
    uint8_t GetPad() const { return mucPad; }
    bool IsPaused() const { return muiPaused != 0; }

private:
    RumbleSequenceJob maJobs[kJobCount];
    uint8_t mucPad = kNoPad;
    uint32_t muiSequence = kNoSequence;
    uint32_t muiPaused = 0;
    uint8_t mucEnabled = 1;
};
