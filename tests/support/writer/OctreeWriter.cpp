/*
 * Serialises an OctreeDesc into a render octree chunk with its header, materials, buffers, prims,
 * objects, instances and bindings. Counts normally follow the lists, but claimed values can
 * replace them without changing the data behind them. Two links between sections must hold:
 * instances refer to objects by byte offset, so OctreeObjOffset has to mirror the layout that Objs
 * writes, and bindings match meshes by position, so both must be walked in the same order.
 */
#include "support/writer/OctreeWriter.h"

#include "Engine/Loading/CMChunkTypes.h"

namespace romwriter {

namespace {

constexpr uint32_t kName = 217, kHeader = 100, kCubeMaps = 102, kMaterials = 202, kPrims = 204, kObjs = 206,
                   kInstances = 208, kLightMapTables = 210, kInstanceUV = 211, kPrimBindings = 215,
                   kObjBindings = 216, kVertexBuffers = 5014, kIndexBuffers = 5016, kBufferCount = 1;
constexpr uint32_t kNameBytes = 40;
// These have to match Objs and Mesh: 5 words for an object, 4 for a LOD and 11 for a mesh.
constexpr uint32_t kObjHeaderBytes = 20, kLODBytes = 16, kMeshBytes = 44;

// A negative claim means none was made. 0 is a real claim and is written even when the list has
// entries.
uint32_t Count(int64_t claimed, size_t actual)
{
    return claimed < 0 ? uint32_t(actual) : uint32_t(claimed);
}

void Box(ChunkWriter& w, const OctreeBox& box)
{
    for (float f : box.center)
        w.F32(f);
    for (float f : box.halfExtents)
        w.F32(f);
}

// The layout depends on two things: the flags word exists from version 3 on, and the cube map word
// just for type 101. The material, object and instance counts are cut to 16 bits.
ChunkWriter Info(const OctreeDesc& o)
{
    // Before version 5 the header itself is the info chunk.
    const uint16_t version = o.headerVersion < 5 ? o.headerVersion : o.infoVersion;
    ChunkWriter info(o.infoType, version);
    if (version > 2)
        info.U32(o.flags);
    info.U32(0).U32(Count(o.infoPrims, o.prims.size()));
    if (o.infoType == 101)
        info.U32(o.infoCubeMap);
    info.U16(uint16_t(Count(o.infoMaterials, o.materials.size()))).U16(0);
    info.U16(uint16_t(Count(o.infoObjs, o.objs.size()))).U16(uint16_t(Count(o.infoInstances, o.instances.size())));
    Box(info, o.box);
    return info.U32(0);
}

ChunkWriter Header(const OctreeDesc& o)
{
    if (o.headerVersion < 5)
        return Info(o);
    ChunkWriter cubeMaps(kCubeMaps);
    // The cube map chunk is added in either case, but stays without even a count when there are no
    // entries and no claim. A claim of 0 does write the count.
    if (!o.cubeMaps.empty() || o.claimedCubeMaps >= 0) {
        cubeMaps.U32(Count(o.claimedCubeMaps, o.cubeMaps.size()));
        for (const auto& [id, texture] : o.cubeMaps)
            cubeMaps.U32(id).U32(texture);
    }
    return ChunkWriter(kHeader, o.headerVersion).Sub(Info(o)).Sub(cubeMaps);
}

// The chunk type of a single buffer is one above its container's: 5015 inside 5014, and 5017
// inside 5016.
ChunkWriter Buffers(uint32_t type, const std::vector<Bytes>& buffers)
{
    ChunkWriter chunk(type);
    chunk.Sub(ChunkWriter(kBufferCount).U32(uint32_t(buffers.size())));
    for (const Bytes& bytes : buffers)
        chunk.Sub(ChunkWriter(type + 1).Raw(bytes));
    return chunk;
}

// Here the attribute flags come before the stride; Prims writes the same two fields the other way
// round, so the two cannot share this code.
void Mesh(ChunkWriter& w, const OctreeMeshDesc& m)
{
    w.U32(m.material).U32(m.vertexOffset).U32(m.attribFlags).U32(m.stride).U32(m.format).U32(m.vertexCount);
    w.U32(m.indexOffset).U32(m.indexCount).U32(m.flags).U32(0).U32(0);
}

// A prim record has a fixed size of 20 words, 80 bytes, with its mesh fields inline.
ChunkWriter Prims(const OctreeDesc& o)
{
    ChunkWriter chunk(kPrims);
    for (const OctreePrimDesc& p : o.prims) {
        const OctreeMeshDesc& m = p.mesh;
        Box(chunk, p.box);
        chunk.U32(m.material).U32(m.vertexOffset).U32(m.stride).U32(m.attribFlags).U32(m.format);
        chunk.U32(m.vertexCount).U32(m.indexOffset).U32(m.indexCount).U32(m.flags).U32(0);
        chunk.U32(p.lightMask).U32(0).U32(0).U32(p.lightMap);
    }
    return chunk;
}

ChunkWriter Objs(const OctreeDesc& o)
{
    ChunkWriter chunk(kObjs);
    for (const OctreeObjDesc& obj : o.objs) {
        chunk.F32(obj.lowerCull).F32(obj.fadeInEnd).F32(obj.upperCull).F32(obj.fadeOutStart);
        chunk.U32(Count(obj.claimedLODs, obj.lods.size()));
        // An object's LOD entries come first as one table, followed by the meshes of those LODs in
        // the same order, hence the two loops.
        for (const OctreeLODDesc& lod : obj.lods)
            chunk.F32(lod.switchThreshold).U32(lod.flags).U32(uint32_t(lod.meshes.size())).U32(0);
        for (const OctreeLODDesc& lod : obj.lods)
            for (const OctreeMeshDesc& mesh : lod.meshes)
                Mesh(chunk, mesh);
    }
    return chunk;
}

ChunkWriter Instances(const OctreeDesc& o)
{
    ChunkWriter chunk(kInstances);
    for (const OctreeInstanceDesc& i : o.instances) {
        // An identity matrix with the translation in elements 12 to 14.
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, i.translation[0], i.translation[1], i.translation[2], 1};
        for (float f : world)
            chunk.F32(f);
        Box(chunk, i.box);
        chunk.F32(1.0f);
        // A negative objectOffset asks for the real offset of the object; other values are written
        // unchanged.
        chunk.U32(i.objectOffset < 0 ? OctreeObjOffset(o, i.object) : uint32_t(i.objectOffset));
        chunk.U32(0).U32(i.flags).U32(i.lightMask).U32(i.lightMapTable).U32(0).U32(0);
    }
    return chunk;
}

ChunkWriter Bindings(uint32_t type, const std::vector<const OctreeMeshDesc*>& meshes)
{
    ChunkWriter chunk(type);
    for (const OctreeMeshDesc* m : meshes)
        chunk.U32(m->vertexBuffer).U32(m->indexBuffer);
    return chunk;
}

} // namespace

