// Reads the hierarchy items of the music types out of a bank for the sound
// engine's bank reader: segments, tracks, switch and playlist containers.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;

namespace SeMusicBank {

// Hierarchy item types the music engine reads.
inline constexpr uint8_t kHircMusicSegment = 10;
inline constexpr uint8_t kHircMusicTrack = 11;
inline constexpr uint8_t kHircMusicSwitch = 12;
inline constexpr uint8_t kHircMusicPlaylist = 13;

// The section is the item's header: a type byte and an unaligned 32-bit
// size. SE_PartialSuccess for a type it does not take.
SERESULT LoadBankItem(const void* in_pSection, void* in_pUsageSlot, SeUniqueID in_index);

} // namespace SeMusicBank
