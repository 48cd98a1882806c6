/*
 * Reads one environment's navigation data from its chunk into a handful of arrays, then answers
 * index and name lookups on them. Load runs in file order: group names, meshes, an optional
 * octree, optional group values, and last a pass that clears group links without a record. Mesh
 * triangles don't live in the meshes but in shared storage blocks, planned from a size table
 * before a triangle is read. Each array is stored in its member as soon as it is allocated, so one
 * call to Clear undoes a load that stops at any step.
 */
#include "Engine/NavMesh/NMNavMeshMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDOctreeBlock.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr unsigned kGroupValueFileSize = 8;
// A mesh's header and triangle count.
constexpr unsigned kMeshHeadFileSize = NMNavMesh::kHeaderSize + NMNavMeshMap::kWordSize;
// Root node words: centre at 1-3, half size at 4-6.
constexpr unsigned kRootCentreWord = 1;
constexpr unsigned kRootHalfSizeWord = 4;

// The search gives a signed position, negative when the name is absent, which becomes kNone here.
// What comes back is the entry's stored index, not its place in the table.
unsigned int FindInTable(const NMNavMeshMap::CRCTable& table, unsigned int crc)
{
    const int64_t at = RZFindCRCPosition(table.GetEntries(), table.GetCount(), crc);
    return at < 0 ? NMNavMeshMap::kNone : table.GetEntries()[at].value;
}

// The reads follow the file order and add up to kTriFileSize: centre 12 bytes, vertices 36, three
// edges of 12 each and the group 4, so 88. A field added here has to change that constant too,
// since all size checks are built on it.
void ReadTriangle(BUStream& stream, NMNavMeshTriInfos& triangle)
{
    triangle.mCentre = RZReadVector(stream);
    for (BUVector3& vertex : triangle.maVertices)
        vertex = RZReadVector(stream);
    for (unsigned e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
        triangle.mauiNeighbours[e] = stream.ReadInt32();
        triangle.mafEdgeCosts[e] = RZReadFloat(stream);
        triangle.mauiEdgeValues[e] = stream.ReadInt32();
    }
    triangle.muiGroup = stream.ReadInt32();
}

// Leaf references are checked by the queries that follow them.
bool AnyReference(const uint32_t*, const void*)
{
    // Loading accepts any {mesh, triangle} pair; Referenced compares both with the live counts
    // each time a leaf is read.
    return true;
}

float WordAsFloat(uint32_t word)
{
    // The word's bits are taken over as they are, not converted as a number.
    return std::bit_cast<float>(word);
}

} // namespace

bool NMNavMeshMap::Load(LDChunk& chunk, BUStream& stream)
{
    Clear();
    LDChunk sub;
    uint32_t* names = nullptr;
    bool ok = chunk.ReadSub(sub, stream) && LoadGroupNames(sub, stream, names);
    // Takes ownership even when reading the names failed, as the array may already have been
    // allocated by then. It has to live until LoadGroupValues has run.
    std::unique_ptr<uint32_t[]> ownedNames(names);
    ok = ok && chunk.ReadSub(sub, stream) && LoadMeshes(sub, stream);
    // The last two sub-chunks are optional and come in this order. Without an octree, the
    // sub-chunk just read is tested as group values instead, and no data is lost.
    bool more = ok && chunk.ReadSub(sub, stream);
    if (more && sub.GetType() == CM_SUBCHUNK_NAV_MESH_OCTREE) {
        ok = LoadOctree(sub, stream);
        more = ok && chunk.ReadSub(sub, stream);
    }
    if (more && sub.GetType() == CM_SUBCHUNK_NAV_MESH_GROUP_VALUES)
        ok = LoadGroupValues(sub, chunk, stream, names);
    // A stream failure counts even if each step reported success, and the half-filled map is
    // emptied before returning.
    if (!ok || stream.Fail()) {
        Clear();
        return false;
    }
    // Has to wait until the group values are in, since those bring the parameter blocks it looks
    // for.
    DetachUnusableGroups();
    return true;
}

