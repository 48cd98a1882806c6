/*
 * Turns the stored collision chunk of one environment into the arrays of a PSCollisionMap. Run
 * reads the stream once from front to back: header, octree words, materials, triangles, shapes,
 * primitives, instance lists and instances. It then builds the nodes and the leaves' pointer lists
 * from the octree words kept in memory. The order is fixed both by the stream and by the checks,
 * since later steps compare their indices with counts set earlier and take pointers into those
 * arrays. A failed step returns false and leaves what it allocated in the map; the loader frees
 * only its own octree words and list starts.
 */
#include "Engine/Physic/PSCollisionMapLoader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

// Shape kinds of the shape records (low byte of the first word).
enum ShapeKind : unsigned { kSphere = 0, kSweptSphere = 1, kBox = 2, kHull = 3 };
// Bytes after the transform, by kind; a hull's definition is read apart.
constexpr uint32_t kRecordPayloadBytes[] = {4, 8, 12, 0};
constexpr uint32_t kLeafListWords = 3;
// Words of a stored node: flags, centre, half-size; then 8 child offsets
// (inner node) or 3 counts and 3 list offsets (leaf).
constexpr uint32_t kNodeBaseWords = 7;
// An inner node takes 7 + 8 = 15 words and a leaf 7 + 2 * 3 = 13. The leaf is the smaller, which
// is why BuildOctree sizes its arrays by it.
constexpr uint32_t kInnerNodeWords = kNodeBaseWords + PSOctreeNode::kChildren;
constexpr uint32_t kLeafNodeWords = kNodeBaseWords + 2 * kLeafListWords;
// Triangle flag word: where the stored fields sit and where they go.
constexpr uint32_t kFileInnerEdges = 0x7;
constexpr uint32_t kFileInnerVertices = 0x700;
constexpr unsigned kFileInnerVerticesShift = 8;
constexpr uint32_t kFileTwoSided = 0x10000;
constexpr uint32_t kKeptFlag = 0x80000000u;
// The three edge bits go to bits 24 to 26 and the three vertex bits right above them, to bits 27
// to 29.
constexpr unsigned kInnerEdgesShift = 24;

constexpr size_t RoundUp(size_t bytes, size_t align)
{
    // RoundUp(20, 16) is 35 / 16 * 16 = 32, and a size that is already a multiple stays as it is.
    return (bytes + align - 1) / align * align;
}

// Indexed by ShapeKind, so the order must follow the enum. Each slot is a multiple of the block
// alignment, which keeps the next shape aligned whatever its kind.
constexpr size_t kShapeSlots[] = {
    RoundUp(sizeof(PSColSphere), PSCollisionMapLoader::kBlockAlign),
    RoundUp(sizeof(PSColSweptSphere), PSCollisionMapLoader::kBlockAlign),
    RoundUp(sizeof(PSColBox), PSCollisionMapLoader::kBlockAlign),
    RoundUp(sizeof(PSColConvexHull), PSCollisionMapLoader::kBlockAlign),
};
static_assert(alignof(PSColSphere) <= PSCollisionMapLoader::kBlockAlign &&
                  alignof(PSColSweptSphere) <= PSCollisionMapLoader::kBlockAlign &&
                  alignof(PSColBox) <= PSCollisionMapLoader::kBlockAlign &&
                  alignof(PSColConvexHull) <= PSCollisionMapLoader::kBlockAlign,
              "shape slots are aligned to the block alignment");

// Hull definitions read their floats in place.
constexpr size_t kHullAlign = 4;

float FiniteHalfExtent(float value)
{
    // This test has to come before std::max, which would hand a NaN first argument straight back.
    // Negative and tiny extents are raised to the minimum below.
    if (!std::isfinite(value))
        return FLT_MAX;
    return std::max(value, PSColBox::kMinHalfExtent);
}

