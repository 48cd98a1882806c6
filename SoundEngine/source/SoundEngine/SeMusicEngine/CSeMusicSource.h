// A source of a music track: the track's streaming look-ahead comes with it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeSource.h"

class CSeMusicSource : public CSeSource {
public:
    ~CSeMusicSource() override = default;

    // Samples.
    uint32_t m_uStreamingLookAhead = 0;
};
