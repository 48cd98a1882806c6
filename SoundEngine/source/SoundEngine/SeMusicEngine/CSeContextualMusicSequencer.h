// The time-ordered queue of a segment context's play and stop actions. It
// owns the actions queued in it; the caller owns an action it popped.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "SoundEngine/SeMusicEngine/SeMusicAction.h"

class CSeContextualMusicSequencer {
public:
    CSeContextualMusicSequencer() = default;
    CSeContextualMusicSequencer(const CSeContextualMusicSequencer&) = delete;
    CSeContextualMusicSequencer& operator=(const CSeContextualMusicSequencer&) = delete;
    // Forgets the list without freeing it: the owner flushes first.
    virtual ~CSeContextualMusicSequencer();

    // After every action of the same time: equal times keep their order.
    void ScheduleAction(SeMusicAction* in_pAction);
    // SE_DataReady with the first action when it falls before now + duration
    // (late ones too), else SE_NoMoreData and null.
    SERESULT PopImminentAction(int32_t in_iNow, int32_t in_iFrameDuration, SeMusicAction*& out_pAction);
    // Frees the stop actions aimed at the instance.
    void ClearActionsByTarget(CSeMusicPBI* in_pTarget);
    void Flush();

    uint32_t Count() const { return m_uCount; }
    const SeMusicAction* First() const { return m_pFirst; }

private:
    SeMusicAction* m_pFirst = nullptr;
    SeMusicAction* m_pLast = nullptr;
    uint32_t m_uCount = 0;
};
