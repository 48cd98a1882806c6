/*
 * Keeps a fixed-size list of props that other objects edit and read by message. Props are
 * identified by handle alone, and FindProp serves both adding and removing. Removing a listed prop
 * notifies the one stored listener, while a copy request appends the list to a buffer the caller
 * owns.
 */
#include "Gamelogic/BaseGameplay/Combat/InteractiveWRCombatObjectManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr int kNotListed = -1;

} // namespace

BaseObject* GLInstanciateInteractiveWRCombatObjectManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InteractiveWRCombatObjectManager>(args, first, second);
}

InteractiveWRCombatObjectManager::InteractiveWRCombatObjectManager(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mProps(kMaxProps, MEMALLOCTYPE_OBJECT)
{
    // Publishes this object's handle for senders to address; a manager built later replaces it.
    smhInteractiveWRCombatObjectManager = gpAPIGameObj->GetGameObj(kSelf, nullptr);
}

void InteractiveWRCombatObjectManager::Init()
{
    SetNextState(STATE_ACTIVE, 0);
    mProps.Clear();
}

int InteractiveWRCombatObjectManager::FindProp(GameObjHandle prop) const
{
    for (unsigned int i = 0; i < mProps.GetCount(); ++i)
        if (mProps[i].mhProp == prop)
            return static_cast<int>(i);
    return kNotListed;
}

void InteractiveWRCombatObjectManager::AddProp(const WebRushCombatPropsData& prop)
{
    // A prop already listed keeps its first record: adding the same handle with value 5 after
    // value 2 leaves 2. A seventeenth prop is dropped without a sign to the sender.
    if (mProps.IsFull() || FindProp(prop.mhProp) != kNotListed)
        return;
    mProps.PushBack(prop);
}

void InteractiveWRCombatObjectManager::RemoveProp(const WebRushCombatPropsData& prop)
{
    const int index = FindProp(prop.mhProp);
    if (index == kNotListed)
        return;
    // Erased before the notice goes out, so a listener that asks for the list in reply no longer
    // finds the prop. The notice carries the sender's record, whose value may differ from the
    // stored one.
    mProps.Erase(static_cast<unsigned int>(index));
    WebRushCombatPropsData removed = prop;
    gpAPILogic->SendMessage(mhListener, nullptr, kMsgPropRemoved, &removed);
}

// The caller's count may already be past its capacity: nothing is added then.
void InteractiveWRCombatObjectManager::CopyProps(WebRushCombatPropsList& list) const
{
    if (list.mpItems == nullptr)
        return;
    for (const WebRushCombatPropsData& prop : mProps) {
        if (list.muiCount >= list.muiCapacity)
            return;
        // Appends after what the caller already has: with a count of 2, a capacity of 4 and three
        // props listed, two are copied and the count ends at 4.
        list.mpItems[list.muiCount++] = prop;
    }
}

uint32_t InteractiveWRCombatObjectManager::HandleMessage(uint32_t id, void* data)
{
    // Each case below dereferences data, so null goes straight to the base class.
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgAddProp:
        AddProp(*static_cast<const WebRushCombatPropsData*>(data));
        return 1;
    case kMsgRemoveProp:
        RemoveProp(*static_cast<const WebRushCombatPropsData*>(data));
        return 1;
    case kMsgCopyProps:
        CopyProps(*static_cast<WebRushCombatPropsList*>(data));
        return 1;
    case kMsgSetListener:
        mhListener = *static_cast<const GameObjHandle*>(data);
        // Unlike the other three requests, this one is also passed to the base class, whose result
        // is returned.
        return BaseLogic::HandleMessage(id, data);
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
