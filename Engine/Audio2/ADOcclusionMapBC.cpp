#include "Engine/Audio2/ADOcclusionMapBC.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDOctreeBlock.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr unsigned kWordSize = 4;
constexpr unsigned kHeaderWords = 4;
constexpr unsigned kMaterialFileSize = 8;
constexpr unsigned kGraphHeaderSize = 8;
constexpr unsigned kNodeFileSize = 24;
constexpr unsigned kConnectionFileSize = 8;
// A leaf entry: one primitive offset.
constexpr unsigned kLeafEntryWords = 1;

BUPlane ReadPlane(BUStream& stream)
{
    const BUVector3 normal = RZReadVector(stream);
    return BUPlane(normal, RZReadFloat(stream));
}

void ReadPrim(BUStream& stream, ADOcclusionPrim& prim)
{
    prim.muiMaterial = stream.ReadInt32();
    prim.mPlane = ReadPlane(stream);
    for (unsigned i = 0; i < ADOcclusionPrim::kUnreadWords; ++i)
        stream.ReadInt32();
    for (BUPlane& edge : prim.maEdges)
        edge = ReadPlane(stream);
    prim.muiRayNumber = stream.ReadInt32();
}

} // namespace

bool ADOcclusionMapBC::Load(LDChunk& chunk, BUStream& stream)
{
    Clear();
    LDChunk sub;
    Header header;
    bool ok = chunk.ReadSub(sub, stream) && LoadMaterialIndex(sub, stream, header);
    if (ok && chunk.ReadSub(sub, stream) && sub.GetSize() != 0) {
        ok = LoadGeometry(sub, stream, header);
        if (ok && chunk.ReadSub(sub, stream))
            ok = LoadGraph(sub, stream);
    }
    if (!ok || stream.Fail()) {
        Clear();
        return false;
    }
    return true;
}

// The header, then the name index; every index entry names a material.
bool ADOcclusionMapBC::LoadMaterialIndex(LDChunk& chunk, BUStream& stream, Header& header)
{
    if (!RZFits(chunk, stream, kHeaderWords, kWordSize))
        return false;
    header.total = stream.ReadInt32();
    header.prims = stream.ReadInt32();
    header.octreeSize = stream.ReadInt32();
    header.materials = stream.ReadInt32();
    return RZReadNameTable(chunk, stream, header.materials, true, mMaterialIndex);
}

// The octree block, the materials (exactly the rest of the first total
// bytes) and the primitives after them.
bool ADOcclusionMapBC::LoadGeometry(LDChunk& chunk, BUStream& stream, const Header& header)
{
    const uint64_t materialBytes = uint64_t{header.materials} * kMaterialFileSize;
    const uint32_t octreeSize = header.octreeSize;
    if (octreeSize > header.total || header.total - octreeSize != materialBytes || octreeSize % kWordSize != 0 ||
        (header.prims != 0 && header.materials == 0) ||
        uint64_t{header.total} + uint64_t{header.prims} * ADOcclusionPrim::kFileSize > RZBytesLeft(chunk, stream))
        return false;
    const uint32_t words = octreeSize / kWordSize;
    mpOctree = words != 0 ? new (std::nothrow) uint32_t[words] : nullptr;
    mpMaterials = header.materials != 0 ? new (std::nothrow) ADOcclusionMaterial[header.materials] : nullptr;
    mpPrims = header.prims != 0 ? new (std::nothrow) ADOcclusionPrim[header.prims] : nullptr;
    if ((words != 0 && mpOctree == nullptr) || (header.materials != 0 && mpMaterials == nullptr) ||
        (header.prims != 0 && mpPrims == nullptr))
        return false;
    muiOctreeSize = octreeSize;
    muiMaterialCount = header.materials;
    muiPrimCount = header.prims;
    for (uint32_t i = 0; i < words; ++i)
        mpOctree[i] = stream.ReadInt32();
    for (uint32_t i = 0; i < muiMaterialCount; ++i) {
        mpMaterials[i].muiFlags = stream.ReadInt32();
        mpMaterials[i].mfTransmission = RZReadFloat(stream);
    }
    for (uint32_t i = 0; i < muiPrimCount; ++i) {
        ReadPrim(stream, mpPrims[i]);
        if (mpPrims[i].muiMaterial >= muiMaterialCount)
            mpPrims[i].muiMaterial = 0;
    }
    return !stream.Fail() && LDOctreeBlock::Check(mpOctree, words, kLeafEntryWords, &IsPrimOffset, this);
}

