/*
 * Moves an emitter along straight segments between randomly offset vertices and writes its
 * position into the play instances in m_PBIsList. SetPathsList must come first, while the path is
 * Idle; Start then sets up the first segment, and UpdatePosition evaluates a linear function of
 * the tick, going on to NextVertex when the segment ends. The played flags may belong to this path
 * or to an owner's SePathState, and m_bOwnsPlayedFlags decides whether they are freed here.
 */
#include "SoundEngine/SeAudiolib/CSePath.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace {

// Turns a 15-bit draw into [0, 2] (2 / 32767 as an f32).
constexpr float kRandomToOffset = 6.1037e-5f;
// A segment lasts at least one audio frame.
constexpr uint32_t kMinSegmentTicks = 1;

} // namespace

SERESULT CSePath::SetPathsList(const SePathListItem* lists, uint16_t count, SePathMode mode, bool looping,
                               SePathState* state)
{
    if (m_eState != Idle)
        return SE_Fail;
    m_pPathsList = lists;
    m_ulListSize = count;
    m_PathMode = mode;
    m_bIsLooping = looping;
    // Saved flags mean that an earlier play has already chosen the list for this one, so nothing
    // is reset or drawn.
    if (state && state->pbPlayed) {
        AdoptState(*state);
        return SE_Success;
    }
    m_ulCurrentListIndex = 0;
    m_pCurrentList = lists;
    FreePlayedFlags();
    m_pbPlayed = static_cast<bool*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, count));
    if (!m_pbPlayed)
        return SE_Fail;
    m_bOwnsPlayedFlags = true;
    std::memset(m_pbPlayed, 0, count);
    if (IsRandom())
        PickRandomList();
    return SE_Success;
}

void CSePath::AdoptState(const SePathState& state)
{
    BU_ASSERT(state.ulCurrentListIndex < m_ulListSize, "saved path list index past the lists");
    // If the state already holds this path's own array, freeing it here would leave both pointing
    // at freed memory.
    if (state.pbPlayed != m_pbPlayed)
        FreePlayedFlags();
    m_pbPlayed = state.pbPlayed;
    m_ulCurrentListIndex = static_cast<uint16_t>(state.ulCurrentListIndex);
    m_pCurrentList = m_pPathsList + m_ulCurrentListIndex;
}

void CSePath::HandOverState(SePathState& state)
{
    state.ulCurrentListIndex = m_ulCurrentListIndex;
    state.pbPlayed = m_pbPlayed;
    // The pointer stays usable by this path, but FreePlayedFlags will from now on only forget it
    // and leave the memory to the state.
    m_bOwnsPlayedFlags = false;
}

void CSePath::FreePlayedFlags()
{
    if (m_bOwnsPlayedFlags && m_pbPlayed)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pbPlayed);
    m_pbPlayed = nullptr;
    m_bOwnsPlayedFlags = false;
}

void CSePath::Term()
{
    m_eState = Idle;
    m_PBIsList.Term();
    // In step modes the flags belong to the owner's state once handed over.
    if (IsContinuous())
        m_bOwnsPlayedFlags = m_pbPlayed != nullptr;
    FreePlayedFlags();
}

SeVector CSePath::RandomizePosition(const SePathVertex& vertex) const
{
    SeVector position = vertex.Vertex;
    const float r1 = static_cast<float>(SERANDOM::Rand());
    const float r2 = static_cast<float>(SERANDOM::Rand());
    // A draw of 0 moves X by the full negative range, one of 16383 leaves it nearly in place, and
    // 32767 moves it by the full positive range. The height Y is not changed.
    position.X += (r1 * kRandomToOffset - 1.0f) * m_pCurrentList->fRangeX;
    position.Z += (r2 * kRandomToOffset - 1.0f) * m_pCurrentList->fRangeY;
    return position;
}

void CSePath::SetDurationFrom(const SePathVertex& vertex)
{
    const uint32_t ticks = SeMsToBufferTicks(vertex.Duration);
    // The minimum also keeps SetSegment from dividing by zero when a vertex has no duration.
    m_Duration = ticks < kMinSegmentTicks ? kMinSegmentTicks : ticks;
}

void CSePath::SetSegment(uint32_t start, uint32_t duration)
{
    m_StartTime = start;
    m_EndTime = start + duration;
    // Progress becomes m_fa * tick + m_fb. A start of 100 and a duration of 50 give 0.02 and -2,
    // so tick 125 yields 0.5.
    m_fa = 1.0f / static_cast<float>(duration);
    m_fb = -static_cast<float>(start) * m_fa;
}

void CSePath::WritePosition(const SeVector& position)
{
    for (CSePBI* user : m_PBIsList)
        user->m_PathPosition = position;
}

void CSePath::WriteStartPosition()
{
    WritePosition(m_StartPosition);
}

