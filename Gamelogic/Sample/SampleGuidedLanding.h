// An object of a hero course that accepts the hero's guided landings: it
// joins the landing group, answers the landing query that it may be landed
// on, and counts the leaps that arrived on it.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleGuidedLanding : public BaseLogic {
public:
    // The answer to the landing query: at most 1 accepts.
    static constexpr float kfAccepts = 0.0f;

    explicit SampleGuidedLanding(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Leaps that arrived on any landing object, for the course's tests.
    static inline uint32_t smuiArrivals = 0;
};
