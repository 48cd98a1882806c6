// Stand-in: a source's cue markers, until the object hierarchy lands with
// its own. The media header parser fills them; Free gives back the labels
// and the array.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

struct SeAudioMarker {
    uint32_t dwIdentifier;
    // In sample frames.
    uint32_t dwPosition;
    // Zero-terminated, or null.
    char* strLabel;
};

class CSeMarkersStandIn {
public:
    ~CSeMarkersStandIn() { Free(); }
    // count empty markers; SE_InsufficientMemory when they cannot be made.
    SERESULT Allocate(uint32_t count);
    void Free();
    // Gives the marker with the id a copy of the label (length bytes);
    // nothing when no marker has the id.
    SERESULT SetLabel(uint32_t identifier, const char* label, uint32_t length);

    SeAudioMarker* m_pMarkers = nullptr;
    uint32_t uNumMarkers = 0;
};
using CSeMarkers = CSeMarkersStandIn;
