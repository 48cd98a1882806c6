/*
 * Moves the game from one streamed section, a list of packages, to another. SetCurrentSection
 * drops packages the new section does not list, then takes the required ones through loading,
 * preparing and activating by asking LevelManager. Each phase has a pending counter: requests
 * raise it, notices arriving in HandleMessage lower it, and the notice that brings it to zero
 * starts the next phase. When nothing is left to wait for, SectionReady lowers the busy flag and
 * posts a delayed report, on which the section's controller is told and the deferred packages are
 * loaded. muiCurrent and muiPrevious are rows of mSections, and a row outside the table means
 * there is no such section.
 */
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Package/PKPackageInfo.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

GameObjHandle LevelStreamingManager::smhLevelStreamingManager = kNoGameObjHandle;

BaseObject* GLInstanciateLevelStreamingManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LevelStreamingManager>(args, first, second);
}

// Returns the index of the first entry with this package id, or -1. The index holds only until the
// list changes, since temporary packages are added to and erased from the same list.
int32_t StreamedSection::Find(uint32_t package) const
{
    for (uint32_t i = 0; i < mPackages.GetCount(); ++i)
        if (mPackages[i].muiPackageId == package)
            return static_cast<int32_t>(i);
    return -1;
}

namespace {
constexpr uint32_t kStateNoState = 1;
const LevelManager::LevelActivationData MakeRequest(GameObjHandle notify, uint32_t flags, uint8_t priority)
{
    return LevelManager::LevelActivationData{notify, flags, priority};
}
} // namespace

LevelStreamingManager::LevelStreamingManager(const BaseArgs* args) : BaseLogic(kStateNoState, args)
{
    // Without the game object API mhSelf keeps its initial value, and that value is what gets
    // published in the static handle.
    if (gpAPIGameObj != nullptr && gpAPIGameObj->GetGameObj != nullptr)
        mhSelf = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    smhLevelStreamingManager = mhSelf;
}

LevelStreamingManager::~LevelStreamingManager()
{
    // A section change may still be under way here. Its busy flag was added under a key this
    // object holds, so it has to be given back before the object goes.
    LowerBusy();
    smhLevelStreamingManager = kNoGameObjHandle;
    mSections.Clear();
}

void LevelStreamingManager::Init()
{
    muiCurrent = kNoSection;
    muiPrevious = kNoSection;
    muiPendingLoads = muiPendingPrepares = muiPendingActivations = muiPendingUnloads = 0;
}

// --- Table ---------------------------------------------------------------------------

// The record is copied element by element: its package list keeps its own
// storage.
bool LevelStreamingManager::AddSection(const StreamedSection& section)
{
    // Both ids are reserved as "none" markers, so a section carrying one could not be told from a
    // missing one.
    if (section.muiSectionId == kNoPackageId || section.muiSectionId == kNoSectionId)
        return false;
    // An empty section is refused, as is one with more than kMaxDeclaredPackages entries. The
    // capacity of the package list itself is tested separately, when AddTemporaryPackage appends
    // to it.
    const uint32_t count = section.mPackages.GetCount();
    if (count == 0 || count > kMaxDeclaredPackages || mSections.IsFull())
        return false;
    mSections.PushBack(section);
    return true;
}

// Returns the table row of a section id, or -1. Should two rows carry the same id, the first one
// is found.
int32_t LevelStreamingManager::FindIndex(uint32_t section) const
{
    for (uint32_t i = 0; i < mSections.GetCount(); ++i)
        if (mSections[i].muiSectionId == section)
            return static_cast<int32_t>(i);
    return -1;
}

const StreamedSection* LevelStreamingManager::FindSection(uint32_t section) const
{
    const int32_t index = FindIndex(section);
    return index >= 0 ? &mSections[static_cast<uint32_t>(index)] : nullptr;
}

uint32_t LevelStreamingManager::GetCurrentSectionId() const
{
    return muiCurrent < mSections.GetCount() ? mSections[muiCurrent].muiSectionId : kSectionNotStreamed;
}

// Reduces LevelManager's record states to the few a section change cares about. A package without
// a record, and one that is loading, preparing, unloading, deactivated or locked, is reported as
// not ready, so CheckRequiredLoad asks for it again. kPackageStateNone is kept for the reserved id
// and means an entry that can never load.
uint32_t LevelStreamingManager::GetPackageState(uint32_t package)
{
    if (package == kNoPackageId)
        return kPackageStateNone;
    const LevelManager::Level* level = LevelManager::FindLevel(package, false);
    if (level == nullptr)
        return kPackageStateNotReady;
    switch (level->muiCurrentState) {
    case LevelManager::LEVELSTATE_ACTIVE:
        return kPackageStateActive;
    case LevelManager::LEVELSTATE_LOADED:
        return kPackageStateLoaded;
    case LevelManager::LEVELSTATE_PREPARED:
        return kPackageStatePrepared;
    default:
        return kPackageStateNotReady;
    }
}

// --- Messages --------------------------------------------------------------------------

