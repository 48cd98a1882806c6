/*
 * Loads, searches and copies a graph whose nodes and links refer to each other, and to parameter
 * blocks, by raw pointer. LoadGraph reads the node and link records into temporary buffers, loads
 * the blocks, and only then sizes the tables and turns stored indices into pointers. Those
 * pointers aim into the graph's own vectors, so growing nodes or links afterwards could leave them
 * dangling. Copy has the same constraint and re-aims the pointers by index.
 */
#include "Engine/GameObj/GOGraph.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Loading/LDChunk.h"

BUPool<GOGraph, 16> GOGraph::sPool;

namespace {

// Records of a sub-chunk, whole records only; false on a short read.
bool ReadRecords(LDChunk& sub, BUStream& stream, uint32_t recordSize, std::vector<uint8_t>& out)
{
    // A partial record at the end is dropped: 150 bytes of 68-byte records give 150 / 68 = 2
    // records, so 136 bytes are read.
    out.resize(size_t{sub.GetSize() / recordSize} * recordSize);
    return out.empty() || stream.Read(out.data(), static_cast<unsigned>(out.size())) == out.size();
}

template <class T>
size_t IndexIn(const std::vector<T>& table, const T* at)
{
    return static_cast<size_t>(at - table.data());
}

} // namespace

GOGraph::GOGraph(unsigned int name) : GOGameObj(name, GAMEOBJ_GRAPH) {}

GOGraph::~GOGraph()
{
    DeleteLogic();
    ReleaseParamBlocks();
}

void GOGraph::ReleaseParamBlocks()
{
    for (GLParamBlock* block : paramBlocks) {
        // Null entries are normal: a slot whose block was not loaded stays in the table so that
        // later indices still match.
        if (block && gpParamBlockMgrPtr)
            gpParamBlockMgrPtr->Release(block);
    }
    paramBlocks.clear();
}

void GOGraph::Clear()
{
    nodes.clear();
    links.clear();
    ReleaseParamBlocks();
}

const BaseArgs* GOGraph::ParamsOf(uint32_t index) const
{
    return index < paramBlocks.size() && paramBlocks[index] ? paramBlocks[index]->GetData() : nullptr;
}

bool GOGraph::LoadGraph(LDChunk& graph, BUStream& stream)
{
    Clear();
    std::vector<uint8_t> nodeRecords;
    std::vector<uint8_t> linkRecords;
    LDChunk sub;
    // A sub-chunk that is absent counts as an empty table. Nothing has been stored in the graph at
    // this point, so these early returns need no second Clear.
    if (graph.ReadSub(sub, stream) && !ReadRecords(sub, stream, kNodeRecordSize, nodeRecords))
        return false;
    if (graph.ReadSub(sub, stream) && !ReadRecords(sub, stream, kLinkRecordSize, linkRecords))
        return false;
    if (graph.ReadSub(sub, stream) && !LoadParamBlocks(sub, stream)) {
        Clear();
        return false;
    }
    while (graph.ReadSub(sub, stream)) {
    }
    if (!graph.IsListEnded() || stream.Fail()) {
        Clear();
        return false;
    }
    // Both tables get their final size before any address in them is taken, and the blocks are
    // already loaded, because the loops below resolve indices into all three.
    nodes.resize(nodeRecords.size() / kNodeRecordSize);
    links.resize(linkRecords.size() / kLinkRecordSize);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint8_t* p = nodeRecords.data() + i * kNodeRecordSize;
        GOGraphNode& node = nodes[i];
        node.nameCrc = GORecordU32(p);
        node.params = ParamsOf(GORecordU32(p + 4));
        node.storedWord = GORecordU32(p + 8);
        const uint32_t link = GORecordU32(p + 12);
        // An index outside the link table, such as 0xFFFFFFFF, becomes null instead of a bad
        // pointer.
        node.link = link < links.size() ? &links[link] : nullptr;
        node.zero = 0;
        node.extra = ExtraAt(GORecordU32(p + 16));
        // Five words fill bytes 0 to 19, the position 20 to 31 and the directions 32 to 67, which
        // makes up the 68 bytes of a record.
        node.position = GORecordVector3(p + 20);
        for (int d = 0; d < 3; ++d)
            node.directions[d] = GORecordVector3(p + 32 + d * 12);
    }
    for (size_t i = 0; i < links.size(); ++i) {
        const uint8_t* p = linkRecords.data() + i * kLinkRecordSize;
        const uint32_t first = GORecordU32(p);
        const uint32_t second = GORecordU32(p + 4);
        GOGraphLink& link = links[i];
        link.secondNode = first < nodes.size() ? &nodes[first] : nullptr;
        link.firstNode = second < nodes.size() ? &nodes[second] : nullptr;
        link.params = ParamsOf(GORecordU32(p + 8));
        link.extra = ExtraAt(GORecordU32(p + 12));
    }
    return true;
}

