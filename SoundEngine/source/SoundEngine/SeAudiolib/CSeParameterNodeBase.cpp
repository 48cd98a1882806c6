/*
 * Implements what the nodes of the sound hierarchy share: lifetime under the index lock, effect
 * bypass, state groups, priority, and overrides set by actions. Changes are stored in the node, a
 * state chunk or a CSeSIS first, then pushed to playing instances through virtual notifications
 * that derived classes implement. Volume-like changes travel as differences, while effect bypass
 * travels as bits with a mask. Values that move over time are owned by a transition, so code that
 * finds one running retargets it instead of writing the value.
 */
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Effect bypass bits a game parameter on parameters 24..28 drives.
constexpr uint32_t kBypassBitOfParam[] = {1, 2, 4, 8, 16};
// Width of m_RTPCBitArrayMax32; parameter ids from 32 up have no bit in it.
constexpr uint32_t kNumRTPCBits = 32;

// These ids are handed to PositioningChangeNotification with the new value itself, not with a
// difference.
bool IsPositioningParam(uint32_t paramID)
{
    switch (paramID) {
    case 11:
    case 12:
    case 13:
    case 14:
    case 20:
    case 21:
    case 32:
    case 34:
    case 35:
    case 36:
    case 37:
        return true;
    default:
        return false;
    }
}

// Drops the fraction, so 7.9 becomes 7. The truncated value must fit 0 to 65535, because C++
// leaves the conversion undefined outside that range.
uint16_t ToU16(float value)
{
    return static_cast<uint16_t>(value);
}

} // namespace

CSeParameterNodeBase::CSeParameterNodeBase(SeUniqueID id) : CSePBIAware(id) {}

CSeParameterNodeBase::~CSeParameterNodeBase()
{
    m_bIsInDestructor = true;
    SeDelete(g_DefaultPoolId, m_pFXChunk);
    m_pFXChunk = nullptr;
    // Every subscription, whatever its parameter: ids past the mask set no bit.
    if (g_pRTPCMgr)
        g_pRTPCMgr->UnSubscribeRTPC(this);
    // Cleared after unsubscribing, so IsRTPCDriven answers false for the rest of the destruction.
    m_RTPCBitArrayMax32 = 0;
    SeDelete(g_DefaultPoolId, m_pGlobalSIS);
    m_pGlobalSIS = nullptr;
    // Transitions are flushed while the chunks they belong to still exist. The notification at the
    // end of RemoveStateGroups cannot reach derived classes, since virtual calls made from this
    // destructor stop at this class.
    if (m_states) {
        FlushStateTransitions();
        RemoveStateGroups();
    }
    // The per-object limiters belong to the list entries, so they are deleted before the list that
    // holds their pointers is terminated.
    if (m_pActivityChunk) {
        for (SePerObjPlayCount& entry : m_pActivityChunk->m_ListPlayCountPerObj)
            SeDelete(g_DefaultPoolId, entry.pLimiter);
        m_pActivityChunk->m_ListPlayCountPerObj.Term();
        m_pActivityChunk->m_Limiter.Term();
        SeDelete(g_DefaultPoolId, m_pActivityChunk);
        m_pActivityChunk = nullptr;
    }
}

void CSeParameterNodeBase::AddToIndex()
{
    g_pIndex->m_idxAudioNode.SetIDToPtr(this);
}

// Uses the same lock as Release, so a count cannot rise while the last release is taking the node
// apart.
void CSeParameterNodeBase::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    ++m_lRef;
}

void CSeParameterNodeBase::Release()
{
    // Held across the destruction: nobody finds the node while it goes.
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    // False means other references remain and the node lives on.
    if (!g_pIndex->m_idxAudioNode.ReleaseRef(this))
        return;
    // Runs before the delete, while virtual calls still reach the derived class and the parent and
    // bus links are intact.
    OnPreRelease();
    if (m_pParentNode)
        m_pParentNode->RemoveChild(this);
    if (m_pBusOutputNode)
        m_pBusOutputNode->RemoveChild(this);
    // The guard refers to the index's lock, not to a member of the node, so unlocking after this
    // delete touches no freed memory.
    SeDelete(g_DefaultPoolId, this);
}

