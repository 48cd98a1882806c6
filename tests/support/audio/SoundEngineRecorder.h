// Test double of the sound engine as the engine's audio layer calls it: the
// engine's test programs install it (the game program installs the real
// one). Every call of the audio
// layer is recorded as one trace line, prefixed with the number of the audio
// frame it was made in (frames advance with RenderAudio). Posted events get
// playing ids from 1; a test may have it refuse an event (playing id 0) and
// script, per event, the audio frames at which its end, markers and
// duration are reported. The frames run on the double's own audio thread
// once Init has started it (inline in RenderAudio otherwise); RenderAudio
// waits for its frame, so the frame of every callback is deterministic.
// A stop with a fade ends the sound in the audio frame its fade runs out
// (the next one without a fade); a paused sound's script waits. It also stands for the play-position query, its banks
// and its single media. Banks are recorded by the id their image names. Single media given to it are held (it owns
// their images, and frees them on release or Reset); a test may have it
// refuse them. A test says what the engine reports for a playing sound: its
// position with and without extrapolation, and how many asks with
// extrapolation fail first (the engine cannot answer yet). A sound it was
// told nothing about has no position. It can also render what it is asked
// to play (see SetRenderMode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Audio2/ADSoundEngine.h"

namespace SoundEngineRecorder {

using ADSoundEngine::kResultBankAlreadyLoaded;
using ADSoundEngine::kResultIDNotFound;
using ADSoundEngine::kResultInvalidFile;
using ADSoundEngine::kResultMediaRefused;
using ADSoundEngine::kResultNoPosition;
using ADSoundEngine::kResultSuccess;
using ADSoundEngine::SePlayingID;
using ADSoundEngine::SeTimeMs;

// kResultSuccess with the position in milliseconds written, else an error.
int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate);
void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures = 0);
// How many times the sound's position was asked for with extrapolation.
unsigned int GetExtrapolatedAsks(SePlayingID id);
// kResultSuccess when the media is taken (the image is then the engine's).
int GESndLoadSingleMedia(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                         bool fromBank, bool prefetch, bool sixChannels);
void GESndReleaseSingleMedia(uint32_t nameCRC);
// Loads a bank from its image (the engine copies what it keeps): the id
// the image names is written out.
int LoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId);
int UnloadBank(uint32_t bankId);
bool IsBankLoaded(uint32_t bankId);
unsigned int LoadedBankCount();
void RefuseSingleMedia(bool refuse);
// The held media of a name: its image, or null.
const unsigned char* HeldSingleMedia(uint32_t nameCRC);
unsigned int HeldSingleMediaCount();

// Game objects and playing events.
using ADSoundEngine::kAllGameObjects;
using ADSoundEngine::kInvalidPlayingID;
using ADSoundEngine::SE_Duration;
using ADSoundEngine::SE_EnableGetSourcePlayPosition;
using ADSoundEngine::SE_EndOfEvent;
using ADSoundEngine::SE_Marker;
using ADSoundEngine::SeCallbackFunc;
using ADSoundEngine::SeCallbackInfo;
using ADSoundEngine::SeCallbackType;
using ADSoundEngine::SeGameObjectID;
using ADSoundEngine::SeVector;

// Action codes and plug-in kinds.
using ADSoundEngine::kActionBreak;
using ADSoundEngine::kActionPause;
using ADSoundEngine::kActionResume;
using ADSoundEngine::kActionStop;
using ADSoundEngine::kPluginEffect;
using ADSoundEngine::kPluginSource;

// Life cycle: each answers kResultSuccess unless a test made it fail.
int MemoryMgrInit(unsigned maxPools);
// The last step of the engine's end: forgets everything, the trace and the
// scripts included (as Reset does).
void MemoryMgrTerm();
int StreamMgrCreate();
void StreamMgrDestroy();
int Init(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize);
void Term();
int MusicEngineInit();
void MusicEngineTerm();
int RegisterPlugin(uint32_t kind, uint32_t company, uint32_t id);
void SetAudioInputCallbacks();
// The step of the life cycle (its trace name, e.g. "Init") that fails next.
void FailLifeCycleStep(const char* step);

int RegisterGameObj(SeGameObjectID object);
int UnregisterGameObj(SeGameObjectID object);
SePlayingID PostEvent(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                      void* cookie);
int ExecuteActionOnEvent(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                         SePlayingID playingId);
int StopAll(SeGameObjectID object);
int SetRTPCValue(uint32_t id, float value, SeGameObjectID object, int rampMs, uint32_t curve);
int SetSwitch(uint32_t group, uint32_t state, SeGameObjectID object);
int SetState(uint32_t group, uint32_t state);
int SetPosition(SeGameObjectID object, const SeVector& position, const SeVector& orientation, uint32_t listeners);
int SetListenerPosition(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top);
int SetActiveListeners(SeGameObjectID object, uint32_t mask);
int SetObjectObstructionAndOcclusion(SeGameObjectID object, uint32_t listener, float obstruction, float occlusion);
// Ends the frame's batch: the audio frame runs (callbacks included) before
// it returns.
void RenderAudio();

using ADSoundEngine::SeRadius;
// Every registered object with playing sounds and the largest scripted
// radius of their events (0 when none was scripted).
std::vector<SeRadius> GetMaxRadius();

// Scripting, per event id, for the sounds posted after the call: refusal,
// the radius, and cues at a number of audio frames of play after the post
// (a paused sound does not advance).
void RefuseEvent(uint32_t eventId);
void SetEventRadius(uint32_t eventId, float radius);
void ScriptEnd(uint32_t eventId, unsigned frames);
void ScriptMarker(uint32_t eventId, unsigned frames, const char* label);
void ScriptDuration(uint32_t eventId, unsigned frames, float milliseconds);
// Milliseconds of one audio frame, for fades (1000/30 by default).
void SetFrameMilliseconds(float milliseconds);

// The trace lines recorded since the last call (or Reset), in order; the
// trace starts over past 4,096 lines.
std::vector<std::string> TakeTrace();
unsigned GetAudioFrame();
// Playing sounds right now.
unsigned GetPlayingCount();

// Render mode (off after Reset): a posted event whose first sample is held
// mono media, 16-bit PCM or DSP-ADPCM, plays it on a host DSP voice (whole,
// looping when the media names a loop, markers from its labelled cue
// points), with a linear fall to the event's radius from the nearest
// listener, scaled by 1 - max(obstruction, occlusion) of its object, and an
// equal-power left/right pan; the sound ends when the voice
// does (or its media is released). A sample whose media is not held yet
// (it loads after the post) starts in the first DSP frame after it is. Each audio frame runs the DSP frames of
// its length (SetFrameMilliseconds), so the output follows the frames, not
// the clock. Other sounds keep their scripted behaviour.
void SetRenderMode(bool on);
bool IsRenderMode();

// Its entry points, which the test programs install (InstallSoundEngineRecorder.cpp).
const ADSoundEngine::EntryPoints& EntryPoints();

void Reset();

} // namespace SoundEngineRecorder
