// Type records and type sub-chunks of lights, cameras, zones, splines and
// graphs, for GameObjRecord::typeRecord and typeChunks.
//
//   GameObjRecord zone;
//   zone.type = kGameObjZone;
//   zone.typeRecord = ZoneRecord(ZoneFields{}, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kGameObjLight = GAMEOBJ_LIGHT;
constexpr uint32_t kGameObjCamera = GAMEOBJ_CAMERA;
constexpr uint32_t kGameObjZone = GAMEOBJ_ZONE;
constexpr uint32_t kGameObjSpline = GAMEOBJ_SPLINE;
constexpr uint32_t kGameObjGraph = GAMEOBJ_GRAPH;
constexpr uint32_t kChunkSplineNodes = CM_SUBCHUNK_SPLINE_NODES;
constexpr uint32_t kChunkZoneCubeMap = CM_SUBCHUNK_ZONE_CUBE_MAP;
constexpr uint32_t kChunkGraph = CM_SUBCHUNK_GRAPH;

using Point3 = std::array<float, 3>;

// Camera: flags, near, far, field of view, screen.
Bytes CameraRecord(uint32_t flags, float nearPlane, float farPlane, float fov, uint32_t screen);

// The 212-byte light record, zero but for what is set.
class LightRecordWriter {
public:
    LightRecordWriter();
    LightRecordWriter& U32(uint32_t offset, uint32_t value);
    LightRecordWriter& F32(uint32_t offset, float value);
    LightRecordWriter& U8(uint32_t offset, uint8_t value);
    const Bytes& Build() const { return mBytes; }

private:
    Bytes mBytes;
};

struct ZoneFields {
    uint32_t flags = 0;
    float height = 2.0f;
    uint32_t reverbPriority = 0;
    uint32_t gameWord = 0;
    uint32_t audioWord = 0;
    float audioValue = 0.0f;
    float audioDistance = 0.0f;
    // Fixtures: the count written in place of the points' number.
    int64_t claimedPointCount = -1;
};

// The 32-byte zone record followed by its points.
Bytes ZoneRecord(const ZoneFields& fields, const std::vector<Point3>& points);
// Chunk 2604: the head (first word and 24 bytes), then the entries {key, texture name hash}.
ChunkWriter ZoneCubeMapChunk(uint32_t firstWord, const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                             int64_t claimedCount = -1);

// The 28-byte spline record.
Bytes SplineRecord(bool circular, uint32_t samplesPerSegment, uint32_t nodeCount);
struct SplineNode {
    Point3 incoming;
    Point3 position;
    Point3 outgoing;
    std::optional<ChunkWriter> paramBlock;
};
// Chunk 2503: one node chunk per node.
ChunkWriter SplineNodesChunk(const std::vector<SplineNode>& nodes);

struct GraphNodeRecord {
    uint32_t nameCrc = 0;
    uint32_t paramIndex = 0xFFFFFFFFu;
    uint32_t storedWord = 0;
    uint32_t linkIndex = 0xFFFFFFFFu;
    uint32_t extraOffset = 0xFFFFFFFFu;
    Point3 position{};
    std::array<Point3, 3> directions{};
};
struct GraphLinkRecord {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t paramIndex = 0xFFFFFFFFu;
    uint32_t extraOffset = 0xFFFFFFFFu;
};
// Chunk 4200: nodes, links, then the count and the blocks. extraNodeBytes
// pads the nodes payload.
ChunkWriter GraphChunk(const std::vector<GraphNodeRecord>& nodes, const std::vector<GraphLinkRecord>& links,
                       const std::vector<ChunkWriter>& blocks, int64_t claimedBlockCount = -1,
                       uint32_t extraNodeBytes = 0);

// The sample content's typed objects: a camera, a point light hung from
// lampParent, an open spline and a two-node graph, named by nameCrc.
std::vector<ChunkWriter> SampleTypedObjects(uint32_t (*nameCrc)(const char*), const char* lampParent);

} // namespace romwriter
