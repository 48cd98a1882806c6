/*
 * Keeps a fixed table of navigation meshes and a queue of path requests, and works through the
 * queue each frame within a time budget. Adding or removing a mesh and requesting or cancelling a
 * path go as messages to smhMyHandle, which Init sets, and HandleMessage turns them into changes
 * to the table and the queue. PostUpdateActive takes out one request at a time and gives its
 * module to PreFindPath, which rewrites the module's request, fills the shared corridor arrays and
 * leaves a status; the owner is then sent a message. Queue entries hold plain module pointers, so
 * a module has to outlive its entry.
 */
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

uint16_t PathfindingManager::smuiPathRefCount = 0;
GameObjHandle PathfindingManager::smhMyHandle = kNoGameObjHandle;
uint32_t PathfindingManager::smuiNavMeshesCount = 0;
NavMeshInformation PathfindingManager::smNavMeshes[kMaxNavMeshes];

namespace {

constexpr unsigned short kAllocTag = 1;

bool StartsOrEndsOn(const PathfindingModule& module, NavMeshHandle navMesh)
{
    return module.mRequest.mStartNavMesh == navMesh || module.mRequest.mGoalNavMesh == navMesh;
}

uint32_t FrameCount()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
}

} // namespace

BaseObject* GLInstanciatePathfindingManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PathfindingManager>(args, first, second);
}

PathfindingManager::PathfindingManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Installed as the state's update: the logic manager drops from its
    // frame walk an object whose state has no update of its own, and the
    // queue is served every frame.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&PathfindingManager::PostUpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

PathfindingManager::~PathfindingManager()
{
    // The slots are static and outlive the object, so their record tables have to be released
    // here.
    for (NavMeshInformation& slot : smNavMeshes)
        FreeSlot(slot);
    smuiNavMeshesCount = 0;
    smhMyHandle = kNoGameObjHandle;
}

void PathfindingManager::Init()
{
    GLAPIGameObj::SetPackagePausableMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, 0);
    smhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    muiRequestCount = 0;
    smuiPathRefCount = 0;
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

uint32_t PathfindingManager::HandleMessage(uint32_t id, void* data)
{
    // The id alone decides how data is cast. Path requests are tested for null further on, but the
    // other three payloads are dereferenced at once and must not be null.
    switch (id) {
    case kMsgAddNavMesh:
        RegisterNavMesh(*static_cast<const AddNavMesh_MsgData*>(data));
        return 1;
    case kMsgRemoveNavMesh:
        InternalRemoveNavMesh(*static_cast<const NavMeshHandle*>(data));
        return 1;
    case kMsgRequestPath:
        AddPathRequest(static_cast<const PathRequestData*>(data));
        return 1;
    case kMsgCancelPath:
        CancelRequest(*static_cast<const PathRequestData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// A nav-mesh group takes a new movement type: its record is replaced by a
// copy carrying it.
uint32_t PathfindingManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != kActionSetGroupMovementType)
        return BaseLogic::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    if (gpAPIEnvironment == nullptr || gpAPINavMesh == nullptr)
        return 1;
    const EnvironmentHandle environment =
        gpAPIEnvironment->FindEnvironmentFromCRC(action->ReadField<uint32_t>(kActionEnvironmentOffset, 0));
    const uint32_t group =
        gpAPINavMesh->FindGroupIndexFromCRC(environment, action->ReadField<uint32_t>(kActionGroupOffset, 0));
    const BaseArgs* record = gpAPINavMesh->GetGroupData(environment, group);
    // The local copy below holds exactly kGroupRecordSize bytes, so a record of another size is
    // left alone; the action still counts as handled.
    if (record == nullptr || record->muiSize != kGroupRecordSize)
        return 1;
    alignas(BaseArgs) uint8_t copy[kGroupRecordSize];
    std::memcpy(copy, record, kGroupRecordSize);
    const uint32_t type = action->ReadField<uint32_t>(kActionMovementTypeOffset, 0);
    // Bytes 12 to 15 take the new type, while the class at 16 to 19 and everything before 12 keep
    // the values copied from the old record.
    std::memcpy(copy + kGroupMovementTypeOffset, &type, sizeof(type));
    gpAPINavMesh->SetGroupData(environment, group, reinterpret_cast<const BaseArgs*>(copy));
    return 1;
}

void PathfindingManager::AddNavMesh(NavMeshHandle navMesh, uint32_t package)
{
    if (smuiNavMeshesCount >= kMaxNavMeshes || !navMesh.IsValid() || gpAPILogic == nullptr)
        return;
    NavMeshInformation info;
    // RegisterNavMesh does not look for duplicates itself and relies on this test to keep one slot
    // per mesh.
    if (GetNavMeshInfo(navMesh, info))
        return;
    AddNavMesh_MsgData data{navMesh, static_cast<uint16_t>(package)};
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgAddNavMesh, &data);
}

