/*
 * Maintains the static list of detectable objects that other code reads directly. Register and
 * unregister calls first turn the self handle into a real one, then either change the list at once
 * or post the same payload to the manager object, whose HandleMessage makes the same change later.
 * Init stores the handle those posts are addressed to, so it has to run before the first post.
 */
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr unsigned kDeactivate = 0;

// kSelf means a different object depending on who is running, so it is replaced by the real handle
// while the caller is still the one executing; the manager could not recover it from a posted
// message.
GameObjHandle Resolve(GameObjHandle object)
{
    return object == DetectionManager::kSelf ? GLAPIGameObj::GetGameObj(DetectionManager::kSelf, nullptr) : object;
}

} // namespace

BaseObject* GLInstanciateDetectionManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DetectionManager>(args, first, second);
}

DetectionManager::DetectionManager(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
}

DetectionManager::~DetectionManager()
{
    smhDetectionManager = kNoGameObjHandle;
}

void DetectionManager::Init()
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
    smhDetectionManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void DetectionManager::Append(const DetectableObject& record)
{
    if (!smDetectableArray.IsFull())
        smDetectableArray.PushBack(record);
}

void DetectionManager::Remove(GameObjHandle object)
{
    // Order is not kept: removing A from A, B, C leaves C, B. The search stops at the first match,
    // so an object registered twice needs two removals.
    for (uint32_t i = 0; i < smDetectableArray.GetCount(); ++i) {
        if (smDetectableArray[i].mhObject != object)
            continue;
        const uint32_t last = smDetectableArray.GetCount() - 1;
        if (i != last)
            smDetectableArray[i] = smDetectableArray[last];
        smDetectableArray.Erase(last);
        return;
    }
}

void DetectionManager::RegisterDetectable(const DetectableObject& record)
{
    // The caller's record is const, so the resolved handle goes into a local copy, which is also
    // the payload of the post.
    DetectableObject resolved = record;
    resolved.mhObject = Resolve(record.mhObject);
    if (ManagerMessaging::ShouldPost(false)) {
        gpAPILogic->PostMessage(smhDetectionManager, nullptr, kMsgRegisterDetectable, &resolved, sizeof(resolved),
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    Append(resolved);
}

void DetectionManager::UnregisterDetectableObj(GameObjHandle object)
{
    const GameObjHandle resolved = Resolve(object);
    if (ManagerMessaging::ShouldPost(false)) {
        gpAPILogic->PostMessage(smhDetectionManager, nullptr, kMsgUnregisterDetectable, &resolved, sizeof(resolved),
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    Remove(resolved);
}

uint32_t DetectionManager::HandleMessage(uint32_t id, void* data)
{
    // A known message with a null payload changes nothing but still counts as handled.
    switch (id) {
    case kMsgLevelRespawn:
    case kMsgClear:
        smDetectableArray.Clear();
        return 1;
    case kMsgRegisterDetectable:
        if (data != nullptr)
            Append(*static_cast<const DetectableObject*>(data));
        return 1;
    case kMsgUnregisterDetectable:
        if (data != nullptr)
            Remove(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
