/*
 * Keeps up to 80 photo challenges in a fixed table, with a list of pointers to the data of the
 * active ones. Init fills the table from the arguments and PostInit lays the saved flags over it;
 * from then on messages drive the changes. A challenge object registers its data under a challenge
 * id, which ties its handle to a table entry, and later messages mostly find the entry by that
 * handle. A completion takes the entry off the list and, with a save slot, writes the table,
 * checks art unlocks, posts a reward and repeats the activation pass.
 */
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned kDeactivate = 0;
constexpr StringHandle kNoText = 0xFFFFFFFFu;
constexpr int kNotFound = -1;

using Packed = PhotoChallengeSaveData::PackedPhotoChallengeDesc;

// Concept art a level's type-3 challenges unlock once all are completed.
struct LevelArt {
    // The first muiCount items of a row count. The rest of the array is zero, and 0 is itself an
    // item in the row of level 62, so a loop over all nine would unlock it by mistake.
    uint32_t muiLevel;
    uint32_t muiCount;
    uint32_t mauiItems[9];
};
constexpr LevelArt kLevelArt[] = {
    {62, 6, {0, 1, 3, 4, 5, 6}},
    {68, 5, {79, 80, 81, 83, 84}},
    {73, 9, {47, 48, 49, 50, 51, 52, 53, 54, 56}},
    {78, 8, {13, 14, 15, 16, 18, 19, 20, 21}},
    {83, 6, {7, 8, 9, 10, 11, 12}},
    {89, 4, {58, 59, 62, 67}},
    {94, 5, {85, 86, 87, 89, 90}},
};

// Concept art of enemies: the items a challenge unlocks while the checked
// item is still locked.
struct EnemyArt {
    // As above, the two counts bound the arrays: the unused places hold zeros that must not be
    // read as ids or items.
    uint32_t muiIdCount;
    uint32_t mauiIds[5];
    uint32_t muiChecked;
    uint32_t muiItemCount;
    uint32_t mauiItems[4];
};
constexpr EnemyArt kEnemyArt[] = {
    {5, {87, 88, 97, 102, 103}, 30, 1, {30}},
    {1, {89}, 26, 1, {26}},
    {1, {91}, 68, 4, {68, 69, 70, 71}},
    {1, {92}, 72, 1, {72}},
    {1, {93}, 73, 2, {74, 75}},
    {2, {94, 95}, 22, 4, {22, 23, 24, 25}},
    {2, {96, 101}, 27, 2, {27, 28}},
    {1, {98}, 29, 1, {29}},
    {1, {106}, 57, 1, {57}},
    {1, {107}, 76, 1, {76}},
    {4, {108, 109, 110, 117}, 77, 2, {77, 78}},
    {1, {115}, 93, 1, {93}},
};

// Just the head of a description record. Its other fields are read by byte offset with ReadField,
// each with a default.
struct Description {
    uint32_t muiSize;
};

// Copies the value out of a message payload, so the payload needs no alignment for T. It must hold
// at least sizeof(T) bytes, and T must be trivially copyable.
template <class T>
T Read(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

} // namespace

BaseObject* GLInstanciatePhotoChallengeManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PhotoChallengeManager>(args, first, second);
}

PhotoChallengeManager::PhotoChallengeManager(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Published for senders such as GetActiveChallengeList, which address the manager through this
    // static handle.
    smhPhotoChallengeManager = mhSelf;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
    // The table and the active list are changed without any lock, so this logic must not run
    // beside others.
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
}

PhotoChallengeManager::~PhotoChallengeManager()
{
    // Cleared only while it still names this object: if another manager has put its own handle
    // there, that one stays reachable.
    if (smhPhotoChallengeManager == mhSelf)
        smhPhotoChallengeManager = kNoGameObjHandle;
}

PhotoChallengeManager::ActiveList* PhotoChallengeManager::GetActiveChallengeList()
{
    // Starts as null, which is also the result when no manager fills it in. The message must be
    // answered before SendMessage returns, since the pointer is read right after it.
    ActiveList* list = nullptr;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhPhotoChallengeManager, nullptr, kMsgGetActiveList, &list);
    return list;
}