void CSeParameterNodeBase::OnPreRelease()
{
    FlushStateTransitions();
}

void CSeParameterNodeBase::Notification(uint32_t paramID, float value, CSeRegisteredObj* gameObj,
                                        const SeRTPCExceptions* exceptions)
{
    ParamNotification(NotifParams{paramID, gameObj, false, exceptions, value});
}

// The nearest output bus on the way up decides, and a node's own bus goes before its parent's.
// Null when no node up to the top names one.
CSeParameterNodeBase* CSeParameterNodeBase::GetMixingBus()
{
    if (m_pBusOutputNode)
        return m_pBusOutputNode->GetMixingBus();
    return m_pParentNode ? m_pParentNode->GetMixingBus() : nullptr;
}

CSeParameterNodeBase* CSeParameterNodeBase::GetLimitingBus()
{
    if (m_pBusOutputNode)
        return m_pBusOutputNode->GetLimitingBus();
    return m_pParentNode ? m_pParentNode->GetLimitingBus() : nullptr;
}

uint8_t CSeParameterNodeBase::GetRTPCSubscriberType() const
{
    return SubscriberType_CSeParameterNodeBase;
}

// The record starts zeroed, so the fields not set here, such as bIsFromBus and targetNodeID, reach
// ExecuteAction as false or 0.
SERESULT CSeParameterNodeBase::ExecuteTyped(ActionParamType type, CSeRegisteredObj* gameObj, SePlayingID playingID,
                                            SeTimeMs ms, SeCurveInterpolation curve)
{
    ActionParams params{};
    params.eType = type;
    params.pGameObj = gameObj;
    params.playingID = playingID;
    params.transParams = TransParams{ms, curve};
    return ExecuteAction(params);
}

SERESULT CSeParameterNodeBase::Stop(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms,
                                    SeCurveInterpolation curve)
{
    return ExecuteTyped(ActionParamType_Stop, gameObj, playingID, ms, curve);
}

SERESULT CSeParameterNodeBase::Pause(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms,
                                     SeCurveInterpolation curve)
{
    return ExecuteTyped(ActionParamType_Pause, gameObj, playingID, ms, curve);
}

SERESULT CSeParameterNodeBase::Resume(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms,
                                      SeCurveInterpolation curve)
{
    return ExecuteTyped(ActionParamType_Resume, gameObj, playingID, ms, curve);
}

// Returns null when the allocation fails, which callers must check. An existing chunk is returned
// unchanged.
FXChunk* CSeParameterNodeBase::MakeFXChunk()
{
    if (!m_pFXChunk)
        m_pFXChunk = SeNew<FXChunk>(g_DefaultPoolId, FXChunk{});
    return m_pFXChunk;
}

SERESULT CSeParameterNodeBase::SetFX(uint32_t fxIndex, SeUniqueID fxID, bool isShareSet)
{
    if (fxIndex != 0)
        return SE_InvalidParameter;
    FXChunk* chunk = MakeFXChunk();
    if (!chunk)
        return SE_InsufficientMemory;
    FXStruct& fx = chunk->aFX[0];
    // Setting the same effect again ends here and sends no notifications.
    if (fx.id == fxID && fx.bShareSet == isShareSet)
        return SE_Success;
    fx.id = fxID;
    fx.bShareSet = isShareSet;
    RecalcNotification();
    UpdateFx(0);
    return SE_Success;
}

