// The per-map step of the point query over every loaded map: each map's
// triangle whose centre is nearest the point, kept when it is no farther
// than the best so far (at first the query's radius).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUDynCollideCallback.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Package/EnvironmentHandle.h"

class NMNavMeshMap;

class NMFindNearestTriIdxFromPointCallback : public BUDynCollideCallback<NMNavMeshMap> {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    NMFindNearestTriIdxFromPointCallback(const BUVector3& point, float radius) : mpPoint(&point), mfBest(radius) {}

    // Always goes on: a later map may hold a nearer centre.
    bool Process(const BUDbvtNode<NMNavMeshMap>* leaf) override;

    const BUVector3* mpPoint;
    float mfBest;
    EnvironmentHandle mhEnvironment = kNone;
    uint32_t muiNavMesh = kNone;
    uint32_t muiTriangle = kNone;
};
