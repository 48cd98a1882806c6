/*
 * Keeps a fixed-capacity table of checkpoint records, looked up by id, and turns the reaching of
 * one into a respawn transform, a broadcast and a save. The pointer overload of CheckpointReached
 * marks a record and messages its object, while the id overload runs the full reaching in
 * CheckpointReached_Internal. GetDataToSave and SetLoadedData carry the table to and from the save
 * record. A parallel array of flags, matched by index, marks records whose handle came from a
 * save, and the code tests it before it uses a handle.
 */
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNewGameSection = 1;
constexpr uint32_t kNewGameCheckpoint = 0;
constexpr uint32_t kAxisCount = CheckpointUtilSaveData::kAxisCount;

void CopyVector(float* out, const BUVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void CopyVector(float* out, const float* in)
{
    for (uint32_t i = 0; i < kAxisCount; ++i)
        out[i] = in[i];
}

// Registry changes of other objects and their reaching happen only in the
// single-threaded part of the frame, outside constructors and set-up.
bool CanReachNow()
{
    // Without a logic API there is no constructor or set-up phase to ask about, so the engine's
    // thread state alone decides.
    if (gpAPILogic != nullptr && (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing()))
        return false;
    return gpAPIEngine->IsInSingleThreadedState();
}

} // namespace

// The current-checkpoint pointer points into this array. The code here appends records or
// overwrites them in place, and empties the array in ResetAll, where that pointer is dropped too.
StaticArray<CheckpointRef, CheckpointUtil::kMaxCheckpoints> CheckpointUtil::smvCheckpoints;

CheckpointRef* CheckpointUtil::Find(uint32_t id)
{
    for (CheckpointRef& checkpoint : smvCheckpoints)
        if (checkpoint.muiCheckpointId == id)
            return &checkpoint;
    return nullptr;
}

uint32_t CheckpointUtil::IndexOf(const CheckpointRef* checkpoint)
{
    const CheckpointRef* first = smvCheckpoints.GetData();
    // The subtraction below has a meaning only inside this one array, so a copy of a record must
    // not be passed. The fourth record gives 3.
    BU_ASSERT(checkpoint >= first && checkpoint < first + smvCheckpoints.GetCount(), "not a registry record");
    return static_cast<uint32_t>(checkpoint - first);
}

bool CheckpointUtil::IsUnresolved(const CheckpointRef* checkpoint)
{
    // Null counts as unresolved, and testing it first keeps it out of IndexOf.
    return checkpoint == nullptr || smabUnresolved[IndexOf(checkpoint)];
}

bool CheckpointUtil::Append(const CheckpointRef& checkpoint, bool unresolved)
{
    if (smvCheckpoints.IsFull()) {
        ++smuiRefusedCount;
        return false;
    }
    // Written before PushBack, while the count is still the index the new record will get: with 3
    // records stored, flag 3 belongs to the fourth.
    smabUnresolved[smvCheckpoints.GetCount()] = unresolved;
    smvCheckpoints.PushBack(checkpoint);
    return true;
}

bool CheckpointUtil::RegisterCheckpoint(const CheckpointRef& checkpoint)
{
    CheckpointRef* registered = Find(checkpoint.muiCheckpointId);
    if (registered == nullptr)
        return Append(checkpoint, false);
    // The assignment replaces the whole record, so the flag is carried around it. A record loaded
    // as reached stays reached even if its object registers with 0.
    const uint8_t reached = registered->mbReached;
    *registered = checkpoint;
    registered->mbReached = reached;
    // The record now holds a handle from this run, so it may be messaged and queried from here on.
    smabUnresolved[IndexOf(registered)] = false;
    return true;
}

// Does not test the reached flag, so a record the pointer overload has already marked still gets
// its full reaching here.
uint32_t CheckpointUtil::CheckpointReached(uint32_t id)
{
    CheckpointRef* registered = Find(id);
    return registered != nullptr ? CheckpointReached_Internal(*registered) : 0;
}

