/*
 * Builds a sequence from three sub-chunks in a fixed order: counts, parameter blocks, nodes. The
 * counts size a single allocation that holds the nodes followed by one shared pool of transitions,
 * and each node takes the next run of that pool. Blocks come before nodes because nodes and
 * transitions turn block indices into pointers through the block table. A refused count or node
 * leaves the sequence empty.
 */
#include "Engine/Resources/RZSequence.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

BUPool<RZSequence, 16> RZSequence::sPool;

// The header's counts: nodes, transitions in all, parameter blocks.
struct RZSequence::Counts {
    uint32_t nodes;
    uint32_t transitions;
    uint32_t blocks;
};

namespace {

constexpr unsigned int kHeaderFileSize = 16;
constexpr unsigned int kNodeHeaderSize = 8;
constexpr unsigned int kFileTransitionSize = 12;

} // namespace

void RZSequence::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    Counts counts;
    LDChunk sub;
    if (!ReadCounts(chunk, stream, counts) || !Allocate(counts))
        return;
    if (chunk.ReadSub(sub, stream))
        ReadBlocks(sub, stream);
    // A missing node sub-chunk is no failure: the nodes then stay zeroed, with no transitions and
    // null parameters.
    const bool nodesRead = chunk.ReadSub(sub, stream) ? ReadNodes(sub, stream) : true;
    if (!nodesRead || stream.Fail())
        Unload();
}

// The counts are 16-bit values, and every node, transition and block takes
// at least a record's worth of the data that follows.
bool RZSequence::ReadCounts(LDChunk& chunk, BUStream& stream, Counts& counts)
{
    LDChunk header;
    if (!chunk.ReadSub(header, stream) || header.GetSize() < kHeaderFileSize)
        return false;
    counts.nodes = stream.ReadInt32();
    counts.transitions = stream.ReadInt32();
    counts.blocks = stream.ReadInt32();
    stream.ReadInt32();
    if (stream.Fail() || counts.nodes > kRZMaxCount16 || counts.transitions > kRZMaxCount16 ||
        counts.blocks > kRZMaxCount16)
        return false;
    // Summed in 64 bits, so the total of the three counts cannot wrap before it is checked against
    // the data.
    const unsigned long long records = static_cast<unsigned long long>(counts.nodes) + counts.transitions + counts.blocks;
    return RZFits(chunk, stream, records, LDChunk::kHeaderSize);
}

bool RZSequence::Allocate(const Counts& counts)
{
    // Nodes come first, transitions right behind. With 8-byte pointers a node takes 24 bytes and a
    // transition 16, so 2 nodes and 3 transitions need 48 + 48 = 96 bytes.
    const size_t nodeBytes = sizeof(RZSequenceNode) * counts.nodes;
    const size_t size = nodeBytes + sizeof(RZSequenceTransition) * counts.transitions;
    if (!mBlocks.Allocate(counts.blocks))
        return false;
    if (size == 0)
        return true;
    // The trailing parentheses zero the memory, which nodes without a record of their own rely on.
    mpBlock = new (std::nothrow) uint8_t[size]();
    if (mpBlock == nullptr) {
        mBlocks.Release();
        return false;
    }
    mpNodes = reinterpret_cast<RZSequenceNode*>(mpBlock);
    mpTransitions = reinterpret_cast<RZSequenceTransition*>(mpBlock + nodeBytes);
    muiNodeCount = counts.nodes;
    muiTransitionCount = counts.transitions;
    return true;
}

void RZSequence::ReadBlocks(LDChunk& sub, BUStream& stream)
{
    LDChunk block;
    for (uint32_t index = 0; index < mBlocks.GetCount() && sub.ReadSub(block, stream); ++index)
        mBlocks.LoadSlot(block, stream, index);
}

bool RZSequence::ReadNodes(LDChunk& sub, BUStream& stream)
{
    LDChunk record;
    for (uint32_t index = 0; index < muiNodeCount && sub.ReadSub(record, stream); ++index)
        if (!ReadNode(record, stream, mpNodes[index]))
            return false;
    return true;
}

// A node: its block index, then its transitions, laid out after the
// previous node's. More transitions than the header counted is refused.
bool RZSequence::ReadNode(LDChunk& record, BUStream& stream, RZSequenceNode& node)
{
    LDChunk part;
    if (!record.ReadSub(part, stream) || part.GetSize() < kNodeHeaderSize)
        return false;
    node.mpParams = mBlocks.DataOf(stream.ReadInt32());
    if (!record.ReadSub(part, stream))
        return true;
    // Only whole 12-byte records count: a part of 30 bytes gives 2 transitions.
    const uint32_t count = part.GetSize() / kFileTransitionSize;
    // The used count never passes the total, so the subtraction cannot wrap. With 5 in the header
    // and 3 used, a node with 3 more is refused before anything is written past the pool.
    if (count > muiTransitionCount - muiTransitionsUsed)
        return false;
    node.muiTransitionCount = count;
    node.mpTransitions = count != 0 ? &mpTransitions[muiTransitionsUsed] : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        RZSequenceTransition& transition = mpTransitions[muiTransitionsUsed++];
        transition.mauiWords[0] = stream.ReadInt32();
        transition.mauiWords[1] = stream.ReadInt32();
        transition.mpParams = mBlocks.DataOf(stream.ReadInt32());
    }
    return true;
}

void RZSequence::Unload()
{
    // The nodes, the transitions and the pointers between them all live in this block, so one
    // delete frees them together.
    delete[] mpBlock;
    mpBlock = nullptr;
    mpNodes = nullptr;
    mpTransitions = nullptr;
    muiNodeCount = 0;
    muiTransitionCount = 0;
    // Back to 0 so that a reload hands out transitions from the start of its new pool.
    muiTransitionsUsed = 0;
    mBlocks.Release();
}
