// A playing sound's position as the sound engine extrapolates it, asked the
// same way by the voice-over and by the cutscene soundtracks.
#pragma once

#include "Engine/Audio2/ADSoundEngine.h"

class ADAudioHandle;

namespace ADSoundPlayPosition {

// The extrapolation runs at most this far ahead of what has played.
inline constexpr ADSoundEngine::SeTimeMs kMaxExtrapolationMs = 500;

// Asks the sound engine for the sound's position with extrapolation. The
// engine may not answer at once: while the sound has not ended, the thread
// yields and asks again for up to 0.0001 s of system ticks (and a bounded
// number of times, for a clock that does not move while the thread
// yields). A position that came is kept within kMaxExtrapolationMs of the
// plain one. False when none came.
bool AskExtrapolated(const ADAudioHandle& sound, ADSoundEngine::SeTimeMs& ms);

} // namespace ADSoundPlayPosition
