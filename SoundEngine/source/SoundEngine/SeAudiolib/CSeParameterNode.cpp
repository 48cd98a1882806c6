/*
 * Keeps a hierarchy node's settings per game object and carries play counts up the tree. Property
 * values, mute ratios and effect bypass bits live in CSeSIS records, a global one and one per
 * object; GetSIS makes them on demand and the property setters start transitions on them. The four
 * count methods share one route: the node, the first bus met, then the parents. One
 * CounterParameters travels along by reference and remembers whether a limit and the bus were
 * already handled, so a caller must set it afresh for each walk. The queries at the end climb the
 * same parent and bus links.
 */
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Keeps a bus or parent's verdict: a request to virtualise only over success.
void Merge(SERESULT& result, SERESULT next)
{
    // Success never replaces an earlier verdict. Any other failure than SE_MustBeVirtualized
    // overwrites even a previous failure, so the last such one wins.
    if (next == SE_Success)
        return;
    if (next != SE_MustBeVirtualized || result == SE_Success)
        result = next;
}

// The bus or one of the buses it sends to is the node.
bool BusChainHas(const CSeParameterNodeBase* bus, SeUniqueID nodeID)
{
    for (; bus; bus = bus->ParentBus()) {
        if (bus->ID() == nodeID)
            return true;
    }
    return false;
}

float MuteRatioOf(const CSeSIS* sis)
{
    // A record without the property was never muted, hence ratio 1.
    const SeSISValue* value = sis->m_values.FindProp(SePropID_MuteRatio);
    return value ? value->fValue : 1.0f;
}

} // namespace

CSeParameterNode::~CSeParameterNode()
{
    if (m_pMapSIS) {
        // The map holds plain pointers to records the node owns, so they are deleted before the
        // list that leads to them.
        for (SISEntry& entry : *m_pMapSIS)
            SeDelete(g_DefaultPoolId, entry.pSIS);
        m_pMapSIS->Term();
        SeDelete(g_DefaultPoolId, m_pMapSIS);
        m_pMapSIS = nullptr;
    }
    m_bPositioningInfoOverrideParent = false;
    SeDelete(g_DefaultPoolId, m_p3DParameters);
    m_p3DParameters = nullptr;
    m_ranges.Free();
    // The list may still exist here when empty, because DissociateLayer leaves it allocated after
    // the last layer has gone.
    BU_ASSERT(!m_pAssociatedLayers || m_pAssociatedLayers->IsEmpty(), "a node ends with layers still on it");
    FreeLayerList();
}

// Releases the list alone; the layers in it are not deleted. Clearing the pointer lets
// AssociateLayer allocate a new one.
void CSeParameterNode::FreeLayerList()
{
    if (!m_pAssociatedLayers)
        return;
    m_pAssociatedLayers->Term();
    SeDelete(g_DefaultPoolId, m_pAssociatedLayers);
    m_pAssociatedLayers = nullptr;
}

SERESULT CSeParameterNode::AssociateLayer(CSeLayer* layer)
{
    if (!m_pAssociatedLayers && !(m_pAssociatedLayers = SeNew<LayerList>(g_DefaultPoolId)))
        return SE_InsufficientMemory;
    if (!m_pAssociatedLayers->AddLast(layer)) {
        // A list that holds no layer after the failed add is given back; one with other layers
        // stays as it was.
        if (m_pAssociatedLayers->IsEmpty())
            FreeLayerList();
        return SE_InsufficientMemory;
    }
    RecalcNotification();
    return SE_Success;
}

SERESULT CSeParameterNode::DissociateLayer(CSeLayer* layer)
{
    // A missing list and an unknown layer both give -1 and end in SE_Fail without a recalculation.
    const int32_t index = m_pAssociatedLayers ? m_pAssociatedLayers->Find(layer) : -1;
    if (index < 0)
        return SE_Fail;
    m_pAssociatedLayers->Erase(static_cast<uint32_t>(index));
    RecalcNotification();
    return SE_Success;
}

