/*
 * Loads a skeleton's nodes, names, collision volumes, transforms and constraints, and sets up
 * frame trees and collision bodies from them. Load walks the sub-chunks and lets the loaders
 * gather data in a Scratch, then MoveToBlock copies it into one allocation that the members point
 * into. The nodes must come first: the other loaders that use Scratch refuse to run without them,
 * and Unload frees the whole block through mpNodes. Constraints bypass the block and have two
 * arrays of their own. Static frames are built on first use and dropped by Unload.
 */
#include "Engine/Resources/RZHierarchy.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

BUPool<RZHierarchy, 16> RZHierarchy::sPool;
// One lock is shared by all hierarchies; it is held while static frames are built, not when
// finished ones are fetched.
BUCriticalSection RZHierarchy::smStaticFramesCS;

namespace {

// Node sub-chunk versions: extra header bytes from 10, u16 parent and
// flags from 11.
constexpr unsigned short kNodeHeaderPadVersion = 10;
constexpr unsigned short kNodeShortParentVersion = 11;
constexpr unsigned int kNodeHeaderPad = 4;
// The 32-bit no-parent mark of node versions below 11, turned into CMHierarchyNode::kNoParent on
// reading.
constexpr uint32_t kWideNoParent = 0xFFFFFFFFu;
// From version 2 the constraints sub-chunk opens with a default group word, ahead of the group
// count.
constexpr unsigned short kDefaultGroupVersion = 2;
// From version 2 a float scale may follow the flag word.
constexpr unsigned short kScaleVersion = 2;
// The least bytes a constraint group and a constraint take on file.
constexpr unsigned int kMinGroupSize = 8;
constexpr unsigned int kMinConstraintSize = 8;

void ReadMatrix(BUStream& stream, BUMatrix& matrix)
{
    for (auto& row : matrix.m) {
        for (float& value : row)
            value = RZReadFloat(stream);
    }
}

} // namespace

// Everything that stays resident, gathered in the loading thread's work
// buffer at 16-byte aligned offsets before it moves to one block.
class RZHierarchy::Scratch {
public:
    // Zero is a real offset, that of the nodes, so the largest size_t stands for "nothing taken".
    static constexpr size_t kNone = ~size_t{0};

    // The capacity is an estimate: a payload of 1000 bytes gives 2000 plus eight times kRZAlign,
    // the latter for rounding up the starts of the six areas. If the data still outgrows it, Take
    // returns kNone and the load fails.
    explicit Scratch(unsigned int payload)
        : mWork(MTThreadMgr::GetThreadData()->mWorkBuffer), muiCapacity(payload * 2 + kRZAlign * 8)
    {
        mpBase = static_cast<uint8_t*>(mWork.Get(muiCapacity));
    }
    ~Scratch()
    {
        // Free gets the same size as Get did, so muiCapacity must not change in between.
        if (mpBase != nullptr)
            mWork.Free(muiCapacity, mpBase);
    }
    // A copy would give the same buffer back twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool IsValid() const { return mpBase != nullptr; }
    // The offset of bytes more, or kNone when they do not fit.
    size_t Take(unsigned long long bytes)
    {
        // With 20 bytes used, the next area starts at 32, and taking 8 bytes there makes the used
        // size 40. Testing the rounded start first keeps the subtraction from wrapping.
        const size_t at = RZAlign16(muiUsed);
        if (at > muiCapacity || bytes > muiCapacity - at)
            return kNone;
        muiUsed = at + bytes;
        return at;
    }
    uint8_t* At(size_t offset) const
    {
        // An offset equal to muiUsed is allowed because an area of zero bytes starts there.
        BU_ASSERT(offset <= muiUsed, "scratch offset past what was taken");
        return mpBase + offset;
    }
    size_t Used() const { return muiUsed; }

    // These are offsets rather than pointers so that MoveToBlock can apply them to the new block.
    // The loaders also read them to tell whether a section has been seen.
    size_t mNodes = kNone;
    size_t mBoneNames = kNone;
    size_t mVolumeNames = kNone;
    size_t mVolumeData = kNone;
    size_t mTransforms = kNone;
    size_t mExtra = kNone;

private:
    MMWorkBuffer& mWork;
    unsigned int muiCapacity;
    size_t muiUsed = 0;
    uint8_t* mpBase = nullptr;
};

