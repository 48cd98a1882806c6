/*
 * Lets the hero collect registered objects by coming near them. Objects sit in a fixed table where
 * an empty handle marks a free slot, and muiObjectCount must match the number of used slots,
 * because it decides when the manager sleeps. The first registration wakes it; from then on Update
 * measures distances, tests the line of sight and collects, until the table is empty again. Halo
 * switching and package unloading arrive as messages and work on the same table, awake or asleep.
 */
#include "Gamelogic/BaseGameplay/Manager/PickableManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Walls and the objects that stand for them.
constexpr uint32_t kWallMask = 0x40;
// The golden highlight: 218, 178, 20 of 255, fully shown.
constexpr float kfHaloRed = 218.0f / 255.0f;
constexpr float kfHaloGreen = 178.0f / 255.0f;
constexpr float kfHaloBlue = 20.0f / 255.0f;
constexpr float kfHaloAlpha = 1.0f;

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

} // namespace

BaseObject* GLInstanciatePickableManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PickableManager>(args, first, second);
}

// The asleep state has no step function, so no distances are checked there; the awake state runs
// Update.
PickableManager::PickableManager(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1), muiObjectCount(0)
{
    SetStateFn(STATE_ASLEEP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_AWAKE, static_cast<StepFn>(&PickableManager::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    smhMyID = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

PickableManager::~PickableManager()
{
    smhMyID = kNoGameObjHandle;
}

void PickableManager::Init()
{
    SetNextState(STATE_ASLEEP, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    for (PickableObjectData& slot : maObjects)
        slot = PickableObjectData();
    muiObjectCount = 0;
}

void PickableManager::Wake()
{
    SetNextState(STATE_AWAKE, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
}

void PickableManager::Sleep()
{
    SetNextState(STATE_ASLEEP, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void PickableManager::Register(const RegisterObject_MsgData& registration)
{
    if (muiObjectCount >= kMaxObjects)
        return;
    // Slots are not compacted after a removal, so the first gap is reused. The position read here
    // serves for as long as the object is held, unless its flags say that it moves.
    for (PickableObjectData& slot : maObjects) {
        if (slot.mhObject != kNoGameObjHandle)
            continue;
        slot.mhObject = registration.mhObject;
        slot.mPosition = PositionOf(registration.mhObject);
        slot.muiFlags = registration.muiFlags;
        if (++muiObjectCount == 1)
            Wake();
        return;
    }
}

void PickableManager::DropPackage(unsigned int package)
{
    for (PickableObjectData& slot : maObjects) {
        if (slot.mhObject == kNoGameObjHandle)
            continue;
        // Objects that report package 0 go with whichever package unloads: when 5 unloads, those
        // of 5 and 0 are dropped and those of 7 stay.
        const unsigned int own = gpAPIGameObj->GetPackage(slot.mhObject, nullptr);
        if (own != 0 && own != package)
            continue;
        slot = PickableObjectData();
        BU_ASSERT(muiObjectCount > 0, "collectible count underflow");
        --muiObjectCount;
    }
    if (muiObjectCount == 0)
        Sleep();
}

void PickableManager::SetHaloOn()
{
    // The halo argument decides the switch: with a zero or missing argument, the halo-on message
    // sets the halos with on at 0.
    const uint8_t enabled = GetArgs() != nullptr ? GetArgs()->ReadField<uint8_t>(kHaloOffset, 0) : 0;
    for (const PickableObjectData& slot : maObjects) {
        if (slot.mhObject == kNoGameObjHandle)
            continue;
        HaloParams halo;
        halo.on = enabled;
        halo.second = 0;
        halo.third = 0;
        halo.red = kfHaloRed;
        halo.green = kfHaloGreen;
        halo.blue = kfHaloBlue;
        halo.value = kfHaloAlpha;
        gpAPI3dObj->HaloParamsSet(slot.mhObject, nullptr, halo);
    }
}

void PickableManager::SetHaloOff(GameObjHandle object)
{
    HaloHelper::Switch(object, false);
}

// Casts a zero-width ray from 0.3 above the object to the hero's point. For an object at height 0
// and a point at height 1, the ray climbs 0.7. Any hit on the wall mask counts as blocked.
bool PickableManager::IsBlocked(const BXVector3& objectPos, const BXVector3& heroPoint, GameObjHandle hero)
{
    const BXVector3 from = objectPos + BXVector3(0.0f, kfRayRise, 0.0f);
    PSRayIntersectionIn in;
    in.start = from;
    in.rayVector = heroPoint - from;
    in.radius = 0.0f;
    in.objectMask = kWallMask;
    in.environmentMask = kWallMask;
    // The line ends inside the hero, whose body answers the wall mask too.
    in.ignoredObject = hero;
    PSRayIntersectionOut out;
    return gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone;
}

void PickableManager::Collect(PickableObjectData& slot)
{
    uint32_t value = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kValueOffset, 0) : 0;
    // The message and the halo change both need the handle, so they come before the slot is
    // cleared.
    gpAPILogic->SendMessage(slot.mhObject, nullptr, kMsgPickedUp, &value);
    SetHaloOff(slot.mhObject);
    slot = PickableObjectData();
    BU_ASSERT(muiObjectCount > 0, "collectible count underflow");
    --muiObjectCount;
}

void PickableManager::Update(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // While the game is busy or there is no hero, the manager stays awake but collects nothing and
    // does not go to sleep.
    if (GameStateManager::IsBusy() || hero == kNoGameObjHandle)
        return;
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(hero, nullptr, PlayerData::smPlayerInfo.mauiBoneIndices[kHeroAimBone], nullptr, nullptr,
                                nullptr, &bone);
    const BXVector3 heroPoint(bone);
    const float radius = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kRadiusOffset, 0.0f) : 0.0f;
    for (PickableObjectData& slot : maObjects) {
        if (slot.mhObject == kNoGameObjHandle)
            continue;
        if ((slot.muiFlags & PickableObjectData::kFlagMoves) != 0)
            slot.mPosition = PositionOf(slot.mhObject);
        // Squared lengths avoid a square root: a radius of 2 collects below 4, and exactly 4 is
        // too far. A missing radius gives 0 and collects nothing. The ray is cast only for objects
        // in reach.
        if ((slot.mPosition - heroPoint).SquaredLength() < radius * radius &&
            !IsBlocked(slot.mPosition, heroPoint, hero))
            Collect(slot);
    }
    // Checked after the loop because Collect lowers the count. This also sends a manager back to
    // sleep that was woken by message with nothing registered.
    if (muiObjectCount == 0)
        Sleep();
}

uint32_t PickableManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Wake();
        return 1;
    case kMsgHaloOn:
        SetHaloOn();
        return 1;
    case kMsgHaloOff:
        for (const PickableObjectData& slot : maObjects)
            if (slot.mhObject != kNoGameObjHandle)
                SetHaloOff(slot.mhObject);
        return 1;
    default:
        break;
    }
    // The messages above need no payload and work with null data; the two below read theirs, so
    // null goes to the base class first.
    if (data == nullptr)
        return BaseObject::HandleMessage(id, data);
    switch (id) {
    case kMsgRegisterObject:
        Register(*static_cast<const RegisterObject_MsgData*>(data));
        return 1;
    case kMsgPackageUnloaded:
        DropPackage(*static_cast<const unsigned int*>(data));
        return 1;
    default:
        return BaseObject::HandleMessage(id, data);
    }
}