uint32_t LevelStreamingManager::HandleMessage(uint32_t id, void* data)
{
    uint32_t value = 0;
    // These messages carry a package id, section id or controller hash in their first four bytes,
    // whether data points to a bare number or to a whole LevelManager::Level. Copying just those
    // bytes serves both forms. Without data the value stays 0. Messages with a record of their own
    // are left out and cast in their case.
    if (data != nullptr &&
        (id == LevelManager::kMsgLevelLoaded || id == LevelManager::kMsgLevelPrepared ||
         id == LevelManager::kMsgLevelActivated || id == LevelManager::kMsgKillLevel || id == kMsgActivateOnRequest ||
         id == kMsgActivatePackage || id == kMsgDeactivatePackage || id == kMsgPackageActivated ||
         id == kMsgRegisterController || id == kMsgUnregisterController))
        std::memcpy(&value, data, sizeof(value)); // a level record starts with its package id
    switch (id) {
    case kMsgAddSection:
        return data != nullptr && AddSection(*static_cast<const StreamedSection*>(data)) ? 1 : 0;
    case kMsgSetCurrentSection: {
        const auto* request = static_cast<const SetCurrentSection_MsgData*>(data);
        return SetCurrentSection(request->muiSection, request->muiFlags) ? 1 : 0;
    }
    case LevelManager::kMsgLevelLoaded:
        ManageLoadedPackage(value);
        return 1;
    case LevelManager::kMsgLevelPrepared:
        ManagePreparedPackage(value);
        return 1;
    case LevelManager::kMsgLevelActivated:
        OnActivated();
        return 1;
    case LevelManager::kMsgKillLevel:
        OnUnloaded(value);
        return 1;
    case kMsgReadyReport:
        ReadyReport();
        return 1;
    // The query messages return 1 for "handled". The answer itself is written back into the
    // caller's record, so data must point to one.
    case kMsgIsSectionReadyEx: {
        auto* query = static_cast<SectionAnswer_MsgData*>(data);
        query->mucAnswer = IsSectionReadyEx(query->muiSection) ? 1 : 0;
        return 1;
    }
    case kMsgIsSectionPrepared: {
        auto* query = static_cast<SectionAnswer_MsgData*>(data);
        query->mucAnswer = IsSectionPrepared(query->muiSection) ? 1 : 0;
        return 1;
    }
    case kMsgGetSection: {
        auto* query = static_cast<SectionPointer_MsgData*>(data);
        query->mpSection = FindSection(query->muiSection);
        return 1;
    }
    case kMsgGetStreamedSection: {
        auto* query = static_cast<SectionPointerOut_MsgData*>(data);
        query->mpSection = query->muiSection == kSectionNotStreamed ? nullptr : FindSection(query->muiSection);
        return 1;
    }
    case kMsgGetCurrentSection:
        *static_cast<uint32_t*>(data) = GetCurrentSectionId();
        return 1;
    // Here the value is a section id, and that section need not be the current one. An unknown id
    // still counts as handled.
    case kMsgActivateOnRequest: {
        const int32_t row = FindIndex(value);
        if (row < 0)
            return 1;
        for (const StreamedSection::Package& entry : mSections[static_cast<uint32_t>(row)].mPackages)
            if ((entry.muiFlags & StreamedSection::kFlagActivateOnRequest) != 0) {
                const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
                LevelManager::ActivateLevel(entry.muiPackageId, &request);
            }
        return 1;
    }
    case kMsgActivatePackage: {
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::ActivateLevel(value, &request);
        return 1;
    }
    case kMsgDeactivatePackage:
        LevelManager::DeactivateLevel(value);
        return 1;
    // ManagePreparedPackage posts this to the manager itself after activating a deferred package.
    // By the time it arrives another section may be current, and then that section's controller
    // gets the notice.
    case kMsgPackageActivated:
        if (muiCurrent < mSections.GetCount())
            SendToController(muiCurrent, kMsgPackageReady, value);
        return 1;
    // Registering resolves the hash to a handle, while unregistering stores the null handle. The
    // loop stops at the first section with this hash. This fills mhController, which the next-city
    // query reads, and not mhDeclaringController, to which section notices are sent.
    case kMsgRegisterController:
    case kMsgUnregisterController: {
        const GameObjHandle controller = id == kMsgRegisterController && gpAPIGameObj != nullptr
                                             ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, value)
                                             : kNoGameObjHandle;
        for (StreamedSection& section : mSections)
            if (section.muiControllerHash == value) {
                section.mhController = controller;
                break;
            }
        return 1;
    }
    case kMsgIsControllerOfNextCitySection: {
        auto* query = static_cast<NextCitySection_MsgData*>(data);
        query->mucAnswer = IsControllerOfNextCitySection_Internal(query->mhObject) ? 1 : 0;
        return 1;
    }
    case kMsgGetDataToSave:
        static_cast<LevelStreamingManagerSaveData*>(data)->muiSavedSection = smuiSavedSectionIndex;
        return 1;
    case kMsgSetLoadedData:
        smuiSavedSectionIndex = static_cast<const LevelStreamingManagerSaveData*>(data)->muiSavedSection;
        return 1;
    // Leaves the pending counters as they are, unlike kMsgClearAll. With no current section, a
    // package that reports loaded or prepared afterwards is killed.
    case kMsgForgetSections:
        muiCurrent = muiPrevious = kNoSection;
        return 1;
    case kMsgClearAll:
        muiCurrent = muiPrevious = kNoSection;
        muiPendingLoads = muiPendingPrepares = muiPendingActivations = muiPendingUnloads = 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// --- Section change -----------------------------------------------------------------

bool LevelStreamingManager::SetCurrentSection(uint32_t section, uint32_t flags)
{
    // Mapping comes before the lookup because the replacement is the section that must be in the
    // table. It may also set a checkpoint, even when the lookup then fails.
    section = ApplyMapping(section);
    const int32_t found = FindIndex(section);
    if (found < 0)
        return false; // the caller must not wait for a ready report
    const uint32_t index = static_cast<uint32_t>(found);
    const uint32_t previous = muiCurrent;
    muiPrevious = muiCurrent;
    muiCurrent = index;
    // The counters belong to one section change. Counts left from an earlier change would make
    // this one wait for notices that no longer concern it.
    muiPendingLoads = muiPendingPrepares = muiPendingActivations = muiPendingUnloads = 0;
    // A reload unloads the section's own packages first. Loading starts again in OnUnloaded, once
    // the last expected unload has been reported, so no load check is made here.
    if ((flags & kSectionFlagReload) != 0) {
        StopCurrentLevel();
        CheckRequiredReload(flags);
    } else {
        if (index == previous)
            return true;
        // Taken before KillUnusedPackages, which also removes temporary entries from the section
        // being left and so can shorten its list.
        const uint32_t before = previous < mSections.GetCount() ? mSections[previous].mPackages.GetCount() : 0;
        const uint32_t killed = KillUnusedPackages(previous, index);
        if (previous < mSections.GetCount() && killed >= mSections[previous].mPackages.GetCount() && before > 0)
            StopCurrentLevel();
        // Packages missing from the new section were killed just above. This step handles the ones
        // both sections list.
        DeactivateActivatedPackages(previous, index);
        // If everything required is already there, the change runs straight through to
        // SectionReady. Otherwise the notices carry it on: ManageLoadedPackage, then
        // ManagePreparedPackage, then OnActivated.
        const bool loaded = CheckRequiredLoad(flags);
        if (loaded && CheckRequiredPrepare()) {
            ActivatePackages(index, false);
            if (muiPendingActivations == 0)
                SectionReady();
        }
    }
    // Sent at once, whereas SectionReady only posts its report with a delay. The controller
    // therefore hears that its section is current before it hears that it is ready.
    SendSectionToController(index, kMsgCurrentLevelSection);
    return true;
}

// Requests the required packages that are not ready and returns true when there is nothing to wait
// for. With four entries, one deferred, two active and one without a record, the counter becomes 1
// and the result is false. Deferred entries never hold a section up.
bool LevelStreamingManager::CheckRequiredLoad(uint32_t flags)
{
    BU_ASSERT(muiCurrent < mSections.GetCount(), "no current section");
    for (const StreamedSection::Package& entry : mSections[muiCurrent].mPackages) {
        if ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0)
            continue;
        const uint32_t state = GetPackageState(entry.muiPackageId);
        // A required entry with the reserved id can never be loaded, so the engine is asked to
        // quit instead of waiting for a notice that cannot come.
        if (state == kPackageStateNone) {
            if (gpAPIEngine != nullptr)
                gpAPIEngine->Quit();
            continue;
        }
        if (state != kPackageStateNotReady)
            continue;
        // Raised before the request, so a loaded notice delivered during LoadLevel already finds
        // itself counted.
        ++muiPendingLoads;
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        // The busy flag goes up only when LoadLevel reports that it started a package load, and
        // never for a quiet change. The counter is raised in either case.
        if (LevelManager::LoadLevel(entry.muiPackageId, &request) != 0 && (flags & kSectionFlagQuiet) == 0)
            RaiseBusy();
    }
    return muiPendingLoads == 0;
}

