/*
 * Picks, plays, stops and prepares child nodes by the current value of one switch or state group.
 * Loading fills two tables, value to package of child ids and child id to parameters, which the
 * other paths read. Play looks up the value, falls back to the default's package and starts its
 * children; in continuous mode it first stores the play in m_listSwitchContPlayback. SetSwitch
 * later moves those stored plays to another package, and stop actions forget them. Both paths
 * share the per-object switch history in the registry, which tells first plays from repeats and
 * names the package to stop.
 */
#include "SoundEngine/SeAudiolib/CSeSwitchCntr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/SafeContinuationList.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeStateGroupChunk.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// The group type is the low byte of its field, the mode the low 3 bits of its own.
constexpr uint32_t kGroupTypeMask = 0xFF;
// Masked values other than SeOnSwitchMode_Stop, 2 to 7 included, are handled as play to end by
// StopPrevious.
constexpr uint32_t kOnSwitchModeMask = 0x7;
// Bytes of a package before its ids: switch id and id count.
constexpr uint32_t kPackageHeaderSize = 8;
// Bytes of a child's parameter record.
constexpr uint32_t kParamRecordSize = 18;
// A child without a record: no fades, plays to its end, no flags.
constexpr SeSwitchNodeParams kDefaultParams = {0, 0, SeOnSwitchMode_PlayToEnd, false, false};

// A null object and playing id 0 act as wildcards, so with both the item always matches.
bool Matches(const CSeSwitchCntr::SwitchContPlaybackItem& item, CSeRegisteredObj* gameObj, SePlayingID playingID)
{
    return (!gameObj || item.GameObject == gameObj) && (playingID == 0 || item.UserParameters.PlayingID == playingID);
}

// A null package holds nothing, so the result of a failed FindPackage can be passed directly.
bool Holds(const CSeSwitchPackage* package, SeUniqueID childID)
{
    return package && package->m_list.Find(childID) >= 0;
}

// A stored playback item owns one reference on its external sources: taken once it is in the list,
// given back when the item is freed or in Term.
void AddSourcesRef(const UserParams& params)
{
    if (params.CustomParam.pExternalSrcs)
        params.CustomParam.pExternalSrcs->AddRef();
}

void ReleaseSources(const UserParams& params)
{
    if (params.CustomParam.pExternalSrcs)
        params.CustomParam.pExternalSrcs->Release();
}

} // namespace

CSeSwitchCntr* CSeSwitchCntr::Create(SeUniqueID id)
{
    auto* container = SeNew<CSeSwitchCntr>(g_DefaultPoolId, id);
    if (!container)
        return nullptr;
    if (container->Init() != SE_Success) {
        // The container is reference counted, so a failed Init ends it through Release, not
        // SeDelete.
        container->Release();
        return nullptr;
    }
    return container;
}

CSeSwitchCntr::~CSeSwitchCntr()
{
    Term();
}

void CSeSwitchCntr::Term()
{
    // For group 0 SubscribeSwitch only leaves the old group, so there is no subscription to undo.
    if (m_ulGroupID != 0)
        UnsubscribeSwitches();
    // The list stores bare pointers, so the packages must be deleted before it is cleared.
    for (SwitchEntry& entry : m_SwitchList)
        SeDelete(g_DefaultPoolId, entry.pPackage);
    m_SwitchList.Term();
    for (SwitchContPlaybackItem& item : m_listSwitchContPlayback)
        ReleaseSources(item.UserParameters);
    m_listSwitchContPlayback.Term();
    m_listParameters.Term();
}

