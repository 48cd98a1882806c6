// Stand-in: the sound engine's play-position query, until the sound engine
// lands. A test says what the engine reports for a playing sound: its
// position with and without extrapolation, and how many asks with
// extrapolation fail first (the engine cannot answer yet). A sound it was
// told nothing about has no position.
#pragma once

#include <cstdint>

namespace SESoundEngineStandIn {

using SePlayingID = uint32_t;
using SeTimeMs = int32_t;

inline constexpr int kResultSuccess = 1;
inline constexpr int kResultNoPosition = 2;

// kResultSuccess with the position in milliseconds written, else an error.
int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate);
void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures = 0);
// How many times the sound's position was asked for with extrapolation.
unsigned int GetExtrapolatedAsks(SePlayingID id);
void Reset();

} // namespace SESoundEngineStandIn
