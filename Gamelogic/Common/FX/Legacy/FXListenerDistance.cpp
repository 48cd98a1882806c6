/*
 * Changes one static distance in AnimEventUtil, either directly in PostInit or when zone messages
 * arrive. PostInit first saves the current distance, then applies the record's value if no zone is
 * named, or registers the zone and waits. Entering the zone applies the record's value and leaving
 * it puts the saved one back.
 */
#include "Gamelogic/Common/FX/Legacy/FXListenerDistance.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
constexpr uint32_t kListenerDistanceNoName = 0xFFFFFFFFu;
} // namespace

BaseObject* GLInstanciateFXListenerDistance(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXListenerDistance>(args, first, second);
}

// The default stands in as the saved distance until PostInit reads the real one.
FXListenerDistance::FXListenerDistance(const BaseArgs* args)
    : BaseLogic(0, args), mfSavedDistance(AnimEventUtil::kDefaultDistanceListener)
{}

FXListenerDistance::~FXListenerDistance()
{
    RemoveZone();
}

float FXListenerDistance::ReadDistance() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgDistance, 0.0f) : 0.0f;
}

void FXListenerDistance::Init()
{
    BaseLogic::Init();
    // No update is needed: the work is done in PostInit and in answer to messages.
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void FXListenerDistance::PostInit()
{
    // Must come before the write below, or the object would save its own value.
    mfSavedDistance = AnimEventUtil::msfDistanceListener;
    const uint32_t zone = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgZone, kListenerDistanceNoName)
                                               : kListenerDistanceNoName;
    if (zone == kListenerDistanceNoName) {
        AnimEventUtil::msfDistanceListener = ReadDistance();
        return;
    }
    if (mhZone != kNoGameObjHandle)
        return;
    mhZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone),
                                       GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kListenerName), nullptr, false);
    if (mhZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kZoneListenInterval);
}

void FXListenerDistance::RemoveZone()
{
    if (mhZone == kNoGameObjHandle)
        return;
    ZoneManager::RemoveZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhZone);
    // Lets the destructor or a repeated call find nothing left to remove.
    mhZone = kNoGameObjHandle;
}

uint32_t FXListenerDistance::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgZoneEntered:
        AnimEventUtil::msfDistanceListener = ReadDistance();
        return 1;
    case kMsgZoneExited:
        // Restores the distance found at PostInit, not the one in force when the zone was entered.
        AnimEventUtil::msfDistanceListener = mfSavedDistance;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
