// The physics logic of the sample ROM: half a second after Init it places
// the street's bodies at their drop points, wakes each with its start
// velocity and joins the doll's parts, so they fall; from Init on it casts a
// ray down over the crates every second and writes what it met. A crate's
// first contact (the first step that slows its fall) sounds its impact
// there, throws a burst of sparks from its foot and has the decal request
// among its object's parameter blocks mark the street under it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"

class SamplePhysics : public BaseLogic {
public:
    explicit SamplePhysics(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
    void DropBodies();
    void CastRay();
    void ListenForImpacts();
    void ThrowSparks(const samplephysics::Body& crate, GameObjHandle object) const;
    void MarkTheStreet(GameObjHandle object) const;

    float mfNextRay = 0.0f;
    float mfTime = 0.0f;
    uint32_t muiRays = 0;
    bool mbDropped = false;
    ResourceHandle muiImpact = kNoResourceHandle;
    // Each crate's vertical speed at the last step, until its impact.
    float mafFall[samplephysics::kCrateCount] = {};
    bool mabLanded[samplephysics::kCrateCount] = {};
};
