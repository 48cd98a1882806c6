/*
 * Takes packages through loading, preparing, activation, deactivation and unloading by keeping one
 * static record per package with a current, a wanted and a pending state. Request methods start a
 * load or unload where needed and otherwise just note the wish; each update then compares wanted
 * with current, polls the package and city APIs and moves the record on. A wish made during an
 * unload waits in the pending state until the unload is over. Progress is reported to the object
 * named in the request and to the registered listeners. The records outlive the manager object and
 * are emptied by ResetAll.
 */
#include "Gamelogic/Common/Manager/LevelManager.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Package/PKPackageInfo.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Level = LevelManager::Level;
using LevelActivationData = LevelManager::LevelActivationData;

constexpr uint32_t kUpdateState = 0;
constexpr uint32_t kStateCount = 1;
constexpr uint32_t kSlotCount = 1;
constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kPackagePausableNone = 0;
constexpr uint8_t kNoPendingState = LevelManager::LEVELSTATE_NONE;
// Stands in for a missing request: nobody to notify, no flags, default priority. It has static
// storage, so the reference from RequestOrNull stays valid after the call.
constexpr LevelActivationData kNullRequest{kNoGameObjHandle, 0, LevelManager::kDefaultPriority};

const LevelActivationData& RequestOrNull(const LevelActivationData* data)
{
    return data != nullptr ? *data : kNullRequest;
}

constexpr Level UnusedLevel()
{
    return Level{LevelManager::kNoPackage,
                 0,
                 0,
                 kNoGameObjHandle,
                 LevelManager::kDefaultPriority,
                 0,
                 LevelManager::LEVELSTATE_NONE,
                 LevelManager::LEVELSTATE_NONE,
                 0,
                 kNoPendingState};
}

// Calls fn with each dependency the package table lists for the package.
template <class Fn>
void EachDependency(uint32_t id, Fn fn)
{
    PKPackageInfo info{};
    if (!gpAPIPackage->GetInformation(id, info))
        return;
    // The reported count is clamped to the capacity of the id array, so a larger count cannot make
    // the loop read past its end.
    const uint32_t count = std::min<uint32_t>(info.uiDependencyCount, PKPackageInfo::kMaxDependencies);
    for (uint32_t i = 0; i < count; ++i)
        fn(info.auiDependencies[i]);
}

constexpr LevelManager::LevelTable UnusedTable()
{
    LevelManager::LevelTable table{};
    table.muiMarker = LevelManager::kTableMarker;
    for (Level& level : table.maLevels)
        level = UnusedLevel();
    return table;
}

} // namespace

// Built at compile time, so the table is valid before any dynamic initialiser or manager object
// runs.
constinit LevelManager::LevelTable LevelManager::smAllLevels = UnusedTable();
StaticArray<GameObjHandle, LevelManager::kMaxListeners> LevelManager::smhObjToNotify;

BaseObject* GLInstanciateLevelManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LevelManager>(args, first, second);
}