bool IsFinite(const BUVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T>
T* NewArray(uint64_t count)
{
    // At least one element is allocated, so null means only that memory ran out and not that the
    // count was 0. Plain types are left uninitialised, and callers that need zeros or nulls fill
    // the array themselves.
    return new (std::nothrow) T[count > 0 ? count : 1];
}

uint8_t* NewBlock(uint64_t bytes)
{
    // Memory from the aligned operator new must be given back through the aligned operator delete
    // with the same alignment.
    return static_cast<uint8_t*>(
        ::operator new(bytes > 0 ? bytes : 1, std::align_val_t{PSCollisionMapLoader::kBlockAlign}, std::nothrow));
}

// Appends the items a leaf's stored index list names to out at next; false
// for an index at or past limit.
template <class T, class Resolve>
bool FillLeafList(const uint32_t* index, uint32_t count, uint32_t limit, T** out, uint32_t& next, Resolve resolve)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (index[i] >= limit)
            return false;
        // The position runs on from leaf to leaf, so each leaf's items land right behind those of
        // the leaf before. The index is resolved only once it is known to be in range.
        out[next++] = resolve(index[i]);
    }
    return true;
}

// The leaf's count of list k: triangles, instances, primitives.
uint32_t* LeafCount(PSOctreeNode& leaf, uint32_t k)
{
    // This order is that of the stored counts and offsets, and the same k indexes mpLeafListStarts
    // and mLeafItemTotals.
    return k == 0 ? &leaf.triangleCount : (k == 1 ? &leaf.instanceCount : &leaf.primCount);
}

} // namespace

PSCollisionMapLoader::~PSCollisionMapLoader()
{
    delete[] mpOctree;
    delete[] mpLeafListStarts;
}

bool PSCollisionMapLoader::Fits(unsigned long long count, unsigned long long size) const
{
    // The check is made against the chunk mpData points to at that moment, so Run has to switch it
    // before reading from another chunk.
    return RZFits(*mpData, mStream, count, size);
}

bool PSCollisionMapLoader::StreamOk() const
{
    return !mStream.Fail();
}

float PSCollisionMapLoader::ReadFloat()
{
    return RZReadFloat(mStream);
}

BUVector3 PSCollisionMapLoader::ReadVector()
{
    // The three reads are separate statements because C++ leaves the evaluation order of function
    // arguments open, and the stream must be read in x, y, z order.
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    return BUVector3(x, y, z);
}

void PSCollisionMapLoader::ReadMatrix(BUMatrix& m)
{
    for (auto& row : m.m)
        for (float& value : row)
            value = ReadFloat();
}

void PSCollisionMapLoader::Skip(uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        mStream.ReadInt8();
}

PSCollisionMapLoader::Result PSCollisionMapLoader::Run()
{
    LDChunk first;
    if (!mChunk.ReadSub(first, mStream))
        return kBroken;
    // The pointer refers to a chunk local to Run, so Fits can be used only while Run is active.
    mpData = &first;
    if (!ReadHeader())
        return kBroken;
    // The version comes from the header's chunk, but it is needed later, to tell whether the data
    // chunk holds instance lists.
    const unsigned version = first.GetVersion();
    LDChunk data;
    if (!mChunk.ReadSub(data, mStream))
        return mChunk.IsListEnded() ? kNoData : kBroken;
    if (data.GetSize() == 0)
        return kNoData;
    mpData = &data;
    // The && chain stops at the first step that fails, so no step runs on arrays an earlier one
    // did not finish.
    const bool ok = ReadOctreeBlock() && ReadMaterials() && ReadTriangles() && ReadShapes() && ReadPrims() &&
                    ReadInstanceLists(version) && ReadInstances() && BuildOctree() && BuildLeafLists();
    return ok && StreamOk() ? kLoaded : kBroken;
}

bool PSCollisionMapLoader::ReadHeader()
{
    if (!Fits(kHeaderWords, sizeof(uint32_t)))
        return false;
    for (uint32_t& word : mWords)
        word = mStream.ReadInt32();
    const uint32_t count = mWords[kMaterialCount];
    // The table takes its size as 16 bits, so a larger count is refused here rather than cut short
    // by the cast below.
    if (count > kRZMaxCount16 || !Fits(count, kLookupEntrySize))
        return false;
    auto* entries = NewArray<PSCollisionMap::MaterialTable::entry>(count);
    if (entries == nullptr)
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        entries[i].hash = mStream.ReadInt32();
        entries[i].value = mStream.ReadInt32();
        // A value is a material's position, so it must be below the material count. A bad entry is
        // remembered and refused after the loop.
        ok = ok && entries[i].value < count;
    }
    // The table does not have the entries yet, so they must be freed here on failure.
    if (!ok || !StreamOk()) {
        delete[] entries;
        return false;
    }
    std::sort(entries, entries + count, [](const auto& a, const auto& b) { return a.hash < b.hash; });
    mMap.mMaterialTable.Set(entries, static_cast<uint16_t>(count), true);
    return true;
}

