/*
 * Answers spatial questions about an extruded polygon and owns its optional cube-map table. Load
 * fills the polygon and the bounding sphere; queries then take a world point into local space,
 * test or project it against the outline in x and z, treat y separately and map results back. The
 * table comes from LoadCubeMap or CopyCubeMap, gets its textures from ResolveCRC or the copied
 * zone, and holds a reference on each until FreeCubeMap. Register and Unregister keep the renderer
 * informed of it.
 */
#include "Engine/GameObj/GOZone.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<GOZone, 16> GOZone::sPool;

namespace {

constexpr uint32_t kCubeMapEntrySize = 8;
constexpr float kAudioValueScale = 0.1f;

BUVector3 ToLocal(const BUMatrix& world, const BUVector3& p)
{
    BUMatrix inverse;
    world.Invert(inverse);
    return inverse.TransformedPoint(p);
}

void ReleaseTexture(GRCubeMapInfos& entry)
{
    if (entry.texture)
        entry.texture->Release();
    entry.texture = nullptr;
}

} // namespace

// Buckets and chains point into the entries vector, so this must run after its last resize. Ids 1
// and 14 both fall in bucket 1, where the one later in the vector is found first.
void GOZoneCubeMap::Link()
{
    std::fill(std::begin(buckets), std::end(buckets), nullptr);
    for (GRCubeMapInfos& entry : entries) {
        GRCubeMapInfos*& head = buckets[entry.id % kBucketCount];
        entry.next = head;
        head = &entry;
    }
}

GOZone::GOZone(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_ZONE) {}

