// B-spline move module: advances a distance along a spline object at a
// speed every step and keeps the spline's point and direction there for
// game code to read back.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSModule.h"

struct PSBSplineMoveParams {
    // flags
    static constexpr uint32_t kFlagLoop = 0x1;

    uint32_t tag = 0;
    uint32_t size = sizeof(PSBSplineMoveParams);
    GameObjHandle spline = kNoGameObjHandle;
    // Read back only.
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 direction{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    // Distance over the spline's length, 0 to 1.
    float fraction = 0.0f;
    uint32_t flags = 0;
};
static_assert(sizeof(PSBSplineMoveParams) == 48);

class PSBSplineMove : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;

    PSBSplineMove() : PSModule(PSMODULE_BSPLINE_MOVE, kCreationMask) {}
    // Takes the spline, speed, fraction and flags; null resets them all.
    void SetParams(const void* params) override;
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre; }
    void PreUpdate(float step) override;

private:
    PSBSplineMoveParams mParams;
};
