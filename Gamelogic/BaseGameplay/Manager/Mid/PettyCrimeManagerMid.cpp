/*
 * Tracks which petty crimes are completed and which are open to the player. The start message
 * walks from the initial ids through the followers of completed crimes and tells the objects of
 * open ones to register. The complete action sets the crime's bit in the save data and, once no
 * crime is left, shows the reward text, unlocks the suit and asks for a save. Records refer to
 * crimes by id, while the saved bits go by position in the crime array, so reordering that array
 * changes what an existing save means.
 */
#include "Gamelogic/BaseGameplay/Manager/Mid/PettyCrimeManagerMid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint32_t kBitsPerByte = 8;
// The reward message stays until the player confirms it; the manager keeps it.
constexpr bool kOwnedByManager = true;

// Does no bounds check; callers first test the record with Covers or Contains.
template <class T>
const T* At(const BaseArgs& record, size_t offset)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : BaseWindowComponent::kNoString;
}

} // namespace

BaseObject* GLInstanciatePettyCrimeManagerMid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PettyCrimeManagerMid>(args, first, second);
}

PettyCrimeManagerMid::PettyCrimeManagerMid(const BaseArgs* args) : BaseLogic(kStateCount, args) {}

uint32_t PettyCrimeManagerMid::GetCrimeCount() const
{
    const BaseArgs* args = GetArgs();
    // A missing or short record counts as zero crimes. Crime() relies on this, since it uses the
    // arguments unchecked and is reached only with indices below this count.
    if (args == nullptr || !args->Covers(kArgCrimes, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    return At<GLArgBlockArray<BaseArgs>>(*args, kArgCrimes)->GetCount(*args);
}

const BaseArgs* PettyCrimeManagerMid::Crime(uint32_t index) const
{
    const BaseArgs* crime = At<GLArgBlockArray<BaseArgs>>(*GetArgs(), kArgCrimes)->Get(*GetArgs(), index);
    if (crime == nullptr)
        return nullptr;
    // The stride may be shorter than a crime record: its fields must lie inside the record.
    return GetArgs()->Contains(crime, kCrimeRecordSize) ? crime : nullptr;
}

uint32_t PettyCrimeManagerMid::FindCrime(uint32_t crimeId) const
{
    const uint32_t count = GetCrimeCount();
    // Returns the array position of the first crime with this id; records that cannot be read are
    // skipped.
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* crime = Crime(i);
        if (crime != nullptr && crime->ReadField<uint32_t>(kCrimeId, kNoId) == crimeId)
            return i;
    }
    return kNoCrime;
}

bool PettyCrimeManagerMid::IsCompleted(uint32_t index)
{
    // Crime 10 is bit 2 of byte 1. Without save data, or past the saved range, a crime counts as
    // not completed, and then CheckAll cannot reach the reward.
    const PettyCrimeManagerMidSaveData* saved = SaveDataManager::GetPettyCrimeManagerMidSaveData();
    if (saved == nullptr || index >= kSavedCrimes)
        return false;
    return (saved->maCompleted[index / kBitsPerByte] >> (index % kBitsPerByte)) & 1u;
}

uint32_t PettyCrimeManagerMid::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgStart)
        return BaseLogic::HandleMessage(id, data);
    Start();
    return 1;
}

uint32_t PettyCrimeManagerMid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionComplete)
        return BaseLogic::HandleAction(context);
    Complete(context->mpAction->ReadField<uint32_t>(kActionCrimeId, kNoId));
    return 1;
}

void PettyCrimeManagerMid::Start()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgInitialIds, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto* ids = At<GLArgArray<uint32_t>>(*args, kArgInitialIds);
    const uint32_t count = ids->GetCount(*args);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = FindCrime(ids->Get(i));
        if (index == kNoCrime)
            continue;
        // The marks last for one walk, so each initial id starts with a clean set.
        Visited visited = 0;
        Register(index, visited);
    }
}

// An open crime ends its branch, a completed one passes the walk on. If A is done with followers B
// and C, B is open and C is done with follower D, then B and, if open too, D are told to register.
void PettyCrimeManagerMid::Register(uint32_t index, Visited& visited)
{
    const BaseArgs* crime = Crime(index);
    if (crime == nullptr)
        return;
    // A crime met again in the same walk (a cycle of followers) is left alone.
    if (index < kSavedCrimes) {
        // Crimes past kSavedCrimes get no mark and need none: IsCompleted is false for them, so
        // the walk cannot go on through them into a cycle.
        const Visited bit = Visited{1} << index;
        if (visited & bit)
            return;
        visited |= bit;
    }
    if (!IsCompleted(index)) {
        const uint32_t task = crime->ReadField<uint32_t>(kCrimeTask, kNoTask);
        // A crime tied to a task stays closed until that task's bit is set. A task number out of
        // range counts as not done, which also keeps the shift within the valid bits.
        if (task != kNoTask && (task >= GameManager::kTaskCount || !((GameManager::smTaskComplete >> task) & 1u)))
            return;
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, crime->ReadField<uint32_t>(kCrimeObject, kNoId));
        gpAPILogic->SendMessage(object, nullptr, kMsgRegister, nullptr);
        return;
    }
    const auto* followers = At<GLArgArray<uint32_t>>(*crime, kCrimeFollowers);
    // The follower list is part of the crime record, but its contents are resolved against the
    // whole argument record.
    const uint32_t count = followers->GetCount(*GetArgs());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t follower = FindCrime(followers->Get(i));
        if (follower != kNoCrime)
            Register(follower, visited);
    }
}

void PettyCrimeManagerMid::Complete(uint32_t crimeId)
{
    const uint32_t index = FindCrime(crimeId);
    if (index == kNoCrime)
        return;
    // If the bit cannot be stored, the completion leaves no trace, yet the check below still runs.
    PettyCrimeManagerMidSaveData* saved = SaveDataManager::GetPettyCrimeManagerMidSaveData();
    if (saved != nullptr && index < kSavedCrimes)
        saved->maCompleted[index / kBitsPerByte] |= static_cast<uint8_t>(1u << (index % kBitsPerByte));
    CheckAll();
}

void PettyCrimeManagerMid::CheckAll()
{
    const uint32_t count = GetCrimeCount();
    // An empty crime list would pass this loop, but Complete gets here only after finding a crime.
    for (uint32_t i = 0; i < count; ++i)
        if (!IsCompleted(i))
            return;
    // Completing a crime again when all are done comes back here, and this test keeps the reward
    // from being given twice.
    if (UnlockablesManager::IsSuitUnlocked(kRewardSuit))
        return;
    mText.Initialize(kOwnedByManager, TEXTWINDOWCOMPONENT_BUTTON);
    mText.mhText = FindString(kRewardText);
    mText.mahCaptions[0] = FindString(kRewardTitle);
    // The window manager receives the address of a member, so the text outlives this call but must
    // not outlive this object.
    HUDWindowManager::AddComponent(&mText);

    uint32_t suit = kRewardSuit;
    const GameObjHandle reward = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kRewardObject);
    gpAPILogic->SendMessage(reward, nullptr, UnlockablesManager::kMsgUnlockSuit, &suit);

    // The unlock message goes out before the save request, so the save can include the new suit.
    // With automatic saving off, nothing is requested.
    if (!SaveGameManager::IsAutoSave())
        return;
    SaveGameManager::SaveGameMgrMsgParameters request{GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, 0};
    gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
}