// Leaves either a complete hierarchy or no node data at all. LoadConstraints writes straight to
// members during the loop, so the failure path has to release those arrays as well.
void RZHierarchy::Load(LDChunk& chunk, BUStream& stream)
{
    // A reload must start empty, as LoadConstraints refuses to run while mpGroups is set.
    Unload();
    Scratch scratch(chunk.GetSize());
    if (!scratch.IsValid())
        return;
    bool ok = true;
    LDChunk sub;
    while (ok && chunk.ReadSub(sub, stream)) {
        switch (sub.GetType()) {
        case kChunkNodes:
            ok = LoadNodes(sub, stream, scratch);
            break;
        case kChunkVolumes:
            ok = LoadVolumes(sub, stream, scratch);
            break;
        case kChunkTransforms:
            ok = LoadTransforms(sub, stream, scratch);
            break;
        case kChunkExtra:
            ok = LoadExtra(sub, stream, scratch);
            break;
        case kChunkConstraints:
            ok = LoadConstraints(sub, stream);
            break;
        case kChunkFlags:
            LoadFlags(sub, stream);
            break;
        default:
            break;
        }
    }
    // A chunk without nodes counts as a failure. MoveToBlock comes last in the condition, so it
    // runs only when everything before it has succeeded.
    if (!ok || stream.Fail() || scratch.mNodes == Scratch::kNone || !MoveToBlock(scratch))
        Unload();
}

// Node count, header word and value, the sorted bone names, then the nodes.
// Every parent comes before its child, and every bone names a node.
bool RZHierarchy::LoadNodes(LDChunk& sub, BUStream& stream, Scratch& scratch)
{
    const unsigned short version = sub.GetVersion();
    const bool padded = version >= kNodeHeaderPadVersion;
    // A second nodes sub-chunk is refused. The header is four words from version 10 and three
    // before that.
    if (scratch.mNodes != Scratch::kNone || !RZFits(sub, stream, padded ? 4 : 3, 4))
        return false;
    const uint32_t count = stream.ReadInt32();
    muiHeaderWord = stream.ReadInt32();
    mfHeaderValue = RZReadFloat(stream);
    // Read only to step over the word; otherwise the names would start one word early.
    if (padded)
        stream.ReadInt32();
    // The count is limited to 16 bits because parent indices and the bone name count are stored as
    // uint16_t.
    if (stream.Fail() || count > kRZMaxCount16 ||
        !RZFits(sub, stream, count, kRZNameEntryFileSize + CMHierarchyNode::kFileSize))
        return false;
    // Being the first area taken, the nodes land at offset 0. Unload relies on this when it frees
    // the block through mpNodes.
    scratch.mNodes = scratch.Take(sizeof(CMHierarchyNode) * count);
    scratch.mBoneNames = scratch.Take(sizeof(RZNameEntry) * count);
    if (scratch.mNodes == Scratch::kNone || scratch.mBoneNames == Scratch::kNone)
        return false;
    auto* names = reinterpret_cast<RZNameEntry*>(scratch.At(scratch.mBoneNames));
    for (uint32_t i = 0; i < count; ++i) {
        names[i].hash = stream.ReadInt32();
        names[i].value = stream.ReadInt32();
        // FindBoneIndexFromCRC later returns this value as a node index without checking it again.
        if (names[i].value >= count)
            return false;
    }
    auto* nodes = reinterpret_cast<CMHierarchyNode*>(scratch.At(scratch.mNodes));
    for (uint32_t i = 0; i < count; ++i) {
        CMHierarchyNode* node = new (&nodes[i]) CMHierarchyNode;
        ReadMatrix(stream, node->mLocal);
        ReadMatrix(stream, node->mInverseBind);
        if (version >= kNodeShortParentVersion) {
            node->muiParent = static_cast<uint16_t>(stream.ReadInt16());
            node->muiFlags = static_cast<uint16_t>(stream.ReadInt16());
        } else {
            const uint32_t parent = stream.ReadInt32();
            node->muiParent = parent == kWideNoParent ? CMHierarchyNode::kNoParent : static_cast<uint16_t>(parent);
            // The full-width value is tested because the cast drops the high bits: at node 5, a
            // parent of 0x10002 would become 2 and pass the next test.
            if (parent != kWideNoParent && parent >= i)
                return false;
        }
        // GetStaticFrames computes world matrices in one forward pass, so a parent must have a
        // lower index than its child. Node 0 can therefore only be a root.
        if (node->muiParent != CMHierarchyNode::kNoParent && node->muiParent >= i)
            return false;
        for (float& value : node->mafOffset)
            value = RZReadFloat(stream);
        node->mfRadius = RZReadFloat(stream);
        // A single node with mask flags marks the whole hierarchy. A flags sub-chunk read
        // afterwards overwrites this mark.
        if ((node->muiFlags & CMHierarchyNode::kAnimMaskFlags) != 0)
            muiHierarchyFlags |= kFlagAnimMasks;
    }
    muiNodeCount = count;
    return !stream.Fail();
}

