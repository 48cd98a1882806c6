/*
 * Keeps the shared registry of agents and dynamic obstacles and sorts them into a grid of square
 * cells on the x-z plane. Registering stores an entry in a hash map and a pointer to it in one of
 * ten update lists. Update refreshes one list per frame, then runs one of three partition phases:
 * agents, obstacles, neighbour links. That order is fixed, because the first phase empties the
 * cells and buckets the other two build on. The grid has two buffers, so a finished one stays
 * readable while the other is rebuilt. An entry must leave its list and both buffers' chains
 * before its map slot is freed.
 */
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

namespace {

// A forward axis shorter than this has no direction.
constexpr float kMinAxisLength = 1e-6f;
// For a unit axis this means within about 8 degrees of straight up or down, where its x-z part is
// too short to give a side of a rectangle.
constexpr float kVertical = 0.99f;
constexpr float kCellOrigin = 100000.0f;

// Swaps the "current logic" placeholder for the real handle. This has to happen before any map
// lookup, or every caller using the placeholder would share one key.
GameObjHandle Resolve(GameObjHandle handle)
{
    if (handle != GOGameObjMgrBC::kHandleCurrentLogic)
        return handle;
    return gpAPIGameObj->GetGameObj(handle, nullptr);
}

// The radius of an agent sized by its bounding box (a negative radius).
float AgentRadius(GameObjHandle handle, float radius)
{
    if (radius >= 0.0f)
        return radius;
    BUBox box;
    gpAPIPhysic->CalculateBoundingBox(handle, nullptr, box);
    // The result is half the diagonal of the widened box in the x-z plane, so the circle covers
    // its corners. Half extents of 0.2 and 0.3 become 0.3 and 0.4 and give a radius of 0.5.
    const float hx = box.mHalfExtents.x + VelocityObstacleAvoidance::kBoundingBoxMargin;
    const float hz = box.mHalfExtents.z + VelocityObstacleAvoidance::kBoundingBoxMargin;
    return std::sqrt(hx * hx + hz * hz);
}

// The first of the ten lists with room, starting at the counter, which
// moves on by one.
template <class List>
List* ListWithRoom(List (&lists)[VelocityObstacleAvoidance::kUpdateListCount], uint32_t& counter,
                   uint16_t& index)
{
    const uint32_t start = counter;
    // The counter advances by one even when its list is full and a later one is used. With the
    // counter at 9, the next call starts at 0, and a full list 9 makes this call try list 0.
    counter = (counter + 1) % VelocityObstacleAvoidance::kUpdateListCount;
    for (uint32_t k = 0; k < VelocityObstacleAvoidance::kUpdateListCount; ++k) {
        const uint32_t candidate = (start + k) % VelocityObstacleAvoidance::kUpdateListCount;
        if (!lists[candidate].IsFull()) {
            index = static_cast<uint16_t>(candidate);
            return &lists[candidate];
        }
    }
    // Reached only when all ten lists are full. They hold 10 * 7 = 70 pointers and a registry
    // holds at most 60 entries, so callers that check the registry for room first do not get here.
    return nullptr;
}

// Takes the entry out of its update list, the list's last entry moving in.
template <class List, class Entry>
void LeaveList(List (&lists)[VelocityObstacleAvoidance::kUpdateListCount], Entry& entry)
{
    // An entry that was never put in a list still has kNoListPosition here, which is above the
    // list count.
    if (entry.muiListIndex >= VelocityObstacleAvoidance::kUpdateListCount)
        return;
    List& list = lists[entry.muiListIndex];
    BU_ASSERT(entry.muiListPosition < list.GetCount() && list[entry.muiListPosition] == &entry,
              "update list out of step with its entry");
    const uint32_t last = list.GetCount() - 1;
    // The moved entry must learn its new position, or its own removal would later erase the wrong
    // slot. Removing A from A, B, C puts C in slot 0 and leaves C, B. When the entry is already
    // last there is nothing to move.
    if (entry.muiListPosition != last) {
        list[entry.muiListPosition] = list[last];
        list[entry.muiListPosition]->muiListPosition = entry.muiListPosition;
    }
    list.Erase(last);
}

// Removes the element from a singly linked cell chain.
template <class T>
void Unlink(T*& head, T* element, uint32_t buffer)
{
    // Walks the address of each link instead of the elements, so removing the head rewrites the
    // cell's own first pointer with no special case. An element that is not in the chain leaves it
    // unchanged.
    for (T** link = &head; *link != nullptr; link = &(*link)->mapNext[buffer]) {
        if (*link == element) {
            *link = element->mapNext[buffer];
            return;
        }
    }
}

} // namespace

