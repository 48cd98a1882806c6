// Stand-in: the sound engine's play position of a playing sound, until the
// sound engine lands. A test gives a playing id its position, with and
// without extrapolation, and how many queries fail before one answers.
#pragma once

#include <cstdint>

namespace SESourcePositionStandIn {

inline constexpr int kSuccess = 1;
inline constexpr int kNotReady = 2;

// kSuccess with the position in milliseconds, else an error code and
// nothing written.
int GetSourcePlayPosition(uint32_t playingId, uint32_t* ms, bool extrapolate);
void SetSourcePlayPosition(uint32_t playingId, uint32_t ms, uint32_t extrapolatedMs, unsigned failures);
// The queries made so far.
unsigned GetQueryCount();
void Reset();

} // namespace SESourcePositionStandIn