void CSeParameterNode::Unregister(CSeRegisteredObj* gameObj)
{
    if (!m_pMapSIS)
        return;
    for (uint32_t i = 0; i < m_pMapSIS->Length(); ++i) {
        if ((*m_pMapSIS)[i].pGameObj == gameObj) {
            SeDelete(g_DefaultPoolId, (*m_pMapSIS)[i].pSIS);
            // GetSIS looks an object up before adding it, so there is one entry per object at
            // most. Returning at once also means the loop never goes on over the shifted list.
            m_pMapSIS->Erase(i);
            return;
        }
    }
}

SERESULT CSeParameterNode::ExecuteActionExceptParentCheck(const ActionParams& params,
                                                          const SeExceptionList& exceptions)
{
    // The walk starts at the parent, so an exception on the node itself is not tested here. An
    // excepted ancestor makes the whole call a successful no-op.
    for (const CSeParameterNodeBase* node = Parent(); node; node = node->Parent()) {
        if (IsException(node->ID(), &exceptions))
            return SE_Success;
    }
    return ExecuteActionExcept(params, exceptions);
}

// Counts the voice here, on the bus and on the parents, and returns the merged verdict. The lowest
// limiting node applies its limit and sets bMaxConsidered, so limiting parents above it skip
// theirs: with limits of 2 on a container and 10 on its parent, the container's 2 alone is tested.
// A refusal does not end the walk; the levels above still count.
SERESULT CSeParameterNode::IncrementPlayCount(CounterParameters& params)
{
    SERESULT result = IncrementPlayCountValue();
    if (IsLimitingNode()) {
        // The limiter is entered only after the plain count succeeded, since the chunk is read
        // without a null test here.
        if (!params.bMaxConsidered && result == SE_Success) {
            if (m_pActivityChunk->m_bIsGlobalLimit)
                result = IncrementPlayCountGlobal(params.fPriority, params.ui16NumKicked, params.pAMLimiter);
            else
                result = IncrementPlayCountGameObject(params.fPriority, params.ui16NumKicked, params.pGameObj,
                                                      params.pAMLimiter);
        }
        params.bMaxConsidered = true;
    }
    // Saved because the bus walk changes the flag through the shared reference. The bus starts
    // with its own limit unconsidered, while the parents must see the state left by this node.
    const bool maxConsidered = params.bMaxConsidered;
    if ((params.uiFlagForwardToBus & SE_FORWARD_TO_BUS) && ParentBus()) {
        // Cleared before the call so that neither the buses nor the parents forward again: the
        // voice enters the bus chain once, from the lowest node that has a bus.
        params.uiFlagForwardToBus &= ~SE_FORWARD_TO_BUS;
        params.bMaxConsidered = false;
        Merge(result, ParentBus()->IncrementPlayCount(params));
    }
    if (Parent()) {
        params.bMaxConsidered = maxConsidered;
        Merge(result, Parent()->IncrementPlayCount(params));
    }
    return result;
}

// Undoes IncrementPlayCount along the same route, in reverse order within the node: limiter first,
// plain count second. The parameters must lead to the same limits and bus, or counts stay
// unbalanced.
void CSeParameterNode::DecrementPlayCount(CounterParameters& params)
{
    if (IsLimitingNode()) {
        if (!params.bMaxConsidered && m_pActivityChunk) {
            if (m_pActivityChunk->m_bIsGlobalLimit)
                DecrementPlayCountGlobal();
            else
                DecrementPlayCountGameObject(params.pGameObj);
        }
        params.bMaxConsidered = true;
    }
    DecrementPlayCountValue();
    const bool maxConsidered = params.bMaxConsidered;
    if ((params.uiFlagForwardToBus & SE_FORWARD_TO_BUS) && ParentBus()) {
        params.uiFlagForwardToBus &= ~SE_FORWARD_TO_BUS;
        params.bMaxConsidered = false;
        ParentBus()->DecrementPlayCount(params);
    }
    if (Parent()) {
        params.bMaxConsidered = maxConsidered;
        Parent()->DecrementPlayCount(params);
    }
}