// A leaf entry is the byte offset of one of the primitives.
bool ADOcclusionMapBC::IsPrimOffset(const uint32_t* entry, const void* context)
{
    const auto* map = static_cast<const ADOcclusionMapBC*>(context);
    return *entry % ADOcclusionPrim::kFileSize == 0 && *entry / ADOcclusionPrim::kFileSize < map->muiPrimCount;
}

// The first nodes and connections are kept, the rest read past.
bool ADOcclusionMapBC::LoadGraph(LDChunk& chunk, BUStream& stream)
{
    if (!RZFits(chunk, stream, 1, kGraphHeaderSize))
        return false;
    const uint32_t nodeCount = stream.ReadInt32();
    const uint32_t connectionCount = stream.ReadInt32();
    if (uint64_t{nodeCount} * kNodeFileSize + uint64_t{connectionCount} * kConnectionFileSize >
        RZBytesLeft(chunk, stream))
        return false;
    if (nodeCount == 0)
        return true;
    const uint32_t keptNodes = std::min(nodeCount, kMaxGraphNodes);
    const uint32_t keptConnections = std::min(connectionCount, kMaxGraphConnections);
    ADPropagationGraph::NodeRecord nodes[kMaxGraphNodes];
    ADPropagationGraph::ConnectionRecord connections[kMaxGraphConnections];
    for (uint32_t i = 0; i < keptNodes; ++i) {
        nodes[i].position = RZReadVector(stream);
        nodes[i].factor = RZReadFloat(stream);
        nodes[i].first = stream.ReadInt32();
        nodes[i].count = stream.ReadInt32();
    }
    stream.SetPos(stream.GetPos() + uint64_t{nodeCount - keptNodes} * kNodeFileSize);
    for (uint32_t i = 0; i < keptConnections; ++i) {
        connections[i].target = stream.ReadInt32();
        connections[i].value = stream.ReadInt32();
    }
    return !stream.Fail() && mGraph.Init(nodes, keptNodes, connections, keptConnections);
}

void ADOcclusionMapBC::Clear()
{
    delete[] mpPrims;
    mpPrims = nullptr;
    muiPrimCount = 0;
    delete[] mpMaterials;
    mpMaterials = nullptr;
    muiMaterialCount = 0;
    mMaterialIndex.Clear();
    delete[] mpOctree;
    mpOctree = nullptr;
    muiOctreeSize = 0;
    mGraph.Clear();
}

int ADOcclusionMapBC::FindAudioOcclusionMatIndexFromCRC(uint32_t hash, bool) const
{
    const int64_t at = RZFindCRCPosition(mMaterialIndex.GetEntries(), mMaterialIndex.GetCount(), hash);
    return at < 0 ? kNotFound : static_cast<int>(mMaterialIndex.GetEntries()[at].value);
}

void ADOcclusionMapBC::AudioOcclusionMaterialSetFlags(uint32_t index, uint32_t flags)
{
    if (index >= muiMaterialCount || mpMaterials[index].muiFlags == flags)
        return;
    mpMaterials[index].muiFlags = flags;
    if (gpAudioOcclusionMgrPtr != nullptr)
        gpAudioOcclusionMgrPtr->MarkChanged();
}

uint32_t ADOcclusionMapBC::AudioOcclusionMaterialGetFlags(uint32_t index) const
{
    return index < muiMaterialCount ? mpMaterials[index].muiFlags : 0;
}

const ADOcclusionMaterial* ADOcclusionMapBC::GetMaterial(uint32_t index) const
{
    return index < muiMaterialCount ? &mpMaterials[index] : nullptr;
}

const ADOcclusionPrim* ADOcclusionMapBC::GetPrim(uint32_t index) const
{
    return index < muiPrimCount ? &mpPrims[index] : nullptr;
}