// The name entries, then the volume data: the rest of the sub-chunk.
bool RZHierarchy::LoadVolumes(LDChunk& sub, BUStream& stream, Scratch& scratch)
{
    if (scratch.mNodes == Scratch::kNone || scratch.mVolumeNames != Scratch::kNone || !RZFits(sub, stream, 2, 4))
        return false;
    const uint32_t volumes = stream.ReadInt32();
    const uint32_t primitives = stream.ReadInt32();
    // Summed in 64 bits, since 0xFFFFFFFF volumes and 2 primitives would wrap to 1 in 32 bits and
    // pass the limit.
    const unsigned long long entries = static_cast<unsigned long long>(volumes) + primitives;
    if (stream.Fail() || entries > kRZMaxCount16 || !RZFits(sub, stream, entries, kRZNameEntryFileSize))
        return false;
    scratch.mVolumeNames = scratch.Take(sizeof(RZNameEntry) * entries);
    // RZFits has shown that the names fit, so this cannot drop below zero. With 100 bytes left and
    // 64 bytes of names, 36 are volume data.
    const unsigned long long dataSize = RZBytesLeft(sub, stream) - entries * kRZNameEntryFileSize;
    scratch.mVolumeData = scratch.Take(dataSize);
    if (scratch.mVolumeNames == Scratch::kNone || scratch.mVolumeData == Scratch::kNone)
        return false;
    auto* names = reinterpret_cast<RZNameEntry*>(scratch.At(scratch.mVolumeNames));
    for (unsigned long long i = 0; i < entries; ++i) {
        names[i].hash = stream.ReadInt32();
        names[i].value = stream.ReadInt32();
    }
    const auto size = static_cast<unsigned int>(dataSize);
    if (stream.Read(scratch.At(scratch.mVolumeData), size) != size)
        return false;
    muiVolumeCount = volumes;
    muiPrimitiveCount = primitives;
    muiVolumeDataSize = size;
    // The volume data is stored unparsed, so its version is kept to go with it to
    // InitCollisionVolumes.
    muiVolumeVersion = sub.GetVersion();
    return !stream.Fail();
}

// One transform per node.
bool RZHierarchy::LoadTransforms(LDChunk& sub, BUStream& stream, Scratch& scratch)
{
    // The size of this section comes from muiNodeCount, which is set only once LoadNodes has read
    // every node.
    if (scratch.mNodes == Scratch::kNone || scratch.mTransforms != Scratch::kNone ||
        !RZFits(sub, stream, muiNodeCount, CMTransforms::kFileSize))
        return false;
    scratch.mTransforms = scratch.Take(sizeof(CMTransforms) * muiNodeCount);
    if (scratch.mTransforms == Scratch::kNone)
        return false;
    auto* transforms = reinterpret_cast<CMTransforms*>(scratch.At(scratch.mTransforms));
    for (unsigned int i = 0; i < muiNodeCount; ++i) {
        CMTransforms* transform = new (&transforms[i]) CMTransforms;
        for (float& value : transform->mafTranslation)
            value = RZReadFloat(stream);
        for (float& value : transform->mafRotation)
            value = RZReadFloat(stream);
        for (float& value : transform->mafScale)
            value = RZReadFloat(stream);
    }
    return !stream.Fail();
}

