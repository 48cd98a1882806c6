// What game logic asks of a movie: which movie, who hears of it, where it
// is shown and which sounds play with it. A record carries its size, so an
// older, shorter record keeps the defaults for the fields it lacks.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct MovieParams {
    static constexpr uint32_t kNameSize = 128;
    // Room for the name and the added extension.
    static constexpr uint32_t kMaxNameLength = 120;
    static constexpr uint32_t kFlagLoop = 0x2;
    static constexpr uint32_t kFlagNoSoundOption = 0x8;
    static constexpr uint32_t kFlagUnscaledTime = 0x10;
    static constexpr uint8_t kDisplayIntoTexture = 2;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // The defaults, with size = sizeof(MovieParams).
    MovieParams();

    // Replaces this record by a caller's one: at most size bytes of it are
    // taken over the defaults. Emitter lists the record does not cover
    // entirely stay empty.
    void SetFromRecord(const MovieParams& record);

    uint32_t muiSize;
    char mszName[kNameSize];
    GameObjHandle mhRequester;
    uint32_t muiSecondAudioTrack;
    ResourceHandle mhTextureResource;
    StringHandle mhSubtitleString;
    uint32_t muiSubtitleParam;
    uint32_t muiFlags;
    uint8_t mucSoundOption;
    uint8_t mucDisplayMode;
    float mfUnused;
    ResourceHandle mhBackgroundAudioEvent;
    ResourceHandle mhSoundtrackAudioEvent;
    uint32_t muiEmitterCount;
    uint32_t* mpEmitters;
    uint32_t* mpEmitterKeys;
};