void CSeParameterNodeBase::RenderedFX(uint32_t fxIndex, bool rendered)
{
    // The node has one slot: another index is a bank's mistake, left alone.
    if (fxIndex != 0 || (!m_pFXChunk && !rendered))
        return;
    // Reached without a chunk only when rendered is true; a false flag on a node without a chunk
    // is already the default and needs no memory.
    FXChunk* chunk = MakeFXChunk();
    if (!chunk)
        return;
    FXStruct& fx = chunk->aFX[0];
    fx.bRendered = rendered;
    // Only an effect that is both rendered and still set has to be cleared; otherwise nothing
    // changes for the instances.
    if (!rendered || fx.id == 0)
        return;
    // A rendered effect is baked into the media.
    fx.id = 0;
    fx.bShareSet = false;
    RecalcNotification();
    UpdateFx(0);
}

void CSeParameterNodeBase::MainBypassFX(uint32_t bits, uint32_t mask)
{
    // Bits of 0 on a node without a chunk need no allocation, since ResetBypassFX reads a missing
    // chunk as 0.
    if (bits != 0 || m_pFXChunk) {
        if (FXChunk* chunk = MakeFXChunk())
            chunk->bitsMainFXBypass = static_cast<uint8_t>((chunk->bitsMainFXBypass & ~mask) | bits);
    }
    // The overrides are dealt with before the instances are told, and the notification names no
    // object, so it is meant for all of them.
    ResetFXBypass(bits, mask);
    NotifyBypass(bits, mask, nullptr, nullptr);
}

// Replaces only the masked bits of the override: stored 17 with mask 1 and bits 0 leaves 16. Bits
// must lie within mask, because the OR does not filter them. A null gameObj means the global
// override.
void CSeParameterNodeBase::BypassFX(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj)
{
    if (CSeSIS* sis = GetSIS(gameObj))
        sis->m_bitsFXBypass = static_cast<uint8_t>((sis->m_bitsFXBypass & ~mask) | bits);
    if (!gameObj)
        ResetFXBypass(bits, mask);
    NotifyBypass(bits, mask, gameObj, nullptr);
}

// Goes back to the node's initial bits: with initial bits 5 and mask 4, BypassFX receives bits 4,
// so that slot is bypassed again and the other bits stay as they were.
void CSeParameterNodeBase::ResetBypassFX(uint32_t mask, CSeRegisteredObj* gameObj)
{
    BypassFX(m_pFXChunk ? m_pFXChunk->bitsMainFXBypass & mask : 0, mask, gameObj);
}

SeStateGroupChunk* CSeParameterNodeBase::GetStateGroup(SeUniqueID groupID) const
{
    for (SeStateGroupChunk* chunk = m_states; chunk; chunk = chunk->m_pNextInNode) {
        if (chunk->m_ulStateGroup == groupID)
            return chunk;
    }
    return nullptr;
}

// Adding a group twice returns the first chunk. Null means that memory or the registration failed,
// and the node is then unchanged.
SeStateGroupChunk* CSeParameterNodeBase::AddStateGroup(SeUniqueID groupID)
{
    if (SeStateGroupChunk* existing = GetStateGroup(groupID))
        return existing;
    auto* chunk = SeNew<SeStateGroupChunk>(g_DefaultPoolId, this, groupID);
    if (!chunk)
        return nullptr;
    // Registration comes before linking, so a failure only has to delete the chunk and the node's
    // list never holds an unregistered one.
    if (g_pStateMgr->AddStateGroupMember(groupID, chunk) != SE_Success) {
        SeDelete(g_DefaultPoolId, chunk);
        return nullptr;
    }
    chunk->m_pNextInNode = m_states;
    m_states = chunk;
    // The group may already be in some state, so the new member takes it over, and the call below
    // fills in that state's values.
    chunk->m_ulActualState = g_pStateMgr->GetState(groupID);
    NotifyStateParametersModified();
    return chunk;
}

void CSeParameterNodeBase::RemoveStateGroups()
{
    while (SeStateGroupChunk* chunk = m_states) {
        // The head moves on before the chunk is freed, because its next pointer is gone
        // afterwards.
        m_states = chunk->m_pNextInNode;
        g_pStateMgr->RemoveStateGroupMember(chunk->m_ulStateGroup, chunk);
        SeDelete(g_DefaultPoolId, chunk);
    }
    NotifyStateParametersModified();
}