// Reads the body strictly in order, so a field added or dropped here shifts everything after it.
// An error returns at once and leaves the parts already read in place.
SERESULT CSeSwitchCntr::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    // Read only to move past it: the container got its id in the constructor.
    uint32_t itemID = 0;
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SERESULT result = SetNodeBaseParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t groupType = 0;
    uint32_t groupID = 0;
    uint32_t defaultSwitch = 0;
    uint8_t continuous = 0;
    if (!reader.ReadU32(groupType) || !reader.ReadU32(groupID) || !reader.ReadU32(defaultSwitch) ||
        !reader.ReadU8(continuous))
        return SE_Fail;
    const auto type = static_cast<SeGroupType>(groupType & kGroupTypeMask);
    // An unchanged group is not subscribed to again. A new container starts with group 0 and type
    // switch, so a body with just those values makes no subscription.
    if (groupID != m_ulGroupID || type != m_eGroupType) {
        m_ulGroupID = groupID;
        m_eGroupType = type;
        if ((result = SubscribeSwitch(groupID, type)) != SE_Success)
            return result;
    }
    m_ulDefaultSwitch = defaultSwitch;
    m_bIsContinuousValidation = continuous != 0;

    uint32_t numChildren = 0;
    // CanHold turns down a count whose ids cannot fit in the rest of the body, before memory is
    // reserved for it. The reads in the loop below rely on this and go unchecked.
    if (!reader.ReadU32(numChildren) || !reader.CanHold(numChildren, sizeof(SeUniqueID)))
        return SE_Fail;
    if (numChildren > 0 && !ReserveChildren(numChildren))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numChildren; ++i) {
        uint32_t childID = 0;
        reader.ReadU32(childID);
        if ((result = AddChild(childID)) != SE_Success)
            return result;
    }
    if ((result = ReadSwitches(reader)) != SE_Success)
        return result;
    return ReadParameters(reader);
}

SERESULT CSeSwitchCntr::ReadSwitches(CSeBodyReader& reader)
{
    uint32_t numSwitches = 0;
    if (!reader.ReadU32(numSwitches) || !reader.CanHold(numSwitches, kPackageHeaderSize))
        return SE_Fail;
    // Without the room asked for, entries come one at a time.
    m_SwitchList.Reserve(m_SwitchList.Length() + numSwitches);
    for (uint32_t i = 0; i < numSwitches; ++i) {
        uint32_t switchID = 0;
        uint32_t numIDs = 0;
        if (!reader.ReadU32(switchID) || !reader.ReadU32(numIDs) || !reader.CanHold(numIDs, sizeof(SeUniqueID)))
            return SE_Fail;
        // A value listed twice extends its first package. A second entry would never be reached,
        // because FindPackage stops at the first match.
        CSeSwitchPackage* package = FindPackage(switchID);
        if (!package) {
            package = SeNew<CSeSwitchPackage>(g_DefaultPoolId);
            if (!package)
                return SE_Fail;
            if (!m_SwitchList.AddLast(SwitchEntry{switchID, package})) {
                // The list did not take the package, so it would leak without this.
                SeDelete(g_DefaultPoolId, package);
                return SE_Fail;
            }
        }
        package->m_list.Reserve(package->m_list.Length() + numIDs);
        for (uint32_t id = 0; id < numIDs; ++id) {
            uint32_t childID = 0;
            reader.ReadU32(childID);
            // A child id repeated within one value fails the whole load with SE_InvalidSwitchType.
            const SERESULT result = AddNodeInSwitch(*package, childID);
            if (result != SE_Success)
                return result;
        }
    }
    return SE_Success;
}

