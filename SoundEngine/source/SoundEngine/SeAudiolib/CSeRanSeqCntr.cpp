/*
 * Chooses which child of a container plays next, at random or in sequence, and starts it, either
 * one child per Play or as a chain that goes from child to child. What has been played is kept in
 * records: single picks use one per game object or one global record, while a chain carries its
 * own in its continuation list item. Loading sets the parameters, then the children, then the
 * playlist. Records depend on mode, avoid count and playlist, so changing these drops them through
 * ResetSpecificInfo, which also stops a container that has been played. Picked children come back
 * with a reference that the caller releases.
 */
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// The game parameter that offsets the transition time, in seconds.
constexpr SeRTPC_ParameterID kRTPCSpecialTransitions = 4;
constexpr float kMsPerSecond = 1000.0f;
// Bytes of one playlist entry: child id and weight.
constexpr uint32_t kPlaylistItemSize = 8;

// Stores the value in either case and tells whether it differed, so that the loader can gather the
// answers and reset once.
template <class T>
bool Changed(T& field, T value)
{
    const bool changed = field != value;
    field = value;
    return changed;
}

} // namespace

CSeRanSeqCntr* CSeRanSeqCntr::Create(SeUniqueID id, SeContainerMode mode)
{
    auto* container = SeNew<CSeRanSeqCntr>(g_DefaultPoolId, id, mode);
    if (!container)
        return nullptr;
    container->AddToIndex();
    if (container->MakePlaylist(mode) != SE_Success) {
        container->Release();
        return nullptr;
    }
    return container;
}

CSeRanSeqCntr::CSeRanSeqCntr(SeUniqueID id, SeContainerMode mode)
    : CSeActiveParent<CSeParameterNode>(id),
      m_RanSeqParams{{0.0f, {0.0f, 0.0f}}, 0, SeTransitionMode_Disabled, RandomMode_Normal, mode, false, true, false,
                     false, true}
{}

// Uses DestroyRecords and not ResetSpecificInfo, so destruction removes no pending actions and
// stops no sound.
CSeRanSeqCntr::~CSeRanSeqCntr()
{
    if (m_pPlayList && m_pPlayList->Length() > 0) {
        m_pPlayList->RemoveAll();
        m_RanSeqParams.m_bIsUsingWeight = false;
    }
    DestroyRecords();
    if (m_pPlayList)
        m_pPlayList->Destroy();
}

// Replaces the playlist with an empty one of the class that fits the mode; entries of the old one
// are lost. If creation or Init fails, m_pPlayList ends up null, which GetPlaylistLength reports
// as an empty list.
SERESULT CSeRanSeqCntr::MakePlaylist(uint8_t mode)
{
    if (m_pPlayList)
        m_pPlayList->Destroy();
    m_pPlayList = mode == ContainerMode_Random ? static_cast<CSePlayList*>(CSePlayListRandom::Create())
                                              : static_cast<CSePlayList*>(CSePlayListSequence::Create());
    if (!m_pPlayList)
        return SE_Fail;
    const SERESULT init = m_pPlayList->Init();
    if (init != SE_Success) {
        m_pPlayList->Destroy();
        m_pPlayList = nullptr;
    }
    return init;
}

