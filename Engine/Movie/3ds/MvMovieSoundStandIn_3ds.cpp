/*
 * Keeps what a movie passes to its sound and returns scripted values without playing anything. One
 * observer, shared by all sounds, is called at construction.
 */
#include "Engine/Movie/3ds/MvMovieSoundStandIn.h"

namespace {
MvMovieSound::Observer spObserver = nullptr;
void* spObserverCookie = nullptr;
} // namespace

void MvMovieSound::SetObserver(Observer observer, void* cookie)
{
    spObserver = observer;
    spObserverCookie = cookie;
}

MvMovieSound::MvMovieSound(const MVMovie* movie, ResourceHandle event, MvAudioDataCallback callback, void* cookie)
    : mpMovie(movie), mhEvent(event), mpCallback(callback), mpCookie(cookie)
{
    // Runs before Init, so the observer can still set mbFailInit and decide what Init returns.
    if (spObserver != nullptr)
        spObserver(this, spObserverCookie);
}

MvMovieSound::~MvMovieSound()
{
    Stop();
}

bool MvMovieSound::Init(uint32_t index, uint32_t channels, uint32_t sampleRate, uint32_t totalSamples, bool loop)
{
    muiIndex = index;
    muiChannels = channels;
    muiSampleRate = sampleRate;
    muiTotalSamples = totalSamples;
    mbLoop = loop;
    return !mbFailInit;
}

float MvMovieSound::GetTimePlayed()
{
    return mfTimePlayed;
}

void MvMovieSound::Stop()
{
    ++muiStops;
}