uint32_t CheckpointUtil::CheckpointReached(const CheckpointRef* checkpoint)
{
    if (checkpoint == nullptr || checkpoint->mhCheckpoint == kNoGameObjHandle || !CanReachNow())
        return 0;
    // The argument supplies the id and the handle test. The record that is marked and messaged is
    // the one in the registry.
    CheckpointRef* registered = Find(checkpoint->muiCheckpointId);
    if (registered == nullptr || IsUnresolved(registered) || registered->mbReached != 0)
        return 0;
    // Marked before the message goes out, so another call made while the object handles it returns
    // 0.
    registered->mbReached = 1;
    gpAPILogic->SendMessage(registered->mhCheckpoint, nullptr, kMsgReach, nullptr);
    return 1;
}

const CheckpointRef* CheckpointUtil::GetCheckpointByIndex(uint32_t id)
{
    return Find(id);
}

uint32_t CheckpointUtil::GetCurrentCheckpointIndex()
{
    return smpCurrentPermanentCheckpoint != nullptr ? smpCurrentPermanentCheckpoint->muiCheckpointId : 0;
}

// Records stay registered with their handles and unresolved flags, and the last dungeon is kept.
// ResetAll is the call that empties the registry.
void CheckpointUtil::Reset()
{
    GameManager::SetCheckpointSectionIndex(kNewGameSection, kNewGameCheckpoint);
    smpCurrentPermanentCheckpoint = nullptr;
    for (CheckpointRef& checkpoint : smvCheckpoints)
        checkpoint.mbReached = 0;
    smbHUDEnabled = false;
    smhHud = gpAPIGameObj != nullptr ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kHudName) : kNoGameObjHandle;
}

uint32_t CheckpointUtil::AskLevelSection(const CheckpointRef& checkpoint)
{
    if (IsUnresolved(&checkpoint))
        return kRefusedSection;
    // Starts as the refused value, so an object that does not answer counts as refused.
    uint32_t section = kRefusedSection;
    gpAPILogic->SendMessage(checkpoint.mhCheckpoint, nullptr, kMsgGetLevelSection, &section);
    return section;
}

uint32_t CheckpointUtil::CheckpointReached_Internal(CheckpointRef& checkpoint)
{
    if (AskLevelSection(checkpoint) == kRefusedSection)
        return 0;
    // Marked before the commit below so that the save holds it reached.
    checkpoint.mbReached = 1;
    const uint32_t level = GameManager::smuiCurrentLevel;
    if (LevelUtil::IsInteriorLevel(level)) {
        GameManager::smuiDungeonInProgress = level;
        // The clear message goes out when the interior differs from the last one. With 5 stored, a
        // checkpoint in level 7 sends it and a second one in 7 does not. Levels that are not
        // interiors leave the stored value alone, so going out and back into 7 sends nothing
        // either.
        if (level != smLastCheckpointDungeon)
            gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgClearMemory,
                                    nullptr);
        smLastCheckpointDungeon = level;
    }

    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    BUVector3 right, up, at, position;
    // The handle can be queried here because an unresolved record has already left with the
    // refused section.
    GLAPIGameObj::GetPos(checkpoint.mhCheckpoint, nullptr, &right, &up, &at, &position);
    CopyVector(player.mafRespawnPos, position);
    // The axes are stored as right, up, at. GetDataToSave and SetLoadedData rely on the same
    // order.
    CopyVector(player.mafRespawnAxes[0], right);
    CopyVector(player.mafRespawnAxes[1], up);
    CopyVector(player.mafRespawnAxes[2], at);
    player.muiRespawnValue = checkpoint.muiRespawnValue;

    GetObjParams group;
    group.muiFlags = GetObjParams::kFlagGroupMask;
    group.muiGroupMask = kGroupCheckpointReached;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, kMsgCheckpointReached, &checkpoint);

    // Asked again because the group message has run other objects in between. A refusal now drops
    // the notice and the saves, but the checkpoint still becomes current.
    if (AskLevelSection(checkpoint) != kRefusedSection) {
        if (smbHUDEnabled)
            HUDManager::ShowHUDElement(kHudElementCheckpoint, true, true);
        // The record is handed over because smpCurrentPermanentCheckpoint still names the previous
        // checkpoint until the end of this method.
        SaveDataManager::CommitProgressionData(&checkpoint);
        if (SaveGameManager::IsAutoSave()) {
            SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
            SaveGameManager::SaveGameMgrMsgParameters request{GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, 0};
            gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
        }
    }
    smpCurrentPermanentCheckpoint = &checkpoint;
    return 1;
}

