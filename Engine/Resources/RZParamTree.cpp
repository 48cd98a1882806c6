/*
 * Loads a parameter tree from flat records that name parent, first child, next sibling and block
 * by index. Load reads the records into a temporary array, loads the blocks and then has Link
 * build the pointers, child counts and name list. The nodes carry no name, so mpNameCRCs runs
 * parallel to mpNodes and must keep the same order and length.
 */
#include "Engine/Resources/RZParamTree.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<RZParamTree, 32> RZParamTree::sPool;

// A node as stored: seven words.
struct RZParamTree::FileNode {
    uint32_t parent;
    uint32_t firstChild;
    uint32_t nextSibling;
    uint32_t unused0;
    uint32_t block;
    uint32_t unused1;
    uint32_t nameCRC;
};

namespace {

constexpr unsigned int kTreeFileNodeSize = 28;

} // namespace

void RZParamTree::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    FileNode* records = nullptr;
    if (chunk.ReadSub(sub, stream) && ReadNodes(sub, stream, records)) {
        // Without a readable blocks chunk the nodes have no parameters.
        if (chunk.ReadSub(sub, stream))
            mBlocks.LoadCounted(sub, stream);
        if (stream.Fail())
            Unload();
        else
            Link(records);
    } else {
        Unload();
    }
    delete[] records;
}

bool RZParamTree::ReadNodes(LDChunk& sub, BUStream& stream, FileNode*& records)
{
    const uint32_t count = sub.GetSize() / kTreeFileNodeSize;
    if (count == 0)
        return true;
    records = new (std::nothrow) FileNode[count];
    // The nodes are zeroed here, which also leaves mpReserved null, as Link does not write it. The
    // name array is not zeroed; Link fills each entry.
    mpNodes = new (std::nothrow) RZParamTreeNode[count]();
    mpNameCRCs = new (std::nothrow) uint32_t[count];
    if (records == nullptr || mpNodes == nullptr || mpNameCRCs == nullptr)
        return false;
    // The count is set only once all three arrays exist; until then it stays at the 0 that Unload
    // left.
    muiNodeCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        FileNode& r = records[i];
        r.parent = stream.ReadInt32();
        r.firstChild = stream.ReadInt32();
        r.nextSibling = stream.ReadInt32();
        r.unused0 = stream.ReadInt32();
        r.block = stream.ReadInt32();
        r.unused1 = stream.ReadInt32();
        r.nameCRC = stream.ReadInt32();
    }
    return !stream.Fail();
}

// Indices become pointers; an index past the nodes gives null. Each node's
// own child count is set before any sibling adds to its parent's, so the
// count does not depend on whether parents come before their children.
void RZParamTree::Link(const FileNode* records)
{
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        const FileNode& r = records[i];
        RZParamTreeNode& node = mpNodes[i];
        node.mpParent = r.parent < muiNodeCount ? &mpNodes[r.parent] : nullptr;
        node.mpFirstChild = r.firstChild < muiNodeCount ? &mpNodes[r.firstChild] : nullptr;
        // Counts the first child only; the pass below adds the others.
        node.muiChildCount = node.mpFirstChild != nullptr ? 1 : 0;
        node.mpParams = mBlocks.DataOf(r.block);
        mpNameCRCs[i] = r.nameCRC;
    }
    // Each node with a next sibling stands for one more child of its parent. For children A, B, C
    // in a chain, the first pass gives 1, A and B add 1 each and C adds none, which makes 3.
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        if (records[i].nextSibling < muiNodeCount && mpNodes[i].mpParent != nullptr)
            ++mpNodes[i].mpParent->muiChildCount;
}

void RZParamTree::Unload()
{
    delete[] mpNodes;
    delete[] mpNameCRCs;
    mpNodes = nullptr;
    mpNameCRCs = nullptr;
    muiNodeCount = 0;
    mBlocks.Release();
}

uint32_t RZParamTree::FindNodeIndexFromCRC(uint32_t crc) const
{
    // The index found here also selects the node in GetNodes(), since both arrays share one order.
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        if (mpNameCRCs[i] == crc)
            return i;
    return kNoNode;
}
