// One primitive-pair test as the collision model hands it to a shape.
#pragma once

#include <cstdint>

class BUVector3;
class PSManifold;

struct PSCheckColPrimVsPrim {
    // The manifold's breaking threshold; 0 without a manifold.
    float Threshold() const;
    // Hands one contact (normal from the other shape towards the receiver,
    // point on the other shape) to the manifold: as a contact point, or as
    // a touch only without contact response. False when nothing was taken.
    bool Report(const BUVector3& normal, const BUVector3& pointOnOther, float distance) const;

    // The manifold's first body is the argument shape's, not the receiver's.
    bool swapped = false;
    PSManifold* manifold = nullptr;
    uint32_t primIndexA = 0;
    uint32_t primIndexB = 0;
    // False: only tell the manifold that the shapes touch.
    bool contactResponse = true;
};