void PathfindingManager::RemoveNavMesh(NavMeshHandle navMesh)
{
    if (!navMesh.IsValid() || smuiNavMeshesCount == 0 || gpAPILogic == nullptr)
        return;
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgRemoveNavMesh, &navMesh);
}

void PathfindingManager::RequestPath(PathfindingModule& module)
{
    if (gpAPILogic == nullptr)
        return;
    // The request carries the module's address and not its contents, so start, goal and priority
    // are read from the module as they stand when the queue handles it.
    const PathRequestData request{module.mhOwnHandle, &module};
    gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgRequestPath, &request, sizeof(request),
                            ENGINE_STATE_CURRENT_PHASE);
}

void PathfindingManager::CancelPath(PathfindingModule& module)
{
    if (gpAPILogic == nullptr)
        return;
    PathRequestData request{module.mhOwnHandle, &module};
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgCancelPath, &request);
}

// Copies the slot out, pointers included: the triangle and record tables are still the registry's
// and the copy must not be used after the mesh is removed. When the mesh is not registered, info
// is left untouched.
bool PathfindingManager::GetNavMeshInfo(NavMeshHandle navMesh, NavMeshInformation& info)
{
    for (const NavMeshInformation& slot : smNavMeshes) {
        if (slot.mucRegistered != 0 && slot.mhNavMesh == navMesh) {
            info = slot;
            return true;
        }
    }
    return false;
}

uint16_t PathfindingManager::IncrementRefCount()
{
    // The 16-bit stamp goes from 65535 to 0. Old stamps still in the records would then match new
    // visits, so they are all set to 0 and counting restarts at 1. As 0 is never returned, a
    // cleared record cannot look visited.
    if (++smuiPathRefCount != 0)
        return smuiPathRefCount;
    for (NavMeshInformation& slot : smNavMeshes) {
        for (uint32_t t = 0; slot.mpRecords != nullptr && t < slot.muiTriCount; ++t)
            slot.mpRecords[t].muiStamp = 0;
    }
    return ++smuiPathRefCount;
}

void PathfindingManager::RegisterNavMesh(const AddNavMesh_MsgData& data)
{
    if (smuiNavMeshesCount >= kMaxNavMeshes || gpAPINavMesh == nullptr)
        return;
    // A count below the limit has to mean that a slot is free, so mucRegistered and
    // smuiNavMeshesCount must change together.
    NavMeshInformation* slot = std::find_if(std::begin(smNavMeshes), std::end(smNavMeshes),
                                            [](const NavMeshInformation& s) { return s.mucRegistered == 0; });
    BU_ASSERT(slot != std::end(smNavMeshes), "registered nav-mesh count out of step with the slots");
    const EnvironmentHandle environment = data.mhNavMesh.mhEnvironment;
    const uint32_t count = gpAPINavMesh->GetTriCount(environment, data.mhNavMesh.muiNavMesh);
    NavMeshTriRecord* records = nullptr;
    // A mesh without triangles is still registered, with a null record table. If the allocation
    // fails, the slot has not been touched yet and the mesh stays unregistered.
    if (count != 0) {
        records = AllocUtil::NewTable<NavMeshTriRecord>(count, MEMALLOCTYPE_OBJECT);
        if (records == nullptr)
            return;
        std::uninitialized_fill_n(records, count, NavMeshTriRecord());
    }
    slot->mhNavMesh = data.mhNavMesh;
    slot->muiPackage = data.muiPackage;
    slot->mucRegistered = 1;
    slot->muiTriCount = count;
    // The triangles belong to the navigation-mesh API and are not released here; only the record
    // table is the slot's own.
    slot->mpTriangles = gpAPINavMesh->GetTriangles(environment, data.mhNavMesh.muiNavMesh);
    slot->mpRecords = records;
    ++smuiNavMeshesCount;
}