int PhotoChallengeManager::FindChallenge(GameObjHandle handle) const
{
    // Entries without a registered object hold this same value, so without the check the first of
    // them would match.
    if (handle == kNoGameObjHandle)
        return kNotFound;
    for (uint32_t i = 0; i < muiChallengeCount; ++i)
        if (maChallenges[i].mData.mhObject == handle)
            return static_cast<int>(i);
    return kNotFound;
}

int PhotoChallengeManager::FindChallengeById(uint32_t id) const
{
    for (uint32_t i = 0; i < muiChallengeCount; ++i)
        if (maChallenges[i].muiId == id)
            return static_cast<int>(i);
    return kNotFound;
}

// The photo mode names a challenge by its id where the challenge objects use
// their handle: both are accepted, the handle first.
int PhotoChallengeManager::FindReported(uint32_t handleOrId) const
{
    // Where a number is both one entry's handle and another's id, the entry with the handle wins.
    const int index = FindChallenge(handleOrId);
    return index != kNotFound ? index : FindChallengeById(handleOrId);
}

// --- Set-up ---------------------------------------------------------------------------------

void PhotoChallengeManager::Init()
{
    // Must come first: the two steps after it search the table that this one builds.
    ReadDescriptions();
    ActivationPass();
    ForceAlwaysActive();
}

// Descriptions of type 4 are not kept; the table takes the first 80 others.
void PhotoChallengeManager::ReadDescriptions()
{
    muiChallengeCount = 0;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgDescriptions, sizeof(GLArgBlockArray<Description>)))
        return;
    const auto* array = reinterpret_cast<const GLArgBlockArray<Description>*>(reinterpret_cast<const uint8_t*>(args) +
                                                                              kArgDescriptions);
    const unsigned count = array->GetCount(*args);
    // The two counters part once a record is skipped: types 3, 4, 2 fill table entries 0 and 1
    // from records 0 and 2. A table index is therefore no description index.
    for (unsigned i = 0; i < count && muiChallengeCount < kMaxChallenges; ++i) {
        const auto* desc = reinterpret_cast<const BaseArgs*>(array->Get(i));
        const uint32_t type = desc->ReadField<uint32_t>(kDescType, CHALLENGE_NONE);
        if (type == CHALLENGE_SKIPPED)
            continue;
        PhotoChallengeFull& challenge = maChallenges[muiChallengeCount++];
        // Resets the whole entry, including its flags and registered data, before the description
        // fields are set.
        challenge = PhotoChallengeFull{};
        challenge.mhText =
            gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(desc->ReadField<uint32_t>(kDescText, 0)) : kNoText;
        challenge.muiId = desc->ReadField<uint32_t>(kDescId, 0);
        challenge.muiType = type;
        challenge.muiLevel = desc->ReadField<uint32_t>(kDescLevel, PhotoChallengeFull::kDefaultLevel);
    }
}

void PhotoChallengeManager::PostInit()
{
    LoadSaved();
}

// The saved flags; the active list fills as the challenge objects register.
void PhotoChallengeManager::LoadSaved()
{
    const PhotoChallengeSaveData* saved = SaveDataManager::GetPhotoChallengeManagerSaveData();
    if (saved == nullptr)
        return;
    for (const Packed& entry : saved->mChallenges) {
        if (entry.muiId == 0)
            continue;
        // Matched by id and not by position, so saved flags still reach their challenge if the
        // descriptions change order. Ids no longer in the table are passed over.
        PhotoChallengeFull* challenge = At(FindChallengeById(entry.muiId));
        if (challenge == nullptr)
            continue;
        challenge->mbActive = (entry.muiFlags & Packed::kFlagActivated) != 0;
        challenge->mbSeen = (entry.muiFlags & Packed::kFlagMessageReceived) != 0;
        challenge->mbCompleted = (entry.muiFlags & Packed::kFlagCompleted) != 0;
    }
}

// --- Activation -----------------------------------------------------------------------------

