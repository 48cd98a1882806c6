// The activity chunk of a node: activity, play and virtual counters and the
// instance limits they enforce.
#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Takes the limit from the caller but reads the three behaviour flags off the node, so a chunk
// created after a settings change starts with the current values.
SeActivityChunk* MakeChunk(const CSeParameterNodeBase& node, uint16_t max)
{
    return SeNew<SeActivityChunk>(g_DefaultPoolId, max, node.m_bKillNewest, node.m_bUseVirtualBehavior,
                                  node.m_bIsGlobalLimit);
}

} // namespace

// Looks at the play and activity counts alone. A chunk kept alive only by global, virtual or
// per-object counts doesn't make the node active.
bool CSeParameterNodeBase::IsActive() const
{
    return m_pActivityChunk && (m_pActivityChunk->m_PlayCount > 0 || m_pActivityChunk->m_uActivityCount > 0);
}

uint16_t CSeParameterNodeBase::EffectiveMax(CSeRegisteredObj* gameObj) const
{
    if (m_u16MaxNumInstance == 0 || !IsRTPCDriven(RTPC_MaxNumInstances))
        return m_u16MaxNumInstance;
    return static_cast<uint16_t>(g_pRTPCMgr->GetRTPCConvertedValue(this, RTPC_MaxNumInstances, gameObj));
}

// Frees the chunk once nothing uses it: each counter must be zero, and both the per-object list
// and the PBI list empty. Decrements call this last, so a chunk pointer taken before such a call
// may be stale after it.
void CSeParameterNodeBase::DeleteActivityChunkIfIdle()
{
    SeActivityChunk* chunk = m_pActivityChunk;
    if (!chunk || chunk->m_PlayCount || chunk->m_uActivityCount || chunk->m_iPlayCountValid ||
        chunk->m_iVirtualCountValid || !chunk->m_ListPlayCountPerObj.IsEmpty() || chunk->m_listPBI)
        return;
    chunk->m_ListPlayCountPerObj.Term();
    chunk->m_Limiter.Term();
    SeDelete(g_DefaultPoolId, chunk);
    // Clearing the pointer is what lets the next increment build a new chunk.
    m_pActivityChunk = nullptr;
}

// Creates the chunk on first use, with the limit evaluated for no particular game object. SE_Fail
// means the allocation failed and nothing was counted.
SERESULT CSeParameterNodeBase::IncrementPlayCountValue()
{
    if (!m_pActivityChunk && !(m_pActivityChunk = MakeChunk(*this, EffectiveMax(nullptr))))
        return SE_Fail;
    ++m_pActivityChunk->m_PlayCount;
    return SE_Success;
}

void CSeParameterNodeBase::DecrementPlayCountValue()
{
    // A missing chunk means there is nothing to lower, for instance when the matching increment
    // failed to allocate.
    if (!m_pActivityChunk)
        return;
    BU_ASSERT(m_pActivityChunk->m_PlayCount > 0, "node play count below zero");
    --m_pActivityChunk->m_PlayCount;
    DeleteActivityChunkIfIdle();
}

bool CSeParameterNodeBase::IncrementActivityCountValue()
{
    if (!m_pActivityChunk && !(m_pActivityChunk = MakeChunk(*this, EffectiveMax(nullptr))))
        return false;
    ++m_pActivityChunk->m_uActivityCount;
    return true;
}

void CSeParameterNodeBase::DecrementActivityCountValue()
{
    if (!m_pActivityChunk)
        return;
    BU_ASSERT(m_pActivityChunk->m_uActivityCount > 0, "node activity count below zero");
    --m_pActivityChunk->m_uActivityCount;
    DeleteActivityChunkIfIdle();
}