// Leaves the handle and triangle count in the slot, which is why IncrementRefCount tests mpRecords
// for null before it walks the records. Lowering smuiNavMeshesCount is up to the caller.
void PathfindingManager::FreeSlot(NavMeshInformation& slot)
{
    AllocUtil::MemFree(slot.mpRecords, kAllocTag);
    slot.mpRecords = nullptr;
    slot.mucRegistered = 0;
}

void PathfindingManager::InternalRemoveNavMesh(NavMeshHandle navMesh)
{
    for (NavMeshInformation& slot : smNavMeshes) {
        if (slot.mucRegistered == 0 || !(slot.mhNavMesh == navMesh))
            continue;
        FreeSlot(slot);
        slot = NavMeshInformation();
        if (smuiNavMeshesCount > 0)
            --smuiNavMeshesCount;
        break;
    }
    // Requests that touch the mesh are dropped even if no slot matched above. Their modules are
    // reset, but no processed message goes to the owners. After a removal the next entry has moved
    // into index i, so i does not advance.
    for (uint32_t i = 0; i < muiRequestCount;) {
        PathfindingModule* module = maRequests[i].mpModule;
        if (module == nullptr || !StartsOrEndsOn(*module, navMesh)) {
            ++i;
            continue;
        }
        module->Reset();
        RemoveRequestAt(i);
    }
}

void PathfindingManager::RemoveRequestAt(uint32_t index)
{
    BU_ASSERT(index < muiRequestCount, "request index past the queue");
    // Shifting down instead of swapping in the last entry keeps the priority order.
    std::move(maRequests + index + 1, maRequests + muiRequestCount, maRequests + index);
    --muiRequestCount;
}

void PathfindingManager::AddPathRequest(const PathRequestData* request)
{
    if (request == nullptr || request->mpModule == nullptr)
        return;
    PathfindingModule& module = *request->mpModule;
    // A request that arrives in the frame noted as the module's cancel frame is dropped, and its
    // owner gets no message.
    if (module.muiCancelFrame == FrameCount())
        return;
    if (GLAPIGameObj::IsKilled(request->mhOwner, nullptr) || muiRequestCount >= kMaxRequests)
        return;
    // A module has at most one entry. A repeated request takes over the existing entry and its
    // place in the queue.
    for (uint32_t i = 0; i < muiRequestCount; ++i) {
        if (maRequests[i].mpModule == &module) {
            maRequests[i] = *request;
            return;
        }
    }
    const uint8_t priority = module.mRequest.mucPriority;
    uint32_t at = muiRequestCount;
    // Lower numbers are served first and equal ones in order of arrival. With priorities 1, 3, 3,
    // 5 queued, a new 3 passes the first three and goes in at index 3, before the 5. The scan
    // needs no bound, because the last entry is already known to have a higher number.
    if (muiRequestCount != 0 && maRequests[muiRequestCount - 1].mpModule->mRequest.mucPriority > priority) {
        at = 0;
        while (maRequests[at].mpModule->mRequest.mucPriority <= priority)
            ++at;
    }
    BU_ASSERT(muiRequestCount < kMaxRequests && at <= muiRequestCount, "request queue insertion out of range");
    std::move_backward(maRequests + at, maRequests + muiRequestCount, maRequests + muiRequestCount + 1);
    maRequests[at] = *request;
    ++muiRequestCount;
}