// The chunks keep their values either way; GetAudioStateParams checks the flag, and the
// notification makes the instances recalculate.
void CSeParameterNodeBase::UseState(bool use)
{
    m_bUseState = use;
    NotifyStateParametersModified();
}

void CSeParameterNodeBase::FlushStateTransitions()
{
    for (SeStateGroupChunk* chunk = m_states; chunk; chunk = chunk->m_pNextInNode)
        chunk->FlushTransitions();
}

// Values without a running transition have nothing to pause and are skipped.
void CSeParameterNodeBase::PauseTransitions(bool pause)
{
    for (SeStateGroupChunk* chunk = m_states; chunk; chunk = chunk->m_pNextInNode) {
        for (uint32_t i = 0; i < chunk->m_values.Count(); ++i) {
            CSeTransition* transition = chunk->m_values.ValueAt(i).pTransition;
            if (!transition)
                continue;
            if (pause)
                g_pTransitionManager->Pause(transition);
            else
                g_pTransitionManager->Resume(transition);
        }
    }
}

// Brings each chunk's values in line with its current state at once, without a fade, then asks for
// one recalculation after all groups are done.
void CSeParameterNodeBase::NotifyStateParametersModified()
{
    for (SeStateGroupChunk* chunk = m_states; chunk; chunk = chunk->m_pNextInNode) {
        const CSeState* state = chunk->GetState(chunk->m_ulActualState);
        if (!state) {
            // The current state has no settings on this node, so its contribution becomes 0.
            // Transitions are flushed before the values are zeroed.
            chunk->FlushTransitions();
            for (uint32_t i = 0; i < chunk->m_values.Count(); ++i)
                chunk->m_values.ValueAt(i).fValue = 0.0f;
            continue;
        }
        for (uint32_t i = 0; i < state->NumProps(); ++i) {
            const SePropID prop = state->PropIdAt(i);
            const float target = state->PropValueAt(i);
            SeStateValue* value = chunk->GetValue(prop);
            // A running transition keeps ownership of the value, so it is sent to the new target
            // in 0 ms; a value written directly could be overwritten by its next step.
            if (value && value->pTransition)
                g_pTransitionManager->ChangeParameter(value->pTransition, static_cast<TransitionTargets>(prop), target,
                                                      0, SeCurveInterpolation_Linear, SeValueMeaning_Default);
            else if (value)
                value->fValue = target;
            else if ((value = chunk->AddValue(prop)))
                *value = SeStateValue{target, nullptr};
        }
    }
    RecalcNotification();
}

// Collects the distinct sync types of the group's members on the way up. False with an empty array
// means that no node on the path belongs to the group.
bool CSeParameterNodeBase::GetStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes, bool busChecked)
{
    for (CSeParameterNodeBase* node = this; node; node = node->m_pParentNode) {
        if (const SeStateGroupChunk* chunk = node->GetStateGroup(groupID)) {
            const SeSyncType sync = chunk->m_eStateSyncType;
            if (sync == SyncTypeImmediate) {
                // One immediate member outweighs what was gathered so far, so the walk ends with
                // that type alone.
                syncTypes.RemoveAll();
                syncTypes.AddLast(SyncTypeImmediate);
                return true;
            }
            if (syncTypes.Find(sync) < 0)
                syncTypes.AddLast(sync);
        }
        // Only the first output bus on the path is followed. The recursive call gets true, so the
        // bus's own ancestors do not branch off again.
        if (!busChecked && node->m_pBusOutputNode) {
            busChecked = true;
            if (node->m_pBusOutputNode->GetStateSyncTypes(groupID, syncTypes, true))
                return true;
        }
    }
    return false;
}