bool PSCollisionMapLoader::ReadOctreeBlock()
{
    const uint32_t bytes = mWords[kOctreeSize];
    // The block is handled as 32-bit words from here on: 40 bytes give 10 words, and 42 bytes are
    // refused.
    if (bytes % sizeof(uint32_t) != 0 || !Fits(1, bytes))
        return false;
    muiOctreeWords = bytes / sizeof(uint32_t);
    mpOctree = NewArray<uint32_t>(muiOctreeWords);
    if (mpOctree == nullptr)
        return false;
    // The words are kept in memory because nodes and index lists refer to each other by offset,
    // and because the leaves name triangles, instances and primitives that come later in the
    // stream.
    for (uint32_t i = 0; i < muiOctreeWords; ++i)
        mpOctree[i] = mStream.ReadInt32();
    return StreamOk();
}

bool PSCollisionMapLoader::ReadMaterials()
{
    const uint32_t count = mWords[kMaterialCount];
    // The first comparison keeps the unsigned subtraction from wrapping. The materials must fill
    // the gap exactly: with an octree of 400 bytes and 3 materials, the end has to be 400 + 3 *
    // kMaterialSize.
    if (mWords[kMaterialsEnd] < mWords[kOctreeSize] ||
        mWords[kMaterialsEnd] - mWords[kOctreeSize] != uint64_t{count} * kMaterialSize || !Fits(count, kMaterialSize))
        return false;
    mMap.mpMaterials = NewArray<PSEnvColMaterial>(count);
    if (mMap.mpMaterials == nullptr)
        return false;
    mMap.muiMaterialCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        PSEnvColMaterial& material = mMap.mpMaterials[i];
        material.unused = static_cast<uint16_t>(mStream.ReadInt16());
        material.materialNumber = static_cast<uint16_t>(mStream.ReadInt16());
        material.flags = mStream.ReadInt32();
        material.collisionFlags = mStream.ReadInt32();
        material.friction = ReadFloat();
        material.restitutionWeight = ReadFloat();
        material.restitution = ReadFloat();
        // This word is not kept, but it has to be read for the next record to start in the right
        // place.
        mStream.ReadInt32();
        material.collisionMap = &mMap;
    }
    return StreamOk();
}

bool PSCollisionMapLoader::ReadTriangles()
{
    const uint32_t count = mWords[kTriangleCount];
    if (count == 0)
        return true;
    // At least one material is required because a triangle with a bad material index falls back to
    // material 0 below.
    if (mMap.muiMaterialCount == 0 || !Fits(count, kTriangleSize))
        return false;
    // For 2500 triangles this is 3523 / 1024 = 3 pages, two full ones and a last one with 2500 -
    // 2048 = 452 slots.
    const uint32_t pages = (count + PSCollisionMap::kTrianglesPerPage - 1) / PSCollisionMap::kTrianglesPerPage;
    mMap.mppPages = NewArray<PSEnvColTriangle*>(pages);
    if (mMap.mppPages == nullptr)
        return false;
    for (uint32_t page = 0; page < pages; ++page) {
        const uint32_t first = page * PSCollisionMap::kTrianglesPerPage;
        const uint32_t slots = std::min(count - first, PSCollisionMap::kTrianglesPerPage);
        mMap.mppPages[page] = NewArray<PSEnvColTriangle>(slots);
        if (mMap.mppPages[page] == nullptr)
            return false;
        // Raised page by page, so if a later allocation fails the count still covers just the
        // pages that exist.
        mMap.muiPageCount = page + 1;
        for (uint32_t i = 0; i < slots; ++i) {
            PSEnvColTriangle& triangle = mMap.mppPages[page][i];
            const uint32_t material = mStream.ReadInt32();
            // An index out of range is replaced by 0 here, whereas ReadPrims refuses the whole map
            // for one.
            triangle.attrib = &mMap.mpMaterials[material < mMap.muiMaterialCount ? material : 0];
            PSEnvColTriangleData& data = triangle.data;
            data.plane.mNormal = ReadVector();
            data.plane.mD = ReadFloat();
            for (BUVector3& vertex : data.vertices)
                vertex = ReadVector();
            for (BUPlane& edge : data.edgePlanes) {
                edge.mNormal = ReadVector();
                edge.mD = ReadFloat();
            }
            const uint32_t flags = mStream.ReadInt32();
            // Repacks the file's bits, dropping those not named here. For 0x10305 the edges 5
            // become 0x05000000, the vertices 3 become 0x18000000, and the two-sided flag is set.
            data.flags = (flags & kKeptFlag) | (flags & kFileInnerEdges) << kInnerEdgesShift |
                         ((flags & kFileInnerVertices) >> kFileInnerVerticesShift) << (kInnerEdgesShift + 3) |
                         ((flags & kFileTwoSided) != 0 ? PSEnvColTriangleData::kFlagTwoSided : 0);
        }
    }
    // Set only once all pages are filled, so GetTriangle gives null for any index if the reading
    // stopped halfway.
    mMap.muiTriangleCount = count;
    return StreamOk();
}

