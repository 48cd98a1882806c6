// The wall nodes all hunters share: a fixed pool entered in a hash map by a
// 6-unit grid cell, the nearest and farthest free node, and the shortest way
// between two nodes that keeps off the nodes other hunters hold.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr float kfWallGridOffset = 10000.0f;
constexpr float kfWallGridCell = 6.0f;
constexpr uint32_t kWallKeyColumnMask = 0xFFF;
constexpr uint32_t kWallKeyRowShift = 12;
constexpr uint32_t kWallKeyRowMask = 0xFFFFFF;
constexpr uint32_t kWallKeyLevels = 255;
constexpr uint32_t kWallKeyLevelShift = 24;
// Map links hold a node index plus one; 0 is none.
constexpr uint16_t kNoWallEntry = 0;
constexpr float kfNewWallRating = 3.4028235e38f;
constexpr float kfGoodWallRating = 1000.0f;
constexpr unsigned short kWallSearchTag = 1;

uint32_t GridIndex(float value)
{
    return static_cast<uint32_t>((value + kfWallGridOffset) / kfWallGridCell);
}

// One node's place in a search.
struct WallSearchRecord {
    uint8_t mbOpen;
    uint16_t muiDepth;
    Hunter::WallNode* mpNode;
    WallSearchRecord* mpParent;
    float mfG;
    float mfH;
    float mfF;
};

// The open list: a binary min-heap on f of bounded size.
class WallOpenHeap {
public:
    WallOpenHeap(WallSearchRecord** entries, uint32_t capacity) : mpEntries(entries), muiCapacity(capacity) {}

    bool IsEmpty() const { return muiCount == 0; }

    // A full heap gives its last slot to the new entry unless that slot's
    // entry is cheaper.
    void Push(WallSearchRecord* record)
    {
        record->mbOpen = 1;
        if (muiCount < muiCapacity) {
            mpEntries[muiCount] = record;
            MoveUp(muiCount++);
            return;
        }
        WallSearchRecord*& last = mpEntries[muiCount - 1];
        if (last->mfF < record->mfF) {
            record->mbOpen = 0;
            return;
        }
        last->mbOpen = 0;
        last = record;
        MoveUp(muiCount - 1);
    }

    WallSearchRecord* Pop()
    {
        BU_ASSERT(muiCount > 0, "pop from an empty wall search heap");
        WallSearchRecord* top = mpEntries[0];
        mpEntries[0] = mpEntries[--muiCount];
        MoveDown(0);
        top->mbOpen = 0;
        return top;
    }

    // An open record whose f dropped moves up to its place.
    void Decreased(const WallSearchRecord* record)
    {
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (mpEntries[i] == record) {
                MoveUp(i);
                return;
            }
        }
    }

private:
    void MoveUp(uint32_t i)
    {
        while (i > 0) {
            const uint32_t parent = (i - 1) / 2;
            if (mpEntries[parent]->mfF <= mpEntries[i]->mfF)
                return;
            std::swap(mpEntries[parent], mpEntries[i]);
            i = parent;
        }
    }

    void MoveDown(uint32_t i)
    {
        for (;;) {
            const uint32_t left = 2 * i + 1;
            const uint32_t right = left + 1;
            uint32_t least = i;
            if (left < muiCount && mpEntries[left]->mfF < mpEntries[least]->mfF)
                least = left;
            if (right < muiCount && mpEntries[right]->mfF < mpEntries[least]->mfF)
                least = right;
            if (least == i)
                return;
            std::swap(mpEntries[least], mpEntries[i]);
            i = least;
        }
    }

    WallSearchRecord** mpEntries;
    uint32_t muiCapacity;
    uint32_t muiCount = 0;
};

} // namespace

Hunter::WallNode Hunter::smWallNodes[kMaxWallNodes];

uint32_t Hunter::WallNodeKey(const BXVector3& position)
{
    const uint32_t x = GridIndex(position.x);
    const uint32_t y = GridIndex(position.y);
    const uint32_t z = GridIndex(position.z);
    return (x & kWallKeyColumnMask) | ((z << kWallKeyRowShift) & kWallKeyRowMask) |
           ((y % kWallKeyLevels) << kWallKeyLevelShift);
}

void Hunter::ClearWallNodes()
{
    smuiWallNodeCount = 0;
    std::fill(std::begin(smauiWallBuckets), std::end(smauiWallBuckets), kNoWallEntry);
    std::fill(std::begin(smauiWallNextInBucket), std::end(smauiWallNextInBucket), kNoWallEntry);
    smuiWallSearchStamp = 0;
}

Hunter::WallNode* Hunter::FindWallNode(const BXVector3& position)
{
    const uint32_t key = WallNodeKey(position);
    for (uint16_t link = smauiWallBuckets[key % kWallNodeBuckets]; link != kNoWallEntry;
         link = smauiWallNextInBucket[link - 1]) {
        BU_ASSERT(link <= smuiWallNodeCount, "wall bucket link past the node count");
        if (WallNodeKey(smWallNodes[link - 1].mPosition) == key)
            return &smWallNodes[link - 1];
    }
    return nullptr;
}

// A full pool refuses the node: the growth then has nowhere to put it.
Hunter::WallNode* Hunter::AddWallNode(const BXVector3& position, const BXVector3& normal)
{
    if (smuiWallNodeCount >= kMaxWallNodes)
        return nullptr;
    const uint32_t index = smuiWallNodeCount++;
    WallNode& node = smWallNodes[index];
    node = WallNode{};
    node.mPosition = position;
    node.mNormal = normal;
    node.mfRating = kfNewWallRating;
    uint16_t& head = smauiWallBuckets[WallNodeKey(position) % kWallNodeBuckets];
    smauiWallNextInBucket[index] = head;
    head = static_cast<uint16_t>(index + 1);
    return &node;
}

