/*
 * Keeps a segment context's pending actions in a singly linked list sorted by time. Scheduling
 * inserts in order, so due actions can be popped from the head alone. Clearing by target and
 * flushing free what they remove, while a popped action is handed over unfreed. Head, tail and
 * count have to change together.
 */
#include "SoundEngine/SeMusicEngine/CSeContextualMusicSequencer.h"

#include "BaseUtils/Debug/BUAssert.h"

CSeContextualMusicSequencer::~CSeContextualMusicSequencer()
{
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_uCount = 0;
}

void CSeContextualMusicSequencer::ScheduleAction(SeMusicAction* in_pAction)
{
    SeMusicAction** link = &m_pFirst;
    // The <= steps past equal times: with 100, 200 and 300 queued, a new 200 goes between the old
    // 200 and 300.
    while (*link && (*link)->m_iTime <= in_pAction->m_iTime)
        link = &(*link)->pNextItem;
    in_pAction->pNextItem = *link;
    *link = in_pAction;
    if (!in_pAction->pNextItem)
        m_pLast = in_pAction;
    ++m_uCount;
}

SERESULT CSeContextualMusicSequencer::PopImminentAction(int32_t in_iNow, int32_t in_iFrameDuration,
                                                        SeMusicAction*& out_pAction)
{
    out_pAction = nullptr;
    // The frame is half open: at 1000 with a duration of 512, time 1511 is popped and 1512 waits.
    // Widening to 64 bits keeps the sum from overflowing.
    if (!m_pFirst || int64_t{m_pFirst->m_iTime} >= int64_t{in_iNow} + in_iFrameDuration)
        return SE_NoMoreData;
    BU_ASSERT(m_uCount > 0, "music action queue count out of step with its list");
    out_pAction = m_pFirst;
    m_pFirst = out_pAction->pNextItem;
    if (!m_pFirst)
        m_pLast = nullptr;
    out_pAction->pNextItem = nullptr;
    --m_uCount;
    return SE_DataReady;
}

void CSeContextualMusicSequencer::ClearActionsByTarget(CSeMusicPBI* in_pTarget)
{
    SeMusicAction* previous = nullptr;
    for (SeMusicAction* action = m_pFirst; action;) {
        SeMusicAction* next = action->pNextItem;
        // The type is tested first because the cast is valid only for a stop action; other types
        // stay queued.
        const bool aimed =
            action->Type() == MusicActionTypeStop && static_cast<SeMusicActionStop*>(action)->pTargetPBI == in_pTarget;
        if (!aimed) {
            previous = action;
            action = next;
            continue;
        }
        if (previous)
            previous->pNextItem = next;
        else
            m_pFirst = next;
        if (m_pLast == action)
            m_pLast = previous;
        BU_ASSERT(m_uCount > 0, "music action queue count out of step with its list");
        --m_uCount;
        action->Free();
        action = next;
    }
}

void CSeContextualMusicSequencer::Flush()
{
    while (SeMusicAction* action = m_pFirst) {
        m_pFirst = action->pNextItem;
        action->Free();
    }
    m_pLast = nullptr;
    m_uCount = 0;
}