// Shape records: the block is sized from the header's counts per kind, and a
// record beyond its kind's count, or a hull beyond the hull-bytes budget, is
// refused rather than written past the block.
bool PSCollisionMapLoader::ReadShapes()
{
    const uint32_t count = mWords[kPrimCount];
    if (!Fits(count, kShapeRecordSize))
        return false;
    uint64_t blockBytes = 0;
    for (unsigned kind = 0; kind < kShapeKinds; ++kind) {
        // The header words from kSphereCount on follow the order of ShapeKind, as kShapeSlots
        // does. No kind can have more shapes than there are records.
        if (mWords[kSphereCount + kind] > count)
            return false;
        blockBytes += uint64_t{mWords[kSphereCount + kind]} * kShapeSlots[kind];
    }
    const uint32_t hulls = mWords[kHullCount];
    const uint64_t hullBytes = mWords[kHullBytes];
    if (!Fits(1, hullBytes))
        return false;
    mMap.mppShapes = NewArray<PSShape*>(count);
    mMap.mpShapeBlock = NewBlock(blockBytes);
    mMap.mpHullDefs = NewArray<CMConvexHullDef>(hulls);
    // Every hull starts on a multiple of kHullAlign, so up to 3 bytes of padding can precede each.
    // Hulls of 10 and 6 bytes would start at 0 and 12 and end at 18, past their sum of 16 but
    // within 16 + 2 * 4 = 24.
    mMap.mpHullBytes = NewBlock(hullBytes + uint64_t{hulls} * kHullAlign);
    if (mMap.mppShapes == nullptr || mMap.mpShapeBlock == nullptr || mMap.mpHullDefs == nullptr ||
        mMap.mpHullBytes == nullptr)
        return false;
    // A record without a shape keeps its null, and after a failure the list still tells built
    // shapes from missing ones.
    std::fill(mMap.mppShapes, mMap.mppShapes + count, nullptr);
    mMap.muiShapeCount = count;
    unsigned used[kShapeKinds] = {};
    size_t blockUsed = 0;
    size_t hullUsed = 0;
    unsigned hullDefs = 0;
    for (uint32_t record = 0; record < count; ++record) {
        // The check before the loop covers only the fixed part of the records. Their payloads vary
        // in length, so the room is checked again for each one.
        if (!Fits(1, kShapeRecordSize))
            return false;
        const unsigned kind = mStream.ReadInt32() & 0xFF;
        // Holding each kind to its announced count keeps the sum of used slots within blockBytes.
        if (kind < kShapeKinds && used[kind] >= mWords[kSphereCount + kind])
            return false;
        if (!ReadShape(record, kind, blockUsed, hullUsed, hullDefs))
            return false;
        if (kind < kShapeKinds)
            ++used[kind];
    }
    return StreamOk();
}

