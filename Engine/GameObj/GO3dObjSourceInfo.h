// The model data of a 3D object that its instances share: the bone frames,
// the hierarchy and geometries with their per-slot blocks, the animation
// handler, LOD distance overrides, animation throttling and shadow
// parameters.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GEUpdateFrequencyData.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GOShadowSourceParams.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"

class ANAnimationHandler;
class BUFrame;
class GO3dObj;
class RZHierarchy;

class GO3dObjSourceInfo {
    BU_DECLARE_POOL(GO3dObjSourceInfo, 32)

public:
    static constexpr unsigned kLodOverrides = 4;
    static constexpr float kNoLodOverride = -1.0f;
    // Update-frequency state bits.
    static constexpr uint32_t kFrequencyStarted = 0x1;
    static constexpr uint32_t kFrequencyDelays = 0x2;
    static constexpr uint32_t kFrequencyKept = 0x4;

    GO3dObjSourceInfo() = default;
    ~GO3dObjSourceInfo();
    GO3dObjSourceInfo(const GO3dObjSourceInfo&) = delete;
    GO3dObjSourceInfo& operator=(const GO3dObjSourceInfo&) = delete;

    // Resizes the slot array, keeping the slots that fit; false (and
    // unchanged) when memory runs out.
    bool ResizeGeomInfos(unsigned count);
    // Sets both throttling curves (validated), the delays bit, and the
    // delays for the last distance; the accumulated time starts over.
    void SetUpdateFrequencyParams(const UpdateFrequencyParams& params);
    // Copies the shared settings into the target's writable source info.
    void Copy(GO3dObj* target, GO3dObjSourceInfo& into) const;
    // Takes the shadow parameters, with a reference on their texture.
    void SetShadowParams(const GOShadowSourceParams& params);

    BUFrame* frames = nullptr;
    uint8_t* hierarchyBlock = nullptr;
    float lodDistanceOverrides[kLodOverrides] = {kNoLodOverride, kNoLodOverride, kNoLodOverride, kNoLodOverride};
    // A reference is held while set.
    RZHierarchy* hierarchy = nullptr;
    int32_t instanceCount = 0;
    ANAnimationHandler* animHandler = nullptr;
    // Beyond this camera distance skeletal animation stops (0: no limit).
    float animDistanceLimit = 0.0f;
    UpdateFrequencyParams updateFrequencyParams;
    uint32_t updateFrequencyFlags = 0;
    GEUpdateFrequencyData updateFrequency;
    GOShadowSourceParams shadowParams;
    GO3dObjGeomInfo* geomInfos = nullptr;
    uint16_t geomCount = 0;
};