// Shifts world coordinates to positive values before they are cut to integers, because the cast
// rounds towards zero and not down.
const BXVector2 VelocityObstacleAvoidance::kvOffset(kCellOrigin, kCellOrigin);

VelocityObstacleAvoidance::AgentMap VelocityObstacleAvoidance::smRegisteredAgentList;
VelocityObstacleAvoidance::ObstacleMap VelocityObstacleAvoidance::smRegisteredDynamicObstacle;
StaticArray<VelocityObstacleAvoidance::RegisteredAgentInfo*, VelocityObstacleAvoidance::kUpdateListSize>
    VelocityObstacleAvoidance::smAgentsLists[kUpdateListCount];
StaticArray<VelocityObstacleAvoidance::DynamicObstacle*, VelocityObstacleAvoidance::kUpdateListSize>
    VelocityObstacleAvoidance::smOstaclesLists[kUpdateListCount];
VelocityObstacleAvoidance::Cell VelocityObstacleAvoidance::smCells[kBufferCount][kMaxCells];
uint32_t VelocityObstacleAvoidance::smuiCellCount[kBufferCount];
// One bucket table serves both buffers. It describes only the build in progress, so a finished
// buffer is walked through its neighbour links and not through this table.
VelocityObstacleAvoidance::Cell* VelocityObstacleAvoidance::mHashFirst[kCellBuckets];
uint8_t VelocityObstacleAvoidance::smuiFrameCount = 0;
uint8_t VelocityObstacleAvoidance::smuiValidCellBufferIndex = kNoValidBuffer;
uint8_t VelocityObstacleAvoidance::smuiWorkingCellBufferIndex = 0;
uint32_t VelocityObstacleAvoidance::smuiCurrentUpdateFrameIndex = 0;
uint32_t VelocityObstacleAvoidance::smuiRegisterCurrentUpdateFrameIndex = 0;
uint32_t VelocityObstacleAvoidance::smuiRegisterObstacleCurrentFrameIndex = 0;

// Only the border segments are dropped here. The owner's registry entry is left alone and goes
// through UnregisterAgent.
VelocityObstacleAvoidance::~VelocityObstacleAvoidance() { maBoundary.Clear(); }

void VelocityObstacleAvoidance::Reset()
{
    // The lists and cells hold pointers into the two maps, so all of them have to be emptied
    // together.
    smRegisteredAgentList.Clear();
    smRegisteredDynamicObstacle.Clear();
    for (uint32_t i = 0; i < kUpdateListCount; ++i) {
        smAgentsLists[i].Clear();
        smOstaclesLists[i].Clear();
    }
    std::memset(smCells, 0, sizeof(smCells));
    std::memset(smuiCellCount, 0, sizeof(smuiCellCount));
    std::memset(mHashFirst, 0, sizeof(mHashFirst));
    smuiFrameCount = 0;
    // No buffer counts as finished until three more updates have completed a build.
    smuiValidCellBufferIndex = kNoValidBuffer;
    smuiWorkingCellBufferIndex = 0;
    smuiCurrentUpdateFrameIndex = 0;
    smuiRegisterCurrentUpdateFrameIndex = 0;
    smuiRegisterObstacleCurrentFrameIndex = 0;
}

// Registry changes happen only in the single-threaded part of the frame,
// never from a constructor or while objects initialise; refused calls are
// not kept for later.
bool VelocityObstacleAvoidance::RegistrationAllowed()
{
    // Either interface may be null, in which case the call is refused before anything is
    // dereferenced.
    if (gpAPILogic == nullptr || gpAPIEngine == nullptr)
        return false;
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing())
        return false;
    return gpAPIEngine->IsInSingleThreadedState();
}