SERESULT CSeRanSeqCntr::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    // The leading id is read just to move the reader past it.
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SERESULT result = SetNodeBaseParams(reader, false);
    if (result != SE_Success)
        return result;
    uint16_t loopBits = 0;
    RangedParameter time{};
    uint16_t avoid = 0;
    uint8_t transitionMode = 0, randomMode = 0, mode = 0, unused = 0, reset = 0, backward = 0, continuous = 0,
            global = 0;
    if (!reader.ReadU16(loopBits) || !reader.ReadF32(time.m_base) || !reader.ReadF32(time.m_mod.m_min) ||
        !reader.ReadF32(time.m_mod.m_max) || !reader.ReadU16(avoid) || !reader.ReadU8(transitionMode) ||
        !reader.ReadU8(randomMode) || !reader.ReadU8(mode) || !reader.ReadU8(unused) || !reader.ReadU8(reset) ||
        !reader.ReadU8(backward) || !reader.ReadU8(continuous) || !reader.ReadU8(global))
        return SE_Fail;
    m_Loop = static_cast<int16_t>(loopBits);
    if (mode != m_RanSeqParams.m_eMode) {
        m_RanSeqParams.m_eMode = mode;
        if ((result = MakePlaylist(mode)) != SE_Success) {
            ResetSpecificInfo();
            return result;
        }
    }
    // Existing records were made for the old mode, and the casts to CSeRandomInfo and
    // CSeSequenceInfo go by m_eMode alone. They have to be gone before the next pick, or a record
    // of one class would be read as the other.
    ResetSpecificInfo();
    CoreRanSeqCntr& p = m_RanSeqParams;
    p.m_TransitionTime = time;
    // Avoid count and random mode shape what a record holds, so a change in one of these fields
    // means another reset. The backward flag is left out of the test: SelectSequentially reads it
    // afresh at the end of a pass and no record stores it.
    bool changed = false;
    changed |= Changed(p.m_wAvoidRepeatCount, avoid);
    changed |= Changed(p.m_eTransitionMode, transitionMode);
    changed |= Changed(p.m_eRandomMode, randomMode);
    changed |= Changed(p.m_bResetPlayListAtEachPlay, reset != 0);
    changed |= Changed(p.m_bIsContinuous, continuous != 0);
    changed |= Changed(p.m_bIsGlobal, global != 0);
    p.m_bIsRestartBackward = backward != 0;
    if (changed)
        ResetSpecificInfo();

    uint32_t numChildren = 0;
    // The count is checked against the data left before memory is reserved for it, which is also
    // why the loop below ignores the result of each read.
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
    return SetPlaylistWithoutCheck(reader);
}

// Appends the entries in data order and stops at the first error, keeping those already added. The
// ids are not looked up here; that happens when a position is picked.
SERESULT CSeRanSeqCntr::SetPlaylistWithoutCheck(CSeBodyReader& reader)
{
    uint16_t count = 0;
    if (!reader.ReadU16(count) || !reader.CanHold(count, kPlaylistItemSize))
        return SE_Fail;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        uint32_t weight = 0;
        reader.ReadU32(id);
        reader.ReadU32(weight);
        // One entry with another weight is enough to switch the whole container to weighted picks.
        if (weight != CSePlayList::kDefaultWeight)
            m_RanSeqParams.m_bIsUsingWeight = true;
        // In random mode a child may appear once, its weight being the way to favour it. A
        // sequence may name the same child several times.
        if (m_RanSeqParams.m_eMode == ContainerMode_Random && m_pPlayList->Exists(id))
            return SE_ElementAlreadyInList;
        const SERESULT added = m_pPlayList->Add(id, weight);
        if (added != SE_Success)
            return added;
        // Random records are created for a given playlist length and total weight, so one made
        // before this entry was added no longer fits.
        ResetSpecificInfo();
    }
    return SE_Success;
}

// The tests run from the general to the particular, each with its own error code. A child whose
// parent is already this container passes the parent test and is caught by FindChild. The last
// test keeps the tree free of cycles, which would make Play descend forever.
SERESULT CSeRanSeqCntr::CanAddChild(CSeParameterNodeBase* child)
{
    if (child->NodeCategory() == kCategoryBus)
        return SE_NotCompatible;
    if (child->Parent() && child->Parent() != this)
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (IsSelfOrAncestor(child))
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}

// Adds one level to the path: the position goes in the array and the matching bit says whether the
// level is continuous. At depth 2 the bit is 1 << 2 = 4. The bit is cleared explicitly for a step
// level, as the history is a copy that may carry an old one. Past kMaxDepth nothing is stored, but
// the depth still counts up.
void CSeRanSeqCntr::PushHistory(PlayHistory& history, uint16_t position, bool continuous)
{
    SeCntrHistArray& levels = history.HistArray;
    if (levels.uiArraySize < SeCntrHistArray::kMaxDepth) {
        const uint32_t bit = 1u << levels.uiArraySize;
        levels.aCntrHist[levels.uiArraySize] = position;
        history.arrayIsContinuous = continuous ? history.arrayIsContinuous | bit : history.arrayIsContinuous & ~bit;
    }
    ++levels.uiArraySize;
}