SERESULT CSeSwitchCntr::ReadParameters(CSeBodyReader& reader)
{
    uint32_t numParams = 0;
    // A record is 4 + 1 + 1 + 4 + 4 + 4 = 18 bytes, read below in that order. The total is checked
    // once here, so a new field must also change kParamRecordSize.
    if (!reader.ReadU32(numParams) || !reader.CanHold(numParams, kParamRecordSize))
        return SE_Fail;
    m_listParameters.Reserve(m_listParameters.Length() + numParams);
    for (uint32_t i = 0; i < numParams; ++i) {
        uint32_t childID = 0;
        uint8_t firstOnly = 0;
        uint8_t continuePlayback = 0;
        uint32_t mode = 0;
        uint32_t fadeOut = 0;
        uint32_t fadeIn = 0;
        reader.ReadU32(childID);
        reader.ReadU8(firstOnly);
        reader.ReadU8(continuePlayback);
        reader.ReadU32(mode);
        reader.ReadU32(fadeOut);
        reader.ReadU32(fadeIn);
        // Only the low 3 bits of the mode count: 0x09 becomes 1, which is SeOnSwitchMode_Stop.
        const SeSwitchNodeParams params{static_cast<SeTimeMs>(fadeOut), static_cast<SeTimeMs>(fadeIn),
                                        static_cast<uint8_t>(mode & kOnSwitchModeMask), firstOnly != 0,
                                        continuePlayback != 0};
        const SERESULT result = SetParams(childID, params);
        if (result != SE_Success)
            return result;
    }
    return SE_Success;
}

// Keeps one entry per child: a later record for the same id replaces the earlier one, so lookups
// can stop at the first match.
SERESULT CSeSwitchCntr::SetParams(SeUniqueID childID, const SeSwitchNodeParams& params)
{
    for (ParamEntry& entry : m_listParameters) {
        if (entry.childID == childID) {
            entry.params = params;
            return SE_Success;
        }
    }
    return m_listParameters.AddLast(ParamEntry{childID, params}) ? SE_Success : SE_Fail;
}

SERESULT CSeSwitchCntr::AddNodeInSwitch(CSeSwitchPackage& package, SeUniqueID childID)
{
    if (package.m_list.Find(childID) >= 0)
        return SE_InvalidSwitchType;
    return package.m_list.AddLast(childID) ? SE_Success : SE_Fail;
}

CSeSwitchPackage* CSeSwitchCntr::FindPackage(SeUniqueID switchID) const
{
    for (const SwitchEntry& entry : m_SwitchList) {
        if (entry.switchID == switchID)
            return entry.pPackage;
    }
    return nullptr;
}

// Returns a copy, so a caller's values stay valid even if m_listParameters changes while it plays
// or stops the child.
SeSwitchNodeParams CSeSwitchCntr::GetParams(SeUniqueID childID) const
{
    for (const ParamEntry& entry : m_listParameters) {
        if (entry.childID == childID)
            return entry.params;
    }
    return kDefaultParams;
}

void CSeSwitchCntr::RemoveChild(CSeParameterNodeBase* child)
{
    BU_ASSERT(child != nullptr && child->Parent() == this, "only a child of this container is removed");
    // SetParams keeps one entry per child, so the search ends at the first hit and never goes on
    // over a list that has just shifted.
    for (uint32_t i = 0; i < m_listParameters.Length(); ++i) {
        if (m_listParameters[i].childID == child->ID()) {
            m_listParameters.Erase(i);
            break;
        }
    }
    CSeMultiPlayNode::RemoveChild(child);
}

// Undoes what AddContPlaybackItem took: the playing id's item count, the activity count, the
// external sources and the game object. It does not touch the list, so the caller must remove the
// entry and call this only once for it.
void CSeSwitchCntr::FreeContPlaybackItem(SwitchContPlaybackItem& item)
{
    g_pPlayingMgr->RemoveItemActiveCount(item.UserParameters.PlayingID);
    DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
    ReleaseSources(item.UserParameters);
    if (item.GameObject)
        item.GameObject->Release();
}

void CSeSwitchCntr::OnPreRelease()
{
    // Emptying the list does not give back what the items hold, so each is freed first.
    for (SwitchContPlaybackItem& item : m_listSwitchContPlayback)
        FreeContPlaybackItem(item);
    m_listSwitchContPlayback.RemoveAll();
    CSeMultiPlayNode::OnPreRelease();
}