// The group names in index order (kept for the group values), and the
// table that finds a group by name.
bool NMNavMeshMap::LoadGroupNames(LDChunk& chunk, BUStream& stream, uint32_t*& names)
{
    const uint32_t count = chunk.GetSize() / NMNavMeshMap::kWordSize;
    // No groups is valid: names stays null, and LoadGroupValues then matches no pair.
    if (count == 0)
        return true;
    // The table takes a 16-bit count, so a larger one would be cut short by the cast below.
    if (count > kRZMaxCount16)
        return false;
    names = new (std::nothrow) uint32_t[count];
    mpGroups = new (std::nothrow) Group[count];
    auto* entries = new (std::nothrow) RZNameEntry[count];
    if (names == nullptr || mpGroups == nullptr || entries == nullptr) {
        delete[] entries;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        names[i] = stream.ReadInt32();
        entries[i] = {names[i], i};
    }
    // Only the entries are sorted by hash. The names stay in file order, because a name's position
    // there is the group index that triangles and mpGroups use.
    std::sort(entries, entries + count, [](const RZNameEntry& a, const RZNameEntry& b) { return a.hash < b.hash; });
    mGroupCRCs.Set(entries, static_cast<uint16_t>(count), true);
    // Set only once mpGroups exists, as Clear walks the groups by this count.
    muiGroupCount = count;
    return true;
}

bool NMNavMeshMap::LoadMeshes(LDChunk& chunk, BUStream& stream)
{
    if (!RZFits(chunk, stream, 1, NMNavMeshMap::kWordSize))
        return false;
    const uint32_t count = stream.ReadInt32();
    if (count > kRZMaxCount16 || !RZFits(chunk, stream, count, kMeshHeadFileSize))
        return false;
    // One element more than needed, so that a map with no meshes still gets real arrays.
    std::unique_ptr<uint32_t[]> sizes(new (std::nothrow) uint32_t[count + 1]);
    mpMeshes = new (std::nothrow) NMNavMesh[count + 1];
    if (sizes == nullptr || mpMeshes == nullptr ||
        !ReadMeshTable(chunk, stream, chunk.GetVersion(), count, sizes.get()))
        return false;
    // PlanStorage and Clear go by this count, so it is set after the mesh array exists and before
    // the plan is made.
    muiNavMeshCount = count;
    if (!PlanStorage(sizes.get()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadMesh(stream, mpMeshes[i], sizes[i] / kTriFileSize, mpMeshes[i].mpTriangles))
            return false;
    }
    return true;
}

// The size table (read, or for older data measured by a pass over the
// meshes) and the name table. Every size is whole triangles, and all of
// them fit in what is left of the chunk.
bool NMNavMeshMap::ReadMeshTable(LDChunk& chunk, BUStream& stream, uint16_t version, uint32_t count, uint32_t* sizes)
{
    const bool stored = version >= kFirstVersionWithSizes;
    if (stored) {
        if (!RZFits(chunk, stream, count, NMNavMeshMap::kWordSize))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            sizes[i] = stream.ReadInt32();
    }
    if (!RZReadNameTable(chunk, stream, count, false, mNavMeshCRCs))
        return false;
    const unsigned long long meshes = stream.GetPos();
    unsigned long long total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!stored) {
            if (!RZFits(chunk, stream, 1, kMeshHeadFileSize))
                return false;
            // Without stored sizes, the pass steps over the header, reads the triangle count and
            // jumps over the triangles. A mesh of 10 triangles measures 880 bytes and adds 908 to
            // the total with its 28-byte head.
            stream.SetPos(stream.GetPos() + NMNavMesh::kHeaderSize);
            sizes[i] = 0;
            const uint64_t triangles = stream.ReadInt32();
            if (!RZFits(chunk, stream, triangles, kTriFileSize))
                return false;
            // The product was formed in 64 bits and found to fit the chunk before it is narrowed.
            sizes[i] = static_cast<uint32_t>(triangles * kTriFileSize);
            stream.SetPos(stream.GetPos() + sizes[i]);
        }
        // Sizes from the file may be anything: a remainder would make the division by kTriFileSize
        // lose bytes, and the plan would no longer match the data.
        if (sizes[i] % kTriFileSize != 0 || sizes[i] / kTriFileSize > kRZMaxCount16)
            return false;
        total += uint64_t{kMeshHeadFileSize} + sizes[i];
    }
    // Back to the first mesh, since measuring older data moved the stream; the total is then
    // compared with what is left from there.
    stream.SetPos(meshes);
    return !stream.Fail() && total <= RZBytesLeft(chunk, stream);
}