// Asks for preparation of the required packages that are not ready. Loaded, prepared and active
// packages pass, so right after a CheckRequiredLoad that returned true there is usually nothing to
// request.
bool LevelStreamingManager::CheckRequiredPrepare()
{
    BU_ASSERT(muiCurrent < mSections.GetCount(), "no current section");
    for (const StreamedSection::Package& entry : mSections[muiCurrent].mPackages) {
        if ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0 ||
            GetPackageState(entry.muiPackageId) != kPackageStateNotReady)
            continue;
        ++muiPendingPrepares;
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::PrepareLevel(entry.muiPackageId, &request);
    }
    return muiPendingPrepares == 0;
}

// Kills the packages of the section being left that the new one does not list, and returns how
// many. It also strips the left section of its temporary entries, so that it is back to its
// declared list when entered again.
uint32_t LevelStreamingManager::KillUnusedPackages(uint32_t previous, uint32_t current)
{
    if (previous >= mSections.GetCount() || previous == current)
        return 0;
    // The permanent references are given up before the kills, because a package still held by one
    // would not unload.
    if (const LevelUtil::PermanentPackages* permanent = LevelUtil::GetPermanentPackageList())
        for (unsigned i = 0; i < permanent->maPackages.GetCount(*permanent); ++i)
            LevelManager::RemoveReferenceToPermanentInGameLevel(permanent->maPackages.Get(i));
    StreamedSection& left = mSections[previous];
    uint32_t killed = 0;
    // Walking backwards makes removal by swapping safe: the entry moved into the gap comes from
    // the end and has been visited. With A, B, C and B temporary, C is handled first, then B's
    // slot takes C and the list is A, C, then A follows. The entry is copied because its slot may
    // be overwritten.
    for (uint32_t i = left.mPackages.GetCount(); i-- > 0;) {
        const StreamedSection::Package entry = left.mPackages[i];
        if (current < mSections.GetCount() && mSections[current].Find(entry.muiPackageId) < 0) {
            const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
            LevelManager::KillLevel(entry.muiPackageId, &request);
            ++killed;
        }
        // Also applies to a temporary package that the new section lists itself: it is not killed,
        // but its entry here still goes.
        if ((entry.muiFlags & StreamedSection::kFlagTemporary) != 0) {
            left.mPackages[i] = left.mPackages[left.mPackages.GetCount() - 1];
            left.mPackages.Erase(left.mPackages.GetCount() - 1);
        }
    }
    return killed;
}

