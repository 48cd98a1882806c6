/*
 * Holds a table of input profiles and polls the inputs of the current one. The static AddProfile
 * and RemoveProfile send messages to the object in smhMyHandle, which Init sets and the destructor
 * clears; without it they do nothing. HandleMessage edits the table, while UpdateActive walks the
 * entries of the profile at smuiCurrentProfile, maps each slot to an input and fires the entry's
 * list when that input is down.
 */
#include "Gamelogic/BaseGameplay/Trigger/UserInputTriggerManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateActive = 0;
constexpr uint32_t kStateCount = 1;

} // namespace

BaseObject* GLInstanciateUserInputTriggerManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<UserInputTriggerManager>(args, first, second);
}

UserInputTriggerManager::UserInputTriggerManager(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&UserInputTriggerManager::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(kStateActive, 0);
}

UserInputTriggerManager::~UserInputTriggerManager()
{
    // A trigger destroyed after the manager still calls RemoveProfile; the cleared handle makes
    // that call return at once.
    smhMyHandle = kNoGameObjHandle;
    muiProfileCount = 0;
}

void UserInputTriggerManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(TriggerHelper::kSelf, nullptr);
}

// Profiles are kept in the order they came; a full table drops the new
// one.
uint32_t UserInputTriggerManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgAddProfile && data != nullptr)
        StoreProfile(*static_cast<const Profile_MsgData*>(data));
    else if (id == kMsgRemoveProfile && data != nullptr)
        DropProfile(*static_cast<const GameObjHandle*>(data));
    // Passed on even when handled above, so the result is the base's answer and does not say
    // whether a profile was stored.
    return BaseLogic::HandleMessage(id, data);
}

void UserInputTriggerManager::StoreProfile(const Profile_MsgData& profile)
{
    BU_ASSERT(muiProfileCount <= kProfileCapacity, "profile count out of its table");
    // A count equal to the capacity is valid and means a full table; storing at index 10 would
    // write past its end.
    if (muiProfileCount == kProfileCapacity || profile.mpArgs == nullptr)
        return;
    maProfiles[muiProfileCount++] = profile;
}

void UserInputTriggerManager::DropProfile(GameObjHandle owner)
{
    BU_ASSERT(muiProfileCount <= kProfileCapacity, "profile count out of its table");
    for (uint32_t i = 0; i < muiProfileCount; ++i) {
        if (maProfiles[i].mhOwner != owner)
            continue;
        // Closes the gap and keeps the order: dropping A from A, B, C moves B to 0 and C to 1, the
        // positions smuiCurrentProfile counts in.
        for (uint32_t j = i + 1; j < muiProfileCount; ++j)
            maProfiles[j - 1] = maProfiles[j];
        --muiProfileCount;
        return;
    }
}

void UserInputTriggerManager::UpdateActive(float)
{
    if (muiProfileCount == 0 || smuiCurrentProfile >= muiProfileCount || gpAPIInput == nullptr)
        return;
    const BaseArgs* profile = maProfiles[smuiCurrentProfile].mpArgs;
    const unsigned count = TriggerHelper::SubRecordCount(profile, kArgEntries);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(profile, kArgEntries, i);
        if (entry == nullptr)
            continue;
        // A missing slot reads as 20, which the range test below rejects before it can index the
        // map.
        const uint32_t slot = entry->ReadField<uint32_t>(kEntrySlot, kInputSlotCount);
        if (slot >= kInputSlotCount || smuiInputMap[slot] == kNoInput)
            continue;
        if (gpAPIInput->IsInputDown(smuiInputMap[slot], kInputFlags))
            TriggerHelper::Fire(profile, entry, kEntryList);
    }
}

void UserInputTriggerManager::AddProfile(GameObjHandle owner, const BaseArgs& args)
{
    if (smhMyHandle == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The struct can live on the stack because StoreProfile copies it during the send, but args is
    // kept by pointer and must outlive the registration.
    Profile_MsgData profile{GLAPIGameObj::GetGameObj(owner, nullptr), &args};
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgAddProfile, &profile);
}

void UserInputTriggerManager::RemoveProfile(GameObjHandle owner)
{
    if (smhMyHandle == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The owner is sent as given, so it must be the resolved handle that AddProfile stored, not
    // kSelf.
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgRemoveProfile, &owner);
}
