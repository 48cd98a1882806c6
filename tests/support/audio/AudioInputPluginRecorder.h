// Test double of the sound engine's audio-input source (plug-in 200), for
// the engine's tests. It keeps the three
// callbacks the engine installs and plays sources on its own audio thread
// as the plug-in does: at a source's start the format callback may rewrite
// its format; each audio frame asks the execute callback to fill one
// buffer of 16-bit planes (one per channel of the mask) and keeps what it
// delivered, and the gain callback gives the source's gain. RunFrames
// hands frames to the thread and waits for them, so a test knows exactly
// which frames ran.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Audio2/ADSoundEngine.h"

// The tests of the audio-input path name the buffer and format plainly.
using ADSoundEngine::SeAudioBuffer;
using ADSoundEngine::SeAudioFormat;

namespace AudioInputPluginRecorder {

// Buffer states.
using ADSoundEngine::kDataReady;
using ADSoundEngine::kNoDataNeeded;
using ADSoundEngine::kNoDataReady;
using ADSoundEngine::kNoMoreData;

using ExecuteCallback = ADSoundEngine::AudioInputExecuteCallback;
using FormatCallback = ADSoundEngine::AudioInputFormatCallback;
using GainCallback = ADSoundEngine::AudioInputGainCallback;

// Kept only when the execute and format callbacks are both given; null
// for both forgets them.
void SetAudioInputCallbacks(ExecuteCallback execute, FormatCallback format, GainCallback gain);
bool HasCallbacks();

// Starts a source of the playing id: its format is the given one, as the
// format callback leaves it. Frames of uMaxFrames per audio frame.
void StartSource(uint32_t playingId, const SeAudioFormat& format, uint16_t framesPerAudioFrame);
// Runs that many audio frames on the double's audio thread and waits for
// them. A source whose buffer came back 17 ends (after the frames that
// buffer still carries), as does one with an unknown state.
void RunFrames(unsigned frames);
// The source's format after its start, the samples it delivered so far
// (interleaved by channel), its last buffer state, whether it still plays
// and its gain.
SeAudioFormat GetSourceFormat(uint32_t playingId);
std::vector<int16_t> TakeOutput(uint32_t playingId);
uint8_t GetLastState(uint32_t playingId);
bool IsPlaying(uint32_t playingId);
float GetSourceGain(uint32_t playingId);

// Stops the audio thread and forgets every source and the callbacks.
void Reset();

} // namespace AudioInputPluginRecorder