// A continuous container starts a chain on a plain play, or joins the one already running when
// params carry it. A step container picks a single child. Finding none is a failure for a plain
// play, but inside a chain PlayAndContinueAlternate takes over, and its partial success counts as
// success.
SERESULT CSeRanSeqCntr::Play(const SePBIParams& params)
{
    m_bContainerBeenPlayed = true;
    if (m_RanSeqParams.m_bIsContinuous) {
        if (params.eType == SePBIType_Plain)
            return StartChain(params);
        SePBIParams chain = params;
        return _PlayContinuous(chain);
    }
    uint16_t position = 0;
    SeUniqueID id = 0;
    CSeParameterNodeBase* child = GetNextToPlay(params.pGameObj, position, id);
    if (!child) {
        if (params.eType == SePBIType_Plain)
            return SE_Fail;
        SePBIParams chain = params;
        const SERESULT result = PlayAndContinueAlternate(chain);
        return result == SE_PartialSuccess ? SE_Success : result;
    }
    // Works on a copy so that the history level pushed here is seen by the child alone and not by
    // the caller.
    SePBIParams childParams = params;
    PushHistory(childParams.playHistory, position, false);
    const SERESULT result = child->Play(childParams);
    child->Release();
    return result;
}

// Builds the chain state that nested containers and the sounds' CreatePBI reach through
// pContinuousParams. Both chainParams and noPath live on this stack frame, so that pointer is
// valid only until _PlayContinuous returns.
SERESULT CSeRanSeqCntr::StartChain(const SePBIParams& params)
{
    SePathInfo noPath = {nullptr, 0};
    ContParams chainParams{};
    chainParams.pPathInfo = &noPath;
    chainParams.spContList = CSeContinuationList::Create();
    if (!chainParams.spContList)
        return SE_Fail;
    SePBIParams chain = params;
    chain.pInstigator = this;
    chain.eType = SePBIType_Continuous;
    chain.pContinuousParams = &chainParams;
    const SERESULT result = _PlayContinuous(chain);
    // Gives up the reference obtained from Create. The pointer is tested again because the calls
    // below _PlayContinuous can reach chainParams and change it.
    if (chainParams.spContList)
        chainParams.spContList->Release();
    return result;
}

// Appends this container's item to the chain, then picks and plays a child with it. Nested
// continuous containers do the same in turn, so the list runs from the outermost container to the
// innermost.
SERESULT CSeRanSeqCntr::_PlayContinuous(SePBIParams& params)
{
    ContParams* chainParams = params.pContinuousParams;
    CSeContinuationList* list = chainParams ? chainParams->spContList : nullptr;
    if (CSeContinueListItem* item = list ? list->AddLast() : nullptr) {
        item->SetContainer(this);
        // An m_Loop of 1 means a single pass and 0 means endless. So 1 gives count 1 with looping
        // disabled, 0 gives count 1, enabled and infinite, and 3 gives count 3, enabled and
        // finite. The endless count is 1 rather than 0 because the single-entry path in
        // GetNextToPlayContinuous refuses a count of zero.
        const bool finite = m_Loop != 1 && m_Loop != 0;
        item->m_LoopingInfo = SeLoop{static_cast<int16_t>(finite ? m_Loop : 1), m_Loop != 1, m_Loop == 0};
        uint16_t position = 0;
        SeUniqueID id = 0;
        CSeParameterNodeBase* child = GetNextToPlayContinuous(params.pGameObj, position, id, item->m_pContainerInfo,
                                                              item->m_LoopingInfo);
        if (child) {
            SePBIParams childParams = params;
            PushHistory(childParams.playHistory, position, true);
            const SERESULT result = child->Play(childParams);
            child->Release();
            return result;
        }
        // With no child to play the item must go again, so that the chain does not return to this
        // container when it continues.
        list->RemoveLast();
    }
    const SERESULT result = PlayAndContinueAlternate(params);
    return result == SE_PartialSuccess ? SE_Success : result;
}

// Sounds below a chain get a CSeContinuousPBI, which receives the continuation data; a plain play,
// or one without that data, gets the ordinary kind.
CSePBI* CSeRanSeqCntr::CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                                 const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter)
{
    if (params.eType != SePBIType_Continuous || !params.pContinuousParams)
        return CSePBIAware::CreatePBI(sound, source, params, priority, amLimiter, busLimiter);
    return SeNew<CSeContinuousPBI>(g_DefaultPoolId, sound, source, params.pGameObj, *params.pContinuousParams,
                                   params.userParams, params.playHistory, params.bIsFirst, params.sequenceID,
                                   params.pInstigator, priority, amLimiter, busLimiter);
}

