#pragma once

#include <cstdint>

#include "Gamelogic/Common/Helper/PositionHelper.h"

// A position helper whose position trails the true one: along each axis of a
// reference object it may lag within a limit, and catches up over time. Its
// owner calls Update once a frame.
class LoosePositionHelper : public PositionHelper {
public:
    // Mode bits: lag allowed toward the negative / positive side of the
    // reference x axis (y and z follow two bits higher each time).
    static constexpr uint32_t kuiModeNegativeX = 0x1;
    static constexpr uint32_t kuiModePositiveX = 0x2;
    static constexpr uint32_t kuiModeNegativeY = 0x4;
    static constexpr uint32_t kuiModePositiveY = 0x8;
    static constexpr uint32_t kuiModeNegativeZ = 0x10;
    static constexpr uint32_t kuiModePositiveZ = 0x20;
    // Looseness switched off: the true position is given.
    static constexpr uint32_t kuiModeOff = 0x40;

    LoosePositionHelper();

    // Rates and limits per reference axis; the trailing position restarts at
    // the true one.
    void InitLooseness(const BXVector3& rates, const BXVector3& limits, GameObjHandle reference, unsigned int mode,
                       GameObjHandle upReference);
    void EnableLooseness(bool enable);
    void Update(float dt);

    // Hide the base helper's forms: the lagging position.
    BXVector3 GetPos() const;
    void GetPos(BXVector3& out) const;
    // The position of the helper without lag.
    void GetTruePos(BXVector3& out) const;
    // The reference object's axes (kept upright on the up reference's up
    // axis when that is another object); the identity without a reference.
    void GetRefOri(BXMatrix3& out) const;

private:
    BXVector3 mRates;
    BXVector3 mLimits;
    BXVector3 mLoosePos;
    uint32_t muiMode = 0;
    GameObjHandle mhReference;
    GameObjHandle mhUpReference;
};