GOZone::~GOZone()
{
    DeleteLogic();
    // The renderer is told first, while the table still exists.
    if ((zoneFlags & kZoneFlagCubeMap) && gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->UnregisterCubeMapZones(this);
    FreeCubeMap();
}

// Every entry's texture goes back with the table.
void GOZone::FreeCubeMap()
{
    if (!cubeMap)
        return;
    for (GRCubeMapInfos& entry : cubeMap->entries)
        ReleaseTexture(entry);
    delete cubeMap;
    cubeMap = nullptr;
}

bool GOZone::Load(const CMChunkGOZone& record, BUStream& stream, uint64_t availableBytes)
{
    // The pending bit belongs to the frame, not to the data.
    zoneFlags = record.U32(0) & ~kZoneFlagPendingRegister;
    height = record.F32(4);
    reverbPriority = record.U32(8);
    gameWord = record.U32(12);
    audioWord = record.U32(16);
    const float audioValue = record.F32(20);
    // Ten units double or halve the factor: 0 gives 1, -10 gives 0.5 and 10 gives 2.
    audioFactor = audioValue <= kSilentAudioValue ? 0.0f : std::exp2(audioValue * kAudioValueScale);
    audioDistance = record.F32(24);
    const uint32_t count = record.U32(28);
    points.clear();
    // Widened to 64 bits so a huge count cannot wrap past the test, which comes before the resize
    // so that a bad count allocates nothing.
    if (uint64_t{count} * kPointSize > availableBytes)
        return false;
    points.resize(count);
    for (BUVector3& point : points) {
        uint8_t bytes[kPointSize];
        if (stream.Read(bytes, kPointSize) != kPointSize) {
            points.clear();
            return false;
        }
        point = GORecordVector3(bytes);
    }
    CalculateLocalBoundingSphere();
    if (gpAudioOcclusionMgrPtr && audioDistance > gpAudioOcclusionMgrPtr->mfZoneDistanceMax)
        gpAudioOcclusionMgrPtr->mfZoneDistanceMax = audioDistance;
    return true;
}

// Expects two sub-chunks in order: a head of 28 bytes, then a count with 8-byte entries. The old
// table goes first, so after a failure the zone has no table.
bool GOZone::LoadCubeMap(LDChunk& chunk, BUStream& stream)
{
    FreeCubeMap();
    LDChunk head;
    uint8_t headBytes[4 + GOZoneCubeMap::kStoredSize];
    if (!chunk.ReadSub(head, stream) || head.GetSize() < sizeof headBytes ||
        stream.Read(headBytes, sizeof headBytes) != sizeof headBytes)
        return false;
    LDChunk list;
    uint8_t countBytes[4];
    if (!chunk.ReadSub(list, stream) || list.GetSize() < sizeof countBytes ||
        stream.Read(countBytes, sizeof countBytes) != sizeof countBytes)
        return false;
    const uint32_t count = GORecordU32(countBytes);
    // The list is known to hold its 4 count bytes, so the subtraction cannot wrap.
    if (uint64_t{count} * kCubeMapEntrySize > list.GetSize() - sizeof countBytes)
        return false;
    // Kept out of the zone until every entry is read, so a short read has only this table to
    // delete.
    GOZoneCubeMap* table = new GOZoneCubeMap;
    table->firstWord = GORecordU32(headBytes);
    std::copy(headBytes + 4, headBytes + sizeof headBytes, table->stored);
    table->entries.resize(count);
    for (GRCubeMapInfos& entry : table->entries) {
        uint8_t bytes[kCubeMapEntrySize];
        if (stream.Read(bytes, sizeof bytes) != sizeof bytes) {
            delete table;
            return false;
        }
        entry.id = static_cast<uint16_t>(GORecordU32(bytes));
        entry.textureCrc = GORecordU32(bytes + 4);
    }
    table->Link();
    cubeMap = table;
    return true;
}

void GOZone::CopyCubeMap(GOZone* target) const
{
    target->FreeCubeMap();
    if (!cubeMap)
        return;
    GOZoneCubeMap* table = new GOZoneCubeMap;
    table->firstWord = cubeMap->firstWord;
    std::copy(std::begin(cubeMap->stored), std::end(cubeMap->stored), table->stored);
    table->entries.resize(cubeMap->entries.size());
    for (size_t i = 0; i < table->entries.size(); ++i) {
        table->entries[i].id = cubeMap->entries[i].id;
        table->entries[i].texture = cubeMap->entries[i].texture;
        // The copy releases its textures itself, so each needs a reference of its own.
        if (table->entries[i].texture)
            table->entries[i].texture->Get();
    }
    table->Link();
    target->cubeMap = table;
}

// The centre sits one height above the points' mean.
void GOZone::CalculateLocalBoundingSphere()
{
    localSphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
    if (points.empty())
        return;
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    for (const BUVector3& point : points)
        centre += point;
    centre *= 1.0f / static_cast<float>(points.size());
    centre.y += height;
    // Measured to the base points only. A 2 by 2 square at y 0 with height 1 gets its centre at y
    // 1 and a radius of sqrt(3), about 1.73.
    float radiusSq = 0.0f;
    for (const BUVector3& point : points)
        radiusSq = std::max(radiusSq, (point - centre).LengthSq());
    localSphere = BUSphere(centre, std::sqrt(radiusSq));
}

bool GOZone::IsInsidePolygon(float x, float z, BUVector2* nearest) const
{
    bool inside = false;
    float best = FLT_MAX;
    const BUVector2 p(x, z);
    // j trails i and starts at the last point, so the closing edge is included. With no points the
    // body never runs.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const BUVector3& a = points[j];
        const BUVector3& b = points[i];
        // Half-open in z, so a vertex joining an edge from below to one going up counts once.
        // Edges level in z match neither test, which keeps the divisor below from being 0.
        if ((z > a.z && z <= b.z) || (z > b.z && z <= a.z)) {
            const float crossing = a.x + (z - a.z) / (b.z - a.z) * (b.x - a.x);
            if (crossing < x)
                inside = !inside;
        }
        if (!nearest)
            continue;
        BUVector2 onEdge;
        const float d = GetDistanceSqrToSegment(p, BUVector2(a.x, a.z), BUVector2(b.x, b.z), onEdge);
        if (d < best) {
            best = d;
            *nearest = onEdge;
        }
    }
    return inside;
}

bool GOZone::IsPointInZone(const BUVector3& p) const
{
    const BUVector3 centre = worldMatrix.TransformedPoint(localSphere.mCenter);
    // Far points are turned away before the matrix inversion is paid for.
    if ((p - centre).LengthSq() >= localSphere.mRadius * localSphere.mRadius)
        return false;
    const BUVector3 q = ToLocal(worldMatrix, p);
    if (q.y < 0.0f || q.y > height || points.empty())
        return false;
    return IsInsidePolygon(q.x, q.z, nullptr);
}

