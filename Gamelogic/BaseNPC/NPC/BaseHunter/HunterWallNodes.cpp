// The wall nodes all hunters share: a fixed pool entered in a hash map by a
// 6-unit grid cell, the nearest and farthest free node, and the shortest way
// between two nodes that keeps off the nodes other hunters hold.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Added to a coordinate before the division by the cell size, so coordinates down to -10000 give
// indices from zero up. A lower value may turn negative, and converting that to unsigned is not
// defined.
constexpr float kfWallGridOffset = 10000.0f;
constexpr float kfWallGridCell = 6.0f;
// The cell key packs three indices into 32 bits: column x in bits 0 to 11, row z in bits 12 to 23,
// level y in bits 24 to 31. Columns and rows repeat after 4096 cells (24576 units), levels after
// 255 cells (1530 units), so points that far apart share a key.
constexpr uint32_t kWallKeyColumnMask = 0xFFF;
constexpr uint32_t kWallKeyRowShift = 12;
constexpr uint32_t kWallKeyRowMask = 0xFFFFFF;
constexpr uint32_t kWallKeyLevels = 255;
constexpr uint32_t kWallKeyLevelShift = 24;
// Map links hold a node index plus one; 0 is none.
constexpr uint16_t kNoWallEntry = 0;
// The largest finite float. It keeps an unrated node from counting as good, and in the path search
// it is the starting cost of an unreached node, so the first real cost is lower.
constexpr float kfNewWallRating = 3.4028235e38f;
// Ratings below this are good. It equals the penalty for lying outside the view cone, so a node
// with that penalty is not good however well its distance fits.
constexpr float kfGoodWallRating = 1000.0f;
constexpr unsigned short kWallSearchTag = 1;

// Growth: the step between neighbours, the heights a node needs before it
// probes down or across the street, and how far across it looks.
constexpr float kfWallStep = 6.0f;
constexpr float kfMinHeightDown = 9.0f;
constexpr float kfMinHeightAcross = 12.0f;
constexpr float kfAcrossDistance = 50.0f;
constexpr uint32_t kProbesPerFrame = 2;
// A wall is a surface whose normal is at most this far from level.
constexpr float kfMaxWallNormalY = 0.5f;
// The probe sphere slides with its centre this far off the wall.
constexpr float kfWallProbeRadius = 1.0f;
constexpr uint32_t kWallProbeCollision = 3;
constexpr uint32_t kWallProbeOptions = SphereMoveOnColInputData::kOptionConvertPrims;
constexpr uint32_t kWallRayFilter = 3;
constexpr float kfWallBackRay = 4.5f;
// Rating.
constexpr float kfRuleFailRating = 100000.0f;
constexpr float kfOutsideConeRating = 1000.0f;
constexpr uint32_t kMaxRayRatingsPerFrame = 5;
constexpr float kfRatingMinHeight = 0.0f;
constexpr float kfRatingMaxHeight = 400.0f;
// About 0.866. It is compared with the dot product of two directions, so the cone reaches 30
// degrees to each side of the camera's forward axis.
const float kfCosRatingCone = std::cos(30.0f * 0.017453292f);
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

// For a unit normal, a y of 0.5 means a surface leaning 30 degrees from upright. The absolute
// value treats overhangs and surfaces leaning back alike; floors and ceilings fail.
bool IsWallNormal(const BXVector3& normal)
{
    return std::fabs(normal.y) <= kfMaxWallNormalY;
}

// The cast drops the fraction: coordinate 0 gives 10000 / 6 = 1666.67, so cell 1666, which spans
// -4 up to 2.
uint32_t GridIndex(float value)
{
    return static_cast<uint32_t>((value + kfWallGridOffset) / kfWallGridCell);
}

// One node's place in a search.
struct WallSearchRecord {
    // 1 while the record sits in the heap. Once the node carries the current search stamp, 0 means
    // closed, and the search does not take it up again.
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
        // Set before the entry is placed; the branches of a full heap clear it again on whichever
        // record loses its slot, so the flag keeps matching the heap's contents.
        record->mbOpen = 1;
        if (muiCount < muiCapacity) {
            mpEntries[muiCount] = record;
            MoveUp(muiCount++);
            return;
        }
        // The last slot is a leaf, not necessarily the dearest entry. ComputeShortWay pushes a
        // node at most once per search and gives room for the whole pool, so its heap does not
        // reach this branch.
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
        // The last entry fills the hole at the root and sinks to its place. With a single entry
        // the count drops to 0 and MoveDown finds no children, so it stops at once.
        mpEntries[0] = mpEntries[--muiCount];
        MoveDown(0);
        top->mbOpen = 0;
        return top;
    }

    // An open record whose f dropped moves up to its place.
    void Decreased(const WallSearchRecord* record)
    {
        // The heap keeps no positions in the records, so the entry is found by a linear scan. The
        // caller must lower f first, since MoveUp compares the stored values.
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
    // The origin gives x and z index 1666 and level 1666 % 255 = 136, so its key is 1666 | (1666
    // << 12) | (136 << 24).
    const uint32_t x = GridIndex(position.x);
    const uint32_t y = GridIndex(position.y);
    const uint32_t z = GridIndex(position.z);
    return (x & kWallKeyColumnMask) | ((z << kWallKeyRowShift) & kWallKeyRowMask) |
           ((y % kWallKeyLevels) << kWallKeyLevelShift);
}

