// One audio event of a sound bank as the bank lists it: its owning bank,
// its id (the event's name hash and the sound engine's id), flags, radius,
// a word kept as read, and the name hashes of the samples it plays. Kept in
// the sound-bank manager's event hash.
#pragma once

#include <cstdint>

class RZAudioBankBase;

struct ADSndAudioEvent {
    RZAudioBankBase* mpBank = nullptr;
    uint32_t muiEventId = 0;
    uint32_t muiFlags = 0;
    float mfRadius = 0.0f;
    uint32_t muiWord = 0;
    uint32_t muiSampleCount = 0;
    // Owned until the event resource takes the list over.
    uint32_t* mpSampleCRCs = nullptr;
    ADSndAudioEvent* mpNext = nullptr;
};