// The cell links start out null because a new entry belongs to no chain until the next agent
// phase. Refresh comes last and samples the object at once, so the entry does not wait for its
// list's turn.
void VelocityObstacleAvoidance::RegisteredAgentInfo::Init(GameObjHandle handle, float radius)
{
    mhHandle = handle;
    mfRadius = AgentRadius(handle, radius);
    for (uint32_t b = 0; b < kBufferCount; ++b) {
        mapCell[b] = nullptr;
        mapNext[b] = nullptr;
    }
    Refresh();
}

// An inactive agent returns early and keeps its last position and velocity; the agent phase then
// leaves it out of the grid. One registered without velocity gets position and height but no new
// velocity.
void VelocityObstacleAvoidance::RegisteredAgentInfo::Refresh()
{
    mucActive = gpAPIGameObj->IsActive(mhHandle, nullptr) ? 1 : 0;
    if (mucActive == 0)
        return;
    BUVector3 forward;
    BUVector3 position;
    gpAPIGameObj->GetPos(mhHandle, nullptr, nullptr, nullptr, &forward, &position);
    mPosition = BXVector2(position.x, position.z);
    mfHeight = position.y;
    if (mucUseVelocity == 0)
        return;
    if (mfSpeedOverride == kSpeedFromBody) {
        BUVector3 velocity;
        gpAPIPhysic->GetLinearVelocity(mhHandle, nullptr, velocity);
        mVelocity = BXVector2(velocity.x, velocity.z);
        return;
    }
    // The override is a speed along the forward axis, and its vertical part is dropped afterwards.
    // With a forward of (0, 0.6, 0.8) and an override of 5 the stored velocity is (0, 4). A
    // forward axis without length falls back to the z direction.
    BXVector3 scaled(forward.x, forward.y, forward.z);
    const float length = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z);
    if (length < kMinAxisLength)
        scaled = BXVector3(0.0f, 0.0f, mfSpeedOverride);
    else
        scaled = BXVector3(scaled.x * mfSpeedOverride / length, 0.0f, scaled.z * mfSpeedOverride / length);
    mVelocity = BXVector2(scaled.x, scaled.z);
}

void VelocityObstacleAvoidance::RegisterAgent(GameObjHandle handle, float radius, bool useVelocity)
{
    if (!RegistrationAllowed())
        return;
    handle = Resolve(handle);
    AgentMap::Iterator found = smRegisteredAgentList.Find(handle);
    if (found != smRegisteredAgentList.end()) {
        // A second registration refreshes the entry it already has.
        found->mValue.mucUseVelocity = useVelocity ? 1 : 0;
        found->mValue.mfRadius = AgentRadius(handle, radius);
        return;
    }
    // Tested before a list is chosen, so a refused call does not advance the list counter.
    if (smRegisteredAgentList.IsFull())
        return;
    RegisteredAgentInfo record;
    record.mucUseVelocity = useVelocity ? 1 : 0;
    record.Init(handle, radius);
    uint16_t index = kNoListPosition;
    auto* list = ListWithRoom(smAgentsLists, smuiRegisterCurrentUpdateFrameIndex, index);
    BU_ASSERT(list != nullptr, "the update lists hold more slots than the registry entries");
    // The record is complete before it is copied in. From here on the stored copy is the one that
    // matters: the list and later the cells point at it, so map entries must stay at their address
    // while registered.
    AgentMap::Iterator stored = smRegisteredAgentList.Insert(handle);
    stored->mValue = record;
    stored->mValue.muiListIndex = index;
    // The position is the count before the push, which is the slot PushBack fills next.
    stored->mValue.muiListPosition = static_cast<uint16_t>(list->GetCount());
    list->PushBack(&stored->mValue);
}