void Hunter::ClearWallNodes()
{
    smuiWallNodeCount = 0;
    smuiLastWallNodeIndex = 0;
    smuiLastWallNodeNeighborIndex = 0;
    smuiRateWallNodeIndex = 0;
    // The nodes themselves are left as they are; with the count at 0 and the buckets empty nothing
    // here reaches them, and AddWallNode resets each slot when it is reused.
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
        // A bucket can hold several cells, so the full key is compared. It is worked out from the
        // stored position, which therefore must not change once the node is in the map: a moved
        // node could sit in the wrong chain.
        if (WallNodeKey(smWallNodes[link - 1].mPosition) == key)
            return &smWallNodes[link - 1];
    }
    return nullptr;
}

// A full pool refuses the node: the growth then has nowhere to put it.
Hunter::WallNode* Hunter::AddWallNode(const BXVector3& position, const BXVector3& normal)
{
    // The map is not searched for a node in the same cell here, so callers look it up with
    // FindWallNode first to keep one node per cell.
    if (smuiWallNodeCount >= kMaxWallNodes)
        return nullptr;
    const uint32_t index = smuiWallNodeCount++;
    WallNode& node = smWallNodes[index];
    // The slot may still hold links and a user mask from before the last ClearWallNodes, which
    // would tie the new node to old neighbours.
    node = WallNode{};
    node.mPosition = position;
    node.mNormal = normal;
    node.mfRating = kfNewWallRating;
    uint16_t& head = smauiWallBuckets[WallNodeKey(position) % kWallNodeBuckets];
    // The node goes in at the head of its bucket's chain. Its own link is index plus one, so pool
    // slot 0 is stored as 1 and stays distinct from the empty link; the pool size must fit 16 bits
    // with that one added.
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
    // The hunter's own bit is ignored, so its current path does not block it. For hunter index 2
    // the own bit is 4: a mask of 4 is free, a mask of 5 is held by hunter 0 as well.
    return (node.muiUserMask & ~OwnWallBit()) == 0;
}

