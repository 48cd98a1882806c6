// Stand-in: the sound engine's play-position query, its banks and its single
// media, until the sound engine lands. Banks are recorded by the id their
// image names. Single media given to it are held (it owns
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
inline constexpr int kResultInvalidFile = 7;
inline constexpr int kResultIDNotFound = 15;
inline constexpr int kResultBankAlreadyLoaded = 69;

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

void Reset();

} // namespace SESoundEngineStandIn