// References are taken only once the item is in the list, so the failure path has just the
// activity count to undo.
SERESULT CSeSwitchCntr::AddContPlaybackItem(const SePBIParams& params)
{
    const SwitchContPlaybackItem item{params.userParams, params.pGameObj, params.playHistory, params.ePlaybackState};
    if (!IncrementActivityCount(SE_ACTIVITY_STATE_TRANSITION) || !m_listSwitchContPlayback.AddLast(item)) {
        DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
        return SE_Fail;
    }
    AddSourcesRef(item.UserParameters);
    if (params.pGameObj)
        params.pGameObj->AddRef();
    g_pPlayingMgr->AddItemActiveCount(params.userParams.PlayingID);
    return SE_Success;
}

// Records a play of switchID for the object and returns true if it is the first since the value
// last changed. With {5, 2} stored, playing 5 stores {5, 3} and returns false; playing 7 stores
// {7, 1} and returns true, and a later return to 5 counts as first again.
bool CSeSwitchCntr::UpdateHistory(CSeRegisteredObj* gameObj, SeUniqueID switchID)
{
    SeSwitchHistItem history = g_pRegistryMgr->GetSwitchHistItem(gameObj, ID());
    bool firstPlay = true;
    if (history.LastSwitch == switchID) {
        firstPlay = history.NumPlayBack == 0;
        ++history.NumPlayBack;
    } else {
        history = SeSwitchHistItem{switchID, 1};
    }
    g_pRegistryMgr->SetSwitchHistItem(gameObj, ID(), history);
    return firstPlay;
}

SERESULT CSeSwitchCntr::Play(const SePBIParams& params)
{
    // This is about the type of this one play. m_bIsContinuousValidation, tested below, is about
    // the container following later value changes; the two are independent.
    const bool continuous = params.eType != SePBIType_Plain;
    SeUniqueID switchID = GetSwitchToUse(params.pGameObj, m_ulGroupID, m_eGroupType);
    // The play is stored before any child starts, and refused if that fails, since a later value
    // change could not reach an unrecorded play.
    if (m_bIsContinuousValidation && AddContPlaybackItem(params) != SE_Success)
        return SE_Fail;
    SafeContinuationList guard(params, this);
    const CSeSwitchPackage* package = FindPackage(switchID);
    // switchID changes together with the package, so the history names the package that really
    // played. A later value change finds the children to stop through it.
    if (!package && (package = FindPackage(m_ulDefaultSwitch)))
        switchID = m_ulDefaultSwitch;
    SERESULT result = SE_Success;
    bool started = false;
    if (package) {
        const bool firstPlay = UpdateHistory(params.pGameObj, switchID);
        // An empty package still counts in the history. A plain play that finds no package, or an
        // empty one, returns SE_Success with nothing started.
        if (!package->m_list.IsEmpty() || continuous)
            result = PlayPackage(*package, params, firstPlay, guard, started);
    }
    return continuous ? EndContinuousPlay(params, started, guard) : result;
}

// The returned result is that of the last child tried, or SE_Fail when all were skipped. It can
// therefore be a failure although an earlier child plays; started is what remembers a success.
SERESULT CSeSwitchCntr::PlayPackage(const CSeSwitchPackage& package, const SePBIParams& params, bool firstPlay,
                                    SafeContinuationList& guard, bool& started)
{
    SERESULT result = SE_Fail;
    const bool onlyChild = package.m_list.Length() == 1;
    for (SeUniqueID childID : package.m_list) {
        const SeSwitchNodeParams childParams = GetParams(childID);
        // A first-only child sits out repeats: with {5, 1} in the history, the next play of 5
        // skips it.
        if (!firstPlay && childParams.bIsFirstOnly)
            continue;
        // With a sequence id one started child is enough. A child that fails leaves started false,
        // so the next one is tried.
        if (params.sequenceID != 0 && started)
            continue;
        // The lookup takes a reference that keeps the child alive during the call; each path past
        // the null check must release it.
        CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(childID);
        if (!child)
            continue;
        // Each child gets a fresh copy, so changes made for one do not carry over to the next.
        SePBIParams branchParams = params;
        result = PlayChild(child, branchParams, params, onlyChild, guard);
        started |= result == SE_Success;
        child->Release();
    }
    return result;
}