// Counts activity on this node, then up the parents, and on one output bus at most through
// forwarding. The first node on the way up that has a bus forwards to it and clears the flag, so
// if a node outputs to bus A and its parent to bus B, only A is reached from this chain.
bool CSeParameterNodeBase::IncrementActivityCount(uint32_t flags)
{
    bool result = IncrementActivityCountValue();
    if ((flags & SE_FORWARD_TO_BUS) && m_pBusOutputNode) {
        // The recursive call stands left of && so that it runs even after an earlier failure. The
        // whole path is walked either way, and DecrementActivityCount can mirror it.
        result = m_pBusOutputNode->IncrementActivityCount(SE_ACTIVITY_STATE_TRANSITION) && result;
        flags &= ~SE_FORWARD_TO_BUS;
    }
    if (m_pParentNode)
        result = m_pParentNode->IncrementActivityCount(flags) && result;
    return result;
}

// Must be called with the flags given to IncrementActivityCount, and with the same bus and parent
// links, or it lowers counts on a different path from the one that was raised.
void CSeParameterNodeBase::DecrementActivityCount(uint32_t flags)
{
    DecrementActivityCountValue();
    if ((flags & SE_FORWARD_TO_BUS) && m_pBusOutputNode) {
        m_pBusOutputNode->DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
        flags &= ~SE_FORWARD_TO_BUS;
    }
    if (m_pParentNode)
        m_pParentNode->DecrementActivityCount(flags);
}

// Needs an existing chunk, so a value increment has to come first. The new voice is counted before
// the limit is tested, and the count stays raised whatever Kick returns. The limiter output is set
// only when a limit applies.
SERESULT CSeParameterNodeBase::IncrementPlayCountGlobal(float priority, uint16_t& numKicked, CSeLimiter*& limiter)
{
    SeActivityChunk* chunk = m_pActivityChunk;
    BU_ASSERT(chunk, "global count without an activity chunk");
    ++chunk->m_iPlayCountValid;
    const uint16_t max = EffectiveMax(nullptr);
    if (max == 0)
        return SE_Success;
    limiter = &chunk->m_Limiter;
    // Virtual voices and those already kicked don't use up the limit. With max 2, three valid
    // voices, none virtual and numKicked 0, 3 exceeds 2 and one is kicked; had numKicked been 1,
    // the result of 2 would pass.
    if (chunk->m_iPlayCountValid - chunk->m_iVirtualCountValid - numKicked <= max)
        return SE_Success;
    CSeParameterNodeBase* kicked = nullptr;
    const SERESULT result = CSeURenderer::Kick(priority, nullptr, ID(), m_bKillNewest, m_bUseVirtualBehavior, kicked,
                                               KickFrom_OverNodeLimit);
    ++numKicked;
    return result;
}

void CSeParameterNodeBase::DecrementPlayCountGlobal()
{
    if (!m_pActivityChunk)
        return;
    BU_ASSERT(m_pActivityChunk->m_iPlayCountValid > 0, "global play count below zero");
    --m_pActivityChunk->m_iPlayCountValid;
    DeleteActivityChunkIfIdle();
}

