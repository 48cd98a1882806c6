/*
 * Keeps registered objects' collision primitives as box triangles for a moving sphere to collide
 * with. Register gives an object one entry for every two primitives; UpdateObj then rebuilds the
 * triangles of the entries near the mover and gathers pointers to them in mpTriangles. BuildEntry
 * turns each primitive into a box, ComputeEntryBoxPrims splits the box into faces and
 * ComputePrimFromPoints derives the planes. muiEntriesUsed must equal the number of entries whose
 * object is not kFree, so whatever changes that field must also keep the count.
 */
#include "Gamelogic/Common/Util/ObjPrimCache.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/CMColPrimTypes.h"
#include "Gamelogic/Common/Util/SphereMoveOnColInputData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Objects farther than their bounding radius plus this from the mover build nothing.
constexpr float kfObjectRange = 15.0f;
// Spheres and swept spheres are walked on as boxes of this share of their radius.
constexpr float kfRoundShapeScale = 0.9f;
constexpr unsigned int kPrimitivesPerEntry = 2;
constexpr unsigned int kBoxCorners = 8;
constexpr unsigned int kBoxFaces = 6;
constexpr unsigned int kTrianglesPerFace = 2;

// Corner indices f0..f3 of each face: +y, -y, +x, -x, -z, +z. Corner i has
// +x for bit 0, +y for bit 1, +z for bit 2.
constexpr unsigned int kFaceCorners[kBoxFaces][4] = {{6, 7, 3, 2}, {4, 0, 1, 5}, {3, 7, 5, 1},
                                                     {6, 2, 0, 4}, {2, 3, 1, 0}, {7, 6, 4, 5}};

// kSelf means whichever object is running, so a stored kSelf would name a different object later.
// Entries hold the real handle instead.
GameObjHandle Resolve(GameObjHandle object)
{
    return object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
}

BXVector3 Corner(unsigned int i, const BXVector3& half)
{
    return BXVector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
}

} // namespace

void ObjPrimCache::ClearEntry(ObjEnvPrimEntry& entry)
{
    entry.object = kFree;
    entry.triangleCount = 0;
    entry.faceMask = 0xFFFFFFFFu;
    entry.material = PSEnvColMaterial();
    for (PSEnvColTriangle& triangle : entry.triangles) {
        std::memset(&triangle.data, 0, sizeof(triangle.data));
        // All triangles share their entry's material, so the flags FillEntry sets there reach each
        // of them. The pointer also ties an entry to its place: a plain copy would still point at
        // the old material.
        triangle.attrib = &entry.material;
    }
}

void ObjPrimCache::Init()
{
    for (ObjEnvPrimEntry& entry : mEntries)
        ClearEntry(entry);
    muiTriangleCount = 0;
    muiLastFrame = kUnset;
    muiEntriesUsed = 0;
}

void ObjPrimCache::FreeEntry(ObjEnvPrimEntry& entry)
{
    BU_ASSERT(muiEntriesUsed > 0, "freeing an entry of an empty cache");
    entry.object = kFree;
    entry.triangleCount = 0;
    --muiEntriesUsed;
}

void ObjPrimCache::PurgeDeadEntries()
{
    // Counted again from zero instead of adjusted, so the total is right however many entries are
    // dropped. Register calls this only when the cache is full.
    muiEntriesUsed = 0;
    for (ObjEnvPrimEntry& entry : mEntries) {
        if (entry.object != kFree && GLAPIGameObj::IsKilled(entry.object, nullptr)) {
            entry.object = kFree;
            entry.triangleCount = 0;
        }
        if (entry.object != kFree)
            ++muiEntriesUsed;
    }
}

int ObjPrimCache::FindFreeEntry() const
{
    for (unsigned int i = 0; i < kMaxEntries; ++i) {
        if (mEntries[i].object == kFree)
            return static_cast<int>(i);
    }
    return -1;
}

bool ObjPrimCache::HoldsObject(GameObjHandle object) const
{
    for (const ObjEnvPrimEntry& entry : mEntries) {
        if (entry.object == object)
            return true;
    }
    return false;
}

void ObjPrimCache::FillEntry(ObjEnvPrimEntry& entry, GameObjHandle object, unsigned int flags,
                             unsigned int faceMask, unsigned int firstPrimitive)
{
    entry.object = object;
    entry.material.collisionFlags = flags;
    entry.faceMask = faceMask;
    entry.firstPrimitive = static_cast<uint16_t>((entry.firstPrimitive & ~kFirstPrimitiveMask) |
                                                 (firstPrimitive & kFirstPrimitiveMask));
    ++muiEntriesUsed;
}

