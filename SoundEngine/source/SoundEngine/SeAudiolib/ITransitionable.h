// What a transition drives: it receives each stepped value, and the last one
// with done set.
#pragma once

#include <cstdint>

// What a transition changes, one bit each; passed to its users as target.
enum TransitionTargets : uint32_t {
    TransTarget_Volume = 0x10000,
    TransTarget_Pitch = 0x20000,
    TransTarget_LPF = 0x40000,
    TransTarget_Lfe = 0x80000,
    TransTarget_Mute = 0x800000,
    TransTarget_Play = 0x1000000,
    TransTarget_Stop = 0x2000000,
    TransTarget_Pause = 0x4000000,
    TransTarget_Resume = 0x8000000,
    TransTarget_RTPC = 0x10000000,
    TransTarget_FeedbackVolume = 0x20000000,
};

class ITransitionable {
public:
    virtual void TransUpdateValue(int32_t target, float value, bool done) = 0;
    virtual ~ITransitionable() = default;
};
