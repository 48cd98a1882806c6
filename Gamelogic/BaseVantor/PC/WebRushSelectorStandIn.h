// Stand-in: what the web-rush selector calls in work that has not landed
// yet, until it does: the target choice (centre target, candidate request,
// circle-pad selection, hand-over to the rush), the on-screen markers and
// their effects, the rush back's hand-over, and the danger-sense tingle's
// emitter flag. Each call is recorded; the answers come from what a test
// sets here.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class WebRushSelectorStandIn {
public:
    static constexpr uint32_t kMarkerCount = 3;
    static constexpr int32_t kNoCandidate = -1;

    // Target choice: a tap rushes to the centre target.
    static void SelectCenterGhost() { ++smuiCenterSelections; }
    // The candidates of this frame (at most kMarkerCount are taken) and the
    // index of the centre one.
    static void RequestGhosts(StaticArray<WebRushGhost, kMarkerCount>& out, int32_t& centre)
    {
        ++smuiRequests;
        out.Clear();
        for (const WebRushGhost& ghost : smCandidates)
            if (!out.IsFull())
                out.PushBack(ghost);
        centre = smiCentre < static_cast<int32_t>(out.GetCount()) ? smiCentre : kNoCandidate;
    }
    // The circle pad's choice: the centre candidate, else the first.
    static int32_t SelectGhostByInput(int32_t centre) { return centre != kNoCandidate ? centre : 0; }
    // The rush takes the ghost.
    static void SetNextGhost(const WebRushGhost& ghost) { smRushed.push_back(ghost); }
    // The centre target as the tap would take it; invalid when none.
    static void CalculateWebRushCenter(WebRushGhost& ghost)
    {
        ghost = smCentreGhost;
        if (!smbHasCentreGhost)
            ghost.Invalidate();
    }

    // Markers: their effects, records and the candidates' highlights.
    static void InitGhost() { ++smuiMarkerInits; }
    static void KillGhostFX() { ++smuiKillGhostFX; }
    static void ResetGhosts() { ++smuiResetGhosts; }
    static void ClearCandidateMarkers() { ++smuiMarkerClears; }

    // The rush back takes the ghost (valid or not).
    static void WebRushBackSetNextGhost(const WebRushGhost& ghost, bool) { smRushedBack.push_back(ghost); }

    // The danger-sense tingle's emitter flag 4.
    static void SetTingleFlag(bool on)
    {
        smbTingleFlag = on;
        ++smuiTingleFlagWrites;
    }

    static void Reset()
    {
        smCandidates.clear();
        smiCentre = kNoCandidate;
        smCentreGhost = WebRushGhost();
        smbHasCentreGhost = false;
        smRushed.clear();
        smRushedBack.clear();
        smuiCenterSelections = smuiRequests = smuiMarkerInits = smuiKillGhostFX = 0;
        smuiResetGhosts = smuiMarkerClears = smuiTingleFlagWrites = 0;
        smbTingleFlag = false;
        for (GameObjHandle& marker : smahMarkers)
            marker = kNoGameObjHandle;
    }

    static inline std::vector<WebRushGhost> smCandidates;
    static inline int32_t smiCentre = kNoCandidate;
    static inline WebRushGhost smCentreGhost;
    static inline bool smbHasCentreGhost = false;
    static inline GameObjHandle smahMarkers[kMarkerCount] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};

    static inline std::vector<WebRushGhost> smRushed;
    static inline std::vector<WebRushGhost> smRushedBack;
    static inline uint32_t smuiCenterSelections = 0;
    static inline uint32_t smuiRequests = 0;
    static inline uint32_t smuiMarkerInits = 0;
    static inline uint32_t smuiKillGhostFX = 0;
    static inline uint32_t smuiResetGhosts = 0;
    static inline uint32_t smuiMarkerClears = 0;
    static inline bool smbTingleFlag = false;
    static inline uint32_t smuiTingleFlagWrites = 0;
};
