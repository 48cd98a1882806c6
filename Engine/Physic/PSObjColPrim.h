// One collision volume of a game object: a shape placed by a local matrix on a frame of the object, the masks
// that choose what it collides with, and the world matrix and box the broad phase reads each step. The
// primitive owns its shape.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Physic/PSObjColPrimDynamicData.h"

class BUFrame;
class PSShape;
struct PSEnvColAttrib;

class PSObjColPrim {
    BU_DECLARE_POOL(PSObjColPrim, 16)

public:
    // primFlags
    static constexpr uint32_t kFlagEnabled = 0x1; // takes part in the mass and in ray tests
    static constexpr uint32_t kFlagOrthonormalise = 0x4;
    static constexpr uint32_t kFlagReportOwnContacts = 0x10;     // the owner hears of the primitive's contacts
    static constexpr uint32_t kFlagReportToucherContacts = 0x20; // whatever touches it hears of the contact
    static constexpr uint32_t kFlagReportEnvContacts = 0x40;     // every environment contact, by message
    static constexpr uint32_t kFlagSweepNoResponse = 0x100;      // key sweeps pass what it does not respond to
    static constexpr uint32_t kFlagMoved = 0x10000000;

    static constexpr uint8_t kNoFrameIndex = 255;
    static constexpr uint8_t kNoLinkedPrim = 255;
    static constexpr int16_t kNoPrimTag = -1;

    explicit PSObjColPrim(const BUFrame* inFrame);
    virtual ~PSObjColPrim();
    PSObjColPrim(const PSObjColPrim&) = delete;
    PSObjColPrim& operator=(const PSObjColPrim&) = delete;

    // Makes dst a copy of this primitive, its shape copied into storage (or
    // a pool slot). The frame, link, centres of mass and dynamic data stay
    // dst's own. A shape that cannot be copied leaves dst without one.
    virtual PSObjColPrim* Copy(PSObjColPrim* dst, void* storage) const;

    // frame = frames[frameIndex], or frames[0] without a frame index.
    void RefreshFrame(const BUFrame* frames);
    // local x frame x body (or local x frame), orthonormalised on request.
    void FetchWorldTransform(const BUMatrix* body, BUMatrix& out) const;
    // The shape brought into world space and the dynamic box refreshed.
    void PrecalcColPrim(const BUMatrix* body);
    // False when the surface's collision flags meet envNoResponseMask.
    bool HasContactResponse(const PSEnvColAttrib* attrib) const;

    uint32_t primFlags = 0;
    PSShape* shape = nullptr;
    // Two primitives are tested only when their collision masks share a bit.
    uint32_t collisionMask = 0;
    // Matched against the collision flags of environment surfaces.
    uint32_t typeMask = 0;
    // Two primitives whose group masks share a bit are never tested.
    uint32_t groupMask = 0;
    // Meeting the other primitive's collision mask: touching only, no response.
    uint32_t noResponseMask = 0;
    uint32_t envNoResponseMask = 0;
    const BUFrame* frame;
    uint8_t frameIndex = kNoFrameIndex;
    uint8_t linkedPrimIndex = kNoLinkedPrim;
    int16_t primTag = kNoPrimTag;
    float mass = 0.0f;
    float baseMass = 0.0f;
    BUMatrix localTransform;
    // The bone matrix the primitive last followed; a change marks it moved.
    BUMatrix boneMatrix;
    BUVector3 localCenterOfMass{0.0f, 0.0f, 0.0f};
    // localCenterOfMass rotated by localTransform, without its translation.
    BUVector3 centerOfMass{0.0f, 0.0f, 0.0f};
    PSObjColPrimDynamicData* dynamicData;
    PSObjColPrimDynamicData embeddedDynamicData;
};
