// What a transition drives: it receives each stepped value, and the last one
// with done set.
#pragma once

#include <cstdint>

class ITransitionable {
public:
    virtual void TransUpdateValue(int32_t target, float value, bool done) = 0;
    virtual ~ITransitionable() = default;
};