void ObjPrimCache::MarkPrimitives(GameObjHandle object, bool mark)
{
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(object, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        if (mark)
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(object, nullptr, i, kCachedObjFlag);
        else
            gpAPIPhysic->ColPrimCollisionFlagsObjRemove(object, nullptr, i, kCachedObjFlag);
    }
}

void ObjPrimCache::Register(GameObjHandle object, unsigned int flags, unsigned int faceMask)
{
    if (!GLAPIGameObj::HasPhysic(object, nullptr))
        return;
    if (!IsInitialised())
        Init();
    if (muiEntriesUsed == kMaxEntries) {
        PurgeDeadEntries();
        if (muiEntriesUsed == kMaxEntries)
            return;
    }
    const GameObjHandle handle = Resolve(object);
    if (HoldsObject(handle))
        return;
    int free = FindFreeEntry();
    if (free < 0)
        return;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(handle, nullptr);
    if (count == 0)
        return;
    // Marked only after the checks for a free entry and for primitives, so an object that gets no
    // entry is not marked either.
    if (flags & kFlagMarkPrimitives)
        MarkPrimitives(handle, true);
    // Five primitives take three entries, starting at 0, 2 and 4. If the free entries run out
    // first, the remaining primitives get none of their own.
    for (unsigned int first = 0; first < count && free >= 0; first += kPrimitivesPerEntry) {
        FillEntry(mEntries[free], handle, flags, faceMask, first);
        free = FindFreeEntry();
    }
}

void ObjPrimCache::Unregister(GameObjHandle object)
{
    if (!IsInitialised())
        Init();
    const GameObjHandle handle = Resolve(object);
    // Free entries hold kFree as their object, so this handle would match all of them and
    // FreeEntry would count down for entries that are not in use.
    if (handle == kFree)
        return;
    for (ObjEnvPrimEntry& entry : mEntries) {
        if (entry.object != handle)
            continue;
        FreeEntry(entry);
        // FreeEntry leaves the material alone, so the flags given at registration can still be
        // read here.
        if (entry.material.collisionFlags & kFlagMarkPrimitives)
            MarkPrimitives(handle, false);
    }
}

bool ObjPrimCache::BuildEntry(ObjEnvPrimEntry& entry, const BXVector3& moverPosition)
{
    const unsigned int index = static_cast<unsigned int>(&entry - mEntries);
    BXVector3 centre;
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(entry.object, nullptr, &centre, &radius);
    // False means too far away, and UpdateObj then keeps the entry for a later frame. With a
    // bounding radius of 2 the limit is 17: a mover 18 away gets no triangles from this object.
    if (std::sqrt((centre - moverPosition).SquaredLength()) > radius + kfObjectRange)
        return false;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(entry.object, nullptr);
    for (unsigned int i = entry.firstPrimitive & kFirstPrimitiveMask; i < count; ++i) {
        if ((gpAPIPhysic->ColPrimGetFlags(entry.object, nullptr, i) & 1u) == 0)
            continue;
        BUVector3 dim(0.0f, 0.0f, 0.0f);
        const CMColPrimTypes_e shape = gpAPIPhysic->ColPrimGetShape(entry.object, nullptr, i);
        if (shape == COLPRIM_BOX) {
            ComputeEntryBoxPrims(index, entry.object, i, nullptr);
            continue;
        }
        if (shape != COLPRIM_SPHERE && shape != COLPRIM_SWEPT_SPHERE)
            continue;
        gpAPIPhysic->ColPrimGetDim(entry.object, nullptr, i, dim);
        const float round = kfRoundShapeScale * dim.x;
        // The half height of a swept sphere is not scaled. With dim.x 0.5 and dim.y 1.0 the box
        // half extents are 0.45, 1.5 and 0.45, while a sphere of radius 1 gives 0.9 on each axis.
        BXVector3 half(round, shape == COLPRIM_SPHERE ? round : dim.y + dim.x, round);
        ComputeEntryBoxPrims(index, entry.object, i, &half);
    }
    return true;
}