// Deactivates packages that stay loaded across the change but lose their activation: the left
// section activates them with itself, the new one lists them without that flag. If both sections
// set the flag the package simply stays active.
void LevelStreamingManager::DeactivateActivatedPackages(uint32_t previous, uint32_t current)
{
    if (previous >= mSections.GetCount() || current >= mSections.GetCount())
        return;
    for (const StreamedSection::Package& entry : mSections[previous].mPackages) {
        const int32_t kept = mSections[current].Find(entry.muiPackageId);
        if (kept < 0 || (entry.muiFlags & StreamedSection::kFlagActivateWithSection) == 0)
            continue;
        if ((mSections[current].mPackages[static_cast<uint32_t>(kept)].muiFlags &
             StreamedSection::kFlagActivateWithSection) == 0)
            LevelManager::DeactivateLevel(entry.muiPackageId);
    }
}

// Activates the entries that come up with their section, from either the required or the deferred
// group, skipping those already active. Only required ones are counted, so after a call with
// deferred false a counter of zero means the section has nothing left to wait for.
void LevelStreamingManager::ActivatePackages(uint32_t row, bool deferred)
{
    BU_ASSERT(row < mSections.GetCount(), "section row out of the table");
    for (const StreamedSection::Package& entry : mSections[row].mPackages) {
        if ((entry.muiFlags & StreamedSection::kFlagActivateWithSection) == 0 ||
            ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0) != deferred ||
            GetPackageState(entry.muiPackageId) == kPackageStateActive)
            continue;
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::ActivateLevel(entry.muiPackageId, &request);
        if (!deferred)
            ++muiPendingActivations;
    }
}

// Requests a load for one group of entries without touching muiPendingLoads. Deferred packages go
// out at their own priority, and their notices are told apart by the entry's flag.
void LevelStreamingManager::LoadPackages(uint32_t row, bool deferred)
{
    BU_ASSERT(row < mSections.GetCount(), "section row out of the table");
    for (const StreamedSection::Package& entry : mSections[row].mPackages) {
        if (((entry.muiFlags & StreamedSection::kFlagDeferred) != 0) != deferred)
            continue;
        const LevelManager::LevelActivationData request =
            MakeRequest(mhSelf, 0, deferred ? kPriorityDeferred : kPriorityRequired);
        LevelManager::LoadLevel(entry.muiPackageId, &request);
    }
}

// A counter only counts down notices it waits for: a late notice from a
// section already left must not wrap it.
void LevelStreamingManager::Decrement(uint32_t& counter)
{
    if (counter > 0)
        --counter;
}

void LevelStreamingManager::ManageLoadedPackage(uint32_t package)
{
    const int32_t at = muiCurrent < mSections.GetCount() ? mSections[muiCurrent].Find(package) : -1;
    // The package belongs to a section already left, or there is no current section. Nothing here
    // would use it, so it is dropped instead of staying in memory.
    if (at < 0) {
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::KillLevel(package, &request);
        return;
    }
    const StreamedSection::Package& entry = mSections[muiCurrent].mPackages[static_cast<uint32_t>(at)];
    if ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0) {
        // Deferred packages are prepared only while no required load is outstanding, so they do
        // not compete with what the section is waiting for.
        if (muiPendingLoads == 0) {
            const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityDeferred);
            LevelManager::PrepareLevel(package, &request);
        }
        return;
    }
    if (muiPendingLoads == 0)
        return; // not a load this manager waits for
    // The last required load moves the whole section on. With three required packages, one of them
    // loaded beforehand, two notices bring the counter from 2 to 0, and then all three are asked
    // to prepare, so three prepared notices are awaited.
    if (--muiPendingLoads != 0)
        return;
    for (const StreamedSection::Package& required : mSections[muiCurrent].mPackages) {
        if ((required.muiFlags & StreamedSection::kFlagDeferred) != 0)
            continue;
        ++muiPendingPrepares;
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::PrepareLevel(required.muiPackageId, &request);
    }
    if (muiPendingPrepares == 0) {
        ActivatePackages(muiCurrent, false);
        if (muiPendingActivations == 0)
            SectionReady();
    }
}