void CSeSwitchCntr::SetSwitch(SeUniqueID switchID, CSeRegisteredObj* gameObj)
{
    // Outside continuous mode a new value takes effect at the next Play, which looks it up itself.
    if (!m_bIsContinuousValidation)
        return;
    if (gameObj) {
        PerformSwitchChangeContPerObject(switchID, gameObj);
        return;
    }
    const uint32_t count = m_listSwitchContPlayback.Length();
    // With no play in progress there is nothing to stop or start, so only the history is dropped.
    if (count == 0) {
        g_pRegistryMgr->ClearSwitchHist(ID(), nullptr);
        return;
    }
    // The changes may end items: the objects are taken first.
    CSeArray<CSeRegisteredObj*, kListGrowBy> objects;
    if (!objects.Reserve(count))
        return;
    for (const SwitchContPlaybackItem& item : m_listSwitchContPlayback)
        objects.AddLast(item.GameObject);
    for (CSeRegisteredObj* object : objects)
        PerformSwitchChangeContPerObject(switchID, object);
}

// Moves the object's stored plays to the package of switchID: the old children are stopped, the
// history is reset, then the new children are started once for each stored play.
SERESULT CSeSwitchCntr::PerformSwitchChangeContPerObject(SeUniqueID switchID, CSeRegisteredObj* gameObj)
{
    SeSwitchHistItem history = g_pRegistryMgr->GetSwitchHistItem(gameObj, ID());
    if (history.LastSwitch == switchID)
        return SE_Success;
    // The old package comes from the history, not from the group's former value, so a play that
    // fell back to the default is found as well.
    const CSeSwitchPackage* previous = FindPackage(history.LastSwitch);
    const CSeSwitchPackage* next = FindPackage(switchID);
    if (!next) {
        switchID = m_ulDefaultSwitch;
        next = FindPackage(switchID);
    }
    // next must be known by now, because children that continue in both packages are to be left
    // running.
    SERESULT result = StopPrevious(previous, next, gameObj);
    g_pRegistryMgr->ClearSwitchHist(ID(), gameObj);
    history = SeSwitchHistItem{0, 0};
    for (uint32_t i = 0; i < m_listSwitchContPlayback.Length(); ++i) {
        // The item is copied and the length read anew on each turn, so nothing goes stale if
        // starting a child changes the list.
        const SwitchContPlaybackItem item = m_listSwitchContPlayback[i];
        if (item.GameObject != gameObj)
            continue;
        // Counts one play per matching item: three items end as {switchID, 3}, none as {0, 0}.
        if (history.LastSwitch == switchID)
            ++history.NumPlayBack;
        else
            history = SeSwitchHistItem{switchID, 1};
        if (next)
            StartNextPackage(item, previous, *next, result);
    }
    g_pRegistryMgr->SetSwitchHistItem(gameObj, ID(), history);
    return result;
}

void CSeSwitchCntr::StartNextPackage(const SwitchContPlaybackItem& item, const CSeSwitchPackage* previous,
                                     const CSeSwitchPackage& next, SERESULT& result)
{
    for (SeUniqueID childID : next.m_list) {
        const SeSwitchNodeParams childParams = GetParams(childID);
        // The counterpart of the test in StopPrevious: a child left running there must not be
        // started again here. Change both together.
        if (childParams.bContinuePlayback && Holds(previous, childID))
            continue;
        CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(childID);
        if (!child) {
            result = SE_Fail;
            continue;
        }
        // Passed by address, so it must outlive the Play call below.
        TransParams fadeIn{childParams.FadeInTime, SeCurveInterpolation_Linear};
        SePBIParams params{};
        params.eType = SePBIType_Plain;
        params.pInstigator = child;
        params.pGameObj = item.GameObject;
        params.pTransitionParameters = &fadeIn;
        params.userParams = item.UserParameters;
        params.playHistory = item.PlayHist;
        // A play paused before the change hands its paused state to the new children.
        params.ePlaybackState = item.ePlaybackState;
        params.bIsFirst = true;
        // The extra reference holds the external sources through Play, even if the list entry
        // gives up its own meanwhile.
        AddSourcesRef(item.UserParameters);
        result = child->Play(params);
        ReleaseSources(item.UserParameters);
        child->Release();
    }
}

