/*
 * Wraps one interaction module in a level object and links it to the checkpoints. Init chooses and
 * creates the module by the name of the interaction block, and PostInit initializes it and then
 * restores its saved state. Saving and restoring both hand the module a cursor into the object's
 * saved bytes by message. The object also registers its deactivation distance, at start and again
 * after a respawn.
 */
#include "Gamelogic/BaseGameplay/Objects/InteractiveObject.h"

#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebSensorModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr uint32_t kNoName = TriggerHelper::kNoName;
constexpr unsigned short kAllocTag = 1;

// Builds the module in memory from the game's allocator and returns null when there is none. A
// module made this way must be ended by an explicit destructor call and MemFree with the same tag,
// as the destructor below does.
template <class Module>
InteractiveObjectModule* NewModule()
{
    // The block follows the allocator's header.
    static_assert(alignof(Module) <= AllocUtil::kuiHeaderSize);
    void* memory = AllocUtil::MemAlloc(sizeof(Module), kAllocTag, MEMALLOCTYPE_OBJECT);
    return memory != nullptr ? new (memory) Module() : nullptr;
}

} // namespace

BaseObject* GLInstanciateInteractiveObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InteractiveObject>(args, first, second);
}

InteractiveObject::InteractiveObject(const BaseArgs* args) : BaseLogic(0, args) {}

InteractiveObject::~InteractiveObject()
{
    if (mpModule == nullptr)
        return;
    mpModule->~InteractiveObjectModule();
    AllocUtil::MemFree(mpModule, kAllocTag);
    mpModule = nullptr;
}

void InteractiveObject::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    const uint32_t block =
        args != nullptr ? args->ReadField<uint32_t>(InteractiveObjectModule::kArgInteractionBlock, kNoName) : kNoName;
    // The flag records which class was created; PostInit relies on it for its cast. Without
    // arguments the plain module is made.
    mbWebSensor = block == InteractiveObjectModule::kWebSensorBlock;
    mpModule = mbWebSensor ? NewModule<WebSensorModule>() : NewModule<InteractiveObjectModule>();
    if (mpModule == nullptr)
        return;
    mpModule->RegisterOwner(this, nullptr, kSelf);
    SetNextModule(mpModule, kModuleSlot);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupBits);
}

// The module's Init requests its starting state, so the restore must come after it; the other way
// round a saved "done" would be overwritten.
void InteractiveObject::PostInit()
{
    mpSaved = TriggerHelper::GetCommitted(kSavedSize);
    if (mpModule != nullptr) {
        if (mbWebSensor)
            static_cast<WebSensorModule*>(mpModule)->Init(GetArgs(), true);
        else
            mpModule->Init(GetArgs(), nullptr);
    }
    // The module takes its done word from the cursor.
    const uint8_t* cursor = mpSaved;
    // The module moves the cursor on as it reads. It gets the address of a local copy, so mpSaved
    // keeps pointing at the start of the record.
    gpAPILogic->SendMessage(kSelf, nullptr, InteractiveObjectModule::kMsgRestoreCursor, &cursor);
    InitAutoDeactivate();
}

uint32_t InteractiveObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgPostRespawn:
        InitAutoDeactivate();
        return 1;
    case CheckpointUtil::kMsgCheckpointReached:
        SaveCheckpoint();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Uses the same cursor protocol as the restore, with the module writing its word instead of
// reading it.
void InteractiveObject::SaveCheckpoint()
{
    uint8_t* cursor = TriggerHelper::GetMemory(kSavedSize);
    gpAPILogic->SendMessage(kSelf, nullptr, InteractiveObjectModule::kMsgSaveCursor, &cursor);
}

// Objects left without a deactivation distance get the clip distance (a 3D
// object) or, in the player's special mode, the interaction radius and a
// margin.
void InteractiveObject::InitAutoDeactivate()
{
    // PostInit and the respawn message both come here; a call made in any other spawn status does
    // nothing.
    if (GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED || gpAPIGameObj == nullptr)
        return;
    GODeactivableDistances distances{0.0f, 0.0f};
    gpAPIGameObj->GetAutoDeactivationDistances(kSelf, nullptr, distances);
    if (distances.logic > kfUnlimitedDeactivation) {
        if (GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_3DOBJ && gpAPI3dObj != nullptr) {
            distances.logic = gpAPI3dObj->GetClipDistance(kSelf, nullptr);
        } else if (PlayerData::smPlayerInfo.muiModeWord != 0 && mpModule != nullptr &&
                   mpModule->GetBlock() != nullptr) {
            // A radius of 3 gives a distance of 8, so the object is still running when the hero
            // comes within reach.
            distances.logic =
                mpModule->GetBlock()->ReadField<float>(InteractiveObjectModule::kBlockRadius, 0.0f) + kfRadiusMargin;
        }
    }
    // The distances are registered in either case, changed or not.
    gpAPIGameObj->AutoDeactivationAddDeactivableObjects(kSelf, nullptr, distances);
}