void VelocityObstacleAvoidance::UnregisterAgent(GameObjHandle handle)
{
    if (!RegistrationAllowed())
        return;
    AgentMap::Iterator found = smRegisteredAgentList.Find(Resolve(handle));
    if (found == smRegisteredAgentList.end())
        return;
    RegisteredAgentInfo& agent = found->mValue;
    LeaveList(smAgentsLists, agent);
    // The entry's storage is reused: no cell may keep pointing at it.
    for (uint32_t b = 0; b < kBufferCount; ++b) {
        // An agent remembers its cell in each buffer, so only those two chains are searched.
        if (agent.mapCell[b] != nullptr)
            Unlink(agent.mapCell[b]->mpFirstAgent, &agent, b);
    }
    smRegisteredAgentList.Remove(found);
}

// Measures the object's rectangle once, at registration; later updates move and turn it but do not
// resize it. A handle that is already registered keeps its first measurements, whatever primitive
// is passed.
void VelocityObstacleAvoidance::RegisterDynamicObstacle(GameObjHandle handle, uint32_t primitive)
{
    if (!RegistrationAllowed())
        return;
    handle = Resolve(handle);
    if (smRegisteredDynamicObstacle.Find(handle) != smRegisteredDynamicObstacle.end())
        return;
    if (smRegisteredDynamicObstacle.IsFull())
        return;
    DynamicObstacle record;
    record.mhHandle = handle;
    BUVector3 up;
    BUVector3 forward;
    BUVector3 position;
    // The pose read here is also the one written back after measuring, so an object with a parent
    // is read in local terms.
    const bool hasParent = gpAPIGameObj->GetParent(handle, nullptr) != kNoGameObjHandle;
    if (hasParent)
        gpAPIGameObj->GetLocalPos(handle, nullptr, nullptr, &up, &forward, &position);
    else
        gpAPIGameObj->GetPos(handle, nullptr, nullptr, &up, &forward, &position);
    if (primitive == kWholeObject) {
        // The box in the object's own frame.
        const BUVector3 unitY(0.0f, 1.0f, 0.0f);
        const BUVector3 unitZ(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        // With the object at the origin on unit axes, the box's x and z extents are its half width
        // and half depth whatever way it was facing. The saved pose must be restored before
        // record.Update reads the position.
        gpAPIGameObj->SetPos(handle, nullptr, &unitY, &unitZ, &origin);
        BUBox box;
        gpAPIPhysic->CalculateBoundingBox(handle, nullptr, box);
        gpAPIGameObj->SetPos(handle, nullptr, &up, &forward, &position);
        record.mfHalfDepth = box.mHalfExtents.z;
        record.mfHalfWidth = box.mHalfExtents.x;
    } else {
        BUVector3 dimension;
        gpAPIPhysic->ColPrimGetDim(handle, nullptr, primitive, dimension);
        // Round shapes and hulls use one size for both sides and so become squares: a dimension.x
        // of 1.5 gives a square of 3 by 3. Only a box keeps separate depth and width.
        switch (gpAPIPhysic->ColPrimGetShape(handle, nullptr, primitive)) {
        case COLPRIM_SPHERE:
        case COLPRIM_SWEPT_SPHERE:
        case COLPRIM_CONVEX_HULL:
            record.mfHalfDepth = record.mfHalfWidth = dimension.x;
            break;
        case COLPRIM_BOX:
            record.mfHalfDepth = dimension.z;
            record.mfHalfWidth = dimension.x;
            break;
        default:
            break;
        }
        BUVector3 local;
        gpAPIPhysic->ColPrimGetLocalPosWithParentBone(handle, nullptr, primitive, nullptr, nullptr, nullptr, &local);
        record.mOffset = BXVector3(-local.x, -local.y, -local.z);
    }
    record.Update(0.0f);
    uint16_t index = kNoListPosition;
    auto* list = ListWithRoom(smOstaclesLists, smuiRegisterObstacleCurrentFrameIndex, index);
    BU_ASSERT(list != nullptr, "the update lists hold more slots than the registry entries");
    ObstacleMap::Iterator stored = smRegisteredDynamicObstacle.Insert(handle);
    stored->mValue = record;
    stored->mValue.muiListIndex = index;
    stored->mValue.muiListPosition = static_cast<uint16_t>(list->GetCount());
    // The ring is closed on the stored copy, not on the local record, because the links are
    // addresses of the entry's own vertices and would otherwise point into a dead stack object.
    stored->mValue.LinkRing();
    list->PushBack(&stored->mValue);
}

void VelocityObstacleAvoidance::UnregisterDynamicObstacle(GameObjHandle handle)
{
    if (!RegistrationAllowed())
        return;
    ObstacleMap::Iterator found = smRegisteredDynamicObstacle.Find(Resolve(handle));
    if (found == smRegisteredDynamicObstacle.end())
        return;
    DynamicObstacle& obstacle = found->mValue;
    LeaveList(smOstaclesLists, obstacle);
    // The entry's storage is reused: no cell may keep pointing at it.
    for (uint32_t b = 0; b < kBufferCount; ++b) {
        // An obstacle does not remember its cell, so every cell in use in both buffers is
        // searched. Unlink does nothing in the cells that do not hold it.
        for (uint32_t c = 0; c < smuiCellCount[b]; ++c)
            Unlink(smCells[b][c].mpFirstObstacle, &obstacle, b);
    }
    smRegisteredDynamicObstacle.Remove(found);
}

// The previous index adds kRectangleVertices - 1 instead of subtracting 1, which keeps the
// unsigned value from wrapping: vertex 0 gets (0 + 3) % 4 = 3.
void VelocityObstacleAvoidance::DynamicObstacle::LinkRing()
{
    for (uint32_t i = 0; i < kRectangleVertices; ++i) {
        maVertices[i].mpNext = &maVertices[(i + 1) % kRectangleVertices];
        maVertices[i].mpPrevious = &maVertices[(i + kRectangleVertices - 1) % kRectangleVertices];
    }
}

void VelocityObstacleAvoidance::DynamicObstacle::Update(float)
{
    // An object that no camera renders counts as inactive, just like a killed one. The flag keeps
    // it out of the next obstacle phase, while its rectangle and last position stay as they were.
    mucActive = !gpAPIGameObj->IsKilled(mhHandle, nullptr) && gpAPIGameObj->IsActive(mhHandle, nullptr) &&
                gpAPI3dObj->GetRenderCamMask(mhHandle, nullptr) != 0;
    if (mucActive == 0)
        return;
    BUVector3 side;
    BUVector3 up;
    BUVector3 forward;
    BUVector3 position;
    gpAPIGameObj->GetPos(mhHandle, nullptr, &side, &up, &forward, &position);
    // When an object is tipped over, the axis that points up or down has no usable direction on
    // the ground, so the up axis, now lying flat, takes its place. The axes are perpendicular, so
    // at most one of the two can be that steep.
    if (std::fabs(forward.y) > kVertical)
        forward = up;
    else if (std::fabs(side.y) > kVertical)
        side = up;
    const float dx = position.x - mLastPosition.x;
    const float dy = position.y - mLastPosition.y;
    const float dz = position.z - mLastPosition.z;
    // Squared lengths are compared, which saves a square root. The last position changes only when
    // the rectangle is rebuilt, so slow drift adds up: one step of 3 cm is skipped, and a second
    // in the same direction makes 6 cm and passes.
    if (dx * dx + dy * dy + dz * dz < skfDynamicObstacleUpdateThreshold * skfDynamicObstacleUpdateThreshold)
        return;
    mLastPosition = BXVector3(position.x, position.y, position.z);
    const BXVector2 centre(position.x + mOffset.x, position.z + mOffset.z);
    const BXVector2 depth = BXVector2(forward.x, forward.z) * mfHalfDepth;
    const BXVector2 width = BXVector2(side.x, side.z) * mfHalfWidth;
    // With side along x, forward along z, half width 1 and half depth 2, the corners around the
    // centre are (1, 2), (-1, 2), (-1, -2) and (1, -2). The order must match the ring from
    // LinkRing, since each direction below runs from a vertex to the next.
    maVertices[0].mPoint = centre + depth + width;
    maVertices[1].mPoint = centre + depth - width;
    maVertices[2].mPoint = centre - depth - width;
    maVertices[3].mPoint = centre - depth + width;
    for (uint32_t i = 0; i < kRectangleVertices; ++i) {
        BXVector2 edge = maVertices[(i + 1) % kRectangleVertices].mPoint - maVertices[i].mPoint;
        edge.Normalize();
        maVertices[i].mDirection = edge;
    }
}

// Each list comes round every tenth frame, so at most seven agents and seven obstacles are sampled
// per call and the grid may work with data several frames old. The lists are refreshed first so
// that a phase run in this frame sees the new samples.
void VelocityObstacleAvoidance::Update(float)
{
    for (RegisteredAgentInfo* agent : smAgentsLists[smuiCurrentUpdateFrameIndex])
        agent->Refresh();
    for (DynamicObstacle* obstacle : smOstaclesLists[smuiCurrentUpdateFrameIndex])
        obstacle->Update(0.0f);
    smuiCurrentUpdateFrameIndex = (smuiCurrentUpdateFrameIndex + 1) % kUpdateListCount;
    ComputeSpacePartitionning();
}

void VelocityObstacleAvoidance::ComputeSpacePartitionning()
{
    const uint8_t working = smuiWorkingCellBufferIndex;
    switch (smuiFrameCount) {
    case 0:
        PartitionAgents(working);
        break;
    case 1:
        PartitionObstacles(working);
        break;
    default:
        LinkNeighbourCells(working);
        break;
    }
    // Phases run 0, 1, 2. Only when the count wraps to 0 is the working buffer published and the
    // other one taken for the next build, so a half-built buffer never becomes the valid one.
    smuiFrameCount = static_cast<uint8_t>((smuiFrameCount + 1) % kPartitionPhases);
    if (smuiFrameCount == 0) {
        smuiValidCellBufferIndex = working;
        smuiWorkingCellBufferIndex = static_cast<uint8_t>(working ^ 1);
    }
    if (smuiValidCellBufferIndex != kNoValidBuffer)
        CheckPartition(smuiValidCellBufferIndex);
}

void VelocityObstacleAvoidance::PartitionAgents(uint8_t buffer)
{
    // Setting the count to 0 discards the old build without touching its cells;
    // InsertElementInCell clears each cell as it is reused.
    smuiCellCount[buffer] = 0;
    std::memset(mHashFirst, 0, sizeof(mHashFirst));
    for (auto& list : smAgentsLists) {
        for (RegisteredAgentInfo* agent : list) {
            // An inactive agent keeps no cell of an earlier build.
            agent->mapNext[buffer] = nullptr;
            agent->mapCell[buffer] = nullptr;
            if (agent->mucActive == 0)
                continue;
            Cell* cell = InsertElementInCell(agent->mPosition);
            agent->mapCell[buffer] = cell;
            agent->mapNext[buffer] = cell->mpFirstAgent;
            cell->mpFirstAgent = agent;
        }
    }
}

void VelocityObstacleAvoidance::PartitionObstacles(uint8_t buffer)
{
    for (auto& list : smOstaclesLists) {
        for (DynamicObstacle* obstacle : list) {
            obstacle->mapNext[buffer] = nullptr;
            if (obstacle->mucActive == 0)
                continue;
            // An obstacle is filed under one cell, that of its last sampled position, even when
            // its rectangle reaches into others. It may share a cell with agents from the phase
            // before.
            Cell* cell = InsertElementInCell(BXVector2(obstacle->mLastPosition.x, obstacle->mLastPosition.z));
            obstacle->mapNext[buffer] = cell->mpFirstObstacle;
            cell->mpFirstObstacle = obstacle;
        }
    }
}

void VelocityObstacleAvoidance::LinkNeighbourCells(uint8_t buffer)
{
    for (uint32_t c = 0; c < smuiCellCount[buffer]; ++c) {
        Cell& cell = smCells[buffer][c];
        for (int32_t dx = -1; dx <= 1; ++dx) {
            for (int32_t dz = -1; dz <= 1; ++dz) {
                // Slots number the 3 by 3 block row by row, with the cell itself at 4. The offset
                // (1, 0) is slot 5, and the opposite offset (-1, 0) is slot 8 - 5 = 3, so one find
                // links both cells and the second cell skips that slot.
                const uint32_t slot = static_cast<uint32_t>((dx + 1) + 3 * (dz + 1));
                if (slot == kCentreSlot || cell.mapNeighbours[slot] != nullptr)
                    continue;
                const int32_t x = cell.miX + dx;
                const int32_t z = cell.miZ + dz;
                const uint32_t key = static_cast<uint32_t>(x ^ z);
                const uint32_t bucket = (static_cast<uint32_t>(x) * static_cast<uint32_t>(z)) % kCellBuckets;
                // The chain is sorted by key, so the search can stop at the first larger key.
                // Different cells can share a key and a bucket, which is why the coordinates are
                // compared too.
                for (Cell* other = mHashFirst[bucket]; other != nullptr && other->muiKey <= key;
                     other = other->mpNextInBucket) {
                    if (other->miX != x || other->miZ != z)
                        continue;
                    cell.mapNeighbours[slot] = other;
                    other->mapNeighbours[kNeighbourSlots - 1 - slot] = &cell;
                    break;
                }
            }
        }
    }
}

// Returns the working buffer's cell for the position and creates it if needed. Cells (20000,
// 20001) and (20001, 20000) both have key 1 and bucket 14, so only the coordinates tell them
// apart.
VelocityObstacleAvoidance::Cell* VelocityObstacleAvoidance::InsertElementInCell(const BXVector2& position)
{
    // A world x of -3 gives 99997 * 0.2 = 19999.4 and cell 19999, while 2 gives cell 20000.
    // Without the offset both would be cut to 0 and the cells around zero would be twice as wide.
    const int32_t x = static_cast<int32_t>((position.x + kvOffset.x) * kCellScale);
    const int32_t z = static_cast<int32_t>((position.y + kvOffset.y) * kCellScale);
    const uint32_t key = static_cast<uint32_t>(x ^ z);
    const uint32_t bucket = (static_cast<uint32_t>(x) * static_cast<uint32_t>(z)) % kCellBuckets;
    Cell** link = &mHashFirst[bucket];
    for (; *link != nullptr && (*link)->muiKey <= key; link = &(*link)->mpNextInBucket) {
        if ((*link)->miX == x && (*link)->miZ == z)
            return *link;
    }
    const uint8_t buffer = smuiWorkingCellBufferIndex;
    // Each element adds at most one cell per build, so 60 agents and 60 obstacles need no more
    // than 120 of the 256.
    BU_ASSERT(smuiCellCount[buffer] < kMaxCells, "more cells than registered agents and obstacles");
    Cell* cell = &smCells[buffer][smuiCellCount[buffer]++];
    std::memset(cell, 0, sizeof(*cell));
    cell->miX = x;
    cell->miZ = z;
    cell->muiKey = key;
    // The search stopped at the first larger key or at the end of the chain, so linking in here
    // keeps the bucket sorted, as both lookups require.
    cell->mpNextInBucket = *link;
    *link = cell;
    return cell;
}

// Every partitioned agent sits once in the chain of its own cell.
void VelocityObstacleAvoidance::CheckPartition([[maybe_unused]] uint8_t buffer)
{
#if BU_ASSERTS
    for (uint32_t c = 0; c < smuiCellCount[buffer]; ++c) {
        for (RegisteredAgentInfo* a = smCells[buffer][c].mpFirstAgent; a != nullptr; a = a->mapNext[buffer])
            BU_ASSERT(a->mapCell[buffer] == &smCells[buffer][c], "agent chained in a cell that is not its own");
    }
    for (const auto& list : smAgentsLists) {
        for (const RegisteredAgentInfo* agent : list) {
            const Cell* cell = agent->mapCell[buffer];
            if (cell == nullptr)
                continue;
            // Counting instead of stopping at the first match also catches an agent chained twice.
            // Agents without a cell, such as those registered since the build, are skipped.
            uint32_t seen = 0;
            for (const RegisteredAgentInfo* a = cell->mpFirstAgent; a != nullptr; a = a->mapNext[buffer])
                seen += a == agent;
            BU_ASSERT(seen == 1, "partitioned agent not exactly once in its cell");
        }
    }
#endif
}