bool RZHierarchy::LoadExtra(LDChunk& sub, BUStream& stream, Scratch& scratch)
{
    if (scratch.mNodes == Scratch::kNone || scratch.mExtra != Scratch::kNone || !RZFits(sub, stream, 1, 4))
        return false;
    muiExtraCount = stream.ReadInt32();
    // A count of zero takes no space and leaves mExtra at kNone, so mpExtraData ends up null.
    if (muiExtraCount == 0)
        return !stream.Fail();
    // Everything after the count word is kept as raw bytes: 40 bytes of payload give 36 here.
    const auto size = static_cast<unsigned int>(RZBytesLeft(sub, stream));
    scratch.mExtra = scratch.Take(size);
    if (scratch.mExtra == Scratch::kNone || stream.Read(scratch.At(scratch.mExtra), size) != size)
        return false;
    muiExtraSize = size;
    return !stream.Fail();
}

// Groups of constraints, read into scratch, then copied into one array of
// constraints and one of groups of exactly the size read.
bool RZHierarchy::LoadConstraints(LDChunk& sub, BUStream& stream)
{
    const bool withDefault = sub.GetVersion() >= kDefaultGroupVersion;
    if (mpGroups != nullptr || !RZFits(sub, stream, withDefault ? 2 : 1, 4))
        return false;
    const uint32_t defaultGroup = withDefault ? stream.ReadInt32() : 0;
    const uint32_t groups = stream.ReadInt32();
    const unsigned long long left = RZBytesLeft(sub, stream);
    // A group takes at least its name and count, 8 bytes, so 80 remaining bytes can hold no more
    // than 10 groups.
    if (stream.Fail() || groups > left / kMinGroupSize)
        return false;
    // An upper bound, as if all the bytes left were the smallest constraints. The true total is
    // known only after reading, which is why a scratch pass comes first.
    const auto maxConstraints = static_cast<unsigned int>(left / kMinConstraintSize);
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const unsigned int groupBytes = groups * static_cast<unsigned int>(sizeof(Group)) + kRZAlign;
    const unsigned int constraintBytes = maxConstraints * static_cast<unsigned int>(sizeof(RZConstraint)) + kRZAlign;
    auto* groupScratch = static_cast<Group*>(work.Get(groupBytes));
    auto* constraintScratch = static_cast<RZConstraint*>(work.Get(constraintBytes));
    bool ok = groupScratch != nullptr && constraintScratch != nullptr;
    unsigned int total = 0;
    for (uint32_t g = 0; ok && g < groups; ++g) {
        Group& group = groupScratch[g];
        ok = RZFits(sub, stream, 2, 4);
        group.muiNameCRC = ok ? stream.ReadInt32() : 0;
        group.muiCount = ok ? stream.ReadInt32() : 0;
        // total never passes maxConstraints, so the subtraction cannot wrap, and a large count
        // cannot run beyond constraintScratch.
        ok = ok && group.muiCount <= maxConstraints - total;
        for (uint32_t c = 0; ok && c < group.muiCount; ++c)
            ok = ReadConstraint(sub, stream, constraintScratch[total++]);
    }
    if (ok && groups != 0) {
        mpConstraints = total != 0 ? new (std::nothrow) RZConstraint[total] : nullptr;
        mpGroups = new (std::nothrow) Group[groups];
        // If only one of the two allocations succeeds, it stays in its member and Load frees it
        // through Unload.
        ok = mpGroups != nullptr && (total == 0 || mpConstraints != nullptr);
    }
    if (ok && groups != 0) {
        if (total != 0)
            std::memcpy(static_cast<void*>(mpConstraints), constraintScratch, total * sizeof(RZConstraint));
        unsigned int first = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            // Each group points at its slice of the shared array: counts of 2, 0 and 3 give slices
            // starting at 0, 2 and 2.
            mpGroups[g] = {groupScratch[g].muiCount, groupScratch[g].muiNameCRC, mpConstraints + first};
            first += groupScratch[g].muiCount;
        }
        muiGroupCount = groups;
        // Zero means no default was given, as with versions below 2, and the first group takes the
        // role.
        muiDefaultGroup = defaultGroup == 0 ? groupScratch[0].muiNameCRC : defaultGroup;
    } else if (ok) {
        muiDefaultGroup = defaultGroup;
    }
    // Both buffers go back on success and failure alike, in the reverse of the order they were
    // taken.
    if (constraintScratch != nullptr)
        work.Free(constraintBytes, constraintScratch);
    if (groupScratch != nullptr)
        work.Free(groupBytes, groupScratch);
    return ok;
}