SERESULT CSeSwitchCntr::StopPrevious(const CSeSwitchPackage* previous, const CSeSwitchPackage* next,
                                     CSeRegisteredObj* gameObj)
{
    if (!previous)
        return SE_Success;
    for (SeUniqueID childID : previous->m_list) {
        const SeSwitchNodeParams childParams = GetParams(childID);
        if (m_bIsContinuousValidation && childParams.bContinuePlayback && Holds(next, childID))
            continue;
        CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(childID);
        if (!child)
            continue;
        // Pending actions go first, so that none acts on the child after it was told to stop or
        // finish.
        g_pAudioMgr->StopPendingAction(childID, gameObj, 0);
        SERESULT result = SE_Success;
        if (childParams.eOnSwitchMode == SeOnSwitchMode_Stop) {
            ActionParams stop{};
            stop.eType = ActionParamType_Stop;
            stop.pGameObj = gameObj;
            stop.transParams = TransParams{childParams.FadeOutTime, SeCurveInterpolation_Linear};
            result = child->ExecuteAction(stop);
        } else {
            // In this branch the child runs out by itself and FadeOutTime is not used.
            child->PlayToEnd(gameObj, ID(), 0);
        }
        child->Release();
        if (result != SE_Success)
            return result;
    }
    return SE_Success;
}

void CSeSwitchCntr::StopContSwitchInst(CSeRegisteredObj* gameObj, SePlayingID playingID)
{
    bool removed = false;
    // Goes from the end, so an erase moves only entries already visited: of three items, erasing
    // index 1 moves the old index 2, and the loop goes on with 0.
    for (uint32_t i = m_listSwitchContPlayback.Length(); i-- > 0;) {
        // Copied because Erase removes the entry while its pointers are still needed to free what
        // it held.
        SwitchContPlaybackItem item = m_listSwitchContPlayback[i];
        if (!Matches(item, gameObj, playingID))
            continue;
        m_listSwitchContPlayback.Erase(i);
        FreeContPlaybackItem(item);
        removed = true;
    }
    if (removed)
        g_pRegistryMgr->ClearSwitchHist(ID(), gameObj);
}

// Changes only the stored state, for children that a later value change starts. The action itself
// reaches the base class through ExecuteAction or ExecuteActionExcept.
void CSeSwitchCntr::SetPlaybackState(CSeRegisteredObj* gameObj, SePlayingID playingID, SePlaybackState state)
{
    for (SwitchContPlaybackItem& item : m_listSwitchContPlayback) {
        if (Matches(item, gameObj, playingID))
            item.ePlaybackState = state;
    }
}

void CSeSwitchCntr::MarkItems(const ActionParams& params)
{
    switch (params.eType) {
    case ActionParamType_Pause:
        SetPlaybackState(params.pGameObj, params.playingID, SePlaybackState_Paused);
        break;
    case ActionParamType_Resume:
        SetPlaybackState(params.pGameObj, params.playingID, SePlaybackState_Playing);
        break;
    default:
        break;
    }
}

SERESULT CSeSwitchCntr::ExecuteAction(const ActionParams& params)
{
    // Plays are forgotten before the base class acts, so a value change cannot start new children
    // for them.
    if (params.eType == ActionParamType_Stop || params.eType == ActionParamType_Break)
        StopContSwitchInst(params.pGameObj, params.playingID);
    else
        MarkItems(params);
    return CSeMultiPlayNode::ExecuteAction(params);
}

