// One emission of an emitter: its shape, particle type, timer and window,
// particle ring and bounding box. Records come from their own pool.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

struct APIParticleData;
class GOSpline;
class RZParticleType;

// What the renderer keeps of an emission between frames.
struct GOEmitterRenderCache {
    static constexpr float kNoPosition = -10000000.0f;

    void Reset();

    int32_t indices[3];
    BUVector3 position;
    // Cleared by the particle update: the drawing data is stale.
    uint32_t current[2];
};

class GOEmitterData {
    BU_DECLARE_POOL(GOEmitterData, 32)

public:
    static constexpr uint32_t kFlagSphere = 0x2;
    static constexpr uint32_t kFlagBox = 0x4;
    static constexpr uint32_t kFlagLogicMoves = 0x8;
    static constexpr uint32_t kFlagLogicEmits = 0x10;
    static constexpr uint32_t kFlagInterpolated = 0x20;
    static constexpr uint32_t kFlagLocal = 0x40;
    static constexpr uint32_t kFlagPaused = 0x80;
    static constexpr uint32_t kFlagLogicMovesNoAnim = 0x100;
    static constexpr uint32_t kFlagPostUpdate = 0x200;
    static constexpr uint32_t kFlagWaitParentAnim = 0x400;
    static constexpr uint32_t kFlagLoop = 0x800;
    static constexpr uint32_t kFlagFinished = 0x1000;
    static constexpr uint32_t kFlagSpline = 0x2000;
    static constexpr uint32_t kFlagOriginComputed = 0x4000;
    static constexpr uint32_t kFlagDisc = 0x8000;
    static constexpr uint32_t kFlagSurface = 0x10000;
    static constexpr uint32_t kFlagJustAllocated = 0x20000;
    static constexpr uint32_t kFlagPrewarmSteps = 0x40000;
    static constexpr uint32_t kFlagNoBox = 0x80000;
    static constexpr uint32_t kFlagFirstAxis = 0x100000;
    static constexpr uint32_t kNoSpline = 0xFFFFFFFFu;

    // A cleared record: full opacity, identity frame, empty box.
    GOEmitterData();
    // Everything but the ring, the type reference and the renderer's cache.
    void CopyFrom(const GOEmitterData& other);

    uint32_t name = 0;
    uint32_t flags = 0;
    BUVector3 shapeSize{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    RZParticleType* particleType = nullptr;
    float rate = 0.0f;
    float period = 0.0f;
    float pitch[2] = {0.0f, 0.0f};
    float yaw[2] = {0.0f, 0.0f};
    float speed[2] = {0.0f, 0.0f};
    BUVector3 origin{0.0f, 0.0f, 0.0f};
    uint32_t capacity = 0;
    // The capacity of a ring that could not be had, tried again later.
    uint32_t wantedCapacity = 0;
    uint32_t burst = 0;
    float timer = 0.0f;
    float window = 0.0f;
    APIParticleData* particles = nullptr;
    uint32_t nextSlot = 0;
    // Empty until the first update.
    BUVector3 boxMin{FLT_MAX, FLT_MAX, FLT_MAX};
    BUVector3 boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float boxMargin = 0.0f;
    float farDistance = 0.0f;
    float farFade = 0.0f;
    float nearDistance = 0.0f;
    float nearFade = 0.0f;
    uint32_t liveCount = 0;
    float prewarm = 0.0f;
    float delay = 0.0f;
    float duration = 0.0f;
    GOSpline* spline = nullptr;
    uint32_t splineName = kNoSpline;
    BUVector3 currentOrigin{0.0f, 0.0f, 0.0f};
    BUVector3 previousOrigin{0.0f, 0.0f, 0.0f};
    BUMatrix localMatrix;
    uint32_t keptWords[2] = {0, 0};
    float opacity = 1.0f;
    GOEmitterRenderCache renderCache;
};

// The particles of one emission kept across a reload.
struct GOEmitterDataBackup {
    APIParticleData* particles = nullptr;
    uint32_t count = 0;
    uint32_t nextSlot = 0;
};