// Gives the time in milliseconds: base plus a random offset between m_min and m_max, plus the game
// parameter's value converted from seconds. With base 500, offsets -100 to 100, a random draw
// halfway and a parameter of 0.25, the result is 500 + 0 + 250 = 750. Negative sums become 0.
float CSeRanSeqCntr::TransitionTime(CSeRegisteredObj* gameObj)
{
    const RangedParameter& time = m_RanSeqParams.m_TransitionTime;
    float offset = time.m_mod.m_min;
    const float range = time.m_mod.m_max - time.m_mod.m_min;
    if (range != 0.0f)
        offset += static_cast<float>(SERANDOM::Rand()) / static_cast<float>(SERANDOM::kRandomMax) * range;
    float ms = offset + time.m_base;
    // The value is fetched at each call instead of being stored, since
    // SetParamComplexFromRTPCManager drops the pushed updates for this parameter.
    if (IsRTPCDriven(kRTPCSpecialTransitions))
        ms += g_pRTPCMgr->GetRTPCConvertedValue(this, kRTPCSpecialTransitions, gameObj) * kMsPerSecond;
    return std::max(ms, 0.0f);
}

SERESULT CSeRanSeqCntr::SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID,
                                                       SeUniqueID rtpcID, float value, CSeRegisteredObj* gameObj,
                                                       const SeRTPCExceptions* exceptions)
{
    // Read when a transition time is needed.
    if (paramID == kRTPCSpecialTransitions)
        return SE_Success;
    return CSeActiveParent<CSeParameterNode>::SetParamComplexFromRTPCManager(token, paramID, rtpcID, value, gameObj,
                                                                              exceptions);
}

uint16_t CSeRanSeqCntr::GetPlaylistLength() const
{
    return m_pPlayList ? m_pPlayList->Length() : 0;
}

uint32_t CSeRanSeqCntr::Bucket(const CSeRegisteredObj* gameObj)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gameObj) % kNumBuckets);
}

void CSeRanSeqCntr::Unregister(CSeRegisteredObj* gameObj)
{
    CSeActiveParent<CSeParameterNode>::Unregister(gameObj);
    // Walks by the address of the link rather than by record, so the head of the bucket and a
    // later record are unlinked the same way. GetExistingInfo keeps at most one record per object,
    // hence the return after the first match.
    for (CSeContainerBaseInfo** link = &m_mapObjectCntrInfo[Bucket(gameObj)]; *link; link = &(*link)->pNextItem) {
        CSeContainerBaseInfo* info = *link;
        if (info->key != gameObj)
            continue;
        *link = info->pNextItem;
        --m_uiSize;
        info->Destroy();
        return;
    }
}

void CSeRanSeqCntr::DestroyRecords()
{
    for (CSeContainerBaseInfo*& head : m_mapObjectCntrInfo) {
        while (CSeContainerBaseInfo* info = head) {
            head = info->pNextItem;
            info->Destroy();
        }
    }
    m_uiSize = 0;
    if (m_pGlobalContainerInfo)
        m_pGlobalContainerInfo->Destroy();
    m_pGlobalContainerInfo = nullptr;
}

// Call this after any change that makes the records unfit. A container that was never played has
// nothing pending or sounding, so the rest is skipped, which is the usual case while loading.
void CSeRanSeqCntr::ResetSpecificInfo()
{
    DestroyRecords();
    if (!m_bContainerBeenPlayed)
        return;
    if (g_pAudioMgr) {
        g_pAudioMgr->RemovePausedPendingAction(ID());
        g_pAudioMgr->RemovePendingAction(ID());
    }
    Stop(nullptr, 0, 0, SeCurveInterpolation_Linear);
}