void ObjPrimCache::AppendTriangles(ObjEnvPrimEntry& entry)
{
    // The list holds fewer references than all entries can build: the rest
    // of this frame's triangles are left out rather than written past it.
    for (unsigned int i = 0; i < entry.triangleCount && muiTriangleCount < kMaxTriangles; ++i)
        mpTriangles[muiTriangleCount++] = &entry.triangles[i];
}

void ObjPrimCache::UpdateObj(const SphereMoveOnColInputData_Base& mover)
{
    BXVector3 position;
    GLAPIGameObj::GetPos(mover.object, nullptr, nullptr, nullptr, nullptr, &position);
    muiTriangleCount = 0;
    for (ObjEnvPrimEntry& entry : mEntries) {
        if (entry.object == kFree)
            continue;
        // Reset before building because ComputeEntryBoxPrims appends. An entry still at 0
        // afterwards, with its object in range or without physics, is freed, and the object must
        // be registered again to come back.
        entry.triangleCount = 0;
        if (GLAPIGameObj::HasPhysic(entry.object, nullptr) && !BuildEntry(entry, position))
            continue;
        if (entry.triangleCount == 0) {
            FreeEntry(entry);
            continue;
        }
        AppendTriangles(entry);
    }
}

void ObjPrimCache::ComputeEntryBoxPrims(unsigned int entry, GameObjHandle object, unsigned int primitive,
                                        BXVector3* halfExtents)
{
    BU_ASSERT(entry < kMaxEntries, "entry out of the cache");
    ObjEnvPrimEntry& target = mEntries[entry];
    BXMatrix4 transform;
    gpAPIPhysic->ColPrimGetTransform(object, nullptr, primitive, transform);
    // Rebuilds the third axis as the cross product of the first two, so it is perpendicular to
    // both whatever the physics transform held there.
    transform.SetRow(2, transform.GetRow(0) ^ transform.GetRow(1));
    BXVector3 half;
    if (halfExtents != nullptr) {
        half = *halfExtents;
    } else {
        BUVector3 dim(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->ColPrimGetDim(object, nullptr, primitive, dim);
        half = dim;
    }
    BXVector3 corners[kBoxCorners];
    // Corner 5, binary 101, is +x, -y, +z before the transform.
    for (unsigned int i = 0; i < kBoxCorners; ++i)
        corners[i] = transform.TransformPoint(Corner(i, half));
    for (unsigned int face = 0; face < kBoxFaces; ++face) {
        // Tests for room for both triangles of a face, so a face is never stored by half.
        if (target.triangleCount + kTrianglesPerFace > kTrianglesPerEntry)
            return;
        if ((target.faceMask & (1u << face)) == 0)
            continue;
        const unsigned int* f = kFaceCorners[face];
        // The two triangles share the diagonal from f[2] to f[0]: the +y face gives corners 7, 3,
        // 6 and 3, 2, 6. This corner order makes the normals point out of the box, so reordering
        // the table or these arguments can turn faces inward.
        ComputePrimFromPoints(target.triangles[target.triangleCount++], corners[f[1]], corners[f[2]], corners[f[0]]);
        ComputePrimFromPoints(target.triangles[target.triangleCount++], corners[f[2]], corners[f[3]], corners[f[0]]);
    }
}

void ObjPrimCache::ComputePrimFromPoints(PSEnvColTriangle& triangle, const BXVector3& a, const BXVector3& b,
                                         const BXVector3& c)
{
    PSEnvColTriangleData& data = triangle.data;
    data.vertices[0] = a;
    data.vertices[1] = b;
    data.vertices[2] = c;
    BXVector3 normal = (a - b) ^ (a - c);
    normal.Normalize();
    // The offset makes the plane equation zero on the triangle. For a top face at y 1.5 the normal
    // is (0, 1, 0) and the offset -1.5, so a point at y 2 gives 0.5.
    data.plane = BUPlane(normal, -(normal * a));
    // Each edge plane contains the edge and the normal and faces away from the triangle, so a
    // point over the triangle is at zero or negative distance from all three. The modulo closes
    // the loop with the edge from the third vertex back to the first.
    for (unsigned int k = 0; k < 3; ++k) {
        const BXVector3 from = data.vertices[k];
        const BXVector3 to = data.vertices[(k + 1) % 3];
        const BXVector3 p = from + normal;
        BXVector3 edge = (p - from) ^ (p - to);
        edge.Normalize();
        data.edgePlanes[k] = BUPlane(edge, -(edge * p));
    }
}
