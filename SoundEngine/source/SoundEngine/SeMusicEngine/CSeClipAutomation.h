// An automation curve of one clip of a music track.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeConversionTable.h"

enum SeClipAutomationType : uint8_t {
    AutomationType_Volume = 0,
    AutomationType_LPF = 1,
    AutomationType_FadeIn = 2,
    AutomationType_FadeOut = 3,
};

class CSeClipAutomation {
public:
    uint32_t m_uClipIndex = 0;
    SeClipAutomationType m_eAutoType = AutomationType_Volume;
    // Inputs in samples.
    CSeConversionTable<float> m_tableAutomation;
};