// Makes a record of the class that fits the mode; the caller owns it. Weight totals are filled in
// only when weights are in use, so they mean nothing otherwise.
CSeContainerBaseInfo* CSeRanSeqCntr::NewRecord(uint16_t playlistLength)
{
    if (m_RanSeqParams.m_eMode != ContainerMode_Random)
        return CSeSequenceInfo::Create();
    CSeRandomInfo* info = CSeRandomInfo::Create(playlistLength);
    if (!info)
        return nullptr;
    if (info->Init(m_RanSeqParams.m_wAvoidRepeatCount) != SE_Success) {
        info->Destroy();
        return nullptr;
    }
    if (m_RanSeqParams.m_bIsUsingWeight) {
        info->m_ulTotalWeight = static_cast<CSePlayListRandom*>(m_pPlayList)->CalculateTotalWeight();
        info->m_ulRemainingWeight = info->m_ulTotalWeight;
    }
    return info;
}

// Returns the record of the scope, creating it on first use. The container owns it, and callers
// must not destroy it.
CSeContainerBaseInfo* CSeRanSeqCntr::GetExistingInfo(uint16_t playlistLength, CSeRegisteredObj* gameObj)
{
    if (m_RanSeqParams.m_bIsGlobal) {
        if (!m_pGlobalContainerInfo)
            m_pGlobalContainerInfo = NewRecord(playlistLength);
        return m_pGlobalContainerInfo;
    }
    CSeContainerBaseInfo*& head = m_mapObjectCntrInfo[Bucket(gameObj)];
    for (CSeContainerBaseInfo* info = head; info; info = info->pNextItem) {
        if (info->key == gameObj)
            return info;
    }
    CSeContainerBaseInfo* info = NewRecord(playlistLength);
    if (!info)
        return nullptr;
    // The record is linked only after the object has accepted SetNodeAsModified. Without a game
    // object there is no record at all unless the container is global, and GetNextToPlay then
    // finds no child in a playlist of two or more.
    if (!gameObj || gameObj->SetNodeAsModified(this) != SE_Success) {
        info->Destroy();
        return nullptr;
    }
    info->key = gameObj;
    info->pNextItem = head;
    head = info;
    ++m_uiSize;
    return info;
}

CSeRandomInfo* CSeRanSeqCntr::GetExistingRandomInfo(uint16_t playlistLength, CSeRegisteredObj* gameObj)
{
    BU_ASSERT(m_RanSeqParams.m_eMode == ContainerMode_Random, "random record of a sequence container");
    return static_cast<CSeRandomInfo*>(GetExistingInfo(playlistLength, gameObj));
}

CSeSequenceInfo* CSeRanSeqCntr::GetExistingSequenceInfo(CSeRegisteredObj* gameObj)
{
    BU_ASSERT(m_RanSeqParams.m_eMode == ContainerMode_Sequence, "sequence record of a random container");
    return static_cast<CSeSequenceInfo*>(GetExistingInfo(0, gameObj));
}

// Decides whether another round may start. Step picks pass no loop and may always go on; a
// disabled loop never may, and an infinite one leaves its count alone. A finite count is lowered
// first: 3 becomes 2, then 1, both accepted, then 0, refused. A sequence asks only at the end of a
// pass, so it runs three times.
bool CSeRanSeqCntr::CountLoop(SeLoop* loop) const
{
    if (!loop)
        return true;
    if (!loop->bIsEnabled)
        return false;
    if (loop->bIsInfinite)
        return true;
    return --loop->lLoopCount > 0;
}

// In shuffle a position must be both unplayed in this round and off the avoid list. In normal mode
// only the avoid list matters, and an avoid count of 0 leaves every position open.
bool CSeRanSeqCntr::IsEligible(const CSeRandomInfo& info, uint16_t position) const
{
    if (m_RanSeqParams.m_eRandomMode == RandomMode_Shuffle)
        return !info.IsFlagSetPlayed(position) && !info.IsFlagBlocked(position);
    return !info.IsFlagBlocked(position) || m_RanSeqParams.m_wAvoidRepeatCount == 0;
}