void PhotoChallengeManager::ActivationPass()
{
    const uint32_t current = GameManager::smuiCurrentLevel;
    for (uint32_t i = 0; i < muiChallengeCount; ++i) {
        const PhotoChallengeFull& challenge = maChallenges[i];
        if (challenge.mbActive || challenge.mbCompleted)
            continue;
        // On level 50 every registered challenge qualifies. On level 68 one of level 62 does,
        // while one of level 73 waits. An entry without an object has no handle for Activate to
        // find and stays as it is.
        if (current <= kLastOpenLevel || challenge.muiLevel <= current)
            Activate(challenge.mData.mhObject);
    }
}

void PhotoChallengeManager::ForceAlwaysActive()
{
    PhotoChallengeFull* challenge = At(FindChallengeById(kAlwaysActiveChallenge));
    if (challenge == nullptr)
        return;
    // Set directly and not through Activate, which needs a registered object and refuses completed
    // challenges. This entry is listed in either case.
    challenge->mbActive = 1;
    AddToActiveList(challenge->mData);
}

void PhotoChallengeManager::AddToActiveList(PhotoChallengeData& data)
{
    // Activation may be asked for repeatedly, so an entry already listed is left alone. Without
    // duplicates the list cannot outgrow the table, as both hold 80.
    for (PhotoChallengeData* entry : mActive)
        if (entry == &data)
            return;
    BU_ASSERT(!mActive.IsFull(), "more active challenges than the table holds");
    if (!mActive.IsFull())
        mActive.PushBack(&data);
}

// The last entry takes the place of the one removed.
void PhotoChallengeManager::RemoveFromActiveList(const PhotoChallengeData& data)
{
    for (unsigned i = 0; i < mActive.GetCount(); ++i) {
        if (mActive[i] != &data)
            continue;
        const unsigned last = mActive.GetCount() - 1;
        // Removing B from A, B, C, D leaves A, D, C: the order of the list is not kept, and code
        // that walks it must not remove entries on the way without allowing for the swap.
        if (i != last)
            mActive[i] = mActive[last];
        mActive.Erase(last);
        return;
    }
}

void PhotoChallengeManager::Activate(GameObjHandle handle)
{
    PhotoChallengeFull* challenge = At(FindChallenge(handle));
    // A completed challenge is not activated again from here, even if its object registers anew
    // when a level is loaded.
    if (challenge == nullptr || challenge->mbCompleted)
        return;
    challenge->mbActive = 1;
    AddToActiveList(challenge->mData);
}

void PhotoChallengeManager::Deactivate(GameObjHandle handle)
{
    PhotoChallengeFull* challenge = At(FindChallenge(handle));
    if (challenge == nullptr)
        return;
    // Not lasting by itself: the next activation pass raises the flag again if the level allows
    // it, as the pass skips just active and completed entries.
    challenge->mbActive = 0;
    RemoveFromActiveList(challenge->mData);
}

// --- Registration ---------------------------------------------------------------------------

void PhotoChallengeManager::Register(const PhotoChallengeData& data)
{
    // The id must be one from the descriptions; data with any other id is dropped. The copy is
    // made in place, so a pointer to this entry in the active list stays valid and shows the new
    // data.
    PhotoChallengeFull* challenge = At(FindChallengeById(data.muiId));
    if (challenge != nullptr)
        challenge->mData.CopyFrom(data);
}

void PhotoChallengeManager::Unregister(GameObjHandle handle)
{
    PhotoChallengeFull* challenge = At(FindChallenge(handle));
    if (challenge == nullptr)
        return;
    // Just the registered part is reset. The entry's own id, type, level and flags remain, so the
    // object can register again under the same id and a completion is not lost.
    PhotoChallengeData& data = challenge->mData;
    data.mhObject = kNoGameObjHandle;
    data.muiId = 0;
    data.mbCompleted = 0;
    data.mbFlag9 = 0;
    data.muiScore = 0;
    data.muiTotalRequired = 0;
    data.mpSingleSubject = nullptr;
    for (float& edge : data.mafFrame)
        edge = 0.0f;
    data.muiWord52 = PhotoChallengeData::kDefaultWord52;
    data.mRules.Clear();
    data.mFrameSubjects.Clear();
    data.mbRequireAllRules = 0;
    data.mfDistanceSum = 0.0f;
    // Works after the reset because the list is searched by address, not by handle or id.
    RemoveFromActiveList(data);
}

// --- Completion -----------------------------------------------------------------------------

