// A sequence of movies the movie player plays one after another: the head
// (who hears of it, what plays with it, the designer lists fired at its start
// and end) and up to five movies. Only the head and the used movies travel in
// the posted record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/GLActionArgs.h"

struct Movie {
    static constexpr uint32_t kNameSize = 80;
    static constexpr uint32_t kMaxObjects = 8;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr float kDefaultTiming = 1.5f;
    // Paused while the game is paused.
    static constexpr uint32_t kFlagPauseWithGame = 0x2;

    uint32_t muiId = 0;
    uint32_t muiString = kNone;
    float mfTiming = kDefaultTiming;
    char mszName[kNameSize] = {};
    uint32_t muiResource1 = kNone;
    uint32_t muiResource2 = kNone;
    uint32_t muiObjectCount = 0;
    GameObjHandle mahObjects[kMaxObjects] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                             kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    uint32_t muiMovieResource = kNone;
    uint32_t muiFlags = kFlagPauseWithGame;

    // Copies name when it fits with its terminator; a longer one leaves the
    // name empty.
    void SetName(const char* name);
};
static_assert(sizeof(Movie) == 144);

struct BaseMovieSequence {
    static constexpr uint32_t kMaxMovies = 5;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t muiCount = 0;
    uint32_t muiSize = 0;
    uint32_t muiId = 0;
    GameObjHandle mhListener = kNoGameObjHandle;
    // A target texture (type 4); kNone: a cinematic with the cutscene music.
    uint32_t muiSoundResource = kNone;
    GameObjHandle mhOwner = kNoGameObjHandle;
    const GLArgBlockArray<GLActionArgs>* mpStartActions = nullptr;
    const GLArgBlockArray<GLActionArgs>* mpEndActions = nullptr;
    uint8_t mucLoop = 0;
    uint8_t mucHold = 0;
    Movie maMovies[kMaxMovies];

    static constexpr uint32_t HeadSize() { return offsetof(BaseMovieSequence, maMovies); }
    static constexpr uint32_t SizeFor(uint32_t count)
    {
        return HeadSize() + static_cast<uint32_t>(sizeof(Movie)) * count;
    }

    Movie& operator[](unsigned int index) { return maMovies[index]; }
    const Movie& operator[](unsigned int index) const { return maMovies[index]; }
};