SERESULT CSePath::Start(uint32_t tick)
{
    if (!m_pCurrentList)
        return SE_Fail;
    // Set before the vertices are checked, so a list without vertices counts as started too.
    m_bWasStarted = true;
    const SePathListItem& list = *m_pCurrentList;
    if (list.iNumVertices <= 0 || !list.pVertices)
        return SE_PathNoVertices;
    const SePathVertex* vertices = list.pVertices;
    m_uCurrentVertex = 1;
    SetDurationFrom(vertices[0]);
    m_StartPosition = RandomizePosition(vertices[0]);
    // A list with a single vertex keeps this zero direction, and the emitter rests at its drawn
    // point for the segment's duration.
    m_Direction = SeVector{};
    if (list.iNumVertices >= 2) {
        const SeVector& a = vertices[0].Vertex;
        const SeVector& b = vertices[1].Vertex;
        const bool still = list.iNumVertices == 2 && a.X == b.X && a.Y == b.Y && a.Z == b.Z;
        // Two equal vertices keep the emitter still at one drawn point.
        const SeVector target = still ? m_StartPosition : RandomizePosition(vertices[1]);
        m_Direction =
            SeVector{target.X - m_StartPosition.X, target.Y - m_StartPosition.Y, target.Z - m_StartPosition.Z};
    }
    WriteStartPosition();
    SetSegment(tick, m_Duration);
    m_eState = Running;
    return SE_Success;
}

void CSePath::UpdatePosition(uint32_t tick)
{
    float progress = m_fa * static_cast<float>(tick) + m_fb;
    if (progress < 0.0f)
        progress = 0.0f;
    if (progress > 1.0f)
        progress = 1.0f;
    WritePosition(SeVector{m_StartPosition.X + progress * m_Direction.X, m_StartPosition.Y + progress * m_Direction.Y,
                           m_StartPosition.Z + progress * m_Direction.Z});
    // The position is written before moving on, so the update that reaches the end still places
    // the users at the segment's end, with progress held at 1.
    if (tick >= m_EndTime)
        NextVertex();
}

bool CSePath::PickRandomList()
{
    bool looped = true;
    for (uint16_t i = 0; i < m_ulListSize; ++i)
        looped = looped && m_pbPlayed[i];
    if (looped)
        std::memset(m_pbPlayed, 0, m_ulListSize);
    // The draw may repeat a list already played; the flags only tell when all have been drawn. The
    // list size must not be zero, which the manager's SetPathsList ensures.
    m_ulCurrentListIndex = static_cast<uint16_t>(SERANDOM::Rand() % m_ulListSize);
    if (IsContinuous())
        m_pCurrentList = m_pPathsList + m_ulCurrentListIndex;
    m_pbPlayed[m_ulCurrentListIndex] = true;
    return looped;
}

bool CSePath::ChooseNextList()
{
    if (IsRandom())
        return PickRandomList();
    bool looped = false;
    if (++m_ulCurrentListIndex >= m_ulListSize) {
        m_ulCurrentListIndex = 0;
        looped = true;
    }
    // In step modes only the index moves, as it names the list for the next play while the current
    // one is still travelling on its own list.
    if (IsContinuous())
        m_pCurrentList = m_pPathsList + m_ulCurrentListIndex;
    return looped;
}

// m_uCurrentVertex is the vertex just reached. With three vertices, Start travels from 0 to 1, the
// first call here sets up 1 to 2, and the second finds the list used up and, in a continuous mode,
// heads from vertex 2 to the first vertex of the next list, using the duration of vertex 2.
void CSePath::NextVertex()
{
    const SePathListItem* list = m_pCurrentList;
    if (m_uCurrentVertex < list->iNumVertices) {
        const SePathVertex& vertex = list->pVertices[m_uCurrentVertex];
        m_StartPosition = RandomizePosition(vertex);
        ++m_uCurrentVertex;
        SetDurationFrom(vertex);
    }
    if (m_uCurrentVertex >= list->iNumVertices) {
        const bool looped = ChooseNextList();
        if (!IsContinuous() || (looped && !m_bIsLooping)) {
            m_eState = Idle;
            return;
        }
        m_uCurrentVertex = 0;
        // A continuous path may move on to a list without vertices: it ends there.
        if (m_pCurrentList->iNumVertices <= 0 || !m_pCurrentList->pVertices) {
            m_eState = Idle;
            return;
        }
    }
    const SeVector target = RandomizePosition(m_pCurrentList->pVertices[m_uCurrentVertex]);
    m_Direction = SeVector{target.X - m_StartPosition.X, target.Y - m_StartPosition.Y, target.Z - m_StartPosition.Z};
    // The new segment starts at the old end and not at the current tick, so a late update does not
    // delay the rest of the path.
    SetSegment(m_EndTime, m_Duration);
}

SERESULT CSePath::GetNextPathList()
{
    if (!m_pCurrentList)
        return SE_NoMoreData;
    // The choice is made before the mode is tested, so step modes move their index on even though
    // they return SE_NoMoreData.
    const bool looped = ChooseNextList();
    if (!IsContinuous() || (looped && !m_bIsLooping))
        return SE_NoMoreData;
    m_uCurrentVertex = 0;
    return SE_Success;
}

void CSePath::Pause(uint32_t tick)
{
    m_TimePaused = tick;
    m_eState = Paused;
}

void CSePath::Resume(uint32_t tick)
{
    // Shifting both ends by the pause keeps the progress. A segment from 100 to 150, paused at 120
    // and resumed at 150, becomes 130 to 180 and goes on at 0.4; m_fa stays valid as the duration
    // is the same.
    const uint32_t paused = tick - m_TimePaused;
    m_StartTime += paused;
    m_EndTime += paused;
    m_fb = -static_cast<float>(m_StartTime) * m_fa;
    m_eState = Running;
}