// Follows the play count's route but touches limiters alone; the plain play count stays, as a
// virtual voice still counts as playing.
void CSeParameterNode::IncrementVirtualCount(CounterParameters& params)
{
    if (IsLimitingNode()) {
        if (!params.bMaxConsidered && m_pActivityChunk) {
            if (m_pActivityChunk->m_bIsGlobalLimit)
                IncrementVirtualCountGlobal();
            else
                IncrementVirtualCountGameObject(params.pGameObj);
        }
        params.bMaxConsidered = true;
    }
    const bool maxConsidered = params.bMaxConsidered;
    if ((params.uiFlagForwardToBus & SE_FORWARD_TO_BUS) && ParentBus()) {
        params.uiFlagForwardToBus &= ~SE_FORWARD_TO_BUS;
        params.bMaxConsidered = false;
        ParentBus()->IncrementVirtualCount(params);
    }
    if (Parent()) {
        params.bMaxConsidered = maxConsidered;
        Parent()->IncrementVirtualCount(params);
    }
}

void CSeParameterNode::DecrementVirtualCount(CounterParameters& params)
{
    if (IsLimitingNode()) {
        if (!params.bMaxConsidered && m_pActivityChunk) {
            // Leaving the virtual state can involve kicking, so unlike the increment this passes
            // on the kick count and whether kicking is allowed.
            if (m_pActivityChunk->m_bIsGlobalLimit)
                DecrementVirtualCountGlobal(params.ui16NumKicked, params.bAllowKick);
            else
                DecrementVirtualCountGameObject(params.ui16NumKicked, params.bAllowKick, params.pGameObj);
        }
        params.bMaxConsidered = true;
    }
    const bool maxConsidered = params.bMaxConsidered;
    if ((params.uiFlagForwardToBus & SE_FORWARD_TO_BUS) && ParentBus()) {
        params.uiFlagForwardToBus &= ~SE_FORWARD_TO_BUS;
        params.bMaxConsidered = false;
        ParentBus()->DecrementVirtualCount(params);
    }
    if (Parent()) {
        params.bMaxConsidered = maxConsidered;
        Parent()->DecrementVirtualCount(params);
    }
}

// Pure lookup: a null object means the global record, and the result is null where none was made
// yet. Callers that need one made use GetSIS.
CSeSIS* CSeParameterNode::FindSIS(const CSeRegisteredObj* gameObj) const
{
    if (!gameObj)
        return m_pGlobalSIS;
    if (!m_pMapSIS)
        return nullptr;
    for (const SISEntry& entry : *m_pMapSIS) {
        if (entry.pGameObj == gameObj)
            return entry.pSIS;
    }
    return nullptr;
}

CSeSIS* CSeParameterNode::MakeSIS(CSeRegisteredObj* gameObj)
{
    // A new record starts from the node's own bypass bits, or from 0 when it has no effects.
    const uint8_t bits = m_pFXChunk ? m_pFXChunk->bitsMainFXBypass : 0;
    return SeNew<CSeSIS>(g_DefaultPoolId, this, gameObj, bits);
}

CSeSIS* CSeParameterNode::GetSIS(CSeRegisteredObj* gameObj)
{
    if (!gameObj) {
        // Reported on every global request, even when the record already exists.
        g_pRegistryMgr->SetNodeIDAsModified(this);
        if (!m_pGlobalSIS)
            m_pGlobalSIS = MakeSIS(nullptr);
        return m_pGlobalSIS;
    }
    if (CSeSIS* found = FindSIS(gameObj))
        return found;
    if (!m_pMapSIS && !(m_pMapSIS = SeNew<SeMapSIS>(g_DefaultPoolId)))
        return nullptr;
    CSeSIS* sis = MakeSIS(gameObj);
    if (!sis)
        return nullptr;
    // Until the list has taken the entry nothing else owns the record, so it is deleted here on
    // failure.
    if (!m_pMapSIS->AddLast(SISEntry{gameObj, sis})) {
        SeDelete(g_DefaultPoolId, sis);
        return nullptr;
    }
    // An entry is kept only if the object could note this node as modified. Otherwise the add is
    // undone; AddLast put it at the end, so Length() - 1 is its index.
    if (gameObj->SetNodeAsModified(this) != SE_Success) {
        m_pMapSIS->Erase(m_pMapSIS->Length() - 1);
        SeDelete(g_DefaultPoolId, sis);
        return nullptr;
    }
    return sis;
}