void LevelStreamingManager::ManagePreparedPackage(uint32_t package)
{
    const int32_t at = muiCurrent < mSections.GetCount() ? mSections[muiCurrent].Find(package) : -1;
    if (at < 0) {
        const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityRequired);
        LevelManager::KillLevel(package, &request);
        return;
    }
    const StreamedSection::Package& entry = mSections[muiCurrent].mPackages[static_cast<uint32_t>(at)];
    if ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0) {
        // A deferred package that activates with its section does so as soon as it is prepared,
        // outside the pending counters. The delayed message to this object, carrying the package
        // id, is what later tells the controller about it.
        if ((entry.muiFlags & StreamedSection::kFlagActivateWithSection) != 0 && muiPendingLoads == 0) {
            const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityDeferred);
            LevelManager::ActivateLevel(package, &request);
            if (gpAPILogic != nullptr)
                gpAPILogic->PostDelayedMessage(mhSelf, nullptr, kMsgPackageActivated, &package, sizeof(package),
                                               kReadyDelayFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
        }
        return;
    }
    if (muiPendingPrepares == 0)
        return;
    if (--muiPendingPrepares != 0)
        return;
    // The last required package is prepared. The required group is activated and the deferred
    // group starts loading. SectionReady is called here only if no activation was requested,
    // otherwise OnActivated calls it.
    ActivatePackages(muiCurrent, false);
    LoadPackages(muiCurrent, true);
    if (muiPendingActivations == 0)
        SectionReady();
}

// Counts an activation without looking at which package it was. Notices arriving while none is
// expected are ignored, which keeps the unsigned counter from wrapping.
void LevelStreamingManager::OnActivated()
{
    if (muiPendingActivations == 0)
        return;
    if (--muiPendingActivations == 0)
        SectionReady();
}

void LevelStreamingManager::OnUnloaded(uint32_t)
{
    if (muiPendingUnloads == 0)
        return;
    if (--muiPendingUnloads != 0 || muiCurrent >= mSections.GetCount())
        return;
    // The last unload of a reload is over, so the section is loaded like a new one. Quiet is
    // passed because CheckRequiredReload has already raised the busy flag if the reload wanted
    // one, and it stays up until SectionReady.
    if (CheckRequiredLoad(kSectionFlagQuiet) && CheckRequiredPrepare()) {
        ActivatePackages(muiCurrent, false);
        if (muiPendingActivations == 0)
            SectionReady();
    }
}

