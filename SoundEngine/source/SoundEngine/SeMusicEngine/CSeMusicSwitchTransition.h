// One step of a switch context's music: the context the music moves to at
// its synchronisation time, when that context starts (and with what
// fade-in), when it is stopped, and where it must fall silent.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeMatrixAwareCtx;

// A limit passed down with Process: items at or after the time are skipped.
struct SeCutoffInfo {
    int64_t iCutoffTime;
    bool bCutoff;
};

struct SeSwitchPlayCmd {
    int64_t iRelativeTime;
    SeMusicFade fadeParams;
};

struct SeSwitchStopCmd {
    int64_t iRelativeTime;
    TransParams transParams;
};

class CSeMusicSwitchTransition {
public:
    // Holds a reference on the destination; none without memory.
    static CSeMusicSwitchTransition* Create(CSeMatrixAwareCtx* in_pDestination);
    explicit CSeMusicSwitchTransition(CSeMatrixAwareCtx* in_pDestination);
    // Drops the destination and frees the transition.
    void Dispose();
    // Takes back the stop of the destination: an executed stop becomes a
    // fade back in lasting the time since the stop (at most the maximum
    // when asked); a pending one is cleared.
    void Restore(int64_t in_iCurrentTime, uint32_t in_uMaxFadeInDuration, bool in_bUseMaxFadeInDuration);

    CSeMusicSwitchTransition* pNextItem = nullptr;
    CSeMatrixAwareCtx* m_pDestCtx;
    SeCutoffInfo m_cutoffInfo = {0, false};
    SeSwitchPlayCmd m_cmdPlay = {};
    SeSwitchStopCmd m_cmdStop = {};
    bool m_bCmdPlayPending = false;
    bool m_bCmdStopPending = false;
    bool m_bWasScheduledToStop = false;
};

// A branch of the schedule: one switch transition.
using SeTransQueueIter = CSeMusicSwitchTransition*;