bool PSCollisionMapLoader::ReadShape(uint32_t record, unsigned kind, size_t& blockUsed, size_t& hullUsed,
                                     unsigned& hullDefs)
{
    BUMatrix transform;
    ReadMatrix(transform);
    // The transform has been read by now, so the stream stands behind it. A record of an unknown
    // kind is accepted with no shape, and a primitive that names it gets a null shape.
    if (kind >= kShapeKinds)
        return StreamOk();
    // A hull's length is known only from its own counts, so MakeShape does the check for that
    // kind.
    if (kind != kHull && !Fits(1, kRecordPayloadBytes[kind]))
        return false;
    PSShape* shape = MakeShape(kind, mMap.mpShapeBlock + blockUsed, hullUsed, hullDefs);
    if (shape == nullptr)
        return false;
    // Advanced only after success, by the whole slot of the kind and not by the object's size, to
    // match how the block was sized.
    blockUsed += kShapeSlots[kind];
    mMap.mppShapes[record] = shape;
    shape->PrecalcData(nullptr, nullptr, transform, false);
    return StreamOk();
}

PSShape* PSCollisionMapLoader::MakeShape(unsigned kind, uint8_t* storage, size_t& hullUsed, unsigned& hullDefs)
{
    switch (kind) {
    case kSphere: {
        auto* sphere = ::new (storage) PSColSphere;
        sphere->boundingRadius = ReadFloat();
        sphere->innerRadius = sphere->boundingRadius;
        return sphere;
    }
    case kSweptSphere: {
        auto* capsule = ::new (storage) PSColSweptSphere;
        // The local and the current dimensions start out equal.
        capsule->localRadius = capsule->radius = ReadFloat();
        capsule->localHalfHeight = capsule->halfHeight = ReadFloat();
        // The farthest point of a capsule is the tip of a cap: radius 0.5 and half height 1 give
        // 1.5.
        capsule->boundingRadius = capsule->radius + capsule->halfHeight;
        return capsule;
    }
    case kBox: {
        auto* box = ::new (storage) PSColBox;
        const float x = FiniteHalfExtent(ReadFloat());
        const float y = FiniteHalfExtent(ReadFloat());
        const float z = FiniteHalfExtent(ReadFloat());
        box->localHalfExtents = box->halfExtents = BUVector3(x, y, z);
        // The bounding radius reaches the box's corner: half extents (1, 2, 2) give 3.
        box->boundingRadius = box->halfExtents.Length();
        return box;
    }
    default:
        break;
    }
    // A hull: its definition is copied into the hull bytes, within the budget.
    const uint64_t budget = mWords[kHullBytes];
    // The definition array was allocated for the announced number of hulls, so one more would be
    // written past its end.
    if (hullDefs >= mWords[kHullCount] || !Fits(1, CMConvexHullDef::kHeaderSize))
        return nullptr;
    uint8_t counts[8];
    mStream.Read(counts, sizeof(counts));
    uint16_t v[4];
    // The eight bytes are four 16-bit counts in memory order. They are copied out so that the byte
    // array need not be aligned for uint16_t, and StoredSize derives the length of the whole
    // definition from them.
    std::memcpy(v, counts, sizeof(v));
    const size_t size = CMConvexHullDef::StoredSize(v[0], v[1], v[2], v[3]);
    const size_t start = RoundUp(hullUsed, kHullAlign);
    // The budget is compared with the hulls' bytes without padding, which mHullBytesCounted sums
    // up, while hullUsed includes the padding. Both checks come before anything is written to the
    // hull bytes.
    if (mHullBytesCounted + size > budget || !Fits(1, size - sizeof(counts)))
        return nullptr;
    uint8_t* bytes = mMap.mpHullBytes + start;
    // The counts have already left the stream, so they are put back in front of the rest to give
    // Read the complete definition in one piece.
    std::memcpy(bytes, counts, sizeof(counts));
    mStream.Read(bytes + sizeof(counts), static_cast<unsigned>(size - sizeof(counts)));
    CMConvexHullDef& def = mMap.mpHullDefs[hullDefs];
    if (!StreamOk() || !CMConvexHullDef::Read(bytes, size, def))
        return nullptr;
    mHullBytesCounted += size;
    hullUsed = start + size;
    ++hullDefs;
    // The object is built last, so every earlier return leaves the storage without a half-made
    // hull that would need destroying. It keeps a pointer to its definition, which stays valid
    // because the array never grows.
    auto* hull = ::new (storage) PSColConvexHull;
    hull->SetHullDef(&def);
    hull->InitVerticesData();
    return hull;
}