SERESULT CSeSwitchCntr::ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions)
{
    if (params.eType == ActionParamType_Stop) {
        StopContSwitchInst(params.pGameObj, 0);
    } else {
        ActionParams marked = params;
        // Id 0 matches any play of the object; the base class still gets the unchanged params.
        marked.playingID = 0;
        MarkItems(marked);
    }
    return CSeMultiPlayNode::ExecuteActionExcept(params, exceptions);
}

bool CSeSwitchCntr::IsPrepared(const CSePreparedContent& content, SeUniqueID switchID)
{
    return content.Find(switchID) >= 0;
}

SERESULT CSeSwitchCntr::PreparePackage(const CSeSwitchPackage& package)
{
    for (uint32_t i = 0; i < package.m_list.Length(); ++i) {
        const SERESULT result = PrepareNodeData(package.m_list[i]);
        if (result == SE_Success)
            continue;
        // Undoes only the children before the failing one: a failure at index 2 releases 1, then
        // 0.
        while (i-- > 0)
            UnPrepareNodeData(package.m_list[i]);
        return result;
    }
    return SE_Success;
}

void CSeSwitchCntr::UnPreparePackage(const CSeSwitchPackage& package)
{
    for (SeUniqueID childID : package.m_list)
        UnPrepareNodeData(childID);
}

SERESULT CSeSwitchCntr::PrepareData()
{
    if (!SE::SoundEngine::g_settings.bEnableGameSyncPreparation)
        return CSeMultiPlayNode::PrepareData();
    // Only the first call prepares anything; later ones raise the count and need as many
    // UnPrepareData calls.
    if (m_uPreparationCount != 0) {
        ++m_uPreparationCount;
        return SE_Success;
    }
    CSePreparedContent* content = GetPreparedContent(m_ulGroupID, m_eGroupType);
    if (!content)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < m_SwitchList.Length(); ++i) {
        // Values not in the prepared content are left out here and follow through
        // ModifyActiveState once they become active.
        if (!IsPrepared(*content, m_SwitchList[i].switchID))
            continue;
        const SERESULT result = PreparePackage(*m_SwitchList[i].pPackage);
        if (result == SE_Success)
            continue;
        // The failing package has already undone its own children, so the walk back starts at the
        // entry before it.
        while (i-- > 0) {
            if (IsPrepared(*content, m_SwitchList[i].switchID))
                UnPreparePackage(*m_SwitchList[i].pPackage);
        }
        return result;
    }
    // Must come before SubscribePrepare: at count 0 UnPrepareData returns at once and would undo
    // nothing if subscribing failed.
    ++m_uPreparationCount;
    const SERESULT subscribed = SubscribePrepare(m_ulGroupID, m_eGroupType);
    if (subscribed != SE_Success)
        UnPrepareData();
    return subscribed;
}

void CSeSwitchCntr::UnPrepareData()
{
    if (!SE::SoundEngine::g_settings.bEnableGameSyncPreparation) {
        CSeMultiPlayNode::UnPrepareData();
        return;
    }
    // A call at count 0 is ignored, so the count never drops below zero; only the step from 1 to 0
    // releases the children.
    if (m_uPreparationCount == 0 || --m_uPreparationCount != 0)
        return;
    if (CSePreparedContent* content = GetPreparedContent(m_ulGroupID, m_eGroupType)) {
        for (const SwitchEntry& entry : m_SwitchList) {
            if (IsPrepared(*content, entry.switchID))
                UnPreparePackage(*entry.pPackage);
        }
    }
    UnsubscribePrepare(m_ulGroupID, m_eGroupType);
}

SERESULT CSeSwitchCntr::ModifyActiveState(SeUniqueID gameSyncID, bool isActive)
{
    // An unprepared container ignores the change, because PrepareData reads the current content
    // when it runs. A value without a package has nothing to prepare.
    const CSeSwitchPackage* package = m_uPreparationCount != 0 ? FindPackage(gameSyncID) : nullptr;
    if (!package)
        return SE_Success;
    if (!isActive) {
        UnPreparePackage(*package);
        return SE_Success;
    }
    return PreparePackage(*package);
}