void PhotoChallengeManager::Complete(int index)
{
    // With kNotFound there is no entry to mark or notify, but with a save slot the table is still
    // written and a reward of type CHALLENGE_NONE posted.
    PhotoChallengeFull* challenge = At(index);
    if (challenge != nullptr) {
        challenge->mbCompleted = 1;
        challenge->mbActive = 0;
        RemoveFromActiveList(challenge->mData);
        // Sent once the flags and the list are up to date, so an object that queries the manager
        // while handling it sees the completed state.
        gpAPILogic->SendMessage(challenge->mData.mhObject, nullptr, kMsgCompleted, nullptr);
    }
    // Without a slot the completion is neither saved nor rewarded.
    if (SaveDataManager::GetPhotoChallengeManagerSaveData() == nullptr)
        return;
    // Writes the flags as they stand now, so the completion has to be marked before this call.
    SaveTable();
    Reward_MsgData reward{0, CHALLENGE_NONE, kNoText, 0};
    if (challenge != nullptr) {
        reward.muiType = challenge->muiType;
        // The check counts the flag set above: completing the last open challenge of a level is
        // what makes mbLevelArt 1.
        if (challenge->muiType == CHALLENGE_LEVEL)
            reward.mbLevelArt = CheckConceptArtDungeon(challenge->muiLevel) ? 1 : 0;
        else if (challenge->muiType == CHALLENGE_ENEMY)
            CheckConceptArtEnnemies(challenge->muiId);
    }
    gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, kMsgReward, &reward, sizeof(reward),
                            ENGINE_STATE_CURRENT_PHASE);
    ActivationPass();
}

// All 80 saved entries from the table: id and flag bits.
void PhotoChallengeManager::SaveTable() const
{
    PhotoChallengeSaveData* saved = SaveDataManager::GetPhotoChallengeManagerSaveData();
    if (saved == nullptr)
        return;
    for (uint32_t i = 0; i < kMaxChallenges; ++i) {
        const PhotoChallengeFull& challenge = maChallenges[i];
        Packed& entry = saved->mChallenges[i];
        const bool used = i < muiChallengeCount;
        // Entries past the count are written as id 0 without flags, which clears leftovers in the
        // slot; LoadSaved skips that id.
        entry.muiId = used ? static_cast<uint16_t>(challenge.muiId) : 0;
        uint8_t flags = 0;
        if (used && challenge.mbActive)
            flags |= Packed::kFlagActivated;
        if (used && challenge.mbSeen)
            flags |= Packed::kFlagMessageReceived;
        if (used && challenge.mbCompleted)
            flags |= Packed::kFlagCompleted;
        entry.muiFlags = flags;
    }
}

bool PhotoChallengeManager::CheckConceptArtDungeon(uint32_t level) const
{
    // One open challenge of this level is enough to stop. The result is true once none is left,
    // even for a level that has no row in the art table.
    for (uint32_t i = 0; i < muiChallengeCount; ++i) {
        const PhotoChallengeFull& challenge = maChallenges[i];
        if (challenge.muiType == CHALLENGE_LEVEL && challenge.muiLevel == level && !challenge.mbCompleted)
            return false;
    }
    for (const LevelArt& art : kLevelArt) {
        if (art.muiLevel != level)
            continue;
        for (uint32_t i = 0; i < art.muiCount; ++i)
            UnlockArt(art.mauiItems[i]);
    }
    return true;
}

void PhotoChallengeManager::CheckConceptArtEnnemies(uint32_t id) const
{
    for (const EnemyArt& art : kEnemyArt) {
        bool listed = false;
        for (uint32_t i = 0; i < art.muiIdCount; ++i)
            listed = listed || art.mauiIds[i] == id;
        if (!listed)
            continue;
        // The first row listing the id decides and ends the search. For id 91, item 68 is checked:
        // if it is locked, items 68 to 71 are unlocked, otherwise nothing is sent.
        if (UnlockablesManager::IsArtUnlocked(art.muiChecked))
            return;
        for (uint32_t i = 0; i < art.muiItemCount; ++i)
            UnlockArt(art.mauiItems[i]);
        return;
    }
}