void CSeParameterNode::SetSeProp(SePropID prop, CSeRegisteredObj* gameObj, SeValueMeaning meaning, float value,
                                 SeCurveInterpolation curve, SeTimeMs ms)
{
    // Without memory for a record the change is silently dropped.
    if (CSeSIS* sis = GetSIS(gameObj))
        StartSISTransition(sis, prop, value, meaning, curve, ms);
}

void CSeParameterNode::ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms)
{
    if (m_pMapSIS) {
        for (uint32_t i = 0; i < m_pMapSIS->Length(); ++i) {
            // Copied because SetSeProp searches the same list again. It finds the existing record,
            // so the list does not grow during the loop.
            const SISEntry entry = (*m_pMapSIS)[i];
            const SeSISValue* value = entry.pSIS->m_values.FindProp(prop);
            // Object values go back to 0 at once; the caller's curve and time apply to the global
            // value alone. Values already at 0 start no transition.
            if (value && value->fValue != 0.0f)
                SetSeProp(prop, entry.pGameObj, SeValueMeaning_Default, 0.0f, SeCurveInterpolation_Linear, 0);
        }
    }
    if (!m_pGlobalSIS)
        return;
    const SeSISValue* value = m_pGlobalSIS->m_values.FindProp(prop);
    if (value && value->fValue != 0.0f)
        SetSeProp(prop, nullptr, SeValueMeaning_Default, 0.0f, curve, ms);
}

void CSeParameterNode::Mute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms)
{
    // Makes the record if needed, as the muted state has to be stored somewhere; Unmute only looks
    // one up.
    if (CSeSIS* sis = GetSIS(gameObj))
        StartSisMuteTransitions(sis, 0.0f, curve, ms);
}

void CSeParameterNode::Unmute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms)
{
    CSeSIS* sis = FindSIS(gameObj);
    if (!sis)
        return;
    if (!gameObj) {
        const SeSISValue* ratio = sis->m_values.FindProp(SePropID_MuteRatio);
        // A missing ratio counts as 1, so there is nothing to fade. Object records get no such
        // test here; UnmuteAllObj does it before calling.
        if (!ratio || ratio->fValue == 1.0f)
            return;
        // FindSIS does not report the change as GetSIS does for the global record, so it is done
        // here.
        g_pRegistryMgr->SetNodeIDAsModified(this);
    }
    StartSisMuteTransitions(sis, 1.0f, curve, ms);
}

void CSeParameterNode::UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms)
{
    Unmute(nullptr, curve, ms);
    UnmuteAllObj(curve, ms);
}

void CSeParameterNode::UnmuteAllObj(SeCurveInterpolation curve, SeTimeMs ms)
{
    if (!m_pMapSIS)
        return;
    for (uint32_t i = 0; i < m_pMapSIS->Length(); ++i) {
        const SISEntry entry = (*m_pMapSIS)[i];
        if (MuteRatioOf(entry.pSIS) != 1.0f)
            Unmute(entry.pGameObj, curve, ms);
    }
}

void CSeParameterNode::ResetFXBypass(uint32_t bits, uint32_t mask)
{
    const auto apply = [&](CSeSIS* sis) {
        // Bits under the mask are replaced, the rest kept: 0101 with mask 0011 and bits 0010
        // becomes 0110. The bits are not masked themselves, so they should lie within the mask.
        sis->m_bitsFXBypass = static_cast<uint8_t>((sis->m_bitsFXBypass & ~mask) | bits);
    };
    if (m_pGlobalSIS)
        apply(m_pGlobalSIS);
    if (m_pMapSIS) {
        for (SISEntry& entry : *m_pMapSIS)
            apply(entry.pSIS);
    }
}