// Sums the sizes of the objects before the given one. If object 0 has one LOD with two meshes,
// object 1 starts at 20 + 16 + 2 x 44 = 124. Sizes follow the real lists, not claimedLODs, and an
// index past the end gives the total size.
uint32_t OctreeObjOffset(const OctreeDesc& octree, uint32_t object)
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < object && i < octree.objs.size(); ++i) {
        at += kObjHeaderBytes + uint32_t(octree.objs[i].lods.size()) * kLODBytes;
        for (const OctreeLODDesc& lod : octree.objs[i].lods)
            at += uint32_t(lod.meshes.size()) * kMeshBytes;
    }
    return at;
}

ChunkWriter OctreeChunk(const OctreeDesc& o)
{
    ChunkWriter chunk(CM_SUBCHUNK_ENV_RENDER_OCTREE);
    if (o.withName)
        chunk.Sub(ChunkWriter(kName).Text("octree", kNameBytes));
    chunk.Sub(Header(o));
    // The materials chunk is left out when both lists are empty. Names alone are enough to write
    // it, and the name table precedes the materials.
    if (!o.materials.empty() || !o.materialNames.empty()) {
        ChunkWriter materials(kMaterials, o.materialsVersion);
        ChunkWriter names(kBufferCount);
        names.U32(uint32_t(o.materialNames.size()));
        for (const auto& [crc, index] : o.materialNames)
            names.U32(crc).U32(index);
        materials.Sub(names);
        for (const ChunkWriter& material : o.materials)
            materials.Sub(material);
        chunk.Sub(materials);
    }
    // The pointers refer into o, which outlives them here. The nesting of object, LOD and mesh
    // repeats the order in Objs, so binding n belongs to mesh n.
    std::vector<const OctreeMeshDesc*> primMeshes, objMeshes;
    for (const OctreePrimDesc& p : o.prims)
        primMeshes.push_back(&p.mesh);
    for (const OctreeObjDesc& obj : o.objs)
        for (const OctreeLODDesc& lod : obj.lods)
            for (const OctreeMeshDesc& mesh : lod.meshes)
                objMeshes.push_back(&mesh);
    // The prim bindings are written once, either here or near the end; the object bindings stay
    // last in both cases.
    if (o.bindingsFirst)
        chunk.Sub(Bindings(kPrimBindings, primMeshes));
    chunk.Sub(Buffers(kVertexBuffers, o.vertexBuffers)).Sub(Buffers(kIndexBuffers, o.indexBuffers));
    chunk.Sub(Prims(o)).Sub(Objs(o)).Sub(Instances(o));
    ChunkWriter tables(kLightMapTables);
    for (uint32_t word : o.lightMapTables)
        tables.U32(word);
    chunk.Sub(tables);
    if (!o.instanceUV.empty())
        chunk.Sub(ChunkWriter(kInstanceUV).Raw(o.instanceUV));
    if (!o.bindingsFirst)
        chunk.Sub(Bindings(kPrimBindings, primMeshes));
    return chunk.Sub(Bindings(kObjBindings, objMeshes));
}

} // namespace romwriter