// Draws a number and walks the eligible positions until their summed weights reach it, then
// updates the record for the next draw. The playlist must hold at least two entries; callers
// handle shorter ones themselves.
uint16_t CSeRanSeqCntr::SelectRandomly(CSeRandomInfo& info, bool& out_valid, SeLoop* loop)
{
    out_valid = true;
    const uint16_t length = m_pPlayList->Length();
    const bool shuffle = m_RanSeqParams.m_eRandomMode == RandomMode_Shuffle;
    // A zero counter marks the end of a round, so the loop count is spent here and not on each
    // pick.
    if (info.m_wCounter == 0) {
        if (!CountLoop(loop)) {
            out_valid = false;
            return 0;
        }
        info.m_wCounter = length;
        info.ResetFlagsPlayed(length);
        // Positions on the avoid list stay blocked across the round change, so their weight is
        // left out until they are released. Normal mode keeps its remaining weight up to date in
        // UpdateNormalAvoidRepeat and needs no new total.
        if (shuffle) {
            info.m_ulRemainingWeight = info.m_ulTotalWeight;
            for (uint16_t avoided : info.m_listAvoid)
                info.m_ulRemainingWeight -= m_pPlayList->GetWeight(avoided);
        }
        info.m_wRemainingItemsToPlay = static_cast<uint16_t>(info.m_wRemainingItemsToPlay - info.m_listAvoid.Length());
    }

    // Eligible items count their weight; when none has any left, or weights
    // are not used, each counts one.
    bool weighted = m_RanSeqParams.m_bIsUsingWeight && info.m_ulRemainingWeight != 0;
    uint32_t eligible = 0;
    for (uint16_t p = 0; p < length; ++p)
        eligible += IsEligible(info, p) ? 1 : 0;
    if (eligible == 0) {
        out_valid = false;
        return 0;
    }
    uint32_t r = 0;
    if (weighted) {
        r = info.GetRandomValue();
    } else {
        // Taking at least 1 keeps the modulo from dividing by zero.
        const uint32_t items = m_RanSeqParams.m_bIsUsingWeight ? eligible : info.m_wRemainingItemsToPlay;
        r = SERANDOM::Rand() % std::max<uint32_t>(items, 1);
    }
    // Starting at -1 lets a draw of 0 hit the first eligible position. With weights 50 and 100 the
    // sums are 49 and 149, so draws 0 to 49 take the first and 50 to 149 the second. If the sum
    // never reaches the draw, the last eligible position stands.
    int64_t sum = -1;
    uint16_t position = 0;
    for (uint16_t p = 0; p < length; ++p) {
        if (!IsEligible(info, p))
            continue;
        sum += weighted ? m_pPlayList->GetWeight(p) : 1;
        position = p;
        if (sum >= static_cast<int64_t>(r))
            break;
    }

    if (!shuffle) {
        // Only a position's first play in the round lowers the counter, so a normal round lasts
        // until each position has been played. With three entries, the picks 0, 1, 0, 2 make one
        // round.
        if (!info.IsFlagSetPlayed(position)) {
            info.FlagSetPlayed(position);
            --info.m_wCounter;
        }
        UpdateNormalAvoidRepeat(info, position);
        return position;
    }
    info.m_ulRemainingWeight -= m_pPlayList->GetWeight(position);
    --info.m_wRemainingItemsToPlay;
    --info.m_wCounter;
    info.FlagSetPlayed(position);
    if (!info.m_listAvoid.AddLast(position)) {
        // When the pick cannot be remembered, the round is cut short: the next call opens a new
        // one and computes the remaining weight again.
        info.m_wCounter = 0;
        return position;
    }
    info.FlagAsBlocked(position);
    // The lower bound of 1 keeps a new round from opening with the item that closed the last one;
    // the upper bound leaves one position unblocked. With four entries and an avoid count of 2,
    // the third pick makes the list three long and releases the first.
    const uint32_t limit = std::min<uint32_t>(std::max<uint16_t>(m_RanSeqParams.m_wAvoidRepeatCount, 1), length - 1);
    if (info.m_listAvoid.Length() > limit) {
        const uint16_t oldest = info.m_listAvoid[0];
        info.m_listAvoid.Erase(0);
        info.FlagAsUnBlocked(oldest);
        // A released position that was played in this round stays out until the next. One blocked
        // since the round before is still unplayed, so the weight and item taken off at the start
        // of the round are given back.
        if (!info.IsFlagSetPlayed(oldest)) {
            info.m_ulRemainingWeight += m_pPlayList->GetWeight(oldest);
            ++info.m_wRemainingItemsToPlay;
        }
    }
    return position;
}

