// Stand-in: the sound engine's play-position query and its single media,
// until the sound engine lands. Single media given to it are held (it owns
// their images, and frees them on release or Reset); a test may have it
// refuse them. A test says what the engine reports for a playing sound: its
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
inline constexpr int kResultMediaRefused = 2;

// kResultSuccess with the position in milliseconds written, else an error.
int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate);
void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures = 0);
// How many times the sound's position was asked for with extrapolation.
unsigned int GetExtrapolatedAsks(SePlayingID id);
// kResultSuccess when the media is taken (the image is then the engine's).
int GESndLoadSingleMedia(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                         bool fromBank, bool prefetch, bool sixChannels);
void GESndReleaseSingleMedia(uint32_t nameCRC);
void RefuseSingleMedia(bool refuse);
// The held media of a name: its image, or null.
const unsigned char* HeldSingleMedia(uint32_t nameCRC);
unsigned int HeldSingleMediaCount();

void Reset();

} // namespace SESoundEngineStandIn
