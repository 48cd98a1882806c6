// A placed volume (game-object type 262): a polygon in the zone's local
// horizontal plane, extruded upwards by a height and placed by the object's
// world matrix. Game code asks whether points are inside, how far they are
// and which point of the zone is nearest; the audio layer reads its audio
// values; a zone may carry an environment cube-map table that the renderer
// uses while the zone is registered.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Loading/CMChunkTypes.h"

struct CMChunkGOZone;

// Entries hashed by id into 13 buckets, each pushed at its bucket's head.
struct GOZoneCubeMap {
    static constexpr uint32_t kBucketCount = 13;
    static constexpr uint32_t kStoredSize = 24;

    uint32_t firstWord = 0;
    uint8_t stored[kStoredSize] = {};
    std::vector<GRCubeMapInfos> entries;
    GRCubeMapInfos* buckets[kBucketCount] = {};

    // Fills the buckets from the entries.
    void Link();
};

class GOZone : public GOGameObj {
    BU_DECLARE_POOL(GOZone, 16)

public:
    // zoneFlags: the zone has a cube map for the renderer; registered
    // during the current frame.
    static constexpr uint32_t kZoneFlagCubeMap = 0x2;
    static constexpr uint32_t kZoneFlagPendingRegister = 0x80000000u;
    static constexpr uint32_t kChunkCubeMap = CM_SUBCHUNK_ZONE_CUBE_MAP;
    static constexpr uint32_t kPointSize = 12;
    // Loaded audio values at or below this silence the zone.
    static constexpr float kSilentAudioValue = -100.0f;

    explicit GOZone(unsigned int nameCrc);
    ~GOZone() override;

    // Applies the type record and reads its points from the stream; false
    // when the points would not fit in availableBytes or cannot be read.
    bool Load(const CMChunkGOZone& record, BUStream& stream, uint64_t availableBytes);
    // Chunk 2604: the table's head, then its entries.
    bool LoadCubeMap(LDChunk& chunk, BUStream& stream);
    void CopyCubeMap(GOZone* target) const;
    void CalculateLocalBoundingSphere();

    bool IsPointInZone(const BUVector3& p) const;
    float GetDistanceToBoundingSphere(const BUVector3& p);
    void GetNearestPoint(const BUVector3& point, BUVector3& out) const;
    float GetDistanceSqrToSegment(const BUVector2& p, const BUVector2& a, const BUVector2& b, BUVector2& out) const;

    void Register() override;
    void Unregister(bool arg) override;
    void ProcessPendingRegister() { zoneFlags &= ~kZoneFlagPendingRegister; }
    void ResolveCRC() override;
    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;

    float height = 0.0f;
    std::vector<BUVector3> points;
    BUSphere localSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};
    BUSphere worldSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};
    uint32_t zoneFlags = 0;
    GOZoneCubeMap* cubeMap = nullptr;
    uint32_t reverbPriority = 0;
    // Loaded for game code and the audio layer.
    uint32_t gameWord = 0xFFFFFFFFu;
    uint32_t audioWord = 0;
    float audioDistance = 0.0f;
    float audioFactor = 0.0f;

private:
    void FreeCubeMap();
    // Crossing test in the local x-z plane; with nearest, also the nearest
    // point of the outline.
    bool IsInsidePolygon(float x, float z, BUVector2* nearest) const;
};