void PhotoChallengeManager::UnlockArt(uint32_t item) const
{
    // The receiver is looked up by name for each item, so no handle to it has to be kept here.
    const GameObjHandle unlockables = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kUnlockablesName);
    gpAPILogic->SendMessage(unlockables, nullptr, kMsgUnlockArt, &item);
}

// --- Messages -------------------------------------------------------------------------------

uint32_t PhotoChallengeManager::HandleMessage(uint32_t id, void* data)
{
    // Handled ahead of the null check because this message needs no payload.
    if (id == kMsgLevelRespawn) {
        ActivationPass();
        ForceAlwaysActive();
        return 1;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgRegisterAndActivate: {
        const auto* challengeData = static_cast<const PhotoChallengeData*>(data);
        // Registration stores the object's handle in the entry, and Activate searches by that
        // handle, so the order matters.
        Register(*challengeData);
        Activate(challengeData->mhObject);
        return 1;
    }
    case kMsgRegister:
        Register(*static_cast<const PhotoChallengeData*>(data));
        return 1;
    case kMsgActivate:
        Activate(Read<GameObjHandle>(data));
        return 1;
    case kMsgDeactivate:
        Deactivate(Read<GameObjHandle>(data));
        return 1;
    case kMsgComplete:
        Complete(FindReported(Read<uint32_t>(data)));
        return 1;
    case kMsgCompleteById: {
        const PhotoChallengeFull* challenge = At(FindChallengeById(Read<uint32_t>(data)));
        // Goes back through the registered handle, so an entry without an object yields kNotFound
        // and is not marked completed.
        Complete(challenge != nullptr ? FindChallenge(challenge->mData.mhObject) : kNotFound);
        return 1;
    }
    case kMsgUnregister:
        Unregister(Read<GameObjHandle>(data));
        return 1;
    case kMsgRaiseFlag:
    case kMsgLowerFlag:
        // Both messages share this branch and the id picks the value. An unknown handle changes
        // nothing but still counts as answered.
        if (PhotoChallengeFull* challenge = At(FindChallenge(Read<GameObjHandle>(data))))
            challenge->mData.mbFlag9 = id == kMsgRaiseFlag ? 1 : 0;
        return 1;
    case kMsgSeen:
        if (PhotoChallengeFull* challenge = At(FindChallenge(Read<GameObjHandle>(data))))
            challenge->mbSeen = 1;
        return 1;
    case kMsgGetType: {
        auto& query = *static_cast<TypeQuery_MsgData*>(data);
        const PhotoChallengeFull* challenge = At(FindChallenge(query.mhChallenge));
        query.muiType = challenge != nullptr ? challenge->muiType : CHALLENGE_UNKNOWN;
        return 1;
    }
    case kMsgGetRecord: {
        auto& query = *static_cast<RecordQuery_MsgData*>(data);
        // Null for an unknown handle, so the asker has to check it. Otherwise it points at the
        // live entry, not a copy.
        query.mpRecord = At(FindChallenge(query.mhChallenge));
        return 1;
    }
    case kMsgGetText: {
        auto& query = *static_cast<TextQuery_MsgData*>(data);
        const PhotoChallengeFull* challenge = At(FindReported(query.mhChallenge));
        query.mhText = challenge != nullptr ? challenge->mhText : kNoText;
        return 1;
    }
    case kMsgGetTable:
        *static_cast<PhotoChallengeFull**>(data) = maChallenges;
        return 1;
    // Hands out the live list: later activations and completions show through the same pointer.
    case kMsgGetActiveList:
        *static_cast<ActiveList**>(data) = &mActive;
        return 1;
    case kMsgLevelCount: {
        auto& query = *static_cast<LevelCount_MsgData*>(data);
        query.muiCount = 0;
        query.muiCompleted = 0;
        for (uint32_t i = 0; i < muiChallengeCount; ++i) {
            const PhotoChallengeFull& challenge = maChallenges[i];
            if (challenge.muiType != CHALLENGE_LEVEL || challenge.muiLevel != query.muiLevel)
                continue;
            ++query.muiCount;
            // The flag is 0 or 1 and so adds up directly: three challenges on the level with two
            // completed give 3 and 2.
            query.muiCompleted += challenge.mbCompleted;
        }
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
