// What a playing instance's parameters add up to over the hierarchy: the
// sums in the properties' own units, the random offsets drawn from ranges,
// and the mute ratios by their muting object.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeKeyArray.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"

struct SeSoundParams {
    float Volume;
    float Pitch;
    float LPF;
};

struct SePBIModValues {
    float VolumeOffset;
    float PitchOffset;
    float LPFOffset;
};

inline constexpr uint32_t SE_MUTED_MAP_GROW_BY = 5;
using SeMutedMap = CSeKeyArray<SeMutedMapItem, float, SE_MUTED_MAP_GROW_BY>;

// Which parameters an accumulation asks for.
inline constexpr uint32_t SE_PARAM_SELECT_VOLUME = 1;
inline constexpr uint32_t SE_PARAM_SELECT_PITCH = 2;
inline constexpr uint32_t SE_PARAM_SELECT_LPF = 4;