bool PSCollisionMapLoader::ReadPrims()
{
    const uint32_t count = mWords[kPrimCount];
    if (!Fits(count, kPrimSize))
        return false;
    mMap.mpPrims = NewArray<PSEnvColPrim>(count);
    if (mMap.mpPrims == nullptr)
        return false;
    mMap.muiPrimCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t shape = mStream.ReadInt32();
        const uint32_t material = mStream.ReadInt32();
        mStream.ReadInt32();
        // Both indices become pointers below. The shape it finds may still be null, so code that
        // uses a primitive has to check for that.
        if (shape >= mMap.muiShapeCount || material >= mMap.muiMaterialCount)
            return false;
        mMap.mpPrims[i].shape = mMap.mppShapes[shape];
        mMap.mpPrims[i].attrib = &mMap.mpMaterials[material];
    }
    return StreamOk();
}

// Headers {count, reserved}, then each header's index array in turn.
bool PSCollisionMapLoader::ReadInstanceLists(unsigned version)
{
    // Without lists the list count stays 0, so ReadInstances then refuses any instance and such a
    // map can load only with none.
    if (version == kVersionWithoutInstanceLists)
        return true;
    if (mWords[kInstanceListsEnd] < mWords[kInstanceListsStart])
        return false;
    // The comparison above keeps this unsigned difference from wrapping.
    const uint64_t blockBytes = mWords[kInstanceListsEnd] - mWords[kInstanceListsStart];
    const uint32_t headers = mWords[kInstanceListCount];
    if (uint64_t{headers} * kListHeaderSize > blockBytes || !Fits(1, blockBytes))
        return false;
    mMap.mpInstanceLists = NewArray<PSEnvColPrimList>(headers);
    if (mMap.mpInstanceLists == nullptr)
        return false;
    mMap.muiInstanceListCount = headers;
    uint64_t total = 0;
    for (uint32_t i = 0; i < headers; ++i) {
        mMap.mpInstanceLists[i].count = mStream.ReadInt32();
        mStream.ReadInt32();
        // Summed in 64 bits, so that large 32-bit counts cannot wrap round to a small total and
        // pass the size check below.
        total += mMap.mpInstanceLists[i].count;
    }
    const uint64_t used = uint64_t{headers} * kListHeaderSize + total * sizeof(uint32_t);
    if (used > blockBytes)
        return false;
    // One array holds the entries of all the lists. With counts 3 and 5 it has 8 entries, and the
    // lists start at 0 and 3.
    mMap.mppInstanceListPrims = NewArray<PSEnvColPrim*>(total);
    if (mMap.mppInstanceListPrims == nullptr)
        return false;
    PSEnvColPrim** next = mMap.mppInstanceListPrims;
    for (uint32_t i = 0; i < headers; ++i) {
        mMap.mpInstanceLists[i].prims = next;
        for (uint32_t k = 0; k < mMap.mpInstanceLists[i].count; ++k) {
            const uint32_t prim = mStream.ReadInt32();
            if (prim >= mMap.muiPrimCount)
                return false;
            *next++ = &mMap.mpPrims[prim];
        }
    }
    // The block may be longer than its lists. What is left over is passed so that ReadInstances
    // starts at the first instance.
    Skip(static_cast<uint32_t>(blockBytes - used));
    return StreamOk();
}

bool PSCollisionMapLoader::ReadInstances()
{
    const uint32_t count = mWords[kInstanceCount];
    if (!Fits(count, kInstanceSize))
        return false;
    mMap.mpInstances = NewArray<PSEnvColPrimInstances>(count);
    if (mMap.mpInstances == nullptr)
        return false;
    mMap.muiInstanceCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        PSEnvColPrimInstances& instance = mMap.mpInstances[i];
        Skip(kInstanceUnreadBytes);
        ReadMatrix(instance.placement);
        const uint32_t list = mStream.ReadInt32();
        mStream.ReadInt32();
        if (list >= mMap.muiInstanceListCount)
            return false;
        instance.primList = &mMap.mpInstanceLists[list];
        // Needs the placement and the list set just above, and the shapes behind the list's
        // primitives, which were read earlier.
        PlaceInstance(i);
    }
    return StreamOk();
}