void LevelStreamingManager::CheckRequiredReload(uint32_t flags)
{
    BU_ASSERT(muiCurrent < mSections.GetCount(), "no current section");
    // Must come before the loop, which leaves out packages that have a permanent reference.
    AddReferenceToPermanentInGameLevels();
    for (const StreamedSection::Package& entry : mSections[muiCurrent].mPackages) {
        const LevelManager::Level* level = LevelManager::FindLevel(entry.muiPackageId, false);
        // A package held by its permanent reference never reports unloaded:
        // it stays as it is instead of holding the reload up for ever.
        if (level == nullptr || level->muiCurrentState == LevelManager::LEVELSTATE_LOCKED ||
            level->muiPermanentCount > 0)
            continue;
        // Counts one unload notice per killed package. Packages without a record were skipped
        // above, as nothing would ever report them unloaded.
        ++muiPendingUnloads;
        const LevelManager::LevelActivationData request =
            MakeRequest(mhSelf, LevelManager::kRequestWaitDependencies, kPriorityRequired);
        LevelManager::KillLevel(entry.muiPackageId, &request);
        // A quiet reload skips the loading screen message too, even if
        // kSectionFlagTellLoadingScreen is set.
        if ((flags & kSectionFlagQuiet) != 0)
            continue;
        RaiseBusy();
        if ((flags & kSectionFlagTellLoadingScreen) != 0 && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(GameStateManager::smuiLoadingScreenId, nullptr, kMsgLoadingScreenUnload, nullptr);
    }
}

// Takes one reference for each permanent package that the current section needs, either listed
// directly or as a dependency of a listed package. The inner loop stops at the first match, so a
// package needed by several entries is still referenced once per call. KillUnusedPackages releases
// these references when a section is left.
void LevelStreamingManager::AddReferenceToPermanentInGameLevels()
{
    const LevelUtil::PermanentPackages* permanent = LevelUtil::GetPermanentPackageList();
    if (permanent == nullptr || muiCurrent >= mSections.GetCount())
        return;
    for (unsigned i = 0; i < permanent->maPackages.GetCount(*permanent); ++i) {
        const uint32_t package = permanent->maPackages.Get(i);
        for (const StreamedSection::Package& entry : mSections[muiCurrent].mPackages) {
            if (entry.muiPackageId == kIgnoredPackageId)
                continue;
            if (package == entry.muiPackageId || IsPackageInParentOfPackage(package, entry.muiPackageId, 0)) {
                LevelManager::AddReferenceToPermanentInGameLevel(package);
                break;
            }
        }
    }
}

// True when package is a dependency of parent at any depth.
bool LevelStreamingManager::IsPackageInParentOfPackage(uint32_t package, uint32_t parent, uint32_t depth)
{
    // The depth limit ends the walk if package data contains a cycle. Starting at depth 0,
    // dependencies up to 16 levels below the parent are compared. The parent itself is not, which
    // is why the caller tests for equality separately.
    if (depth >= LevelManager::kMaxDependencyDepth || gpAPIPackage == nullptr)
        return false;
    PKPackageInfo info{};
    if (!gpAPIPackage->GetInformation(parent, info))
        return false;
    // The count comes from package data, so it is limited to the size of the dependency array.
    const uint32_t count = info.uiDependencyCount < PKPackageInfo::kMaxDependencies ? info.uiDependencyCount
                                                                                    : PKPackageInfo::kMaxDependencies;
    for (uint32_t i = 0; i < count; ++i)
        if (info.auiDependencies[i] == package ||
            IsPackageInParentOfPackage(package, info.auiDependencies[i], depth + 1))
            return true;
    return false;
}

// Ends the waiting phase. The report is posted to this object instead of being handled at once,
// and it carries no section id: ReadyReport speaks for whichever section is current when it
// arrives.
void LevelStreamingManager::SectionReady()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostDelayedMessage(mhSelf, nullptr, kMsgReadyReport, nullptr, 0, kReadyDelayFrames,
                                       MSG_TIME_DELAY_SCALED_FRAME_TIME, kSmallestDelay, 0);
    LowerBusy();
}

void LevelStreamingManager::ReadyReport()
{
    if (muiCurrent >= mSections.GetCount())
        return;
    SendSectionToController(muiCurrent, kMsgSectionReady);
    // For a section whose packages were all there already, this is the first request for its
    // deferred packages. On the path through ManagePreparedPackage they were requested before.
    LoadPackages(muiCurrent, true);
}

// Looks at required entries only, and loaded is enough: neither preparation nor activation is
// checked. An unknown section is not ready.
bool LevelStreamingManager::IsSectionReadyEx(uint32_t section) const
{
    const StreamedSection* found = FindSection(section);
    if (found == nullptr)
        return false;
    for (const StreamedSection::Package& entry : found->mPackages) {
        if ((entry.muiFlags & StreamedSection::kFlagDeferred) != 0)
            continue;
        const uint32_t state = GetPackageState(entry.muiPackageId);
        if (state == kPackageStateNone && gpAPIEngine != nullptr)
            gpAPIEngine->Quit();
        if (state == kPackageStateNotReady)
            return false;
    }
    return true;
}

// Stricter than IsSectionReadyEx: deferred entries count too, and an entry that activates with its
// section must be active. Other entries may be merely loaded, provided LevelManager reports the
// package as prepared.
bool LevelStreamingManager::IsSectionPrepared(uint32_t section) const
{
    const StreamedSection* found = FindSection(section);
    if (found == nullptr)
        return false;
    for (const StreamedSection::Package& entry : found->mPackages) {
        const uint32_t state = GetPackageState(entry.muiPackageId);
        const uint32_t least = (entry.muiFlags & StreamedSection::kFlagActivateWithSection) != 0 ? kPackageStateActive
                                                                                                 : kPackageStateLoaded;
        // This comparison relies on the numeric order of the kPackageState values, so they must
        // keep rising from not ready through loaded to active.
        if (state < least)
            return false;
        if (state == kPackageStateLoaded && !LevelManager::IsPackagePrepared(entry.muiPackageId))
            return false;
    }
    return true;
}

// Shuts down what is running in the level being left: two objects found by hash, time scale
// changes, subtitles, the hero if there is one, and audio cues. It runs on a reload, or when a
// change has killed the packages of the left section.
void LevelStreamingManager::StopCurrentLevel()
{
    if (gpAPILogic != nullptr && gpAPIGameObj != nullptr) {
        gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kStopPlainObject), nullptr,
                                kMsgSetInactive, nullptr);
        uint8_t off = 0;
        gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kStop3DObject), nullptr, kMsgActivate,
                                &off);
        gpAPILogic->PostMessage(TimeScaleManager::smhTimeScaleManager, nullptr, TimeScaleManager::kMsgCancelAll,
                                nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSubtitleObject), nullptr,
                                kMsgSubtitleStop, nullptr);
    }
    if (PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        GameManager::Despawn(0);
    if (spHooks != nullptr)
        spHooks->StopCurrentLevel();
    AudioUtil::ResetAllCues();
}

