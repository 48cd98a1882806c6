// Stand-in: the contact manifold of a pair as the narrow-phase tests use it,
// until the manifolds land. It keeps what it is offered so that tests can
// read the contacts back.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class PSEnvColTriangle;

class PSManifold {
public:
    static constexpr uint32_t kMaxPoints = 4;

    struct Point {
        BUVector3 normal;
        BUVector3 pointOnB;
        float distance;
        bool swapped;
        uint32_t primIndexA;
        uint32_t primIndexB;
        bool response;
    };

    // False when the distance exceeds the contact breaking threshold.
    bool AddContactPoint(const BUVector3& normal, const BUVector3& pointOnB, float distance, bool swapped,
                         uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle* triangle, bool flag);
    void SendNoContactResponseNotification(const BUVector3& normal, const BUVector3& pointOnB, float distance,
                                           bool swapped, uint32_t primIndexA, uint32_t primIndexB,
                                           PSEnvColTriangle* triangle);
    float GetContactBreakingThreshold() const { return contactBreakingThreshold; }

    float contactBreakingThreshold = 0.0f;
    uint32_t pointCount = 0;
    Point points[kMaxPoints];
    uint32_t notificationCount = 0;

private:
    void Keep(const Point& point);
};