// Node, kind, then the values the kind carries; false when they run past
// the sub-chunk.
bool RZHierarchy::ReadConstraint(LDChunk& sub, BUStream& stream, RZConstraint& constraint)
{
    if (!RZFits(sub, stream, 2, 4))
        return false;
    constraint.muiNode = stream.ReadInt32();
    constraint.muiFlags = stream.ReadInt32();
    const bool block = (constraint.muiFlags & (RZConstraint::kKindB | RZConstraint::kKindCone)) != 0;
    // Kind B carries four block words and two values, 24 bytes; a cone carries four and three, 28
    // bytes; other kinds carry nothing more. B wins if both bits are set.
    const unsigned int values = (constraint.muiFlags & RZConstraint::kKindB) != 0      ? 2
                                : (constraint.muiFlags & RZConstraint::kKindCone) != 0 ? 3
                                                                                       : 0;
    if (!RZFits(sub, stream, (block ? 4 : 0) + values, 4))
        return false;
    if (block) {
        for (uint32_t& word : constraint.mauiBlock)
            word = stream.ReadInt32();
    }
    for (unsigned int v = 0; v < values; ++v)
        constraint.mauiValues[v] = stream.ReadInt32();
    return !stream.Fail();
}

// The flag word replaces the whole word, the mask bit of the nodes included.
void RZHierarchy::LoadFlags(LDChunk& sub, BUStream& stream)
{
    if (!RZFits(sub, stream, 1, 4))
        return;
    const uint32_t flags = stream.ReadInt32();
    if (stream.Fail())
        return;
    muiHierarchyFlags = flags;
    // Without the extra float, mfScale keeps its earlier value and the load still succeeds.
    if (sub.GetVersion() >= kScaleVersion && RZFits(sub, stream, 1, 4))
        mfScale = RZReadFloat(stream);
}

// Offsets stay the same in the copy, so each member is just the block start plus its scratch
// offset. Sections that were not loaded become null.
bool RZHierarchy::MoveToBlock(Scratch& scratch)
{
    auto* block = new (std::nothrow) uint8_t[scratch.Used()];
    if (block == nullptr)
        return false;
    std::memcpy(block, scratch.At(0), scratch.Used());
    auto at = [block](size_t offset) { return offset == Scratch::kNone ? nullptr : block + offset; };
    mpNodes = reinterpret_cast<CMHierarchyNode*>(at(scratch.mNodes));
    mBoneNames.Set(reinterpret_cast<RZNameEntry*>(at(scratch.mBoneNames)), static_cast<uint16_t>(muiNodeCount), false);
    if (scratch.mVolumeNames != Scratch::kNone)
        mVolumeNames.Set(reinterpret_cast<RZNameEntry*>(at(scratch.mVolumeNames)),
                         static_cast<uint16_t>(muiVolumeCount + muiPrimitiveCount), false);
    mpVolumeData = at(scratch.mVolumeData);
    mpNodeTransforms = reinterpret_cast<CMTransforms*>(at(scratch.mTransforms));
    mpExtraData = at(scratch.mExtra);
    return true;
}

void RZHierarchy::Unload()
{
    ReleaseStaticFrames();
    // The name entries lie inside the block, so both arrays let go of them before it is deleted.
    mBoneNames.Clear();
    mVolumeNames.Clear();
    // mpNodes is the start of the uint8_t array made by MoveToBlock, so this also frees the names,
    // volume data, transforms and extra data. Those must not be deleted on their own.
    delete[] reinterpret_cast<uint8_t*>(mpNodes);
    mpNodes = nullptr;
    muiNodeCount = 0;
    mpVolumeData = nullptr;
    mpVolumeDataEnd = nullptr;
    muiVolumeDataSize = 0;
    muiVolumeCount = 0;
    muiPrimitiveCount = 0;
    mpNodeTransforms = nullptr;
    mpExtraData = nullptr;
    muiExtraCount = 0;
    muiExtraSize = 0;
    delete[] mpConstraints;
    mpConstraints = nullptr;
    delete[] mpGroups;
    mpGroups = nullptr;
    muiGroupCount = 0;
}

void RZHierarchy::ReleaseStaticFrames()
{
    // The exchange lets only one caller receive a given array to delete. Pointers handed out by
    // GetStaticFrames are invalid from here on.
    delete[] mpStaticFrames.exchange(nullptr);
}