// Holds at most one busy flag however many packages are loading. If three loads start, the first
// call adds the flag, the other two return, and a single LowerBusy removes it.
void LevelStreamingManager::RaiseBusy()
{
    if (mbBusy)
        return;
    muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_LEVELSTREAMING);
    mbBusy = true;
}

void LevelStreamingManager::LowerBusy()
{
    if (!mbBusy)
        return;
    GameStateManager::RemoveBusyFlag(muiBusyKey);
    mbBusy = false;
}

void LevelStreamingManager::SendToController(uint32_t row, uint32_t id, uint32_t value)
{
    BU_ASSERT(row < mSections.GetCount(), "section row out of the table");
    // The receiver gets the address of this function's parameter, so it has to read the value
    // during the call and must not keep the pointer.
    if (gpAPILogic != nullptr && mSections[row].mhDeclaringController != kNoGameObjHandle)
        gpAPILogic->SendMessage(mSections[row].mhDeclaringController, nullptr, id, &value);
}

// --- Actions ------------------------------------------------------------------------------

uint32_t LevelStreamingManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    const uint32_t value = action->ReadField<uint32_t>(kActionValueOffset, 0);
    switch (action->muiTypeId) {
    // The action counts as handled whether or not the package could be added.
    case kActionAddTemporary:
        AddTemporaryPackage(value);
        return 1;
    case kActionRemoveTemporary:
        RemoveTemporaryPackage(value);
        return 1;
    case kActionSaveSection:
        return SaveSection(value, action->ReadField<uint32_t>(kActionSecondValueOffset, kNoObjectHash));
    case kActionGoToSection:
        return GoToSection(value);
    default:
        return BaseLogic::HandleAction(context);
    }
}

// Adds a package to the current section for as long as that section stays current. A package
// already listed, or a full list, is refused before anything is requested.
bool LevelStreamingManager::AddTemporaryPackage(uint32_t package)
{
    if (package == kNoPackageId || muiCurrent >= mSections.GetCount())
        return false;
    StreamedSection& section = mSections[muiCurrent];
    if (section.Find(package) >= 0 || section.mPackages.IsFull())
        return false;
    const LevelManager::LevelActivationData request = MakeRequest(mhSelf, 0, kPriorityDeferred);
    LevelManager::ActivateLevel(package, &request);
    // The entry is what makes the package known: without it, ManageLoadedPackage would treat its
    // loaded notice as a stray and kill it.
    section.mPackages.PushBack({package, kTemporaryFlags});
    return true;
}

bool LevelStreamingManager::RemoveTemporaryPackage(uint32_t package)
{
    if (muiCurrent >= mSections.GetCount())
        return false;
    StreamedSection& section = mSections[muiCurrent];
    const int32_t at = section.Find(package);
    // Only entries added temporarily may be removed, so packages declared with the section cannot
    // be taken out this way.
    if (at < 0 || (section.mPackages[static_cast<uint32_t>(at)].muiFlags & StreamedSection::kFlagTemporary) == 0)
        return false;
    section.mPackages.Erase(static_cast<uint32_t>(at));
    LevelManager::DeactivateLevel(package);
    return true;
}

// Returns the replacement for a mapped section, or the id unchanged. For a mapped one it also sets
// the checkpoint as a side effect, so calling it is more than a lookup.
uint32_t LevelStreamingManager::ApplyMapping(uint32_t section)
{
    const LevelUtil::Mapping* mapping = LevelUtil::FindMapping(section);
    if (mapping == nullptr)
        return section;
    GameManager::SetCheckpointSectionIndex(mapping->muiReplacement, mapping->muiCheckpoint);
    return mapping->muiReplacement;
}

// Remembers the section to return to, by default the current one. If an object is named and found,
// its transform also becomes the overriding checkpoint position. A hash that finds no object still
// saves the section alone.
uint32_t LevelStreamingManager::SaveSection(uint32_t section, uint32_t objectHash)
{
    if (section == kSectionNotStreamed)
        section = GetCurrentSectionId();
    if (section == kSectionNotStreamed)
        return 0;
    const GameObjHandle object = objectHash != kNoObjectHash && gpAPIGameObj != nullptr
                                     ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectHash)
                                     : kNoGameObjHandle;
    if (object == kNoGameObjHandle) {
        smuiSavedSectionIndex = section;
        return 1;
    }
    if (LevelUtil::GetLevelTable() == nullptr)
        return 0;
    if (const LevelUtil::LevelGroup* group = LevelUtil::FindGroupFromSection(section)) {
        GameManager::smuiCheckpointIndexToOvewrite = group->muiEntryCheckpoint;
        BUVector3 rows[4];
        GLAPIGameObj::GetPos(object, nullptr, &rows[0], &rows[1], &rows[2], &rows[3]);
        BXMatrix4& matrix = GameManager::smMatCheckpointOverwritePos;
        for (int row = 0; row < 4; ++row)
            matrix.SetRow(row, rows[row]);
        // The rows are three-component vectors and the fourth holds the position, so the
        // homogeneous corner element is set to 1 by hand.
        matrix.m[3][3] = 1.0f;
    }
    smuiSavedSectionIndex = section;
    return 1;
}