// The instance's world box: its primitives' boxes placed by its transform.
void PSCollisionMapLoader::PlaceInstance(uint32_t index)
{
    PSEnvColPrimInstances& instance = mMap.mpInstances[index];
    // The first shape sets the box and later ones widen it. Starting from a default box instead
    // would always include that box. An instance whose primitives have no shape keeps the box it
    // was constructed with.
    bool first = true;
    for (uint32_t k = 0; k < instance.primList->count; ++k) {
        const PSShape* shape = instance.primList->prims[k]->shape;
        if (shape == nullptr)
            continue;
        BUMatrix world;
        // The result goes into a local matrix, because the shape is shared by every instance of
        // the list and must keep its own transform.
        shape->worldTransform.Multiply(world, instance.placement);
        BUVector3 min;
        BUVector3 max;
        shape->CalculateAabb(world, min, max);
        if (first) {
            instance.boxMin = min;
            instance.boxMax = max;
            first = false;
        } else {
            instance.boxMin.Min(min);
            instance.boxMax.Max(max);
        }
    }
}

// Walks the stored octree from its root with an explicit stack, turning
// child offsets into node indices. A node reached twice (shared or cyclic),
// deeper than kMaxOctreeDepth, misaligned, outside the block or with a
// box that is not finite refuses the map.
bool PSCollisionMapLoader::BuildOctree()
{
    // An empty block is allowed and gives a map without nodes, in which TestArcCircleCollision
    // finds nothing.
    if (muiOctreeWords == 0)
        return true;
    // No node is shorter than a leaf, so 130 words hold at most 10 that do not overlap, and the
    // capacity is 11. The stack can have the same size because each node is pushed once.
    const uint32_t capacity = muiOctreeWords / kLeafNodeWords + 1;
    struct Pending {
        uint32_t word;
        uint32_t node;
        uint32_t depth;
    };
    Pending* stack = NewArray<Pending>(capacity);
    uint8_t* visited = NewArray<uint8_t>(muiOctreeWords);
    mMap.mpNodes = NewArray<PSOctreeNode>(capacity);
    mpLeafListStarts = NewArray<uint32_t>(uint64_t{capacity} * kLeafListWords);
    bool ok = stack != nullptr && visited != nullptr && mMap.mpNodes != nullptr && mpLeafListStarts != nullptr;
    uint32_t pending = 0;
    if (ok) {
        std::fill(visited, visited + muiOctreeWords, uint8_t{0});
        // Marking the root first means that a child offset of 0, which leads back to the root, is
        // refused like any other repeat.
        visited[0] = 1;
        stack[pending++] = {0, 0, 0};
        mMap.muiNodeCount = 1;
    }
    const uint32_t* w = mpOctree;
    while (ok && pending > 0) {
        const Pending item = stack[--pending];
        const uint32_t o = item.word;
        PSOctreeNode& node = mMap.mpNodes[item.node];
        // Computed in 64 bits so the sum cannot wrap. The stack holds only a node's first word, so
        // its length is checked when it is popped.
        ok = uint64_t{o} + kNodeBaseWords <= muiOctreeWords;
        if (!ok)
            break;
        // The words hold the bits of floats: the centre is in words 1 to 3 of the node and the
        // half size in words 4 to 6.
        std::memcpy(&node.centre, &w[o + 1], sizeof(BUVector3));
        std::memcpy(&node.halfSize, &w[o + 4], sizeof(BUVector3));
        ok = IsFinite(node.centre) && IsFinite(node.halfSize) && node.halfSize.x >= 0.0f &&
             node.halfSize.y >= 0.0f && node.halfSize.z >= 0.0f;
        if (!ok)
            break;
        if ((w[o] & PSOctreeNode::kFlagLeaf) != 0) {
            node.flags = PSOctreeNode::kFlagLeaf;
            ok = uint64_t{o} + kLeafNodeWords <= muiOctreeWords;
            const uint32_t countWord = o + kNodeBaseWords;
            for (uint32_t k = 0; ok && k < kLeafListWords; ++k) {
                const uint32_t count = w[countWord + k];
                const uint32_t offset = w[countWord + kLeafListWords + k];
                // List offsets count from the node's first count word, unlike child offsets, which
                // count from the start of the block. For a leaf at word 20 the count word is 27,
                // and an offset of 24 bytes gives 27 + 6 = 33, the first word behind the 13-word
                // leaf.
                const uint64_t start = uint64_t{countWord} + offset / sizeof(uint32_t);
                // The offset of an empty list is ignored and its start is stored as 0.
                ok = count == 0 || (offset % sizeof(uint32_t) == 0 && start + count <= muiOctreeWords);
                mpLeafListStarts[item.node * kLeafListWords + k] = count == 0 ? 0 : static_cast<uint32_t>(start);
                *LeafCount(node, k) = count;
                mLeafItemTotals[k] += count;
                // Lists of different leaves may overlap in the block, so their lengths could add
                // up to more than it holds. This limit bounds the pointer arrays that
                // BuildLeafLists allocates from the totals.
                ok = ok && mLeafItemTotals[k] <= muiOctreeWords;
            }
            continue;
        }
        node.flags = w[o] & PSOctreeNode::kChildMask;
        // The root has depth 0 and an inner node at kMaxOctreeDepth is refused, which also bounds
        // the recursion of the queries that walk the tree.
        ok = uint64_t{o} + kInnerNodeWords <= muiOctreeWords && item.depth < kMaxOctreeDepth;
        for (unsigned i = 0; ok && i < PSOctreeNode::kChildren; ++i) {
            if (!node.HasChild(i))
                continue;
            const uint32_t offset = w[o + kNodeBaseWords + i];
            const uint32_t child = offset / sizeof(uint32_t);
            // The visited marks cover only a node's first word. Nodes that overlap at different
            // words get past them, and the capacity test stops those from overrunning the arrays.
            ok = offset % sizeof(uint32_t) == 0 && child < muiOctreeWords && visited[child] == 0 &&
                 mMap.muiNodeCount < capacity;
            if (!ok)
                break;
            visited[child] = 1;
            // The child gets its index before it is read, and the next line raises the count.
            // Indices therefore grow from parent to child, so the finished tree cannot loop.
            node.children[i] = mMap.muiNodeCount;
            stack[pending++] = {child, mMap.muiNodeCount++, item.depth + 1};
        }
    }
    // Reached on failure as well, since every refusal above leaves the loop rather than the
    // method.
    delete[] stack;
    delete[] visited;
    if (ok) {
        mMap.mRootCentre = mMap.mpNodes[0].centre;
        mMap.mRootHalfSize = mMap.mpNodes[0].halfSize;
    }
    return ok;
}

