// libFuzzer target: one input is read as a package file over memory streams.
// The chunk reader walks the whole chunk tree; the top-level chunks are then
// dispatched through the loader registry, so that package information (56)
// reaches the package manager, and every package the table then describes is
// loaded and freed. A broken invariant traps, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Audio2/ADRayIntersection.h"
#include "Engine/Audio2/ADVisibleNodes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/Package/PKPackageMgrBC.h"

namespace {

// Each level of nesting costs a 12-byte header; deeper trees are not walked
// so that the recursion stays small whatever the input's size.
constexpr unsigned int kMaxDepth = 64;
// Small odd-sized blocks put headers and integers across block ends, so the
// streams' refill paths are read too.
constexpr unsigned int kSmallBlock = 7;

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// The sub-chunk just read lies inside its parent and the stream stands at
// its payload.
void CheckSub(const LDChunk& parent, const LDChunk& sub, const BUStream& stream)
{
    Check(sub.GetCursor() + sub.GetSize() == sub.GetEnd());
    Check(sub.GetEnd() <= parent.GetEnd());
    Check(parent.GetCursor() == sub.GetEnd());
    Check(stream.GetPos() == sub.GetCursor());
}

// Ends a sub-chunk's reading in one of the ways the engine's readers do,
// chosen by the low bits of its type: as a list, by Close after a partial
// read, by Skip, or by a partial read left for the next ReadSub to pass.
void WalkList(LDChunk& parent, BUStream& stream, unsigned int depth);

void ReadSubChunk(LDChunk& sub, BUStream& stream, unsigned int depth)
{
    unsigned char record[16];
    const unsigned int partial = sub.GetSize() < sizeof record ? sub.GetSize() : sizeof record;
    switch (sub.GetType() & 3) {
    case 0:
        if (depth < kMaxDepth) {
            WalkList(sub, stream, depth + 1);
        }
        break;
    case 1:
        stream.Read(record, partial);
        Check(sub.Close(stream) != 3);
        Check(stream.GetPos() == sub.GetEnd());
        break;
    case 2:
        Check(sub.Skip(stream) == 1);
        Check(stream.GetPos() == sub.GetEnd());
        break;
    default:
        if (sub.GetSize() >= 4) {
            stream.ReadInt32();
        } else if (sub.GetSize() >= 2) {
            stream.ReadInt16();
        } else if (sub.GetSize() == 1) {
            stream.ReadInt8();
        }
        break;
    }
    Check(stream.GetPos() <= sub.GetEnd());
}

void WalkList(LDChunk& parent, BUStream& stream, unsigned int depth)
{
    LDChunk sub;
    while (parent.ReadSub(sub, stream)) {
        CheckSub(parent, sub, stream);
        ReadSubChunk(sub, stream, depth);
    }
    Check(stream.GetPos() <= parent.GetEnd());
}

void WalkTree(BUStream& stream)
{
    LDChunk root;
    if (!root.Read(stream)) {
        return;
    }
    Check(root.GetEnd() <= stream.GetSize());
    WalkList(root, stream, 0);
}

// The package table the loader kept: names terminated and formatted,
// dependencies inside the table.
void CheckInfos(const PKPackageMgrBC& manager)
{
    for (unsigned int index = 0; index < PKPackageMgrBC::kPackageCount; ++index) {
        const PKPackageInfo* info = manager.GetPackageInfo(index);
        if (info == nullptr) {
            continue;
        }
        const void* end = std::memchr(info->szFileName, '\0', sizeof info->szFileName);
        Check(end != nullptr);
        const size_t length = static_cast<const char*>(end) - info->szFileName;
        Check(length >= 4 && std::memcmp(info->szFileName + length - 4, ".pak", 4) == 0);
        Check(info->uiDependencyCount <= PKPackageInfo::kMaxDependencies);
        for (unsigned int i = 0; i < info->uiDependencyCount; ++i) {
            Check(info->auiDependencies[i] < PKPackageMgrBC::kPackageCount);
        }
    }
}

// A loaded occlusion map is used as the audio layer uses it: rays through
// its octree in every direction, the listener's nodes and paths, and the
// nodes a sound sees.
void WalkOcclusionMap(ADOcclusionMap& map)
{
    ADAudioOcclusionMgr occlusion;
    occlusion.AddMap(&map);
    constexpr float kFar = 500.0f;
    const BUVector3 points[] = {BUVector3(-kFar, -kFar, -kFar), BUVector3(kFar, kFar, kFar), BUVector3(kFar, -3, -kFar),
                                BUVector3(-kFar, 7, kFar),      BUVector3(1, 2, 3),          BUVector3(0, 0, 0)};
    ADRayIntersectionOut hits[ADAudioOcclusionMgr::kMaxHits];
    BUVector3 nearest;
    for (const BUVector3& from : points) {
        for (const BUVector3& to : points) {
            ADRayIntersectionIn ray;
            ray.mOrigin = from;
            ray.mVector = to - from;
            Check(occlusion.TestOcclusionMapsRayIntersection(ray, hits, nearest) <= ADAudioOcclusionMgr::kMaxHits);
        }
    }
    occlusion.UpdateListenerNodes(0, true, points[4]);
    ADVisibleNodes nodes;
    occlusion.ResetVisibleNodes(points[5], nodes, 0.0f, 0);
    float length = 0.0f;
    float factor = 0.0f;
    occlusion.FindPathFromCueToListener(points[5], 0, nodes, length, nearest, factor);
    occlusion.RemoveMap(&map);
}

// Environment parts that check their own data, read as an environment
// reads them; a loaded map must answer its lookups inside its tables.
void LoadEnvironmentPart(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetType() == CM_SUBCHUNK_ENV_AUDIO_OCCLUSION_MAP) {
        ADOcclusionMap map;
        if (map.Load(chunk, stream)) {
            for (uint32_t i = 0; i < map.GetPrimCount(); ++i)
                Check(map.GetPrim(i)->muiMaterial < map.GetMaterialCount());
            WalkOcclusionMap(map);
        }
    } else if (chunk.GetType() == CM_SUBCHUNK_ENV_NAV_MESH_MAP) {
        NMNavMeshMap map(0);
        if (map.Load(chunk, stream)) {
            for (uint32_t m = 0; m < map.GetNavMeshCount(); ++m) {
                const NMNavMeshTriInfos* triangles = map.GetTriangles(m);
                for (uint32_t t = 0; t < map.GetTriCount(m); ++t)
                    Check(triangles[t].muiGroup == NMNavMeshTriInfos::kNoGroup ||
                          triangles[t].muiGroup < map.GetGroupCount());
            }
        }
    }
}

