// Stand-in: one played audio track of a movie, until movie sound lands. It
// plays nothing: its played time and whether it still expects data are
// what a test scripts (through the observer that receives every new sound),
// otherwise 0 and no, so that the movie runs on its own clock.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLResourceHandleStandIn.h"

class MVMovie;

// The decoder's audio hand-over in its cookie form.
using MvAudioDataCallback = bool (*)(void* cookie, uint32_t index, unsigned char*& buffer, uint32_t& capacity,
                                     uint32_t& size);

class MvMovieSound {
public:
    using Observer = void (*)(MvMovieSound* sound, void* cookie);

    // Every sound constructed from now on is handed to the observer; null
    // removes it.
    static void SetObserver(Observer observer, void* cookie);

    MvMovieSound(const MVMovie* movie, ResourceHandle event, MvAudioDataCallback callback, void* cookie);
    ~MvMovieSound();
    MvMovieSound(const MvMovieSound&) = delete;
    MvMovieSound& operator=(const MvMovieSound&) = delete;

    bool Init(uint32_t index, uint32_t channels, uint32_t sampleRate, uint32_t totalSamples, bool loop);
    // Seconds of the track handed to the sound engine.
    float GetTimePlayed();
    void Stop();
    // Whether the sound engine still pulls data (the track loops or has not
    // delivered all its samples).
    bool IsExpectingData() const { return mbExpectingData; }

    // What the movie gave it.
    const MVMovie* mpMovie;
    ResourceHandle mhEvent;
    MvAudioDataCallback mpCallback;
    void* mpCookie;
    uint32_t muiIndex = 0;
    uint32_t muiChannels = 0;
    uint32_t muiSampleRate = 0;
    uint32_t muiTotalSamples = 0;
    bool mbLoop = false;

    // Scripted by tests.
    float mfTimePlayed = 0.0f;
    bool mbExpectingData = false;
    bool mbFailInit = false;
    unsigned muiStops = 0;
};