LevelManager::LevelManager(const BaseArgs* args) : BaseObject(kStateCount, args, false, kSlotCount)
{
    // The single state has just a step function, so all the work of an update happens in
    // UpdateActive.
    SetStateFn(kUpdateState, static_cast<StepFn>(&LevelManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(kUpdateState, kMainSlot);
}

void LevelManager::Init()
{
    // Only the listeners are dropped here; level records from before stay in the table until
    // ResetAll.
    smhObjToNotify.Clear();
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
}

uint32_t LevelManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAddListener: {
        if (data == nullptr)
            return 1;
        const GameObjHandle listener = *static_cast<const GameObjHandle*>(data);
        // A handle is stored at most once, so a repeated registration does not double the notices.
        // With a full list the new listener is dropped, and the message still returns 1.
        const bool known = std::find(smhObjToNotify.begin(), smhObjToNotify.end(), listener) != smhObjToNotify.end();
        if (!known && !smhObjToNotify.IsFull())
            smhObjToNotify.PushBack(listener);
        return 1;
    }
    case kMsgRemoveListener: {
        if (data == nullptr)
            return 1;
        const GameObjHandle listener = *static_cast<const GameObjHandle*>(data);
        for (uint32_t i = 0; i < smhObjToNotify.GetCount(); ++i) {
            if (smhObjToNotify[i] == listener) {
                smhObjToNotify.Erase(i);
                // One match is enough because adding rejects duplicates. Stopping here also avoids
                // going on with an index that the erase has shifted.
                break;
            }
        }
        return 1;
    }
    case kMsgIgnored:
        return 1;
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

// Forgets the records without unloading anything: packages still loaded keep their references, so
// callers must release those themselves.
void LevelManager::ResetAll()
{
    smAllLevels = UnusedTable();
    smuiCurrentLevelCount = 0;
    smhObjToNotify.Clear();
}

// Searches the used front part of the table and, if asked, appends a fresh record. Returns null
// for kNoPackage, for an unknown id without create, and for a full table. Killing a level does not
// free its record, so the table fills with every distinct id requested since the last reset.
LevelManager::Level* LevelManager::FindLevel(uint32_t id, bool create)
{
    BU_ASSERT(smuiCurrentLevelCount <= kMaxLevelsInUse, "level table overrun");
    if (id == kNoPackage)
        return nullptr;
    for (uint32_t i = 0; i < smuiCurrentLevelCount; ++i)
        if (smAllLevels.maLevels[i].muiPackageId == id)
            return &smAllLevels.maLevels[i];
    if (!create || smuiCurrentLevelCount >= kMaxLevelsInUse)
        return nullptr;
    Level& level = smAllLevels.maLevels[smuiCurrentLevelCount++];
    level = UnusedLevel();
    level.muiPackageId = id;
    return &level;
}

// Leaves the request flags alone, since the callers differ: activation keeps one masked part, a
// kill stores them all, load and prepare do not touch them.
void LevelManager::TakeRequest(Level& level, const LevelActivationData& data)
{
    level.mhNotify = GLAPIGameObj::GetGameObj(data.mhNotify, nullptr);
    level.muiPriority = data.muiPriority;
}

void LevelManager::StartLoad(Level& level)
{
    gpAPIPackage->Load(level.muiPackageId, level.muiLoadFlags, static_cast<LoadingPriorities_e>(level.muiPriority));
    level.muiCurrentState = LEVELSTATE_LOADING;
}

// Returns 1 only when this call started the load. A package that is already loaded is answered at
// once by a posted notice, and a locked record refuses the request.
uint32_t LevelManager::LoadLevel(uint32_t id, const LevelActivationData* data)
{
    Level* level = FindLevel(id, true);
    if (level == nullptr || level->muiCurrentState == LEVELSTATE_LOCKED)
        return 0;
    if (gpAPIPackage->IsLoaded(id)) {
        Post(*level, kMsgLevelLoaded);
        return 0;
    }
    TakeRequest(*level, RequestOrNull(data));
    if (level->muiCurrentState == LEVELSTATE_UNLOADING) {
        // Loaded again once the unload is over.
        level->muiPendingState = LEVELSTATE_LOADED;
        return 0;
    }
    level->muiWantedState = LEVELSTATE_LOADED;
    // The package is already on its way or further along, so a second load would take a reference
    // too many. The update finishes the wish.
    if (level->muiCurrentState != LEVELSTATE_NONE)
        return 0;
    StartLoad(*level);
    return 1;
}

uint32_t LevelManager::PrepareLevel(uint32_t id, const LevelActivationData* data)
{
    Level* level = FindLevel(id, true);
    if (level == nullptr || level->muiCurrentState == LEVELSTATE_LOCKED)
        return 0;
    if (gpAPIPackage->IsLoaded(id) && IsPackagePrepared(id)) {
        Post(*level, kMsgLevelPrepared);
        return 0;
    }
    TakeRequest(*level, RequestOrNull(data));
    if (level->muiCurrentState == LEVELSTATE_UNLOADING) {
        level->muiPendingState = LEVELSTATE_PREPARED;
        return 1;
    }
    level->muiWantedState = LEVELSTATE_PREPARED;
    // Setting PREPARING makes the update check the cities again. A record left at PREPARED would
    // equal its wish, and UpdateLevel would skip it without a notice. A running load is left alone
    // because CheckPrepared continues from it.
    if (level->muiCurrentState == LEVELSTATE_NONE)
        StartLoad(*level);
    else if (level->muiCurrentState != LEVELSTATE_LOADING)
        level->muiCurrentState = LEVELSTATE_PREPARING;
    return 1;
}

uint32_t LevelManager::ActivateLevel(uint32_t id, const LevelActivationData* data)
{
    // Looks up without creating, so a repeated request for a level already wanted or pending as
    // active ends here and does not overwrite the stored notify handle or flags.
    const Level* level = FindLevel(id, false);
    if (level != nullptr && (level->muiWantedState == LEVELSTATE_ACTIVE || level->muiPendingState == LEVELSTATE_ACTIVE))
        return 0;
    return ActivateLevelInternal(id, data, true);
}

// With load false no package reference is taken, but the record still goes to LOADING, so the
// update waits for a load started elsewhere and then activates.
uint32_t LevelManager::ActivateLevelInternal(uint32_t id, const LevelActivationData* data, bool load)
{
    Level* level = FindLevel(id, true);
    if (level == nullptr)
        return 0;
    if (gpAPIPackage->IsLoaded(id) && gpAPIPackage->IsActivated(id)) {
        level->muiCurrentState = LEVELSTATE_ACTIVE;
        return 0;
    }
    const LevelActivationData& request = RequestOrNull(data);
    // Set before the unloading branch, so the flag also holds for an activation that has to wait
    // for the unload.
    level->muiRequestFlags = request.muiFlags & kRequestKeepRenderMask;
    TakeRequest(*level, request);
    if (level->muiCurrentState == LEVELSTATE_UNLOADING) {
        level->muiPendingState = LEVELSTATE_ACTIVE;
        return 1;
    }
    level->muiWantedState = LEVELSTATE_ACTIVE;
    if (level->muiCurrentState != LEVELSTATE_NONE)
        return 1;
    if (load)
        StartLoad(*level);
    level->muiCurrentState = LEVELSTATE_LOADING;
    return 1;
}

// Records only the wish; the package is switched off in the next UpdateLevel that reaches it.
// Returns 0 for a package that is not both loaded and activated.
uint32_t LevelManager::DeactivateLevel(uint32_t id)
{
    Level* level = FindLevel(id, true);
    if (level == nullptr || level->muiWantedState == LEVELSTATE_DEACTIVATED)
        return 0;
    if (!gpAPIPackage->IsLoaded(id) || !gpAPIPackage->IsActivated(id))
        return 0;
    level->muiWantedState = LEVELSTATE_DEACTIVATED;
    return 1;
}

// Gives back the package reference and marks the record UNLOADING. The kill notice follows from
// UpdateLevel, once the package reports itself unloaded.
void LevelManager::KillLevel(uint32_t id, const LevelActivationData* data)
{
    Level* level = FindLevel(id, false);
    if (level == nullptr)
        return;
    if (level->muiWantedState == LEVELSTATE_NONE) {
        // A kill after a wish made while unloading: the unload stands.
        level->muiPendingState = kNoPendingState;
        return;
    }
    const LevelActivationData& request = RequestOrNull(data);
    TakeRequest(*level, request);
    // All flags are kept here because UpdateLevel reads kRequestWaitDependencies when it finishes
    // the unload.
    level->muiRequestFlags = request.muiFlags;
    level->muiCurrentState = LEVELSTATE_UNLOADING;
    level->muiWantedState = LEVELSTATE_NONE;
    level->muiPendingState = kNoPendingState;
    gpAPIPackage->Unload(id);
}

// Takes one extra load on a package that is already loaded or loading, balanced by the unload in
// RemoveReferenceToPermanentInGameLevel. The count never passes 1, so repeated calls add nothing.
void LevelManager::AddReferenceToPermanentInGameLevel(uint32_t id)
{
    Level* level = FindLevel(id, true);
    if (level == nullptr || level->muiPermanentCount > 0)
        return;
    if (!gpAPIPackage->IsLoaded(id) && !gpAPIPackage->IsLoading(id))
        return;
    gpAPIPackage->Load(id, level->muiLoadFlags, static_cast<LoadingPriorities_e>(level->muiPriority));
    level->muiPermanentCount = 1;
}

void LevelManager::RemoveReferenceToPermanentInGameLevel(uint32_t id)
{
    Level* level = FindLevel(id, false);
    if (level == nullptr)
        return;
    for (; level->muiPermanentCount > 0; --level->muiPermanentCount)
        gpAPIPackage->Unload(id);
}

// True when each city found among the package and its dependencies is ready, hence also for a
// package without cities. This is stricter than CheckPrepared, which can let a streaming city
// pass.
bool LevelManager::IsPackagePrepared(uint32_t id)
{
    CityMap cities;
    GetCitiesInPackageDependencies(id, cities);
    for (const CityMap::Entry& city : cities)
        if (gpAPICity->GetState(city.mValue) != kCityStateReady)
            return false;
    return true;
}

void LevelManager::GetCitiesInPackageDependencies(uint32_t id, CityMap& cities)
{
    AddCities(id, cities, 0);
}

void LevelManager::AddCities(uint32_t id, CityMap& cities, uint32_t depth)
{
    // The package itself is depth 0. The limit also ends the walk when packages depend on each
    // other in a circle.
    if (depth > kMaxDependencyDepth)
        return;
    if (gpAPICity->HasCity(id)) {
        auto entry = cities.Insert(id);
        // The insert may yield no entry, so the value is written only through a valid one. The id
        // is stored as the value because callers iterate over values.
        if (entry != cities.end())
            entry->mValue = id;
    }
    EachDependency(id, [&cities, depth](uint32_t dependency) { AddCities(dependency, cities, depth + 1); });
}

bool LevelManager::CheckNotLoadedRecursive(uint32_t id)
{
    return IsSettled(id, 0);
}

// A package is settled when it is unloaded and each dependency is either loaded or settled itself.
// For example, an unloaded package with one loaded dependency and one still unloading is not
// settled, as the second is neither. Past the depth limit the answer is true, so a circle cannot
// block forever.
bool LevelManager::IsSettled(uint32_t id, uint32_t depth)
{
    if (depth > kMaxDependencyDepth)
        return true;
    if (!gpAPIPackage->IsUnloaded(id))
        return false;
    bool settled = true;
    EachDependency(id, [&settled, depth](uint32_t dependency) {
        // EachDependency cannot be stopped early, so the flag makes the remaining calls do nothing
        // after the first failure.
        if (settled && !gpAPIPackage->IsLoaded(dependency))
            settled = IsSettled(dependency, depth + 1);
    });
    return settled;
}

void LevelManager::UpdateActive(float)
{
    UpdateLevels();
}

void LevelManager::UpdateLevels()
{
    // The count is read again on each pass, so records appended by a receiver during a notice are
    // updated in this same round.
    for (uint32_t i = 0; i < smuiCurrentLevelCount; ++i) {
        Level& level = smAllLevels.maLevels[i];
        if (level.muiPackageId == kNoPackage)
            break;
        UpdateLevel(level);
    }
}

void LevelManager::UpdateLevel(Level& level)
{
    const uint32_t id = level.muiPackageId;
    BU_ASSERT(level.muiCurrentState <= LEVELSTATE_LOCKED, "level record in a state past the state table");
    BU_ASSERT(level.muiPermanentCount <= 1, "a level holds at most one permanent reference");
    // A failed load gives its package reference back and ends as unloaded.
    if (level.muiCurrentState == LEVELSTATE_LOADING && gpAPIPackage->HasLoadFailed(id)) {
        // The next check then clears the wish, and the usual unload path reports kMsgKillLevel in
        // place of a loaded notice.
        gpAPIPackage->Unload(id);
        level.muiCurrentState = LEVELSTATE_UNLOADING;
        level.muiPendingState = kNoPendingState;
    }
    // Without a loaded package or a running load no other wish can be met. If an active level's
    // package is unloaded elsewhere, the record therefore falls back to NONE and a kill notice
    // goes out.
    if (!gpAPIPackage->IsLoaded(id) && level.muiCurrentState != LEVELSTATE_LOADING)
        level.muiWantedState = LEVELSTATE_NONE;
    if (level.muiWantedState == level.muiCurrentState || level.muiWantedState >= LEVELSTATE_LOCKED)
        return;
    switch (level.muiWantedState) {
    case LEVELSTATE_NONE: {
        if (!gpAPIPackage->IsUnloaded(id))
            return;
        // The kill is reported only when no dependency is halfway through a load or unload, for
        // requesters that need the whole tree at rest.
        if ((level.muiRequestFlags & kRequestWaitDependencies) != 0) {
            bool settled = true;
            EachDependency(id, [&settled](uint32_t dependency) {
                settled = settled && (gpAPIPackage->IsLoaded(dependency) || CheckNotLoadedRecursive(dependency));
            });
            if (!settled)
                return;
        }
        level.muiCurrentState = LEVELSTATE_NONE;
        // A wish made while unloading starts its load now, before anyone
        // hears of the unload and may ask again.
        if (level.muiPendingState != kNoPendingState) {
            // An activation asked for during the unload leaves here with wanted ACTIVE and current
            // LOADING, so the kill notice below already carries the new load's state.
            level.muiWantedState = level.muiPendingState;
            level.muiPendingState = kNoPendingState;
            StartLoad(level);
        }
        Send(level, kMsgKillLevel);
        return;
    }
    case LEVELSTATE_LOADED:
        CheckLoaded(level);
        return;
    case LEVELSTATE_PREPARED:
        CheckPrepared(level);
        return;
    // Each update takes one step. Activating from NONE goes LOADING, LOADED, then the
    // StepActivation updates; cities are waited for only if the record is in PREPARING.
    case LEVELSTATE_ACTIVE:
    case LEVELSTATE_DEACTIVATED:
        if (level.muiCurrentState == LEVELSTATE_LOADING)
            CheckLoaded(level);
        else if (level.muiCurrentState == LEVELSTATE_PREPARING)
            CheckPrepared(level);
        else if (level.muiWantedState == LEVELSTATE_ACTIVE)
            StepActivation(level);
        else {
            gpAPIPackage->Activate(id, false, false);
            level.muiCurrentState = LEVELSTATE_DEACTIVATED;
        }
        return;
    default:
        return;
    }
}

void LevelManager::CheckLoaded(Level& level)
{
    if (!gpAPIPackage->IsLoaded(level.muiPackageId))
        return;
    level.muiCurrentState = LEVELSTATE_LOADED;
    Send(level, kMsgLevelLoaded);
}

void LevelManager::CheckPrepared(Level& level)
{
    // Only the load is settled in this update; the cities are looked at from the next one on, when
    // the record is LOADED.
    if (level.muiCurrentState == LEVELSTATE_LOADING) {
        CheckLoaded(level);
        return;
    }
    CityMap cities;
    GetCitiesInPackageDependencies(level.muiPackageId, cities);
    // A streaming city holds the level back only while this busy flag is raised. With one city to
    // prepare, one streaming and one ready, notReady is 2 with the flag and 1 without. If the
    // first is streaming by the next update and the flag is down, it is 0 and the level is
    // prepared.
    const bool streaming = GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING) > 0;
    uint32_t notReady = 0;
    for (const CityMap::Entry& city : cities) {
        switch (gpAPICity->GetState(city.mValue)) {
        case kCityStateToPrepare:
            gpAPICity->Prepare(city.mValue);
            ++notReady;
            break;
        case kCityStateStreaming:
            gpAPICity->Prepare(city.mValue);
            notReady += streaming ? 1 : 0;
            break;
        // Nothing is asked of a city that is not loaded; it just keeps the level waiting.
        case kCityStateNotLoaded:
            ++notReady;
            break;
        default:
            break;
        }
    }
    if (notReady > 0) {
        level.muiCurrentState = LEVELSTATE_PREPARING;
        return;
    }
    level.muiCurrentState = LEVELSTATE_PREPARED;
    Post(level, kMsgLevelPrepared);
}

// Spreads activation over kActivationFrames updates: the package is switched on when the counter
// is 0, and ACTIVE is reported at the end. If the constant were 3, the counter would go 0 to 1, 1
// to 2, and on the third call reach 3, reset and notify.
void LevelManager::StepActivation(Level& level)
{
    const uint32_t id = level.muiPackageId;
    if (level.muiActivationCounter > kActivationFrames)
        level.muiActivationCounter = 0;
    if (level.muiActivationCounter == 0) {
        gpAPIPackage->Activate(id, true, false);
        // A package switched on during a pause has to join it. The paused bit is added to the
        // existing mask, so other pause reasons survive.
        if (GameStateManager::IsPaused() && id < kFirstUnpausedPackage)
            gpAPIPackage->Pause(id, gpAPIPackage->GetPausedMask(id) | kPausedBit);
        if ((level.muiRequestFlags & kRequestKeepRenderMask) == 0)
            gpAPIPackage->SetRenderCamMask(id, kRenderCamMaskAll);
    }
    if (++level.muiActivationCounter < kActivationFrames)
        return;
    level.muiActivationCounter = 0;
    level.muiCurrentState = LEVELSTATE_ACTIVE;
    Send(level, kMsgLevelActivated);
}

// Passes the receivers a whole record, while Post passes just the package id. The same notice can
// arrive either way, as kMsgLevelLoaded does, so muiPackageId must stay the first member for
// receivers to read the id alike. A requester that is also a listener is told twice.
void LevelManager::Send(const Level& level, uint32_t notice)
{
    // Copied: a receiver may ask for new levels, which writes the table.
    Level record = level;
    if (level.mhNotify != kNoGameObjHandle)
        gpAPILogic->SendMessage(level.mhNotify, nullptr, notice, &record);
    for (uint32_t i = 0; i < smhObjToNotify.GetCount(); ++i)
        gpAPILogic->SendMessage(smhObjToNotify[i], nullptr, notice, &record);
}

// Used where a request is answered from inside the caller's own call, and for the prepared notice.
void LevelManager::Post(const Level& level, uint32_t notice)
{
    const uint32_t id = level.muiPackageId;
    if (level.mhNotify != kNoGameObjHandle)
        gpAPILogic->PostMessage(level.mhNotify, nullptr, notice, &id, sizeof(id), ENGINE_STATE_CURRENT_PHASE);
    for (uint32_t i = 0; i < smhObjToNotify.GetCount(); ++i)
        gpAPILogic->PostMessage(smhObjToNotify[i], nullptr, notice, &id, sizeof(id), ENGINE_STATE_CURRENT_PHASE);
}