// The leaves' stored index lists become pointer lists; an index outside
// its array refuses the map.
bool PSCollisionMapLoader::BuildLeafLists()
{
    if (mMap.muiNodeCount == 0)
        return true;
    mMap.mppLeafTriangles = NewArray<PSEnvColTriangle*>(mLeafItemTotals[0]);
    mMap.mppLeafInstances = NewArray<PSEnvColPrimInstances*>(mLeafItemTotals[1]);
    mMap.mppLeafPrims = NewArray<PSEnvColPrim*>(mLeafItemTotals[2]);
    if (mMap.mppLeafTriangles == nullptr || mMap.mppLeafInstances == nullptr || mMap.mppLeafPrims == nullptr)
        return false;
    uint32_t triangles = 0;
    uint32_t instances = 0;
    uint32_t prims = 0;
    for (uint32_t n = 0; n < mMap.muiNodeCount; ++n) {
        PSOctreeNode& node = mMap.mpNodes[n];
        if (!node.IsLeaf())
            continue;
        const uint32_t* starts = &mpLeafListStarts[n * kLeafListWords];
        // Each leaf's lists are stretches of the three shared arrays: leaves with 4 and 3
        // triangles get firstTriangle 0 and 4.
        node.firstTriangle = triangles;
        node.firstInstance = instances;
        node.firstPrim = prims;
        // An empty list has start 0, which points at the root's words, but with a count of 0
        // nothing is read there. The stored pointers stay valid because the item arrays are
        // allocated once at full size.
        if (!FillLeafList(&mpOctree[starts[0]], node.triangleCount, mMap.muiTriangleCount, mMap.mppLeafTriangles,
                          triangles, [this](uint32_t i) { return mMap.GetTriangle(i); }) ||
            !FillLeafList(&mpOctree[starts[1]], node.instanceCount, mMap.muiInstanceCount, mMap.mppLeafInstances,
                          instances, [this](uint32_t i) { return &mMap.mpInstances[i]; }) ||
            !FillLeafList(&mpOctree[starts[2]], node.primCount, mMap.muiPrimCount, mMap.mppLeafPrims, prims,
                          [this](uint32_t i) { return &mMap.mpPrims[i]; }))
            return false;
    }
    return true;
}