// Reads the top-level chunks as a package does and hands each to its
// registered loader; then loads every package the table describes (a
// dependency cycle would not end) and frees them all.
void LoadPackage(BUStream& stream)
{
    auto manager = std::make_unique<PKPackageMgrBC>();
    LDChunk root, chunk;
    if (!root.Read(stream)) {
        return;
    }
    while (root.ReadSub(chunk, stream)) {
        CheckSub(root, chunk, stream);
        if (chunk.GetSize() == 0) {
            continue;
        }
        if (LDLoader* loader = LDLoader::GetLoader(static_cast<CMChunkTypes_e>(chunk.GetType())); loader != nullptr) {
            loader->LoadChunk(chunk, stream, nullptr);
        } else {
            LoadEnvironmentPart(chunk, stream);
        }
        Check(stream.GetPos() <= chunk.GetEnd());
    }
    CheckInfos(*manager);
    for (unsigned int index = 2; index < PKPackageMgrBC::kPackageCount; ++index) {
        if (manager->GetPackageInfo(index) != nullptr) {
            manager->LoadPackage(index, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
        }
    }
    manager->Free();
}

// The input in one caller-given buffer, as a file read whole.
void OverFixedStream(const uint8_t* data, size_t size, void (*reader)(BUStream&))
{
    std::vector<uint8_t> bytes(data, data + size);
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    reader(stream);
}

// The input written into a chain of small blocks and read back.
void OverBlockStream(const uint8_t* data, size_t size, void (*reader)(BUStream&))
{
    BUMemStream stream(kSmallBlock);
    Check(stream.Write(data, static_cast<unsigned int>(size)) == size);
    Check(stream.SetPos(0, BUStream::kOriStart) == 0);
    reader(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Package files are far below 4 GiB; the streams count in 32 bits.
    if (size > (1u << 24)) {
        return 0;
    }
    OverFixedStream(data, size, WalkTree);
    OverFixedStream(data, size, LoadPackage);
    OverBlockStream(data, size, WalkTree);
    OverBlockStream(data, size, LoadPackage);
    return 0;
}
