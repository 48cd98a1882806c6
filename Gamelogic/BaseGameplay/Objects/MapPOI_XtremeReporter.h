// A map touch game with a time limit.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_ClickSequence.h"

class MapPOI_XtremeReporter : public MapPOI_ClickSequence {
public:
    static constexpr uint32_t kArgTimeLimit = kArgSequenceKindFirst; // f32 s

    explicit MapPOI_XtremeReporter(const BaseArgs* args);

    void EnterIdle(uint32_t previous) override;
    void UpdateActive(float dt) override;

    float GetElapsed() const { return mfElapsed; }

private:
    // Seconds summed by UpdateActive since idle was last entered. Going back to the active state
    // without passing through idle does not clear it, so the limit covers the whole attempt.
    float mfElapsed = 0.0f;
};

BaseObject* GLInstanciateMapPOI_XtremeReporter(const BaseArgs* args, uint32_t* first, uint32_t* second);