// Fills muiSection of the global-scope record, while the kMsgGetDataToSave case fills
// muiSavedSection of its own. Both take their value from the same static.
void LevelStreamingManager::GetDataToSave(::LevelStreamingManagerSaveData& data)
{
    data.muiSection = smuiSavedSectionIndex;
}

void LevelStreamingManager::SetLoadedData(const ::LevelStreamingManagerSaveData& data)
{
    smuiSavedSectionIndex = data.muiSection;
}

// Goes to a section given by id, or to the previous or saved one by a special value. Moving to
// another game level also picks the checkpoint to arrive at. A result of 0 means no section change
// was requested.
uint32_t LevelStreamingManager::GoToSection(uint32_t value)
{
    uint32_t section = ApplyMapping(value);
    if (value == kSectionPrevious) {
        if (muiPrevious >= mSections.GetCount())
            return 0;
        section = mSections[muiPrevious].muiSectionId;
    } else if (value == kSectionSaved) {
        section = smuiSavedSectionIndex;
    }
    if (section == kSectionNotStreamed)
        return 0;
    const uint32_t level = LevelUtil::FindGameLevelFromSection(section);
    // Sections without a game level, and sections of the level already being played, skip the
    // checkpoint choice altogether.
    if (level != LevelUtil::kNoGameLevel && level != GameManager::smuiCurrentLevel) {
        const LevelUtil::LevelTable* table = LevelUtil::GetLevelTable();
        const LevelUtil::LevelGroup* current = LevelUtil::FindGroupFromGameLevel(GameManager::smuiCurrentLevel);
        if (table == nullptr || current == nullptr)
            return 0;
        const LevelUtil::LevelGroup* next = LevelUtil::FindGroupFromGameLevel(level);
        CheckpointUtil::Reset();
        if (next == nullptr)
            return 0;
        bool leaving = false;
        for (unsigned i = 0; i < current->maLeavingCheckpoints.GetCount(*table); ++i) {
            const uint32_t checkpoint = current->maLeavingCheckpoints.Get(i);
            // Zero stands for no checkpoint and must not match. With leaving checkpoints 0, 12 and
            // 30, a next level entered at 30 sets leaving, while one whose entry is 0 does not.
            leaving = leaving || (checkpoint != 0 && checkpoint == next->muiEntryCheckpoint);
        }
        uint32_t checkpoint = next->muiEntryCheckpoint;
        // Leaving through such a checkpoint ends the dungeon and uses the normal entry. With a
        // dungeon still in progress, one of the two interior checkpoints is taken instead,
        // depending on the player's context. With neither, the normal entry stands.
        if (leaving)
            GameManager::smuiDungeonInProgress = GameManager::kNoDungeon;
        else if (GameManager::smuiDungeonInProgress != GameManager::kNoDungeon)
            checkpoint = PlayerData::smPlayerInfo.muiPlayerContext == kInteriorContext
                             ? next->muiInteriorCheckpointContext2
                             : next->muiInteriorCheckpoint;
        if (checkpoint == 0)
            return 0;
        GameManager::SetCheckpointSectionIndex(section, checkpoint);
    }
    // Called again for its side effect: if the value is mapped, the mapping's checkpoint is set
    // after the one chosen above.
    ApplyMapping(value);
    SetCurrentSection_MsgData request{section, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgSetCurrentSection, &request);
    return 1;
}

// The record goes by pointer: it starts with the section id.
void LevelStreamingManager::SendSectionToController(uint32_t row, uint32_t id)
{
    BU_ASSERT(row < mSections.GetCount(), "section row out of the table");
    if (gpAPILogic != nullptr && mSections[row].mhDeclaringController != kNoGameObjHandle)
        gpAPILogic->SendMessage(mSections[row].mhDeclaringController, nullptr, id, &mSections[row]);
}

// Finds the first section, from the current row on, whose controller answers with context 0, and
// tells whether the object is that controller. Rows without a registered controller are passed
// over. Later rows are not considered once one has answered 0, even if the object belongs to one
// of them.
bool LevelStreamingManager::IsControllerOfNextCitySection_Internal(GameObjHandle object) const
{
    if (object == kNoGameObjHandle || LevelUtil::GetLevelTable() == nullptr || muiCurrent >= mSections.GetCount() ||
        gpAPILogic == nullptr || gpAPIGameObj == nullptr)
        return false;
    for (uint32_t row = muiCurrent; row < mSections.GetCount(); ++row) {
        const StreamedSection& section = mSections[row];
        if (section.mhController == kNoGameObjHandle)
            continue;
        // Starts at 1 so that a controller which does not handle the message is not mistaken for
        // one with context 0.
        uint32_t context = 1;
        gpAPILogic->SendMessage(section.mhController, nullptr, kMsgControllerContext, &context);
        if (context == 0)
            return GLAPIGameObj::GetGameObjCRC(object, nullptr) == section.muiControllerHash;
    }
    return false;
}
