// Triangles of moving walkable objects for the sphere mover: objects register
// while they can be walked on; once per engine frame the first move rebuilds
// box-shaped triangles from their current collision primitives, for objects
// near the mover.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"

class BXVector3;
struct SphereMoveOnColInputData_Base;

class ObjPrimCache {
public:
    static constexpr unsigned int kMaxEntries = 36;
    static constexpr unsigned int kTrianglesPerEntry = 24;
    static constexpr unsigned int kMaxTriangles = 432;
    // Triangle count before the first Init, last frame after it.
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;
    static constexpr GameObjHandle kFree = 0xFFFFFFFFu;
    // Registration flags: the object's primitives get kCachedObjFlag while registered.
    static constexpr uint32_t kFlagMarkPrimitives = 0x4;
    static constexpr uint32_t kCachedObjFlag = 0x80000;
    static constexpr uint16_t kFirstPrimitiveMask = 0x7FFF;

    struct ObjEnvPrimEntry {
        GameObjHandle object = kFree;
        PSEnvColTriangle triangles[kTrianglesPerEntry];
        // Its collisionFlags hold the registration flags.
        PSEnvColMaterial material;
        uint16_t triangleCount = 0;
        uint16_t firstPrimitive = 0;
        // Bit k: face k of each box is built.
        uint32_t faceMask = 0xFFFFFFFFu;
    };

    // Empties every entry and the triangle list.
    void Init();
    // Makes the object walkable: one entry per pair of its primitives while
    // entries are free. Nothing without physics or primitives, or when the
    // object is registered already.
    void Register(GameObjHandle object, unsigned int flags, unsigned int faceMask);
    void Unregister(GameObjHandle object);
    // Rebuilds every entry's triangles for the frame, from objects near the
    // mover's object, and the triangle list.
    void UpdateObj(const SphereMoveOnColInputData_Base& mover);
    // Adds the faces of one box primitive (the primitive's own dimensions
    // without half extents) to the entry.
    void ComputeEntryBoxPrims(unsigned int entry, GameObjHandle object, unsigned int primitive,
                              BXVector3* halfExtents);
    // Triangle a, b, c: plane, vertices and outward edge planes.
    static void ComputePrimFromPoints(PSEnvColTriangle& triangle, const BXVector3& a, const BXVector3& b,
                                      const BXVector3& c);

    bool IsInitialised() const { return muiTriangleCount != kUnset; }
    uint32_t GetTriangleCount() const { return muiTriangleCount; }
    PSEnvColTriangle* const* GetTriangles() const { return mpTriangles; }
    // The sphere mover empties the list when it starts a new frame.
    void ClearTriangles() { muiTriangleCount = 0; }
    uint32_t GetLastFrame() const { return muiLastFrame; }
    void SetLastFrame(uint32_t frame) { muiLastFrame = frame; }
    uint32_t GetEntriesUsed() const { return muiEntriesUsed; }
    const ObjEnvPrimEntry& GetEntry(unsigned int i) const { return mEntries[i]; }

private:
    void ClearEntry(ObjEnvPrimEntry& entry);
    void FreeEntry(ObjEnvPrimEntry& entry);
    void PurgeDeadEntries();
    int FindFreeEntry() const;
    bool HoldsObject(GameObjHandle object) const;
    void FillEntry(ObjEnvPrimEntry& entry, GameObjHandle object, unsigned int flags, unsigned int faceMask,
                   unsigned int firstPrimitive);
    void MarkPrimitives(GameObjHandle object, bool mark);
    bool BuildEntry(ObjEnvPrimEntry& entry, const BXVector3& moverPosition);
    void AppendTriangles(ObjEnvPrimEntry& entry);

    ObjEnvPrimEntry mEntries[kMaxEntries];
    uint32_t muiTriangleCount = kUnset;
    PSEnvColTriangle* mpTriangles[kMaxTriangles] = {};
    uint32_t muiLastFrame = kUnset;
    uint32_t muiEntriesUsed = 0;
};
