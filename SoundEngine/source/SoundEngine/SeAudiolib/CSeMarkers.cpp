/*
 * Owns a table of markers and their label strings. Allocate makes a zeroed table, SetLabel
 * attaches copies of text to its entries, and the search and the notification read it. The methods
 * keep the count at 0 while there is no table, which the loops depend on.
 */
#include "SoundEngine/SeAudiolib/CSeMarkers.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

SERESULT CSeMarkers::Allocate(uint32_t in_uNumMarkers)
{
    Free();
    if (in_uNumMarkers == 0)
        return SE_Success;
    // A count from a media file: the size of the table may not fit a request.
    const uint64_t bytes = uint64_t{in_uNumMarkers} * sizeof(SeAudioMarker);
    // At 16 bytes an entry, 300 million markers need 4.8 billion bytes, which 32 bits would wrap
    // to a far smaller request.
    void* table = bytes <= UINT32_MAX
                      ? SE::MemoryMgr::Malloc(g_LEngineDefaultPoolId, static_cast<uint32_t>(bytes))
                      : nullptr;
    if (!table)
        return SE_InsufficientMemory;
    // Zeroing makes the labels null, which SetLabel and Free test before they free one.
    std::memset(table, 0, static_cast<size_t>(bytes));
    m_pMarkers = static_cast<SeAudioMarker*>(table);
    m_hdrMarkers.uNumMarkers = in_uNumMarkers;
    return SE_Success;
}

SERESULT CSeMarkers::SetLabel(uint32_t in_idx, const char* in_psLabel, uint32_t in_uStrSize)
{
    BU_ASSERT(in_idx < m_hdrMarkers.uNumMarkers, "label of a marker outside the table");
    // Adding the terminator to UINT32_MAX would wrap the request to 0 bytes.
    if (in_uStrSize == UINT32_MAX)
        return SE_InsufficientMemory;
    auto* label = static_cast<char*>(SE::MemoryMgr::Malloc(g_LEngineDefaultPoolId, in_uStrSize + 1));
    if (!label)
        return SE_InsufficientMemory;
    std::memcpy(label, in_psLabel, in_uStrSize);
    label[in_uStrSize] = '\0';
    // The old label is freed after the copy is complete, so the source text may be that very
    // label.
    SeAudioMarker& marker = m_pMarkers[in_idx];
    if (marker.strLabel)
        SE::MemoryMgr::Free(g_LEngineDefaultPoolId, marker.strLabel);
    marker.strLabel = label;
    return SE_Success;
}

void CSeMarkers::Free()
{
    if (m_pMarkers) {
        for (uint32_t i = 0; i < m_hdrMarkers.uNumMarkers; ++i) {
            if (m_pMarkers[i].strLabel)
                SE::MemoryMgr::Free(g_LEngineDefaultPoolId, m_pMarkers[i].strLabel);
        }
        SE::MemoryMgr::Free(g_LEngineDefaultPoolId, m_pMarkers);
    }
    m_pMarkers = nullptr;
    m_hdrMarkers.uNumMarkers = 0;
}

const SeAudioMarker* CSeMarkers::GetClosestMarker(uint32_t in_uPosition) const
{
    const SeAudioMarker* closest = nullptr;
    uint32_t best = UINT32_MAX;
    for (uint32_t i = 0; i < m_hdrMarkers.uNumMarkers; ++i) {
        // The difference as a signed 32-bit value, its size compared unsigned.
        const auto difference = static_cast<int32_t>(m_pMarkers[i].dwPosition - in_uPosition);
        // Negating in unsigned arithmetic also covers the lowest signed value, giving 2147483648
        // without overflow.
        const uint32_t distance = difference < 0 ? 0u - static_cast<uint32_t>(difference)
                                                 : static_cast<uint32_t>(difference);
        // With markers at 90 and 110 and position 100 both distances are 10, and the strict
        // comparison keeps the earlier entry.
        if (!closest || distance < best) {
            best = distance;
            closest = &m_pMarkers[i];
        }
    }
    return closest;
}

void CSeMarkers::NotifyRelevantMarkers(const CSePBI* pbi, uint32_t in_uStartSample, uint32_t in_uStopSample) const
{
    if (!m_pMarkers || (pbi->m_uRegisteredNotif & SE_Marker) == 0)
        return;
    for (uint32_t i = 0; i < m_hdrMarkers.uNumMarkers; ++i) {
        const SeAudioMarker& marker = m_pMarkers[i];
        // The stop is excluded so that adjoining buffers report a marker once: one at 1024 belongs
        // to [1024, 2048) and not to [0, 1024).
        if (marker.dwPosition >= in_uStartSample && marker.dwPosition < in_uStopSample)
            g_pPlayingMgr->NotifyMarker(pbi, marker);
    }
}