// The range test comes first because shifting a 32-bit value by 32 or more is undefined. Ids
// without a bit therefore answer false, even if subscribed.
bool CSeParameterNodeBase::IsRTPCDriven(uint32_t paramID) const
{
    return paramID < kNumRTPCBits && (m_RTPCBitArrayMax32 & (1u << paramID)) != 0;
}

SePropValue CSeParameterNodeBase::GetPropValue(SePropID prop) const
{
    BU_ASSERT(prop < SE_NUM_PROPS, "unknown property");
    const SePropValue* own = m_props.FindProp(prop);
    return own ? *own : g_SePropDefault[prop];
}

// The value comes from the first node up that overrides its parent's priority, or else from the
// top node. The distance offset is taken from that same node and is 0 unless its distance flag is
// set.
PriorityInfo CSeParameterNodeBase::GetPriority(CSeRegisteredObj* gameObj)
{
    CSeParameterNodeBase* node = this;
    while (node->m_pParentNode && !node->m_bPriorityOverrideParent)
        node = node->m_pParentNode;
    PriorityInfo info{};
    // Here the game parameter replaces the node's own value, unlike the sums in
    // GetAudioParameters.
    if (node->IsRTPCDriven(RTPC_Priority))
        info.priority = g_pRTPCMgr->GetRTPCConvertedValue(node, RTPC_Priority, gameObj);
    else
        info.priority = node->GetPropValue(SePropID_Priority).fValue;
    info.distanceOffset =
        node->m_bPriorityApplyDistFactor ? node->GetPropValue(SePropID_PriorityDistanceOffset).fValue : 0.0f;
    return info;
}

SERESULT CSeParameterNodeBase::SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID,
                                                              SeUniqueID rtpcID, float value,
                                                              CSeRegisteredObj* gameObj,
                                                              const SeRTPCExceptions* exceptions)
{
    switch (paramID) {
    case RTPC_Volume:
    case RTPC_Pitch:
    case RTPC_LPF:
    case RTPC_FeedbackVolume:
    case RTPC_FeedbackLowpass:
        // Instances receive the difference from what the manager returns for this subscription
        // now: a new value of -2 against -6 sends +4.
        Notification(paramID, value - g_pRTPCMgr->GetRTPCConvertedValue(token, gameObj, rtpcID), gameObj, exceptions);
        return SE_Success;
    case RTPC_Priority:
        // A node that inherits its priority ignores the change, as GetPriority would not read the
        // value from it either.
        if (m_bPriorityOverrideParent || !m_pParentNode)
            PriorityNotification(NotifParams{paramID, gameObj, false, exceptions, value});
        return SE_Success;
    case RTPC_MaxNumInstances:
        // Only a node that applies its own limit takes a new maximum.
        if (IsLimitingNode())
            ApplyMaxNumInstances(ToU16(value), gameObj, exceptions, true);
        return SE_Success;
    default:
        break;
    }
    if (IsPositioningParam(paramID)) {
        PositioningChangeNotification(value, paramID, gameObj, exceptions);
        return SE_Success;
    }
    if (paramID >= RTPC_BypassFX0 && paramID <= RTPC_BypassAllFX) {
        // Parameter 27 gives index 3 and so bit 8. A value of 0 sends bits 0 with mask 8, which
        // lifts the bypass for that slot alone.
        const uint32_t bit = kBypassBitOfParam[paramID - RTPC_BypassFX0];
        NotifyBypass(value != 0.0f ? bit : 0, bit, gameObj, exceptions);
        return SE_Success;
    }
    return SE_Fail;
}