// Refreshes worldSphere on the way, so it cannot be const. Points within the sphere get 0.
float GOZone::GetDistanceToBoundingSphere(const BUVector3& p)
{
    worldSphere = BUSphere(worldMatrix.TransformedPoint(localSphere.mCenter), localSphere.mRadius);
    return std::max(0.0f, (p - worldSphere.mCenter).Length() - worldSphere.mRadius);
}

float GOZone::GetDistanceSqrToSegment(const BUVector2& p, const BUVector2& a, const BUVector2& b, BUVector2& out) const
{
    const BUVector2 ab = b - a;
    const float lengthSq = ab.x * ab.x + ab.y * ab.y;
    if (lengthSq <= 0.0f) {
        out = b;
    } else {
        // t is the projection of p along the edge, held to its ends. For a (0,0), b (4,0) and p
        // (6,3), t is 1.5, clamped to 1, so out is (4,0) and the squared distance 13.
        const float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq;
        out = a + ab * std::clamp(t, 0.0f, 1.0f);
    }
    const BUVector2 d = out - p;
    return d.x * d.x + d.y * d.y;
}

void GOZone::GetNearestPoint(const BUVector3& point, BUVector3& out) const
{
    const BUVector3 q = ToLocal(worldMatrix, point);
    const float y = std::clamp(q.y, 0.0f, height);
    if (points.empty()) {
        out = worldMatrix.TransformedPoint(BUVector3(q.x, y, q.z));
        return;
    }
    BUVector2 nearest(q.x, q.z);
    const bool inside = IsInsidePolygon(q.x, q.z, &nearest);
    // The clamp leaves a y in range unchanged, so equality means the point is already in the zone;
    // it is returned as given, without rounding from two transforms. In the last case nearest.y
    // holds a local z.
    if (inside && y == q.y)
        out = point;
    else if (inside)
        out = worldMatrix.TransformedPoint(BUVector3(q.x, y, q.z));
    else
        out = worldMatrix.TransformedPoint(BUVector3(nearest.x, y, nearest.y));
}

void GOZone::Register()
{
    GOGameObj::Register();
    if ((zoneFlags & kZoneFlagCubeMap) && gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->RegisterCubeMapZones(this);
    // Already queued: the handle goes in once until ProcessPendingRegister or Unregister clears
    // the bit.
    if (zoneFlags & kZoneFlagPendingRegister)
        return;
    zoneFlags |= kZoneFlagPendingRegister;
    gpGameObjMgrPtr->AddPendingZoneToRegister(GetHandle());
}

void GOZone::Unregister(bool arg)
{
    GOGameObj::Unregister(arg);
    if ((zoneFlags & kZoneFlagCubeMap) && gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->UnregisterCubeMapZones(this);
    zoneFlags &= ~kZoneFlagPendingRegister;
}

// Each entry keeps one reference on the texture its name finds.
void GOZone::ResolveCRC()
{
    GOGameObj::ResolveCRC();
    if (!cubeMap)
        return;
    for (GRCubeMapInfos& entry : cubeMap->entries) {
        // Looked up before the old texture is released, so finding the same texture again does not
        // drop its last reference in between.
        RZResource* texture = gpResourceMgrPtr
                                  ? gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, entry.textureCrc, false)
                                  : nullptr;
        ReleaseTexture(entry);
        entry.texture = texture;
    }
}

GOGameObj* GOZone::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    if (!target)
        target = new GOZone(nameCrc);
    if (!target)
        return nullptr;
    GOZone& copy = *static_cast<GOZone*>(target);
    copy.height = height;
    copy.points = points;
    copy.localSphere = localSphere;
    copy.worldSphere = worldSphere;
    copy.zoneFlags = zoneFlags;
    CopyCubeMap(&copy);
    copy.reverbPriority = reverbPriority;
    copy.gameWord = gameWord;
    copy.audioWord = audioWord;
    copy.audioDistance = audioDistance;
    copy.audioFactor = audioFactor;
    return GOGameObj::Copy(args, flag, package, target);
}
