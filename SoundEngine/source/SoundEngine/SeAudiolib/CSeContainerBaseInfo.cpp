/*
 * Creates, copies and frees position records in the default pool, and makes the weighted draw. A
 * random record from Create needs Init before its flags are touched, because the flag methods
 * write through the block without a check; Clone copies the flags itself. Nothing here lowers the
 * remaining weight, so the code that draws an item has to keep it in step with the flags.
 */
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace {

// Bits of the draw that is the high half of a two-draw value.
constexpr uint32_t kDrawRange = SERANDOM::kRandomMax + 1;

} // namespace

CSeRandomInfo::CSeRandomInfo(uint16_t count)
    : m_ulTotalWeight(uint32_t{count} * CSePlayList::kDefaultWeight), m_ulRemainingWeight(m_ulTotalWeight),
      m_wRemainingItemsToPlay(count), m_wCounter(count), m_uCount(count)
{}

// The blocked flags are the second half of the same block, so there is one pointer to free.
CSeRandomInfo::~CSeRandomInfo()
{
    if (m_pcArrayBeenPlayedFlag)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pcArrayBeenPlayedFlag);
    m_listAvoid.Term();
}

CSeRandomInfo* CSeRandomInfo::Create(uint16_t count)
{
    return SeNew<CSeRandomInfo>(g_DefaultPoolId, count);
}

// One zeroed block holds both flag arrays: 10 items need (10 + 7) / 8 = 2 bytes each, so 4 are
// allocated and the blocked flags start at byte 2. After a failure the destructor still frees what
// was obtained.
SERESULT CSeRandomInfo::Init(uint16_t avoidRepeatCount)
{
    const uint32_t bytes = FlagBytes(m_uCount);
    auto* block = static_cast<uint8_t*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, 2 * bytes));
    if (!block)
        return SE_Fail;
    std::memset(block, 0, 2 * bytes);
    m_pcArrayBeenPlayedFlag = block;
    m_pcArrayBlockedFlag = block + bytes;
    if (avoidRepeatCount != 0 && !m_listAvoid.Reserve(std::min<uint32_t>(m_uCount, kMaxInitialAvoid)))
        return SE_InsufficientMemory;
    return SE_Success;
}

void CSeRandomInfo::Destroy()
{
    SeDelete(g_DefaultPoolId, this);
}

// The copy's key and pNextItem stay null, so it belongs to no scope's list yet. On failure Destroy
// also frees whatever the half-made copy already holds.
CSeContainerBaseInfo* CSeRandomInfo::Clone(uint16_t count) const
{
    if (count == 0)
        return nullptr;
    CSeRandomInfo* clone = Create(count);
    if (!clone)
        return nullptr;
    clone->m_ulTotalWeight = m_ulTotalWeight;
    clone->m_ulRemainingWeight = m_ulRemainingWeight;
    clone->m_wRemainingItemsToPlay = m_wRemainingItemsToPlay;
    clone->m_wCounter = m_wCounter;
    if (m_pcArrayBeenPlayedFlag) {
        const uint32_t bytes = FlagBytes(count);
        auto* block = static_cast<uint8_t*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, 2 * bytes));
        if (!block) {
            clone->Destroy();
            return nullptr;
        }
        std::memcpy(block, m_pcArrayBeenPlayedFlag, 2 * bytes);
        clone->m_pcArrayBeenPlayedFlag = block;
        clone->m_pcArrayBlockedFlag = block + bytes;
    }
    for (uint16_t position : m_listAvoid) {
        if (!clone->m_listAvoid.AddLast(position)) {
            clone->Destroy();
            return nullptr;
        }
    }
    return clone;
}

// Starts a new cycle for the played flags alone; blocked flags, avoid list and weights keep their
// values.
void CSeRandomInfo::ResetFlagsPlayed(uint16_t size)
{
    std::memset(m_pcArrayBeenPlayedFlag, 0, FlagBytes(size));
    m_wRemainingItemsToPlay = size;
}

// The result lies below the remaining weight: with 150 left, a combined value of 1000 gives 100. A
// remaining weight of 0 would be a division by zero, so callers must check first.
uint32_t CSeRandomInfo::GetRandomValue() const
{
    BU_ASSERT(m_ulRemainingWeight != 0, "weighted draw without remaining weight");
    const uint32_t high = SERANDOM::Rand();
    const uint32_t low = SERANDOM::Rand();
    return (high * kDrawRange + low) % m_ulRemainingWeight;
}

CSeSequenceInfo* CSeSequenceInfo::Create()
{
    return SeNew<CSeSequenceInfo>(g_DefaultPoolId);
}

void CSeSequenceInfo::Destroy()
{
    SeDelete(g_DefaultPoolId, this);
}

CSeContainerBaseInfo* CSeSequenceInfo::Clone(uint16_t) const
{
    CSeSequenceInfo* clone = Create();
    if (clone) {
        clone->m_bIsForward = m_bIsForward;
        clone->m_i16LastPositionChosen = m_i16LastPositionChosen;
    }
    return clone;
}
