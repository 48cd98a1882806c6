// The physics logic of the sample ROM: half a second after Init it places
// the street's bodies at their drop points, wakes each with its start
// velocity and joins the doll's parts, so they fall; from Init on it casts a
// ray down over the crates every second and writes what it met.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SamplePhysics : public BaseLogic {
public:
    explicit SamplePhysics(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
    void DropBodies();
    void CastRay();

    float mfNextRay = 0.0f;
    float mfTime = 0.0f;
    uint32_t muiRays = 0;
    bool mbDropped = false;
};
