/*
 * Owns an array of cue markers and a separately allocated copy of each label, both taken from the
 * default pool. Allocate must come before SetLabel, which searches the array by id.
 */
#include "SoundEngine/SeAudiolib/SeMarkersStandIn.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

SERESULT CSeMarkersStandIn::Allocate(uint32_t count)
{
    // Runs before the checks, so a zero count or a failure leaves the object empty.
    Free();
    if (count == 0)
        return SE_Success;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(SeAudioMarker);
    if (bytes > UINT32_MAX)
        return SE_InsufficientMemory;
    m_pMarkers = static_cast<SeAudioMarker*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!m_pMarkers)
        return SE_InsufficientMemory;
    // Zeroing makes each label null, so Free can run before labels are set.
    std::memset(m_pMarkers, 0, static_cast<size_t>(bytes));
    uNumMarkers = count;
    return SE_Success;
}

void CSeMarkersStandIn::Free()
{
    for (uint32_t i = 0; i < uNumMarkers; ++i)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pMarkers[i].strLabel);
    SE::MemoryMgr::Free(g_DefaultPoolId, m_pMarkers);
    m_pMarkers = nullptr;
    uNumMarkers = 0;
}

SERESULT CSeMarkersStandIn::SetLabel(uint32_t identifier, const char* label, uint32_t length)
{
    for (uint32_t i = 0; i < uNumMarkers; ++i) {
        SeAudioMarker& marker = m_pMarkers[i];
        if (marker.dwIdentifier != identifier)
            continue;
        // Here length + 1 would wrap to 0.
        if (length == UINT32_MAX)
            return SE_InsufficientMemory;
        auto* copy = static_cast<char*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, length + 1));
        if (!copy)
            return SE_InsufficientMemory;
        std::memcpy(copy, label, length);
        copy[length] = '\0';
        // Freed only once the copy exists, so a failed allocation keeps the old label.
        SE::MemoryMgr::Free(g_DefaultPoolId, marker.strLabel);
        marker.strLabel = copy;
        return SE_Success;
    }
    return SE_Success;
}