// A count sub-chunk, then one block sub-chunk per block; blocks beyond the
// count are passed over. A count that the payload cannot hold is refused.
bool GOGraph::LoadParamBlocks(LDChunk& blocks, BUStream& stream)
{
    LDChunk sub;
    uint8_t countBytes[4];
    if (!blocks.ReadSub(sub, stream) || sub.GetSize() < sizeof countBytes ||
        stream.Read(countBytes, sizeof countBytes) != sizeof countBytes)
        return false;
    const uint32_t count = GORecordU32(countBytes);
    // Each block needs at least a chunk header, so the bytes left limit the count before it is
    // used as an allocation size.
    const uint64_t room = (blocks.GetEnd() - blocks.GetCursor()) / LDChunk::kHeaderSize;
    if (count > room)
        return false;
    paramBlocks.assign(count, nullptr);
    for (uint32_t i = 0; i < count && blocks.ReadSub(sub, stream); ++i) {
        if (gpParamBlockMgrPtr)
            gpParamBlockMgrPtr->Load(sub, stream, false, paramBlocks[i]);
    }
    while (blocks.ReadSub(sub, stream)) {
    }
    return blocks.IsListEnded();
}

int GOGraph::FindNodeIndexFromCRC(unsigned int crc) const
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].nameCrc == crc)
            return static_cast<int>(i);
    }
    return -1;
}

void GOGraph::GetNodePos(unsigned int index, BUVector3* first, BUVector3* second, BUVector3* third,
                         BUVector3* position) const
{
    if (index >= nodes.size())
        return;
    const GOGraphNode& node = nodes[index];
    BUVector3* directions[3] = {first, second, third};
    for (int d = 0; d < 3; ++d) {
        // Directions are only rotated, while the position gets the full transform. The caller may
        // pass null for outputs it does not want.
        if (directions[d])
            *directions[d] = worldMatrix.RotateVector(node.directions[d]);
    }
    if (position)
        worldMatrix.TransformPoint(*position, node.position);
}

// The tables are copied and every pointer re-aimed at the copy's own
// tables; the extra data is not copied, so its pointers end up null.
GOGameObj* GOGraph::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    if (!target)
        target = new GOGraph(nameCrc);
    if (!target)
        return nullptr;
    // A given target must already be a GOGraph, as the cast is unchecked. Clear then releases the
    // blocks it held.
    GOGraph& copy = *static_cast<GOGraph*>(target);
    copy.Clear();
    copy.nodes = nodes;
    copy.links = links;
    for (GLParamBlock* block : paramBlocks)
        copy.paramBlocks.push_back(block && gpParamBlockMgrPtr ? gpParamBlockMgrPtr->Copy(block, true) : nullptr);
    const auto params = [&](const BaseArgs* at) -> const BaseArgs* {
        // Nodes and links hold a block's data pointer and not its index, so the index is found by
        // search and then looked up in the copy. Null slots were copied too, so both graphs number
        // their blocks alike.
        for (size_t i = 0; at && i < paramBlocks.size(); ++i) {
            if (paramBlocks[i] && paramBlocks[i]->GetData() == at)
                return copy.ParamsOf(static_cast<uint32_t>(i));
        }
        return nullptr;
    };
    const auto extra = [&](const uint8_t* at) -> uint8_t* {
        return at && extraData ? copy.ExtraAt(static_cast<uint32_t>(at - extraData)) : nullptr;
    };
    for (GOGraphNode& node : copy.nodes) {
        node.params = params(node.params);
        // The copied pointer still aims into the source table: &links[3] gives index 3 and so
        // &copy.links[3].
        node.link = node.link ? &copy.links[IndexIn(links, node.link)] : nullptr;
        node.extra = extra(node.extra);
    }
    for (GOGraphLink& link : copy.links) {
        link.params = params(link.params);
        link.firstNode = link.firstNode ? &copy.nodes[IndexIn(nodes, link.firstNode)] : nullptr;
        link.secondNode = link.secondNode ? &copy.nodes[IndexIn(nodes, link.secondNode)] : nullptr;
        link.extra = extra(link.extra);
    }
    return GOGameObj::Copy(args, flag, package, target);
}