// Meshes fill blocks in order; a mesh that would take a non-empty block
// past its size starts the next one, and a larger mesh has a block of its own.
bool NMNavMeshMap::PlanStorage(const uint32_t* sizes)
{
    std::unique_ptr<uint32_t[]> blockOf(new (std::nothrow) uint32_t[muiNavMeshCount + 1]);
    std::unique_ptr<uint32_t[]> blockTriangles(new (std::nothrow) uint32_t[kMaxBlocks]);
    if (blockOf == nullptr || blockTriangles == nullptr)
        return false;
    uint32_t blocks = 0;
    uint64_t fill = 0;
    for (uint32_t i = 0; i < muiNavMeshCount; ++i) {
        // Meshes of 1000, 600, 2000 and 10 triangles take 88000, 52800, 176000 and 880 bytes
        // against a limit of 131072. Each would push the block before it over the limit, so they
        // end up in four blocks.
        if (blocks == 0 || (fill != 0 && fill + sizes[i] > kBlockBytes)) {
            if (blocks == kMaxBlocks)
                return false;
            blockTriangles[blocks++] = 0;
            fill = 0;
        }
        fill += sizes[i];
        blockOf[i] = blocks - 1;
        blockTriangles[blocks - 1] += sizes[i] / kTriFileSize;
    }
    // The pointers start as null, so Clear can delete them all if a later block fails to allocate.
    // A block whose meshes hold no triangles stays null.
    mpBlocks = new (std::nothrow) NMNavMeshTriInfos*[blocks + 1]();
    if (mpBlocks == nullptr)
        return false;
    muiBlockCount = blocks;
    for (uint32_t b = 0; b < blocks; ++b) {
        if (blockTriangles[b] != 0 &&
            (mpBlocks[b] = new (std::nothrow) NMNavMeshTriInfos[blockTriangles[b]]) == nullptr)
            return false;
        // The total has served its purpose; from here the same slot counts the triangles already
        // handed out in the block.
        blockTriangles[b] = 0;
    }
    for (uint32_t i = 0; i < muiNavMeshCount; ++i) {
        const uint32_t block = blockOf[i];
        // Each mesh gets the next free run of its block. The mesh only borrows it, as the block is
        // what Clear deletes.
        mpMeshes[i].mpTriangles = mpBlocks[block] + blockTriangles[block];
        blockTriangles[block] += sizes[i] / kTriFileSize;
    }
    return true;
}

// The mesh's count must be the one its storage was planned with.
bool NMNavMeshMap::ReadMesh(BUStream& stream, NMNavMesh& mesh, uint32_t triangles, NMNavMeshTriInfos* storage)
{
    stream.Read(mesh.maHeader, NMNavMesh::kHeaderSize);
    // Storage was sized from the table, so a differing count here would write past the mesh's run
    // or leave part of it unread.
    if (stream.ReadInt32() != triangles || stream.Fail())
        return false;
    mesh.muiTriCount = triangles;
    for (uint32_t t = 0; t < triangles; ++t)
        ReadTriangle(stream, storage[t]);
    return !stream.Fail();
}

// The node block as it stands; every link is checked, and the root's box
// must be finite for the manager's tree.
bool NMNavMeshMap::LoadOctree(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() % NMNavMeshMap::kWordSize != 0 || !RZFits(chunk, stream, chunk.GetSize(), 1))
        return false;
    const uint32_t words = chunk.GetSize() / NMNavMeshMap::kWordSize;
    // An empty sub-chunk is accepted and leaves the map without an octree.
    if (words == 0)
        return true;
    mpOctree = new (std::nothrow) uint32_t[words];
    if (mpOctree == nullptr)
        return false;
    muiOctreeWords = words;
    for (uint32_t i = 0; i < words; ++i)
        mpOctree[i] = stream.ReadInt32();
    if (!LDOctreeBlock::Check(mpOctree, words, kOctreeEntryWords, &AnyReference, nullptr))
        return false;
    // Covers words 1 to 6, the centre and the half size. An infinity or NaN here would spread into
    // the box that GetOctreeBox returns.
    for (unsigned w = kRootCentreWord; w < kRootHalfSizeWord + 3; ++w) {
        if (!std::isfinite(WordAsFloat(mpOctree[w])))
            return false;
    }
    return true;
}

// Pairs {group name, value}, then a container holding one parameter block
// a pair; a pair naming no group has its block read past.
bool NMNavMeshMap::LoadGroupValues(LDChunk& values, LDChunk& parent, BUStream& stream, const uint32_t* names)
{
    const uint32_t pairs = values.GetSize() / kGroupValueFileSize;
    std::unique_ptr<uint32_t[]> pairGroup(new (std::nothrow) uint32_t[pairs + 1]);
    if (pairGroup == nullptr)
        return false;
    for (uint32_t k = 0; k < pairs; ++k) {
        const uint32_t crc = stream.ReadInt32();
        const uint32_t value = stream.ReadInt32();
        // Searches the names in file order, so the position found is the group index. If two
        // groups share a name, the first one gets the value.
        const uint32_t* found = names != nullptr ? std::find(names, names + muiGroupCount, crc) : nullptr;
        pairGroup[k] =
            found != nullptr && found != names + muiGroupCount ? static_cast<uint32_t>(found - names) : kNone;
        if (pairGroup[k] != kNone)
            mpGroups[pairGroup[k]].value = value;
    }
    LDChunk container;
    // Having values but no container of blocks is fine, as long as the stream itself has not
    // failed.
    if (stream.Fail() || !parent.ReadSub(container, stream))
        return !stream.Fail();
    LDChunk block;
    // A block is read for each pair, matched or not, because blocks belong to pairs by position
    // alone.
    for (uint32_t k = 0; k < pairs && container.ReadSub(block, stream); ++k) {
        if (pairGroup[k] == kNone || gpParamBlockMgrPtr == nullptr)
            continue;
        Group& group = mpGroups[pairGroup[k]];
        // A name may occur in more than one pair; the block from the earlier pair is released
        // before the later one takes its place.
        gpParamBlockMgrPtr->Release(group.block);
        group.block = nullptr;
        gpParamBlockMgrPtr->Load(block, stream, false, group.block);
    }
    return !stream.Fail();
}

