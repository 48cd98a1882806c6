/*
 * Sets up a movie request with its defaults and lays a caller's record over them.
 */
#include "Engine/Movie/MovieParams.h"

#include <cstddef>
#include <cstring>

MovieParams::MovieParams()
    : muiSize(sizeof(MovieParams)), mszName{}, mhRequester(kNone), muiSecondAudioTrack(kNone), mhTextureResource(kNone),
      mhSubtitleString(kNone), muiSubtitleParam(0), muiFlags(0), mucSoundOption(1), mucDisplayMode(0), mfUnused(1.5f),
      mhBackgroundAudioEvent(kNone), mhSoundtrackAudioEvent(kNone), muiEmitterCount(0), mpEmitters(nullptr),
      mpEmitterKeys(nullptr)
{}

void MovieParams::SetFromRecord(const MovieParams& record)
{
    *this = MovieParams();
    // The smaller size wins: a record of 132 bytes covers just the size and the name (4 + 128),
    // and the other fields keep their defaults.
    const uint32_t size = record.muiSize < sizeof(MovieParams) ? record.muiSize : sizeof(MovieParams);
    std::memcpy(static_cast<void*>(this), &record, size);
    muiSize = sizeof(MovieParams);
    // The copy may have brought a count without its arrays, so all three fields are reset
    // together.
    if (size < offsetof(MovieParams, mpEmitterKeys) + sizeof(mpEmitterKeys)) {
        muiEmitterCount = 0;
        mpEmitters = nullptr;
        mpEmitterKeys = nullptr;
    }
    mszName[kNameSize - 1] = '\0';
}