uint32_t Hunter::OwnWallBit() const
{
    // The hunter index must be below 32, and unique among the hunters sharing the pool, or two of
    // them would take each other's nodes for their own.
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
    // Scans the whole pool on squared distances, which order the same way as distances. On a tie
    // the earlier node stays, and null comes back when no node passes the filter.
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
    // The path list tells which nodes carry this hunter's bit, so the bits go before the list is
    // emptied. Bits of other hunters on the same nodes stay.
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
    // The old path is given up even if the search then fails, so a return of 0 leaves the hunter
    // holding no nodes.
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
        // A stale stamp means the record belongs to no node of this search yet, so it is filled in
        // on first touch. This spares clearing the table, whose entries must not be read before
        // going through here.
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
        // Taken before the goal test: the goal's h is 0, so it replaces any farther node before
        // the loop breaks. If the heap runs empty first, this still holds the closest node
        // visited.
        if (current->mfH < nearest->mfH)
            nearest = current;
        if (current->mpNode == to)
            break;
        // Keeps a path within the pool size, and the depth within its 16 bits.
        if (current->muiDepth + 1u >= kMaxWallNodes)
            continue;
        for (WallNode* next : current->mpNode->mapNeighbours) {
            if (next == nullptr || !IsWallNodeFree(*next))
                continue;
            // Must be read before recordOf, which stamps the node; afterwards each neighbour would
            // look seen, and new ones, not being open yet, would be skipped as closed.
            const bool seen = next->muiStamp == smuiWallSearchStamp;
            WallSearchRecord& record = recordOf(next);
            // Closed nodes need no second visit: h is the straight-line distance and each link
            // costs its straight length, so a node is popped with its cheapest g, rounding aside.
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
    // Walks the parents from the end of the path back to the start. If the path list fills up, the
    // nodes nearest the start are left out and are not marked.
    for (WallSearchRecord* step = nearest; step != nullptr && !mWallPath.IsFull(); step = step->mpParent) {
        step->mpNode->muiUserMask |= OwnWallBit();
        mWallPath.PushBack(step->mpNode);
    }
    AllocUtil::MemFree(heapEntries, kWallSearchTag);
    AllocUtil::MemFree(records, kWallSearchTag);
    return mWallPath.GetCount();
}

// --- Growth and rating ------------------------------------------------------------

bool Hunter::CheckMoveOnWall(const BXVector3& from, const BXVector3& offset, const BXVector3& normal,
                             BXVector3& position, BXVector3& normalOut)
{
    SphereMoveOnColInputData input;
    input.object = smhPhysicCache;
    input.radius = kfWallProbeRadius;
    input.collisionMask = kWallProbeCollision;
    input.supportMask = kWallProbeCollision;
    input.options = kWallProbeOptions;
    // The slide works on the sphere's centre, one radius out along the normal, and the result is
    // brought back by the same amount. With normal (1, 0, 0) a wall point at x 10 is probed with
    // the centre at x 11.
    input.startPosition = from + normal * kfWallProbeRadius;
    input.startNormal = normal;
    input.move = offset;
    SphereMoveOnColOutputData output;
    const SphereMoveOnCol_e result = SphereMoveOnCol::MoveOnCol(input, output);
    // A slide cut short still counts as long as it moved at all, so a new point can lie less than
    // a full step away. The negated test also refuses a fraction that is not a number.
    if (result == SPHEREMOVEONCOL_NO_SUPPORT || result == SPHEREMOVEONCOL_BLOCKED || !(output.fraction > 0.0f))
        return false;
    if (!IsWallNormal(output.normal))
        return false;
    normalOut = output.normal;
    position = output.position - output.normal * kfWallProbeRadius;
    return true;
}

// A wall along the vector, and one behind the hit point: a thin surface
// seen edge-on or a lone pole is no wall.
bool Hunter::CheckMoveToWall(const BXVector3& from, const BXVector3& vector, const BXVector3&, BXVector3& position,
                             BXVector3& normalOut) const
{
    PSRayIntersectionIn query;
    query.start = from;
    query.rayVector = vector;
    query.objectMask = kWallRayFilter;
    query.environmentMask = kWallRayFilter;
    query.ignoredObject = mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(query, out) == 0 || out.result == PSRayIntersectionOut::kResultNone)
        return false;
    const BXVector3 normal(out.normal);
    if (!IsWallNormal(normal))
        return false;
    const BXVector3 hit(out.point);
    PSRayIntersectionIn back = query;
    // The second ray starts at the hit point and runs 4.5 units against the normal, into the wall,
    // where it must meet something too.
    back.start = hit;
    back.rayVector = normal * -kfWallBackRay;
    PSRayIntersectionOut backOut;
    if (gpAPIPhysic->RayIntersect(back, backOut) == 0 || backOut.result == PSRayIntersectionOut::kResultNone)
        return false;
    position = hit;
    normalOut = normal;
    return true;
}

void Hunter::ExpandWallNodes(const PosRejectionCriteria& criteria)
{
    const uint32_t frame = gpAPIEngine->GetFrameCount();
    // Several hunters may call this in one frame; the first call does the work, and its criteria
    // are the ones used for rating in that frame.
    if (frame == smuiWallNodesUpdateFrame)
        return;
    smuiWallNodesUpdateFrame = frame;
    if (smuiWallNodesUserCount == 0) {
        ClearWallNodes();
        return;
    }
    // The wait runs down one per frame and holds back both probing and rating. With an empty pool
    // it does not count down.
    if (smuiWallNodeCount > 0 && smuiWaitForCacheUpdateFrameCount > 0) {
        --smuiWaitForCacheUpdateFrameCount;
        return;
    }
    // Nodes are probed in the order they were added, one link at a time, with the cursor kept
    // between frames. Nodes added by a probe raise the count and are reached later, so growth
    // spreads outwards from the first ones. A link that is skipped still uses up a probe.
    for (uint32_t probe = 0; probe < kProbesPerFrame && smuiLastWallNodeIndex < smuiWallNodeCount; ++probe) {
        ProbeWallLink(smWallNodes[smuiLastWallNodeIndex], smuiLastWallNodeNeighborIndex);
        if (++smuiLastWallNodeNeighborIndex == WALL_LINK_COUNT) {
            smuiLastWallNodeNeighborIndex = 0;
            ++smuiLastWallNodeIndex;
        }
    }
    RateWallNodes(criteria);
}