// Matches by module and ignores the owner. A module that is not queued is not reset.
void PathfindingManager::CancelRequest(const PathRequestData& request)
{
    for (uint32_t i = 0; i < muiRequestCount; ++i) {
        if (maRequests[i].mpModule != request.mpModule)
            continue;
        maRequests[i].mpModule->Reset();
        RemoveRequestAt(i);
        return;
    }
}

void PathfindingManager::PostUpdateActive(float step)
{
    if (smuiNavMeshesCount != 0)
        VelocityObstacleAvoidance::Update(step);
    for (NavMeshInformation& slot : smNavMeshes) {
        if (slot.mucRegistered == 0 || gpAPIPackage == nullptr)
            continue;
        // A slot is given up once its package is neither loading nor loaded. Without the package
        // API no slot is dropped.
        if (gpAPIPackage->IsLoading(slot.muiPackage) || gpAPIPackage->IsLoaded(slot.muiPackage))
            continue;
        FreeSlot(slot);
        if (smuiNavMeshesCount > 0)
            --smuiNavMeshesCount;
    }
    float budget = skfMaxRunTime;
    // The budget is tested between requests, so one that has begun runs to its end. Starting from
    // 0.001, requests that cost 0.0006 and 0.0007 both run and leave -0.0003, which ends the loop.
    while (budget >= 0.0f && muiRequestCount != 0) {
        uint32_t chosen = muiRequestCount;
        for (uint32_t i = 0; i < muiRequestCount; ++i) {
            PathfindingModule& waiting = *maRequests[i].mpModule;
            // A module still waiting for its retry is passed over, so a ready one behind it can go
            // first. If none is ready, chosen stays at the count and the frame's work ends.
            if (waiting.mfRetryDelay > 0.0f) {
                waiting.mfRetryDelay -= step;
                continue;
            }
            chosen = i;
            break;
        }
        if (chosen == muiRequestCount)
            return;
        // Copied because removal shifts the array under it. The entry is gone before the owner is
        // messaged, so a later request from the same module is queued as a new one.
        const PathRequestData request = maRequests[chosen];
        RemoveRequestAt(chosen);
        PathfindingModule& module = *request.mpModule;
        module.mucStatus = STATUS_OK;
        const uint64_t before = gpAPIEngine != nullptr ? gpAPIEngine->GetCurrentHardwareTime() : 0;
        PreFindPath(module);
        if (gpAPIEngine != nullptr)
            budget -= gpAPIEngine->ConvertHardwareTimeToSeconds(gpAPIEngine->GetCurrentHardwareTime() - before);
        // The request is not queued again here; the delay holds back the next one the module
        // makes. The random part spreads out modules that fail together: a Rand() of 16384 gives
        // about 0.5 + 0.5 x 0.5 = 0.75.
        if (module.mucStatus == STATUS_OUT_OF_NODES || module.mucStatus == STATUS_DIFFERENT_MESHES) {
            const float r = static_cast<float>(MathUtil::smRandGen.Rand());
            module.mfRetryDelay = kRetryDelayBase + kRetryDelaySpread * r * kRandomScale;
        } else {
            module.mfRetryDelay = 0.0f;
        }
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(request.mhOwner, nullptr, kMsgPathProcessed, nullptr);
    }
}