// A triangle keeps its group only when the group exists and has a record.
void NMNavMeshMap::DetachUnusableGroups()
{
    for (uint32_t m = 0; m < muiNavMeshCount; ++m) {
        NMNavMesh& mesh = mpMeshes[m];
        for (uint32_t t = 0; t < mesh.muiTriCount; ++t) {
            uint32_t& group = mesh.mpTriangles[t].muiGroup;
            // Groups out of range, without a block or with a block that yields no record all come
            // back as null. This runs only during Load, so a record given later through
            // SetGroupData does not reattach triangles.
            if (GetGroupData(group) == nullptr)
                group = NMNavMeshTriInfos::kNoGroup;
        }
    }
}

// Works on a map in any state, as counts are zero wherever their array was not completed. The
// environment, the tree node and the list link are kept.
void NMNavMeshMap::Clear()
{
    for (uint32_t g = 0; g < muiGroupCount; ++g) {
        if (gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Release(mpGroups[g].block);
    }
    delete[] mpGroups;
    mpGroups = nullptr;
    muiGroupCount = 0;
    mGroupCRCs.Clear();
    mNavMeshCRCs.Clear();
    delete[] mpMeshes;
    mpMeshes = nullptr;
    muiNavMeshCount = 0;
    for (uint32_t b = 0; b < muiBlockCount; ++b)
        delete[] mpBlocks[b];
    delete[] mpBlocks;
    mpBlocks = nullptr;
    muiBlockCount = 0;
    delete[] mpOctree;
    mpOctree = nullptr;
    muiOctreeWords = 0;
}

uint32_t NMNavMeshMap::GetTriCount(unsigned int mesh) const
{
    return mesh < muiNavMeshCount ? mpMeshes[mesh].muiTriCount : 0;
}

const NMNavMeshTriInfos* NMNavMeshMap::GetTriangles(unsigned int mesh) const
{
    return mesh < muiNavMeshCount ? mpMeshes[mesh].mpTriangles : nullptr;
}

const BaseArgs* NMNavMeshMap::GetGroupData(unsigned int group) const
{
    if (group >= muiGroupCount || mpGroups[group].block == nullptr)
        return nullptr;
    return mpGroups[group].block->GetData();
}

void NMNavMeshMap::SetGroupData(unsigned int group, const BaseArgs* args)
{
    if (group >= muiGroupCount || gpParamBlockMgrPtr == nullptr)
        return;
    // The old block goes before args is read, so args has to outlive that release. A null args
    // leaves the group without a record.
    gpParamBlockMgrPtr->Release(mpGroups[group].block);
    mpGroups[group].block = nullptr;
    if (args != nullptr)
        gpParamBlockMgrPtr->Create(args, mpGroups[group].block);
}

unsigned int NMNavMeshMap::FindGroupIndexFromCRC(unsigned int crc) const
{
    return FindInTable(mGroupCRCs, crc);
}

// The unnamed flag has no effect on the search.
unsigned int NMNavMeshMap::FindNavMeshIndexFromCRC(unsigned int crc, bool) const
{
    return FindInTable(mNavMeshCRCs, crc);
}

bool NMNavMeshMap::GetOctreeBox(BUVector3& min, BUVector3& max) const
{
    if (mpOctree == nullptr)
        return false;
    const uint32_t* centre = mpOctree + kRootCentreWord;
    const uint32_t* half = mpOctree + kRootHalfSizeWord;
    const BUVector3 c(WordAsFloat(centre[0]), WordAsFloat(centre[1]), WordAsFloat(centre[2]));
    const BUVector3 h(WordAsFloat(half[0]), WordAsFloat(half[1]), WordAsFloat(half[2]));
    // The node stores a centre and half extents: centre 10 and half size 4 along an axis give 6 to
    // 14.
    min = c - h;
    max = c + h;
    return true;
}
