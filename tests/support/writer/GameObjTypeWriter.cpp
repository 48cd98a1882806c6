/*
 * Serialises the type-specific part of cameras, lights, zones, splines and graphs. The record
 * functions return bare payload bytes for GameObjRecord::typeRecord, while the chunk functions
 * return sub-chunks for its typeChunks. Words are appended in file order, except for lights, whose
 * fields are poked into a zeroed buffer by offset. SampleTypedObjects combines both kinds into
 * four complete object chunks.
 */
#include "support/writer/GameObjTypeWriter.h"

#include <cstring>

#include "support/writer/GameObjWriter.h"

namespace romwriter {

namespace {

constexpr uint32_t kLightRecordSize = 212;
constexpr uint32_t kRecordChunk = 0;

void Put(ChunkWriter& chunk, const Point3& p)
{
    chunk.F32(p[0]).F32(p[1]).F32(p[2]);
}

// The chunk serves just as a byte buffer here: its type is dropped, because GameObjInfoChunk
// appends these bytes to its own record.
Bytes PayloadOf(const ChunkWriter& chunk)
{
    return chunk.Payload();
}

} // namespace

Bytes CameraRecord(uint32_t flags, float nearPlane, float farPlane, float fov, uint32_t screen)
{
    return PayloadOf(ChunkWriter(kRecordChunk).U32(flags).F32(nearPlane).F32(farPlane).F32(fov).U32(screen));
}

LightRecordWriter::LightRecordWriter() : mBytes(kLightRecordSize, 0) {}

LightRecordWriter& LightRecordWriter::U32(uint32_t offset, uint32_t value)
{
    // Low byte first: 0x10 at offset 0 gives 10 00 00 00. The checked at() throws past the end, so
    // 208 is the last offset a whole word fits at.
    for (int i = 0; i < 4; ++i)
        mBytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

LightRecordWriter& LightRecordWriter::F32(uint32_t offset, float value)
{
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number, turning 1.0f into 1 where
    // 0x3F800000 is wanted.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(offset, bits);
}

LightRecordWriter& LightRecordWriter::U8(uint32_t offset, uint8_t value)
{
    mBytes.at(offset) = value;
    return *this;
}

Bytes ZoneRecord(const ZoneFields& fields, const std::vector<Point3>& points)
{
    ChunkWriter record(kRecordChunk);
    // A claim of zero or more replaces the count word but not the points, so a fixture can state 5
    // and still hold 3.
    const uint32_t count = fields.claimedPointCount >= 0 ? static_cast<uint32_t>(fields.claimedPointCount)
                                                         : static_cast<uint32_t>(points.size());
    // Eight words make the fixed 32 bytes, with the point count last. A triangle adds 3 * 12
    // bytes, for 68 in all.
    record.U32(fields.flags).F32(fields.height).U32(fields.reverbPriority).U32(fields.gameWord);
    record.U32(fields.audioWord).F32(fields.audioValue).F32(fields.audioDistance).U32(count);
    for (const Point3& p : points)
        Put(record, p);
    return PayloadOf(record);
}

ChunkWriter ZoneCubeMapChunk(uint32_t firstWord, const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                             int64_t claimedCount)
{
    ChunkWriter head(kRecordChunk);
    head.U32(firstWord);
    // Six differing words, 0x0A0B0C00 to 0x0A0B0C05, fill the 24 bytes, so each position can be
    // told apart when read back.
    for (int i = 0; i < 6; ++i)
        head.U32(0x0A0B0C00u + i);
    ChunkWriter list(kRecordChunk);
    list.U32(claimedCount >= 0 ? static_cast<uint32_t>(claimedCount) : static_cast<uint32_t>(entries.size()));
    for (const auto& [key, texture] : entries)
        list.U32(key).U32(texture);
    ChunkWriter chunk(kChunkZoneCubeMap);
    chunk.Sub(head).Sub(list);
    return chunk;
}

Bytes SplineRecord(bool circular, uint32_t samplesPerSegment, uint32_t nodeCount)
{
    ChunkWriter record(kRecordChunk);
    // Three given words and four zero floats make 28 bytes. nodeCount is not compared with the
    // nodes chunk, so the caller keeps the two in step.
    record.U32(circular ? 1 : 0).U32(samplesPerSegment).U32(nodeCount).F32(0).F32(0).F32(0).F32(0);
    return PayloadOf(record);
}

ChunkWriter SplineNodesChunk(const std::vector<SplineNode>& nodes)
{
    ChunkWriter chunk(kChunkSplineNodes);
    for (const SplineNode& node : nodes) {
        ChunkWriter record(kRecordChunk);
        Put(record, node.incoming);
        Put(record, node.position);
        Put(record, node.outgoing);
        ChunkWriter nodeChunk(kRecordChunk);
        nodeChunk.Sub(record);
        // The parameter block comes second, behind the 36-byte point record; a node without one
        // has a single sub-chunk.
        if (node.paramBlock)
            nodeChunk.Sub(*node.paramBlock);
        chunk.Sub(nodeChunk);
    }
    return chunk;
}

ChunkWriter GraphChunk(const std::vector<GraphNodeRecord>& nodes, const std::vector<GraphLinkRecord>& links,
                       const std::vector<ChunkWriter>& blocks, int64_t claimedBlockCount, uint32_t extraNodeBytes)
{
    ChunkWriter nodeChunk(kRecordChunk);
    for (const GraphNodeRecord& node : nodes) {
        // A node takes 68 bytes: five words, the position and three directions (20 + 12 + 36). No
        // count is written for nodes or links, so their number shows only in the payload size.
        nodeChunk.U32(node.nameCrc).U32(node.paramIndex).U32(node.storedWord).U32(node.linkIndex);
        nodeChunk.U32(node.extraOffset);
        Put(nodeChunk, node.position);
        for (const Point3& direction : node.directions)
            Put(nodeChunk, direction);
    }
    // The padding follows the last node, so one node with 4 extra bytes gives a payload of 72.
    for (uint32_t i = 0; i < extraNodeBytes; ++i)
        nodeChunk.U8(0);
    ChunkWriter linkChunk(kRecordChunk);
    for (const GraphLinkRecord& link : links)
        linkChunk.U32(link.first).U32(link.second).U32(link.paramIndex).U32(link.extraOffset);
    ChunkWriter blockChunk(kRecordChunk);
    // The count has a sub-chunk of its own, which is present even with no blocks; block 0 is
    // therefore the second sub-chunk.
    blockChunk.Sub(ChunkWriter(kRecordChunk)
                       .U32(claimedBlockCount >= 0 ? static_cast<uint32_t>(claimedBlockCount)
                                                   : static_cast<uint32_t>(blocks.size())));
    for (const ChunkWriter& block : blocks)
        blockChunk.Sub(block);
    ChunkWriter chunk(kChunkGraph);
    chunk.Sub(nodeChunk).Sub(linkChunk).Sub(blockChunk);
    return chunk;
}

std::vector<ChunkWriter> SampleTypedObjects(uint32_t (*nameCrc)(const char*), const char* lampParent)
{
    // Object and parent names go through the same hash function, so a parent link matches the
    // named object's own hash. A null parent becomes kNoNameHash.
    const auto object = [nameCrc](const char* name, uint32_t type, const char* parent, float x, float y, float z) {
        GameObjRecord record = PlacedObject(nameCrc(name), name, parent ? nameCrc(parent) : kNoNameHash, x, y, z);
        record.type = type;
        return record;
    };
    GameObjRecord camera = object("Camera", kGameObjCamera, nullptr, 0.0f, 3.0f, -10.0f);
    camera.typeRecord = CameraRecord(0, 0.5f, 200.0f, 1.0f, 0);
    GameObjRecord lamp = object("Lamp", kGameObjLight, lampParent, 2.0f, 4.0f, 2.0f);
    // Offsets not set here stay zero, such as byte 11 after the three single bytes at 8 to 10.
    // Build returns a reference into the temporary writer, so the bytes must be copied within this
    // statement.
    lamp.typeRecord = LightRecordWriter()
                          .U32(0, 0x10)
                          .U8(8, 255)
                          .U8(9, 230)
                          .U8(10, 200)
                          .F32(20, 1.0f)
                          .F32(28, 2.0f)
                          .F32(32, 12.0f)
                          .U32(44, 1)
                          .Build();
    GameObjRecord path = object("Path", kGameObjSpline, nullptr, 0.0f, 0.0f, 0.0f);
    // The 3 has to agree with the three nodes listed below.
    path.typeRecord = SplineRecord(false, 4, 3);
    path.typeChunks = {SplineNodesChunk({{{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, std::nullopt},
                                         {{8, 0, -2}, {10, 0, 0}, {12, 0, 2}, std::nullopt},
                                         {{10, 0, 8}, {10, 0, 10}, {10, 0, 12}, std::nullopt}})};
    GameObjRecord route = object("Route", kGameObjGraph, nullptr, 0.0f, 0.0f, 0.0f);
    GraphNodeRecord start;
    start.nameCrc = nameCrc("RouteStart");
    // Index 0 selects the graph's only link, which runs from node 0 to node 1. The end node keeps
    // the default 0xFFFFFFFF.
    start.linkIndex = 0;
    GraphNodeRecord end;
    end.nameCrc = nameCrc("RouteEnd");
    end.position = {10.0f, 0.0f, 10.0f};
    route.typeChunks = {GraphChunk({start, end}, {{0, 1}}, {})};
    return {GameObjChunk(camera), GameObjChunk(lamp), GameObjChunk(path), GameObjChunk(route)};
}

} // namespace romwriter