void CSeParameterNode::ApplyMaxNumInstances(uint16_t max, CSeRegisteredObj* gameObj,
                                            const SeRTPCExceptions* exceptions, bool fromRTPC)
{
    // A value driven by an RTPC reaches the limiters but leaves the node's own maximum untouched.
    if (!fromRTPC)
        m_u16MaxNumInstance = max;
    SeActivityChunk* chunk = m_pActivityChunk;
    if (!chunk)
        return;
    if (fromRTPC && gameObj) {
        // A value for one object has no meaning under a global limit, nor on a node that does not
        // limit.
        if (chunk->m_bIsGlobalLimit || !IsLimitingNode())
            return;
        const int32_t index = FindPerObjIndex(gameObj);
        if (index >= 0 && chunk->m_ListPlayCountPerObj[static_cast<uint32_t>(index)].pLimiter)
            chunk->m_ListPlayCountPerObj[static_cast<uint32_t>(index)].pLimiter->m_u16LimiterMax = max;
        return;
    }
    if (chunk->m_bIsGlobalLimit) {
        chunk->m_Limiter.m_u16LimiterMax = max;
        return;
    }
    for (SePerObjPlayCount& entry : chunk->m_ListPlayCountPerObj) {
        // Objects with their own RTPC value keep it when the general one changes; a direct set
        // overrides them too. Lowering a maximum kicks nothing in this method.
        const bool excepted = fromRTPC && exceptions && exceptions->Find(entry.pGameObj) >= 0;
        if (entry.pLimiter && !excepted)
            entry.pLimiter->m_u16LimiterMax = max;
    }
}

// Tells whether the given node takes part in this node's instance counting. For a sound under A,
// which overrides the maximum, under B with bus M: A and M match, B does not.
bool CSeParameterNode::IsInstanceCountCompatible(SeUniqueID nodeID, bool busChecked, bool ignoreNonBus)
{
    for (const CSeParameterNodeBase* node = this; node; node = node->Parent()) {
        if (!ignoreNonBus && node->ID() == nodeID)
            return true;
        if (!busChecked && node->ParentBus()) {
            if (BusChainHas(node->ParentBus(), nodeID))
                return true;
            // Just the lowest bus chain matters, as in the count walks.
            busChecked = true;
        }
        // Set after the id test, so the overriding node itself still matches. The climb continues
        // because the bus may hang on a higher parent.
        if (node->m_bIsMaxNumInstOverrideParent)
            ignoreNonBus = true;
    }
    return false;
}

// Plain ancestry: instance limit overrides are ignored, but buses count as ancestors through the
// lowest bus link.
bool CSeParameterNode::IsOrIsChildOf(SeUniqueID nodeID)
{
    bool busChecked = false;
    for (const CSeParameterNodeBase* node = this; node; node = node->Parent()) {
        if (node->ID() == nodeID)
            return true;
        if (!busChecked && node->ParentBus()) {
            if (BusChainHas(node->ParentBus(), nodeID))
                return true;
            busChecked = true;
        }
    }
    return false;
}

SeBelowThresholdBehavior CSeParameterNode::GetVirtualBehavior(SeVirtualQueueBehavior& queueBehavior) const
{
    const CSeParameterNodeBase* node = this;
    // Stops at the nearest node that overrides, or at the topmost one, whose settings apply even
    // without the override flag. Both behaviours come from that same node.
    while (!node->m_bIsVVoicesOptOverrideParent && node->Parent())
        node = node->Parent();
    // Every node under a parameter node is one.
    const auto* source = static_cast<const CSeParameterNode*>(node);
    queueBehavior = source->m_eVirtualQueueBehavior;
    return source->m_eBelowThresholdBehavior;
}
