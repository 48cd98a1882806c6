// The state every simulated body shares: its activation state and sleep
// timer, its slot in the solver, its world transform and inverse, and the
// body flag word.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class PSBody {
public:
    enum ActivationState : uint8_t {
        kStateActive = 0,
        kStateSleeping = 1,
        kStateReadyToSleep = 2,
        kStateNeverSleeps = 3,
        kStateOutside = 4,
    };
    // Body flag: the transform changed in the last integration.
    static constexpr uint32_t kBodyFlagMoved = 0x1;
    static constexpr int kNoSolverBody = -1;
    static constexpr float kDefaultTimeToSleep = 2.0f;

    PSBody();
    virtual ~PSBody() = default;

    // Sets the state; state 0 also clears the sleep timer.
    void OverrideActivationState(ActivationState state);

    ActivationState mActivationState = kStateSleeping;
    float mfDeactivationTimer = 0.0f;
    float mfTimeToSleep = kDefaultTimeToSleep;
    int miSolverBodyId = kNoSolverBody;
    BUMatrix mWorld;
    BUMatrix mInvWorld;
    uint32_t muiBodyFlags = 0;
};