// One link of a node: the neighbour a step away on the wall, or across the
// street; a probe result in the cell of a known node joins that node.
void Hunter::ProbeWallLink(WallNode& node, uint32_t link)
{
    BU_ASSERT(link < WALL_LINK_COUNT, "wall link past the link count");
    if (node.mapNeighbours[link] != nullptr)
        return;
    BXVector3 offset;
    switch (link) {
    case WALL_LINK_UP:
        offset = kWorldUp * kfWallStep;
        break;
    case WALL_LINK_DOWN:
        // From a height of 8 a step down would end at 2; nodes under 9 get no link downwards.
        if (node.mPosition.y < kfMinHeightDown)
            return;
        offset = kWorldUp * -kfWallStep;
        break;
    case WALL_LINK_SIDE_PLUS:
    case WALL_LINK_SIDE_MINUS: {
        // Up crossed with the normal runs level along the wall: a normal of (0, 0, 1) gives (1, 0,
        // 0). A leaning normal makes the product shorter than 1, so it is normalized before it is
        // scaled to the step.
        BXVector3 side = kWorldUp ^ node.mNormal;
        side.TryNormalize();
        offset = side * (link == WALL_LINK_SIDE_PLUS ? kfWallStep : -kfWallStep);
        break;
    }
    default: {
        if (node.mPosition.y < kfMinHeightAcross)
            return;
        // Drops the normal's vertical part so that the ray runs level across the street even from
        // a leaning wall.
        BXVector3 ground(node.mNormal.x, 0.0f, node.mNormal.z);
        if (ground.TryNormalize() <= 0.0f)
            return;
        offset = ground * kfAcrossDistance;
        break;
    }
    }
    // The slot in the neighbour that will point back to this node.
    const uint32_t back = skuiNewNeighborIndex[link];
    // A map lookup at the expected point comes before the physics probe: if the node there already
    // has its back slot taken, the probe is spared.
    const WallNode* known = FindWallNode(node.mPosition + offset);
    if (known != nullptr && known->mapNeighbours[back] != nullptr)
        return;
    BXVector3 position, normal;
    const bool found = link == WALL_LINK_ACROSS
                           ? CheckMoveToWall(node.mPosition, offset, node.mNormal, position, normal)
                           : CheckMoveOnWall(node.mPosition, offset, node.mNormal, position, normal);
    if (!found)
        return;
    // Looked up again, as the probe may end in another cell than expected: a slide can stop short
    // or bend, and a ray across can hit before its full 50 units.
    WallNode* neighbour = FindWallNode(position);
    if (neighbour == nullptr)
        neighbour = AddWallNode(position, normal);
    // A short slide can end in the node's own cell, which would link it to itself. A back slot in
    // use is not overwritten, as the node it points to would keep a one-sided link.
    if (neighbour == nullptr || neighbour == &node || neighbour->mapNeighbours[back] != nullptr)
        return;
    node.mapNeighbours[link] = neighbour;
    neighbour->mapNeighbours[back] = &node;
}

// Nodes near the middle distance from the hero that pass the position rules
// and lie in the camera's view rate best (lowest). A round stops after five
// nodes that needed a ray test.
void Hunter::RateWallNodes(const PosRejectionCriteria& criteria)
{
    // A copy, so that the caller's criteria stay as they are. The cone check is off here because
    // the loop prices the cone itself, as a penalty and not as a broken rule.
    PosRejectionCriteria c = criteria;
    c.mbCheckVisibilityRay = 1;
    c.mbCheckHeightMapRay = 0;
    c.mbCheckCameraCone = 0;
    c.mfMinHeight = kfRatingMinHeight;
    c.mfMaxHeight = kfRatingMaxHeight;
    const BXVector3 hero = smVNFrame.GetRow(3);
    const BXVector3 camera = smCameraFrame.GetRow(3);
    const BXVector3 forward = smCameraFrame.GetRow(2);
    uint32_t rayTested = 0;
    // At most one lap over the pool. The cursor outlives the call, so the next round goes on where
    // this one stopped and all nodes get their turn.
    for (uint32_t n = 0; n < smuiWallNodeCount && rayTested < kMaxRayRatingsPerFrame; ++n) {
        if (smuiRateWallNodeIndex >= smuiWallNodeCount)
            smuiRateWallNodeIndex = 0;
        WallNode& node = smWallNodes[smuiRateWallNodeIndex++];
        // With a middle distance of 25, a node 40 units from the hero starts at 15. Outside the
        // cone it gets 1015, and with a broken rule 100015, neither of which counts as good.
        float rating = std::fabs(std::sqrt((node.mPosition - hero).SquaredLength()) - c.mfMiddleDistance);
        const uint32_t rule = CheckPosValidity(node.mPosition, node.mNormal, c);
        if (rule != POS_VALID)
            rating += kfRuleFailRating;
        // Nodes refused by a rule other than the two ray rules do not count towards the limit, so
        // a round can pass over many of them.
        if (rule == POS_VALID || rule == POS_RULE_HEIGHT_MAP_RAY || rule == POS_RULE_VISIBILITY_RAY)
            ++rayTested;
        BXVector3 toNode = node.mPosition - camera;
        toNode.TryNormalize();
        if (toNode * forward < kfCosRatingCone)
            rating += kfOutsideConeRating;
        node.mfRating = rating;
    }
}