uint32_t Hunter::WallNodeIndex(const WallNode* node)
{
    const ptrdiff_t index = node - smWallNodes;
    BU_ASSERT(index >= 0 && static_cast<uint32_t>(index) < smuiWallNodeCount, "wall node outside the pool");
    return static_cast<uint32_t>(index);
}

bool Hunter::IsWallNodeFree(const WallNode& node) const
{
    return (node.muiUserMask & ~OwnWallBit()) == 0;
}

uint32_t Hunter::OwnWallBit() const
{
    return 1u << muiHunterIndex;
}

Hunter::WallNode* Hunter::GetNearestWallNode(const BXVector3& point, bool onlyGood) const
{
    return PickWallNode(point, onlyGood, false);
}

Hunter::WallNode* Hunter::GetFarestWallNode(const BXVector3& point, bool onlyGood) const
{
    return PickWallNode(point, onlyGood, true);
}

Hunter::WallNode* Hunter::PickWallNode(const BXVector3& point, bool onlyGood, bool farthest) const
{
    WallNode* chosen = nullptr;
    float bestSq = 0.0f;
    for (uint32_t i = 0; i < smuiWallNodeCount; ++i) {
        WallNode& node = smWallNodes[i];
        if (!IsWallNodeFree(node) || (onlyGood && node.mfRating >= kfGoodWallRating))
            continue;
        const float distanceSq = (node.mPosition - point).SquaredLength();
        if (chosen == nullptr || (farthest ? distanceSq > bestSq : distanceSq < bestSq)) {
            chosen = &node;
            bestSq = distanceSq;
        }
    }
    return chosen;
}

void Hunter::ReleaseWallPath()
{
    for (WallNode* node : mWallPath)
        node->muiUserMask &= ~OwnWallBit();
    mWallPath.Clear();
}

// A* over the node links from `from` towards `to`, off the nodes other
// hunters hold; the path ends at the goal or, when it cannot be reached, at
// the visited node nearest to it. The path is written goal first and every
// node on it is marked as held by this hunter.
uint32_t Hunter::ComputeShortWay(WallNode* from, WallNode* to)
{
    ReleaseWallPath();
    if (from == nullptr || to == nullptr || smuiWallNodeCount == 0)
        return 0;
    ++smuiWallSearchStamp;
    WallSearchRecord* records = AllocUtil::NewTable<WallSearchRecord>(smuiWallNodeCount, MEMALLOCTYPE_OBJECT);
    WallSearchRecord** heapEntries = AllocUtil::NewTable<WallSearchRecord*>(kMaxWallNodes, MEMALLOCTYPE_OBJECT);
    if (records == nullptr || heapEntries == nullptr) {
        AllocUtil::MemFree(records, kWallSearchTag);
        AllocUtil::MemFree(heapEntries, kWallSearchTag);
        return 0;
    }
    WallOpenHeap open(heapEntries, kMaxWallNodes);
    auto recordOf = [&](WallNode* node) -> WallSearchRecord& {
        WallSearchRecord& record = records[WallNodeIndex(node)];
        if (node->muiStamp != smuiWallSearchStamp) {
            node->muiStamp = smuiWallSearchStamp;
            record = WallSearchRecord{0, 0, node, nullptr, kfNewWallRating, 0.0f, kfNewWallRating};
        }
        return record;
    };
    WallSearchRecord& start = recordOf(from);
    start.mfG = 0.0f;
    start.mfH = std::sqrt((to->mPosition - from->mPosition).SquaredLength());
    start.mfF = start.mfH;
    open.Push(&start);
    WallSearchRecord* nearest = &start;
    while (!open.IsEmpty()) {
        WallSearchRecord* current = open.Pop();
        if (current->mfH < nearest->mfH)
            nearest = current;
        if (current->mpNode == to)
            break;
        if (current->muiDepth + 1u >= kMaxWallNodes)
            continue;
        for (WallNode* next : current->mpNode->mapNeighbours) {
            if (next == nullptr || !IsWallNodeFree(*next))
                continue;
            const bool seen = next->muiStamp == smuiWallSearchStamp;
            WallSearchRecord& record = recordOf(next);
            if (seen && record.mbOpen == 0)
                continue;
            const float g = current->mfG + std::sqrt((next->mPosition - current->mpNode->mPosition).SquaredLength());
            if (g >= record.mfG)
                continue;
            record.mfG = g;
            record.mfH = std::sqrt((to->mPosition - next->mPosition).SquaredLength());
            record.mfF = g + record.mfH;
            record.mpParent = current;
            record.muiDepth = static_cast<uint16_t>(current->muiDepth + 1);
            if (record.mbOpen != 0)
                open.Decreased(&record);
            else
                open.Push(&record);
        }
    }
    for (WallSearchRecord* step = nearest; step != nullptr && !mWallPath.IsFull(); step = step->mpParent) {
        step->mpNode->muiUserMask |= OwnWallBit();
        mWallPath.PushBack(step->mpNode);
    }
    AllocUtil::MemFree(heapEntries, kWallSearchTag);
    AllocUtil::MemFree(records, kWallSearchTag);
    return mWallPath.GetCount();
}