// Blocks the position just picked and releases the oldest one beyond the limit, moving weight and
// item count along with the flags. An avoid count of 5 with three entries is cut to 2, so one
// position stays eligible.
SERESULT CSeRanSeqCntr::UpdateNormalAvoidRepeat(CSeRandomInfo& info, uint16_t position)
{
    if (m_RanSeqParams.m_wAvoidRepeatCount == 0)
        return SE_Success;
    --info.m_wRemainingItemsToPlay;
    if (!info.m_listAvoid.AddLast(position)) {
        info.m_wCounter = 0;
        return SE_Fail;
    }
    info.FlagAsBlocked(position);
    info.m_ulRemainingWeight -= m_pPlayList->GetWeight(position);
    const uint32_t limit = std::min<uint32_t>(m_RanSeqParams.m_wAvoidRepeatCount, m_pPlayList->Length() - 1u);
    if (info.m_listAvoid.Length() > limit) {
        const uint16_t oldest = info.m_listAvoid[0];
        info.FlagAsUnBlocked(oldest);
        info.m_ulRemainingWeight += m_pPlayList->GetWeight(oldest);
        ++info.m_wRemainingItemsToPlay;
        info.m_listAvoid.Erase(0);
    }
    return SE_Success;
}

// Steps the record forward or, with the backward flag, back and forth: three entries give 0, 1, 2,
// 1, 0, 1 and so on, without repeating the ends. The turn at the far end costs no loop; the return
// to 0 completes one. When the loop is used up, the last position is left as it was.
uint16_t CSeRanSeqCntr::SelectSequentially(CSeSequenceInfo& info, bool& out_valid, SeLoop* loop)
{
    out_valid = true;
    const int32_t length = m_pPlayList->Length();
    const int32_t last = info.m_i16LastPositionChosen;
    int32_t next = 0;
    if (info.m_bIsForward) {
        if (last + 1 != length) {
            next = last + 1;
        } else if (m_RanSeqParams.m_bIsRestartBackward) {
            info.m_bIsForward = false;
            next = last - 1;
        } else if (!CountLoop(loop)) {
            out_valid = false;
            return 0;
        }
    } else if (last != 0) {
        next = last - 1;
    } else {
        info.m_bIsForward = true;
        next = 1;
        if (!CountLoop(loop)) {
            out_valid = false;
            return 0;
        }
    }
    info.m_i16LastPositionChosen = static_cast<int16_t>(next);
    return static_cast<uint16_t>(next);
}

// On success the caller gets the reference taken here. A child that is not playable is released at
// once and reported like a missing one, so that GetNextToPlay moves on.
CSeParameterNodeBase* CSeRanSeqCntr::TryChild(uint16_t position, uint16_t& out_position, SeUniqueID& out_id) const
{
    BU_ASSERT(position < m_pPlayList->Length(), "a chosen position inside the playlist");
    out_id = m_pPlayList->ID(position);
    CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(out_id);
    if (!child)
        return nullptr;
    if (!child->IsPlayable()) {
        child->Release();
        return nullptr;
    }
    out_position = position;
    return child;
}

CSeParameterNodeBase* CSeRanSeqCntr::GetNextToPlay(CSeRegisteredObj* gameObj, uint16_t& out_position,
                                                   SeUniqueID& out_id)
{
    out_position = 0;
    out_id = 0;
    const uint16_t length = GetPlaylistLength();
    if (length == 0)
        return nullptr;
    // A single entry leaves nothing to choose, so no record is made and IsPlayable is not asked.
    if (length == 1) {
        out_id = m_pPlayList->ID(0);
        return g_pIndex->m_idxAudioNode.GetPtrAndAddRef(out_id);
    }
    const bool random = m_RanSeqParams.m_eMode == ContainerMode_Random;
    CSeContainerBaseInfo* record = GetExistingInfo(length, gameObj);
    if (!record)
        return nullptr;
    const bool walk = random && m_RanSeqParams.m_eRandomMode == RandomMode_Normal;
    bool valid = true;
    uint16_t position = 0;
    // Each try advances the record even if its child cannot play, so such a child counts as
    // picked. The bound of one try per entry ends the search when none can play.
    for (uint16_t tries = 0; tries < length; ++tries) {
        if (walk && tries > 0) {
            // Normal random retries walk on from the last position tried.
            auto& info = *static_cast<CSeRandomInfo*>(record);
            // Wraps round the end: in a list of four, a first try at 2 is followed by 3, 0 and 1.
            position = static_cast<uint16_t>((position + 1) % length);
            if (!IsEligible(info, position))
                continue;
            UpdateNormalAvoidRepeat(info, position);
        } else if (random) {
            position = SelectRandomly(*static_cast<CSeRandomInfo*>(record), valid, nullptr);
        } else {
            position = SelectSequentially(*static_cast<CSeSequenceInfo*>(record), valid, nullptr);
        }
        if (!valid)
            return nullptr;
        if (CSeParameterNodeBase* child = TryChild(position, out_position, out_id))
            return child;
    }
    return nullptr;
}

