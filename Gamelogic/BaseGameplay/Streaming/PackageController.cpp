/*
 * Runs a package's set-up from its argument record and undoes the navigation-mesh part on
 * destruction. Init sends the occluder index, PostInit registers the meshes and fires the first
 * action list, and entering the active state fires the second list and deactivates the object.
 * Record reads go through checks that treat a record too short for a field as having no entry
 * there, so optional parts are simply skipped.
 */
#include "Gamelogic/BaseGameplay/Streaming/PackageController.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kDeactivate = 0;

// The elements of the sub-record array at offset, checked against the record.
struct SubRecords {
    const BaseArgs* record = nullptr;
    const GLArgBlockArray<BaseArgs>* array = nullptr;

    // A null array counts as empty, so callers can loop without a separate test. Get dereferences
    // both pointers and is valid only for an index below Count.
    unsigned Count() const { return array != nullptr ? array->GetCount(*record) : 0; }
    const BaseArgs* Get(unsigned i) const { return array->Get(*record, i); }
};

SubRecords ArrayAt(const BaseArgs* record, size_t offset)
{
    SubRecords result;
    // The whole array header must lie inside the record before the cast below; otherwise the
    // result stays empty.
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return result;
    // The record is kept with the array because GetCount and Get both need it to reach the
    // elements.
    result.record = record;
    result.array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    return result;
}

// A field of a sub-record; kNoName when the element ends before it.
uint32_t NameField(const BaseArgs* element, size_t offset)
{
    return element->ReadField<uint32_t>(offset, PackageController::kNoName);
}

} // namespace

BaseObject* GLInstanciatePackageController(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PackageController>(args, first, second);
}

PackageController::PackageController(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // EnterActive is the one callback the single state has; the other slots are left null.
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&PackageController::EnterActive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

PackageController::~PackageController()
{
    // Undoes the registration made in PostInit. The base part still exists while this body runs,
    // so GetArgs can still be called.
    RegisterNavMeshes(false);
}

void PackageController::Init()
{
    // Each missing piece ends Init quietly: no assignment, no object name, no API or no such
    // object means no message.
    const SubRecords occluders = ArrayAt(GetArgs(), kOccludersOffset);
    if (occluders.Count() == 0)
        return;
    const BaseArgs* assignment = occluders.Get(0);
    const uint32_t objectName = NameField(assignment, kOccluderObjectOffset);
    if (objectName == kNoName || gpAPIEnvironment == nullptr || gpAPILogic == nullptr)
        return;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    if (object == kNoGameObjHandle)
        return;
    const EnvironmentHandle environment =
        gpAPIEnvironment->FindEnvironmentFromCRC(NameField(assignment, kOccluderEnvironmentOffset));
    // The occluder is looked up within the environment found above, so that lookup has to come
    // first.
    uint32_t index =
        gpAPIEnvironment->FindOccluderIndexFromCRC(environment, NameField(assignment, kOccluderNameOffset));
    gpAPILogic->PostMessage(object, nullptr, kMsgOccluderIndex, &index, sizeof(index), ENGINE_STATE_CURRENT_PHASE);
}

void PackageController::PostInit()
{
    // Meshes are registered before the list fires, so its actions start with the package's meshes
    // already added.
    RegisterNavMeshes(true);
    FireList(kPostInitListOffset);
}

void PackageController::EnterActive(uint32_t)
{
    FireList(kEnterListOffset);
    // Comes after the list, so the actions are sent while the object has not yet been switched off
    // here.
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
}

// Meshes that the lookup does not find are skipped; removal looks them up
// again, so it removes exactly what was added while the environments stand.
void PackageController::RegisterNavMeshes(bool add)
{
    const SubRecords meshes = ArrayAt(GetArgs(), kNavMeshesOffset);
    if (meshes.Count() == 0 || gpAPIEnvironment == nullptr || gpAPINavMesh == nullptr)
        return;
    // Only adding needs the package number; removal identifies a mesh by its handle alone, so 0 is
    // just a filler.
    const unsigned int package = add ? GLAPIGameObj::GetPackage(kSelf, nullptr) : 0;
    for (unsigned i = 0; i < meshes.Count(); ++i) {
        const BaseArgs* entry = meshes.Get(i);
        const EnvironmentHandle environment =
            gpAPIEnvironment->FindEnvironmentFromCRC(NameField(entry, kNavMeshEnvironmentOffset));
        // A mesh handle pairs the environment with an index found inside it, so both hashes of the
        // entry are needed.
        const NavMeshHandle mesh{environment,
                                 gpAPINavMesh->FindNavMeshIndexFromCRC(environment, NameField(entry, kNavMeshNameOffset))};
        if (!mesh.IsValid())
            continue;
        if (add)
            PathfindingManager::AddNavMesh(mesh, package);
        else
            PathfindingManager::RemoveNavMesh(mesh);
    }
}

void PackageController::FireList(size_t offset)
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // For kEnterListOffset, the record must hold the array header starting at byte 24; a shorter
    // one fires nothing.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    // The record goes along with the list, whose elements are reached through it.
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}