// The override is stored as an offset to the node's own value. An independent target is absolute
// and is converted: own -3 and target -10 store -7. An offset target adds to the current override:
// -2 and -4 give -6.
void CSeParameterNodeBase::StartSISTransition(CSeSIS* sis, SePropID prop, float target, SeValueMeaning meaning,
                                              SeCurveInterpolation curve, SeTimeMs ms)
{
    SeSISValue* value = sis->m_values.FindProp(prop);
    if (!value) {
        value = sis->m_values.Add(prop);
        if (!value)
            return;
        *value = SeSISValue{0.0f, nullptr};
    }
    const float own = GetPropValue(prop).fValue;
    if (value->pTransition) {
        // Only the independent case is converted here; an offset is passed on with its meaning for
        // the transition manager to resolve.
        if (meaning == SeValueMeaning_Independent)
            target -= own;
        g_pTransitionManager->ChangeParameter(value->pTransition, static_cast<TransitionTargets>(prop), target, ms,
                                              curve, meaning);
        return;
    }
    const float current = value->fValue;
    float next = target;
    if (meaning == SeValueMeaning_Independent)
        next = target - own;
    else if (meaning == SeValueMeaning_Offset)
        next = current + target;
    // Nothing to fade, so the value is set at once and the instances get the difference, for
    // example -5 when going from -2 to -7.
    if (next == current || ms == 0) {
        value->fValue = next;
        Notification(g_SePropRTPCID[prop], next - current, sis->m_pGameObj, nullptr);
        return;
    }
    const TransitionParameters params{
        sis, static_cast<TransitionTargets>(prop), current, next, ms, curve, g_SePropDecibel[prop] != 0, true};
    // The transition is kept with the value, so the next call for this property finds it and
    // changes its target instead of starting a second one.
    value->pTransition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
}

// The override holds a ratio, where 1 is unmuted, but fades run in decibels. Only a targetRatio of
// exactly 0 mutes; other values head for 0 dB, which is fully unmuted.
void CSeParameterNodeBase::StartSisMuteTransitions(CSeSIS* sis, float targetRatio, SeCurveInterpolation curve,
                                                   SeTimeMs ms)
{
    SeSISValue* value = sis->m_values.FindProp(SePropID_MuteRatio);
    if (!value) {
        value = sis->m_values.Add(SePropID_MuteRatio);
        if (!value)
            return;
        *value = SeSISValue{1.0f, nullptr};
    }
    const float target = targetRatio == 0.0f ? SeMath::kMinDecibel : 0.0f;
    if (value->pTransition) {
        g_pTransitionManager->ChangeParameter(value->pTransition, static_cast<TransitionTargets>(SePropID_MuteRatio),
                                              target, ms, curve, SeValueMeaning_Default);
        return;
    }
    if (ms == 0) {
        // Passes the decibel target, not a ratio, just as the transition's target would be.
        sis->TransUpdateValue(SePropID_MuteRatio, target, true);
        return;
    }
    // Maps the current ratio linearly onto the decibel scale so that a fade starts where the value
    // stands: 1 gives 0, 0 gives kMinDecibel and 0.5 gives half of kMinDecibel.
    const float from = value->fValue * -SeMath::kMinDecibel + SeMath::kMinDecibel;
    const TransitionParameters params{
        sis, static_cast<TransitionTargets>(SePropID_MuteRatio), from, target, ms, curve, true, true};
    value->pTransition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
}

// On success the reference from the lookup is deliberately kept, so the node cannot go away while
// its media is prepared. On failure it is given back here.
SERESULT CSeParameterNodeBase::PrepareNodeData(SeUniqueID nodeID)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID);
    if (!node)
        return SE_Fail;
    const SERESULT result = node->PrepareData();
    if (result != SE_Success)
        node->Release();
    return result;
}

// Must be called once for each successful PrepareNodeData; an extra call would release a reference
// that belongs to someone else.
void CSeParameterNodeBase::UnPrepareNodeData(SeUniqueID nodeID)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID);
    if (!node)
        return;
    node->UnPrepareData();
    // The lookup's reference and the one its preparation kept.
    node->Release();
    node->Release();
}

// A null list means there are no exceptions. The search is linear, so the ids need no order.
bool CSeParameterNodeBase::IsException(SeUniqueID id, const SeExceptionList* list)
{
    if (!list)
        return false;
    for (uint32_t i = 0; i < list->uCount; ++i) {
        if (list->pIDs[i] == id)
            return true;
    }
    return false;
}