// The result is the node index stored with the name, not the name's place in the list: an entry at
// position 2 with value 5 returns 5.
unsigned int RZHierarchy::FindBoneIndexFromCRC(unsigned int crc, bool) const
{
    const int64_t at = RZFindCRCPosition(mBoneNames.GetEntries(), mBoneNames.GetCount(), crc);
    return at < 0 ? kNoBone : mBoneNames.GetEntries()[at].value;
}

// The caller provides room for muiNodeCount frames. Parents are linked by address within that
// array, so it must not move afterwards. World matrices are not set here.
void RZHierarchy::InitFrames(BUFrame* frames, BUFrame* owner) const
{
    for (unsigned int i = 0; i < muiNodeCount; ++i) {
        const CMHierarchyNode& node = mpNodes[i];
        frames[i].mLocal = node.mLocal;
        frames[i].mpParent = node.muiParent == CMHierarchyNode::kNoParent ? owner : &frames[node.muiParent];
        frames[i].mpOwner = owner;
    }
}

BUFrame* RZHierarchy::GetStaticFrames()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the filled frames.
    if (BUFrame* frames = mpStaticFrames.load(std::memory_order_acquire); frames != nullptr)
        return frames;
    BUScopedLock lock(smStaticFramesCS);
    // Another thread may have built the frames while this one waited for the lock.
    if (BUFrame* frames = mpStaticFrames.load(std::memory_order_acquire); frames != nullptr)
        return frames;
    // The extra last frame is an identity root: 20 nodes give 21 frames, with the root at index
    // 20.
    auto* frames = new (std::nothrow) BUFrame[muiNodeCount + 1];
    if (frames == nullptr)
        return nullptr;
    BUFrame& root = frames[muiNodeCount];
    root.mLocal.SetIdentity();
    root.mWorld.SetIdentity();
    for (unsigned int i = 0; i < muiNodeCount; ++i) {
        const CMHierarchyNode& node = mpNodes[i];
        BUFrame& frame = frames[i];
        frame.mLocal = node.mLocal;
        frame.mpParent = node.muiParent == CMHierarchyNode::kNoParent ? &root : &frames[node.muiParent];
        frame.mpOwner = &root;
        // A parent's world matrix is already final here, as parents precede their children. Frames
        // directly under the identity root can simply copy their local matrix.
        if (frame.mpParent == &root)
            frame.mWorld = frame.mLocal;
        else
            frame.mLocal.Multiply(frame.mWorld, frame.mpParent->mWorld);
    }
    // Published only after the last frame is filled, because readers on the fast path take no
    // lock.
    mpStaticFrames.store(frames, std::memory_order_release);
    return frames;
}

void RZHierarchy::InitColVolumes(PSRigidBodyGO* body)
{
    // A body that already has volumes is left alone, so repeated calls do not add them twice.
    if (muiVolumeCount == 0 || body == nullptr || body->muiVolumeCount != 0)
        return;
    const GOGameObj* owner = body->GetOwner();
    static const BUMatrix kIdentity = [] {
        BUMatrix identity;
        identity.SetIdentity();
        return identity;
    }();
    const BUMatrix& world = owner != nullptr ? owner->worldMatrix : kIdentity;
    // The translation row is divided by w, so 10 with a w of 2 gives 5. A w of zero counts as 1 to
    // avoid dividing by zero.
    const float w = world.m[3][3] != 0.0f ? world.m[3][3] : 1.0f;
    for (unsigned int axis = 0; axis < 3; ++axis)
        body->mafColModelOrigin[axis] = world.m[3][axis] / w;
    body->mafColModelOrigin[3] = 0.0f;
    const unsigned int consumed = body->InitCollisionVolumes(
        muiVolumeCount, mpVolumeData, muiVolumeDataSize, muiVolumeVersion, world,
        mVolumeNames.GetCount() != 0 ? mVolumeNames.GetEntries() : nullptr, mVolumeNames.GetCount());
    // The end is clamped to the loaded data: of 512 bytes, 400 consumed puts it at 400, while 600
    // would put it at 512.
    mpVolumeDataEnd = mpVolumeData + (consumed < muiVolumeDataSize ? consumed : muiVolumeDataSize);
    body->InitMassFromPrimitives();
    body->ResetTransform();
}
