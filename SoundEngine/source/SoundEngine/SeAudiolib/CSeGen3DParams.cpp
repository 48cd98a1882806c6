/*
 * Keeps a sound's authored path as two owned arrays: a copy of the vertices, and play lists that
 * point into that copy. SetPath replaces both together, and SetPathPlayList passes the lists to
 * the path manager. The transition time is written into the last vertex of each non-empty list,
 * and is applied again whenever the path or the time changes.
 */
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"

#include <cstddef>
#include <cstring>

#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

static_assert(sizeof(SePathVertex) == 16, "vertices are copied whole");

namespace {

// Most lists a path takes.
constexpr uint32_t kMaxPlaylistItems = UINT16_MAX;

template <class T>
void FreeArray(T*& items)
{
    if (items)
        SE::MemoryMgr::Free(g_DefaultPoolId, items);
    items = nullptr;
}

// count items from the default pool; null without memory or past 4 GiB.
template <class T>
T* AllocArray(uint32_t count)
{
    // Multiplied in 64 bits, so a large count is refused rather than wrapping to a small
    // allocation.
    const uint64_t bytes = uint64_t{count} * sizeof(T);
    if (bytes > UINT32_MAX)
        return nullptr;
    return static_cast<T*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
}

} // namespace

CSeGen3DParams::~CSeGen3DParams()
{
    // The attenuation is released here and not in Term, because SetPath also calls Term and must
    // keep it.
    Term();
    if (m_Params.m_pAttenuation)
        m_Params.m_pAttenuation->Release();
    m_Params.m_pAttenuation = nullptr;
}

void CSeGen3DParams::Term()
{
    FreeArray(m_Params.m_pArrayVertex);
    FreeArray(m_Params.m_pArrayPlaylist);
    m_Params.m_ulNumVertices = 0;
    m_Params.m_ulNumPlaylistItem = 0;
}

SERESULT CSeGen3DParams::SetPath(const SePathVertex* vertices, uint32_t numVertices,
                                 const SePathListItemOffset* playlist, uint32_t numPlaylistItems)
{
    // The old path goes before the arguments are checked, so a refused call leaves no path. The
    // arguments must not point into this object's own arrays.
    Term();
    SERESULT result = SE_Success;
    if (!vertices || !playlist || numVertices == 0 || numPlaylistItems == 0) {
        result = SE_InvalidParameter;
    } else if (numPlaylistItems > kMaxPlaylistItems) {
        result = SE_Fail;
    } else {
        m_Params.m_pArrayVertex = AllocArray<SePathVertex>(numVertices);
        m_Params.m_pArrayPlaylist = AllocArray<SePathListItem>(numPlaylistItems);
        // One of the two may have been allocated; the Term below frees it.
        if (!m_Params.m_pArrayVertex || !m_Params.m_pArrayPlaylist)
            result = SE_InsufficientMemory;
    }
    if (result == SE_Success) {
        std::memcpy(m_Params.m_pArrayVertex, vertices, sizeof(SePathVertex) * numVertices);
        m_Params.m_ulNumVertices = numVertices;
        for (uint32_t i = 0; i < numPlaylistItems && result == SE_Success; ++i) {
            const SePathListItemOffset& entry = playlist[i];
            // A list must lie within the vertices, or the path would run off them.
            if (entry.ulVerticesOffset >= numVertices || entry.iNumVertices < 0 ||
                uint64_t{entry.ulVerticesOffset} + static_cast<uint32_t>(entry.iNumVertices) > numVertices) {
                // With 10 vertices, a list at offset 8 may hold 2 (8 + 2 = 10) but not 3. The sum
                // is made in 64 bits so it cannot wrap.
                result = SE_Fail;
                break;
            }
            m_Params.m_pArrayPlaylist[i] = {m_Params.m_pArrayVertex + entry.ulVerticesOffset, entry.iNumVertices, 0.0f,
                                            0.0f};
        }
        // Also reached after a refused list; Term then sets the count back to 0 before the
        // transition update walks the lists.
        m_Params.m_ulNumPlaylistItem = numPlaylistItems;
    }
    if (result != SE_Success)
        Term();
    UpdateTransitionTimeInVertex();
    return result;
}

void CSeGen3DParams::SetTransition(SeTimeMs transitionTime)
{
    m_Params.m_TransitionTime = transitionTime;
    UpdateTransitionTimeInVertex();
}

void CSeGen3DParams::UpdateTransitionTimeInVertex()
{
    for (uint32_t i = 0; i < m_Params.m_ulNumPlaylistItem; ++i) {
        const SePathListItem& list = m_Params.m_pArrayPlaylist[i];
        // An empty list has no last vertex; the index below would fall on the vertex before it.
        if (list.iNumVertices <= 0)
            continue;
        // Index in the whole array: a list starting at vertex 4 with 3 vertices ends at 4 + 3 - 1
        // = 6.
        const ptrdiff_t last = list.pVertices - m_Params.m_pArrayVertex + list.iNumVertices - 1;
        m_Params.m_pArrayVertex[last].Duration = m_Params.m_TransitionTime;
    }
}

SERESULT CSeGen3DParams::SetPathPlayList(CSePath* path, SePathState* state)
{
    // SetPath refuses more than 65535 lists, so the narrowing to 16 bits loses nothing.
    return g_pPathManager->SetPathsList(path, m_Params.m_pArrayPlaylist,
                                        static_cast<uint16_t>(m_Params.m_ulNumPlaylistItem), m_Params.m_ePathMode,
                                        m_Params.m_bIsLooping, state);
}

CSeGen3DParamsEx::~CSeGen3DParamsEx()
{
    FreePathInfo();
}

void CSeGen3DParamsEx::FreePathInfo()
{
    // The played flags belong to the path state, which the base's Term does not touch.
    FreeArray(m_PathState.pbPlayed);
}
