// The per-map step of the segment query over every loaded map: each map's
// nearest hit, kept when it lies no farther along the segment than the
// best so far.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUDynCollideCallback.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Package/EnvironmentHandle.h"

class NMNavMeshMap;

class NMFindNearestTriIdxFromRayCallback : public BUDynCollideCallback<NMNavMeshMap> {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    NMFindNearestTriIdxFromRayCallback(const BUVector3& from, const BUVector3& to) : mpFrom(&from), mpTo(&to) {}

    // Always goes on: a later map may hold a nearer hit.
    bool Process(const BUDbvtNode<NMNavMeshMap>* leaf) override;

    const BUVector3* mpFrom;
    const BUVector3* mpTo;
    // Segment parameter of the best hit.
    float mfBest = 1.0f;
    EnvironmentHandle mhEnvironment = kNone;
    uint32_t muiNavMesh = kNone;
    uint32_t muiTriangle = kNone;
};