void CheckpointUtil::GetDataToSave(CheckpointUtilSaveData& data, const CheckpointRef* current)
{
    if (current == nullptr)
        return;
    // Clears entries left from an earlier use, so that unused slots hold defaults. With no current
    // record the caller's data is not touched.
    data = CheckpointUtilSaveData{};
    for (uint32_t i = 0; i < smvCheckpoints.GetCount(); ++i)
        data.mCheckpoints[i] = smvCheckpoints[i];
    data.muiLastDungeon = smLastCheckpointDungeon;
    data.muiCurrentId = current->muiCheckpointId;

    // A record whose object is not known in this run has no transform to
    // give: the respawn point kept in the player data stands for it.
    const CheckpointRef* registered = Find(current->muiCheckpointId);
    // The order matters: the handle is queried last, after the null and unresolved tests have
    // passed.
    const bool resolves = registered != nullptr && !IsUnresolved(registered) &&
                          !GLAPIGameObj::IsKilled(registered->mhCheckpoint, nullptr);
    if (!resolves) {
        const PlayerDataInfo& player = PlayerData::smPlayerInfo;
        CopyVector(data.mfPosition, player.mafRespawnPos);
        CopyVector(data.mfRight, player.mafRespawnAxes[0]);
        CopyVector(data.mfUp, player.mafRespawnAxes[1]);
        CopyVector(data.mfFront, player.mafRespawnAxes[2]);
        return;
    }
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(registered->mhCheckpoint, nullptr, &right, &up, &at, &position);
    CopyVector(data.mfPosition, position);
    CopyVector(data.mfRight, right);
    CopyVector(data.mfUp, up);
    CopyVector(data.mfFront, at);
}

void CheckpointUtil::SetLoadedData(const CheckpointUtilSaveData& data)
{
    for (const CheckpointRef& saved : data.mCheckpoints) {
        // The saved handle serves as a sign that the slot is in use. Id 0 is left out because it
        // means no checkpoint elsewhere.
        if (saved.mhCheckpoint == kNoGameObjHandle || saved.muiCheckpointId == 0)
            continue;
        CheckpointRef* registered = Find(saved.muiCheckpointId);
        if (registered == nullptr) {
            Append(saved, true);
            continue;
        }
        // The live handle stays: the saved one belongs to an earlier run.
        registered->muiRespawnValue = saved.muiRespawnValue;
        registered->muiLevelSection = saved.muiLevelSection;
        registered->mbReached = saved.mbReached;
    }
    smLastCheckpointDungeon = data.muiLastDungeon;
    // Looked up after the merge, so an id known from the save alone finds the record just
    // appended.
    smpCurrentPermanentCheckpoint = data.muiCurrentId != 0 ? Find(data.muiCurrentId) : nullptr;
    if (smpCurrentPermanentCheckpoint == nullptr)
        return;
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // If the saved transform is not finite, the player data keeps the one it has, and the respawn
    // value below is still taken over.
    if (data.HasFiniteTransform()) {
        CopyVector(player.mafRespawnPos, data.mfPosition);
        CopyVector(player.mafRespawnAxes[0], data.mfRight);
        CopyVector(player.mafRespawnAxes[1], data.mfUp);
        CopyVector(player.mafRespawnAxes[2], data.mfFront);
    }
    player.muiRespawnValue = smpCurrentPermanentCheckpoint->muiRespawnValue;
}

void CheckpointUtil::ResetAll()
{
    smvCheckpoints.Clear();
    for (bool& unresolved : smabUnresolved)
        unresolved = false;
    smpCurrentPermanentCheckpoint = nullptr;
    smLastCheckpointDungeon = kNoDungeon;
    smbHUDEnabled = false;
    smhHud = kNoGameObjHandle;
    smuiRefusedCount = 0;
}
