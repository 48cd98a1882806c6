/*
 * Changes the hero's suit through a single state. The constructor or HandleSwapSuit picks
 * mPendingSuit, EnterSwapping asks for its data and notes it in mRequestedSuit, and UpdateSwapping
 * waits for the data, sets the geometry and makes the suit mCurrentSuit. A data request has one
 * owner at a time, first mRequestedSuit and then mCurrentSuit, and that owner's unload gives it
 * back. Outside a swap the manager is in no state at all.
 */
#include "Gamelogic/BaseVantor/Manager/SuitManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SuitTable.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kLeaveState = BaseObject::kNoState;
constexpr uint32_t kPackagePausableNone = 0;
// The action's first parameter word.
constexpr uint32_t kActionSuitOffset = BaseArgs::kHeaderSize;
} // namespace

BaseObject* GLInstanciateSuitManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SuitManager>(args, first, second);
}

SuitManager::SuitManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, 1)
{
    Managers::Register(Managers::MANAGER_SUIT, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    SetStateFn(STATE_SWAPPING, static_cast<StepFn>(&SuitManager::UpdateSwapping),
               static_cast<TransitionFn>(&SuitManager::EnterSwapping),
               static_cast<TransitionFn>(&SuitManager::ExitSwapping), nullptr, nullptr, nullptr, kNoState);
    // The stored suit goes through the same swap as a later change. When even the default suit is
    // missing, no swap is started.
    mPendingSuit = FindSuit(PlayerData::smPlayerInfo.muiSuitHash);
    if (mPendingSuit != kNoResourceHandle)
        SetNextState(STATE_SWAPPING, 0);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

SuitManager::~SuitManager()
{
    Managers::Unregister(Managers::MANAGER_SUIT, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    // A swap may still be waiting for data here, so its request is given up as well as the worn
    // suit's.
    ReleaseRequested();
    if (mCurrentSuit != kNoResourceHandle)
        gpAPIResource->UnloadDiscardableData(mCurrentSuit);
}

void SuitManager::Init()
{
    BaseLogic::Init();
    mStoreChoice = 1;
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
}

uint32_t SuitManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSwapSuit: {
        // A message without a payload keeps kNoSuitHash, which FindSuit turns into the default
        // suit. The store choice stays as Init or the last action set it.
        uint32_t hash = kNoSuitHash;
        if (data != nullptr)
            std::memcpy(&hash, data, sizeof(hash));
        HandleSwapSuit(hash);
        return 1;
    }
    case kMsgIsSwapDone:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = GetNextState(0) == STATE_SWAPPING ? 0 : 1;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t SuitManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionStoredSuit:
        // Set before the swap because UpdateSwapping reads it only once the data has arrived,
        // possibly many steps later.
        mStoreChoice = 1;
        HandleSwapSuit(PlayerData::smPlayerInfo.muiSuitHash);
        return 1;
    case kActionCostume:
        mStoreChoice = 0;
        HandleSwapSuit(context->mpAction->ReadField<uint32_t>(kActionSuitOffset, kNoSuitHash));
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void SuitManager::HandleSwapSuit(uint32_t hash)
{
    // An unknown hash yields the default suit, so this gives up only when that is missing too, and
    // a running swap then goes on undisturbed.
    const ResourceHandle suit = FindSuit(hash);
    if (suit == kNoResourceHandle)
        return;
    mPendingSuit = suit;
    if (GetCurrentState(0) != STATE_SWAPPING) {
        if (mPendingSuit != mCurrentSuit) {
            SetNextState(STATE_SWAPPING, 0);
            return;
        }
        // Back to the suit worn: a swap asked for but not started yet is
        // called off, or it would start without a suit to load.
        mPendingSuit = kNoResourceHandle;
        if (GetNextState(0) == STATE_SWAPPING)
            SetNextState(kLeaveState, 0);
        return;
    }
    // A swap is running: the suit it waits for is given up, and the swap
    // carries on with the new suit or, back to the suit worn, stops.
    ReleaseRequested();
    if (mPendingSuit == mCurrentSuit) {
        mPendingSuit = kNoResourceHandle;
        SetNextState(kLeaveState, 0);
        return;
    }
    // The new request replaces the one just released, so mRequestedSuit again names the only data
    // being waited for.
    RequestPending();
    SetNextState(STATE_SWAPPING, 0);
}

ResourceHandle SuitManager::FindSuit(uint32_t hash)
{
    if (hash != kNoSuitHash) {
        const ResourceHandle suit = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, hash);
        if (suit != kNoResourceHandle)
            return suit;
    }
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, kDefaultSuit);
}

void SuitManager::EnterSwapping(uint32_t)
{
    RequestPending();
}

void SuitManager::UpdateSwapping(float)
{
    const ResourceHandle suit = mRequestedSuit;
    BU_ASSERT(suit != kNoResourceHandle, "a swap runs without a suit");
    // Tested anew at each update, so the hero keeps the old suit until the new data is there.
    if (!gpAPIResource->IsDiscardableDataLoaded(suit))
        return;
    // The new geometry goes on before the old suit's data is unloaded, or the hero would for a
    // moment wear a suit without data.
    gpAPI3dObj->SetGeometry(PlayerData::smPlayerInfo.mhHero, nullptr, suit);
    if (mCurrentSuit != kNoResourceHandle)
        gpAPIResource->UnloadDiscardableData(mCurrentSuit);
    if (mStoreChoice != 0)
        StoreSuit(suit);
    mCurrentSuit = suit;
    mPendingSuit = kNoResourceHandle;
    // The request now belongs to mCurrentSuit. Left set, it would make ExitSwapping unload the
    // suit just put on.
    mRequestedSuit = kNoResourceHandle;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroRefresh, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
    SetNextState(kLeaveState, 0);
}

void SuitManager::ExitSwapping(uint32_t)
{
    // Does nothing after a finished swap; a swap left early gives its request back here.
    ReleaseRequested();
}

void SuitManager::RequestPending()
{
    mRequestedSuit = mPendingSuit;
    gpAPIResource->LoadDiscardableData(mRequestedSuit);
}

void SuitManager::ReleaseRequested()
{
    if (mRequestedSuit == kNoResourceHandle)
        return;
    gpAPIResource->UnloadDiscardableData(mRequestedSuit);
    mRequestedSuit = kNoResourceHandle;
}

void SuitManager::StoreSuit(ResourceHandle suit)
{
    // The hash comes from the suit actually worn, so when the default replaced an unknown name,
    // the default is what gets stored.
    const uint32_t hash = gpAPIResource->GetResourceCRC(suit);
    PlayerData::smPlayerInfo.muiSuitHash = hash;
    PlayerData::smPlayerInfo.muiSuitValue = FindSuitValue(hash);
}

uint32_t SuitManager::FindSuitValue(uint32_t hash)
{
    return SuitTable::FindSuitId(hash);
}