// Expects mucStatus to be STATUS_OK on entry, as PostUpdateActive sets it, since success never
// writes it. State and corridor length are cleared first, so each early return leaves no path
// behind.
void PathfindingManager::PreFindPath(PathfindingModule& module)
{
    PathRequestSettings& r = module.mRequest;
    module.mucPathState = PathfindingModule::PATHSTATE_NO_PATH;
    muiPathLength = 0;
    ValidateNavMeshTriIdx(r.mStartPos, r.mStartNavMesh, r.muiStartTri, r.mfProjectionDown, r.mfProjectionUp, 0.0f,
                          r.mfStartHeightTolerance, false);
    if (!r.mStartNavMesh.IsValid() || r.muiStartTri == kNoTriangle) {
        module.mucStatus = STATUS_START_OFF_MESH;
        return;
    }
    // The goal is first looked for on the start's mesh. The projection may put it on another one,
    // which the comparison further down rejects.
    r.mGoalNavMesh = r.mStartNavMesh;
    ValidateNavMeshTriIdx(r.mGoalPos, r.mGoalNavMesh, r.muiGoalTri, r.mfProjectionDown, r.mfProjectionUp, 0.0f,
                          r.mfGoalHeightTolerance, false);
    if (!r.mGoalNavMesh.IsValid() || r.muiGoalTri == kNoTriangle) {
        module.mucStatus = STATUS_GOAL_OFF_MESH;
        return;
    }
    if (!(r.mGoalNavMesh == r.mStartNavMesh)) {
        module.mucStatus = STATUS_DIFFERENT_MESHES;
        return;
    }
    // Both triangles are passed by reference and may come back as kNoTriangle, so they are tested
    // a second time.
    ValidateNavMeshGroup(r.mStartNavMesh, r.muiStartTri, r.muiGoalTri, r.mStartPos, r.mGoalPos,
                         r.mcAcceptLockedGoal != 0);
    if (r.muiStartTri == kNoTriangle) {
        module.mucStatus = STATUS_START_OFF_MESH;
        return;
    }
    if (r.muiGoalTri == kNoTriangle) {
        module.mucStatus = STATUS_GOAL_OFF_MESH;
        return;
    }
    if (NavMeshRayCast(module)) {
        maPathNavMeshes[0] = maPathNavMeshes[1] = r.mStartNavMesh;
        maPathTris[0] = r.muiStartTri;
        maPathTris[1] = r.muiGoalTri;
        // Both ends are stored start first, and a length of 1 keeps the reversal below from
        // swapping them.
        muiPathLength = 1;
        module.mucPathState = PathfindingModule::PATHSTATE_FOLLOWING;
    } else {
        NavMeshInformation info;
        if (!GetNavMeshInfo(r.mStartNavMesh, info)) {
            module.mucStatus = STATUS_START_OFF_MESH;
            return;
        }
        // Both heights are set before the goal is pushed off a corner, because that push replaces
        // the goal's height with the corner's.
        r.mStartPos.y = info.mpTriangles[r.muiStartTri].mCentre.y;
        r.mGoalPos.y = info.mpTriangles[r.muiGoalTri].mCentre.y;
        UpdatePathEndPos(info, r.muiGoalTri, module);
        FindPath(module);
        if (module.mucStatus != STATUS_OK)
            return;
    }
    if (muiPathLength == 0)
        return;
    if (muiPathLength > 1) {
        // The search leaves the corridor goal first; the spline and later readers take it start
        // first.
        std::reverse(maPathTris, maPathTris + muiPathLength);
        std::reverse(maPathNavMeshes, maPathNavMeshes + muiPathLength);
    }
    module.SetSpline(CreateSplinePath(module));
    module.Init();
}

// Moves a goal that lies too close to a corner of its triangle straight away from it in the
// horizontal plane. With radius 0.5 and a goal 0.3 from the corner along x, the goal ends 1.1 x
// 0.5 = 0.55 from it along x, at the corner's height. The first corner found within the radius
// decides, and the others are not tested again after the move.
void PathfindingManager::UpdatePathEndPos(const NavMeshInformation& info, uint32_t goalTri, PathfindingModule& module)
{
    BXVector3& goal = module.mRequest.mGoalPos;
    const float radius = module.mfPathRadius;
    for (const BUVector3& vertex : info.mpTriangles[goalTri].maVertices) {
        const float dx = goal.x - vertex.x;
        const float dz = goal.z - vertex.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance >= radius)
            continue;
        const float push = kEndPushRadii * radius;
        // At the corner itself there is no direction to divide out, so the goal is pushed along z
        // instead.
        if (distance > kMinLength)
            goal = BXVector3(vertex.x + dx / distance * push, vertex.y, vertex.z + dz / distance * push);
        else
            goal = BXVector3(vertex.x, vertex.y, vertex.z + push);
        return;
    }
}