// Returns -1 both for an unknown object and for a missing chunk. An index of 0 or more therefore
// proves that the chunk exists, and callers dereference it without a further check.
int32_t CSeParameterNodeBase::FindPerObjIndex(const CSeRegisteredObj* gameObj) const
{
    if (!m_pActivityChunk)
        return -1;
    const auto& list = m_pActivityChunk->m_ListPlayCountPerObj;
    for (uint32_t i = 0; i < list.Length(); ++i) {
        if (list[i].pGameObj == gameObj)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The result points into the list itself, so it shouldn't be held across calls that add or erase
// entries.
const SePerObjPlayCount* CSeParameterNodeBase::FindPerObj(const CSeRegisteredObj* gameObj) const
{
    const int32_t index = FindPerObjIndex(gameObj);
    return index < 0 ? nullptr : &m_pActivityChunk->m_ListPlayCountPerObj[static_cast<uint32_t>(index)];
}

// Per-object counterpart of the global count; the chunk must already exist. An object's first
// voice adds an entry, later ones raise its count and may trigger a kick.
SERESULT CSeParameterNodeBase::IncrementPlayCountGameObject(float priority, uint16_t& numKicked,
                                                            CSeRegisteredObj* gameObj, CSeLimiter*& limiter)
{
    auto& list = m_pActivityChunk->m_ListPlayCountPerObj;
    const int32_t index = FindPerObjIndex(gameObj);
    if (index >= 0) {
        SePerObjPlayCount& entry = list[static_cast<uint32_t>(index)];
        ++entry.u16PlayCount;
        // The limit compared here is the one stored in the entry's limiter, not a fresh
        // EffectiveMax. An entry without a limiter, or with a maximum of 0, is unlimited.
        if (!entry.pLimiter || entry.pLimiter->m_u16LimiterMax == 0)
            return SE_Success;
        limiter = entry.pLimiter;
        if (entry.u16PlayCount - entry.u16VirtualCount - numKicked <= entry.pLimiter->m_u16LimiterMax)
            return SE_Success;
        CSeParameterNodeBase* kicked = nullptr;
        const SERESULT result = CSeURenderer::Kick(priority, gameObj, ID(), m_bKillNewest, m_bUseVirtualBehavior,
                                                   kicked, KickFrom_OverNodeLimit);
        // A kick counts towards numKicked when no victim is reported or when the victim shares
        // this node's limiting bus.
        if (!kicked || kicked->GetLimitingBus() == GetLimitingBus())
            ++numKicked;
        return result;
    }
    // No limit test is needed for a new entry: its count of 1 can't exceed a non-zero maximum.
    const uint16_t max = EffectiveMax(gameObj);
    auto* newLimiter = SeNew<CSeLimiter>(g_DefaultPoolId, max, m_bKillNewest, m_bUseVirtualBehavior);
    // The list takes over the limiter only if the entry is added; otherwise it has to be freed
    // here.
    if (!list.AddLast(SePerObjPlayCount{gameObj, newLimiter, 1, 0})) {
        SeDelete(g_DefaultPoolId, newLimiter);
        return SE_Fail;
    }
    if (max != 0 && newLimiter)
        limiter = newLimiter;
    return SE_Success;
}

void CSeParameterNodeBase::DecrementPlayCountGameObject(CSeRegisteredObj* gameObj)
{
    const int32_t index = FindPerObjIndex(gameObj);
    if (index < 0)
        return;
    auto& list = m_pActivityChunk->m_ListPlayCountPerObj;
    SePerObjPlayCount& entry = list[static_cast<uint32_t>(index)];
    BU_ASSERT(entry.u16PlayCount > 0, "per-object play count below zero");
    // Virtual voices keep the entry alive after the play count reaches zero;
    // DecrementVirtualCountGameObject then removes it.
    if (--entry.u16PlayCount > 0 || entry.u16VirtualCount > 0)
        return;
    if (entry.pLimiter)
        entry.pLimiter->Term();
    // The limiter goes before the erase, because entry refers to the slot being erased.
    SeDelete(g_DefaultPoolId, entry.pLimiter);
    list.Erase(static_cast<uint32_t>(index));
    DeleteActivityChunkIfIdle();
}

void CSeParameterNodeBase::IncrementVirtualCountGlobal()
{
    if (m_pActivityChunk)
        ++m_pActivityChunk->m_iVirtualCountValid;
}

void CSeParameterNodeBase::IncrementVirtualCountGameObject(CSeRegisteredObj* gameObj)
{
    const int32_t index = FindPerObjIndex(gameObj);
    if (index >= 0)
        ++m_pActivityChunk->m_ListPlayCountPerObj[static_cast<uint32_t>(index)].u16VirtualCount;
}

// A voice leaving the virtual state takes up the limit again, so this decrement can cause a kick.
// With max 2, three valid voices and one virtual, the count in use rises from 2 to 3 and one voice
// is kicked if allowKick is set.
void CSeParameterNodeBase::DecrementVirtualCountGlobal(uint16_t& numKicked, bool allowKick)
{
    SeActivityChunk* chunk = m_pActivityChunk;
    if (!chunk)
        return;
    BU_ASSERT(chunk->m_iVirtualCountValid > 0, "virtual count below zero");
    --chunk->m_iVirtualCountValid;
    const uint16_t max = EffectiveMax(nullptr);
    if (allowKick && max != 0 && chunk->m_iPlayCountValid - chunk->m_iVirtualCountValid - numKicked > max) {
        CSeParameterNodeBase* kicked = nullptr;
        CSeURenderer::Kick(SE_RETURNING_VOICE_PRIORITY, nullptr, ID(), m_bKillNewest, m_bUseVirtualBehavior, kicked,
                           KickFrom_OverNodeLimit);
        ++numKicked;
    }
    DeleteActivityChunkIfIdle();
}

void CSeParameterNodeBase::DecrementVirtualCountGameObject(uint16_t& numKicked, bool allowKick,
                                                           CSeRegisteredObj* gameObj)
{
    const int32_t index = FindPerObjIndex(gameObj);
    if (index < 0)
        return;
    auto& list = m_pActivityChunk->m_ListPlayCountPerObj;
    SePerObjPlayCount& entry = list[static_cast<uint32_t>(index)];
    BU_ASSERT(entry.u16VirtualCount > 0, "per-object virtual count below zero");
    --entry.u16VirtualCount;
    CSeLimiter* limiter = entry.pLimiter;
    if (allowKick && limiter && limiter->m_u16LimiterMax != 0 &&
        entry.u16PlayCount - entry.u16VirtualCount - numKicked > limiter->m_u16LimiterMax) {
        CSeParameterNodeBase* kicked = nullptr;
        CSeURenderer::Kick(SE_RETURNING_VOICE_PRIORITY, gameObj, ID(), m_bKillNewest, m_bUseVirtualBehavior, kicked,
                           KickFrom_OverNodeLimit);
        if (!kicked || kicked->GetLimitingBus() == GetLimitingBus())
            ++numKicked;
    }
    // Whichever of the play and virtual counts reaches zero last removes the entry.
    if (entry.u16PlayCount > 0 || entry.u16VirtualCount > 0)
        return;
    if (limiter)
        limiter->Term();
    SeDelete(g_DefaultPoolId, limiter);
    list.Erase(static_cast<uint32_t>(index));
    DeleteActivityChunkIfIdle();
}

void CSeParameterNodeBase::SetMaxReachedBehavior(bool killNewest)
{
    if (killNewest == m_bKillNewest)
        return;
    // Stored before the chunk test, so that a chunk made later picks it up.
    m_bKillNewest = killNewest;
    if (!m_pActivityChunk)
        return;
    // SwapOrdering isn't told which order is wanted, so the early return for an unchanged value
    // matters: an extra swap would put the limiters out of step with the flag.
    m_pActivityChunk->m_Limiter.SwapOrdering();
    for (SePerObjPlayCount& entry : m_pActivityChunk->m_ListPlayCountPerObj) {
        if (entry.pLimiter)
            entry.pLimiter->SwapOrdering();
    }
}

void CSeParameterNodeBase::SetOverLimitBehavior(bool useVirtualBehavior)
{
    if (useVirtualBehavior == m_bUseVirtualBehavior)
        return;
    m_bUseVirtualBehavior = useVirtualBehavior;
    if (!m_pActivityChunk)
        return;
    // Existing limiters hold their own copy of the flag, so the global one and those per object
    // are updated too.
    m_pActivityChunk->m_Limiter.m_bAllowUseVirtualBehavior = useVirtualBehavior;
    for (SePerObjPlayCount& entry : m_pActivityChunk->m_ListPlayCountPerObj) {
        if (entry.pLimiter)
            entry.pLimiter->m_bAllowUseVirtualBehavior = useVirtualBehavior;
    }
}