// Picks the next child of a chain, using the loop and record kept in its list item. The record is
// created on the first pick and handed back through io_info. Unlike GetNextToPlay it makes one
// attempt and does not ask IsPlayable.
CSeParameterNodeBase* CSeRanSeqCntr::GetNextToPlayContinuous(CSeRegisteredObj* gameObj, uint16_t& out_position,
                                                             SeUniqueID& out_id, CSeContainerBaseInfo*& io_info,
                                                             SeLoop& io_loop)
{
    out_position = 0;
    out_id = 0;
    const uint16_t length = GetPlaylistLength();
    if (length == 0)
        return nullptr;
    if (length == 1) {
        // Here the loop count is the number of plays: 3 allows three and then returns null, while
        // an infinite loop never lowers it.
        if (io_loop.lLoopCount <= 0)
            return nullptr;
        if (!io_loop.bIsInfinite)
            --io_loop.lLoopCount;
        out_id = m_pPlayList->ID(0);
        return g_pIndex->m_idxAudioNode.GetPtrAndAddRef(out_id);
    }
    bool valid = true;
    uint16_t position = 0;
    if (m_RanSeqParams.m_eMode == ContainerMode_Random) {
        // The chain draws from a record of its own, so its picks do not affect the one kept for
        // the game object.
        if (!io_info && !(io_info = NewRecord(length)))
            return nullptr;
        position = SelectRandomly(*static_cast<CSeRandomInfo*>(io_info), valid, &io_loop);
    } else if (!io_info && !m_RanSeqParams.m_bResetPlayListAtEachPlay) {
        // The chain goes on where the scope stands, which is one step behind.
        CSeSequenceInfo* scope = GetExistingSequenceInfo(gameObj);
        // Cloning lets the chain run ahead while the scope's record keeps its place.
        if (!scope || !(io_info = scope->Clone(length)))
            return nullptr;
        position = SelectSequentially(*static_cast<CSeSequenceInfo*>(io_info), valid, &io_loop);
    } else {
        if (!io_info && !(io_info = CSeSequenceInfo::Create()))
            return nullptr;
        auto& info = *static_cast<CSeSequenceInfo*>(io_info);
        position = SelectSequentially(info, valid, &io_loop);
        // A container that restarts at each play has no place to remember between plays, so the
        // scope is left alone.
        if (valid && !m_RanSeqParams.m_bResetPlayListAtEachPlay) {
            if (CSeSequenceInfo* scope = GetExistingSequenceInfo(gameObj)) {
                scope->m_bIsForward = info.m_bIsForward;
                // Stores the position before the pick, seen in the current direction, so that a
                // chain cloned now picks the same item. A forward pick of 1 stores 0; a wrap to 0
                // stores -1, whose successor is 0. Going backward, a pick of 1 stores 2.
                scope->m_i16LastPositionChosen =
                    static_cast<int16_t>(info.m_bIsForward ? position - 1 : position + 1);
                if (scope->m_bIsForward && scope->m_i16LastPositionChosen == length - 1 &&
                    !m_RanSeqParams.m_bIsRestartBackward)
                    scope->m_i16LastPositionChosen = -1;
                else if (!scope->m_bIsForward && scope->m_i16LastPositionChosen == 0)
                    scope->m_bIsForward = true;
            }
        }
    }
    if (!valid)
        return nullptr;
    BU_ASSERT(position < m_pPlayList->Length(), "a chosen position inside the playlist");
    out_position = position;
    out_id = m_pPlayList->ID(position);
    return g_pIndex->m_idxAudioNode.GetPtrAndAddRef(out_id);
}
