// The cue markers of one playing source: identifier, position in samples
// and optional label of each, as the media header gave them. The source
// reports the markers a buffer passes over; a seek may snap to the closest
// one. All memory comes from the lower engine's pool.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

class CSePBI;

struct SeAudioMarker {
    uint32_t dwIdentifier;
    // In sample frames from the start of the media.
    uint32_t dwPosition;
    // Zero-terminated, or null.
    char* strLabel;
};

struct SeMarkersHeader {
    uint32_t uNumMarkers;
};

class CSeMarkers {
public:
    CSeMarkers() = default;
    ~CSeMarkers() { Free(); }
    CSeMarkers(const CSeMarkers&) = delete;
    CSeMarkers& operator=(const CSeMarkers&) = delete;

    // Room for n markers without labels; the caller fills them. Count 0 and
    // SE_InsufficientMemory when it cannot be had.
    SERESULT Allocate(uint32_t in_uNumMarkers);
    // A copy of in_uStrSize bytes of text, zero-terminated, becomes entry
    // in_idx's label; the entry keeps its label when memory is short.
    SERESULT SetLabel(uint32_t in_idx, const char* in_psLabel, uint32_t in_uStrSize);
    void Free();
    // The marker nearest the position, the first of equal distance; null
    // when there is none.
    const SeAudioMarker* GetClosestMarker(uint32_t in_uPosition) const;
    // Reports to the playing-id table every marker in [start, stop), in
    // table order, when the instance asked for marker callbacks.
    void NotifyRelevantMarkers(const CSePBI* pbi, uint32_t in_uStartSample, uint32_t in_uStopSample) const;

    SeMarkersHeader m_hdrMarkers = {0};
    SeAudioMarker* m_pMarkers = nullptr;
};
