// Stand-in: the movie operations of the engine API the movie player uses,
// until the API's movie family has its slots. Calls go to the engine's movie
// manager, or to a test's hooks when installed.
#pragma once

#include <cstdint>

#include "Engine/Movie/MovieHandle.h"
#include "Engine/Movie/MovieParams.h"

class MovieAPIStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual MovieHandle GetNewMovieHandle() = 0;
        virtual void ReleaseMovieHandle(MovieHandle) = 0;
        // params.mszName holds the path.
        virtual void PrepareMovie(MovieHandle, const MovieParams&) = 0;
        virtual void PlayPreparedMovie(MovieHandle) = 0;
        virtual void PlayMovieFromResource(MovieHandle, ResourceHandle, const MovieParams&) = 0;
        virtual void StopMovie(MovieHandle) = 0;
        virtual void PauseMovie(MovieHandle) = 0;
        virtual void UnPauseMovie(MovieHandle) = 0;
        virtual float GetMovieDuration(MovieHandle) = 0;
        virtual float GetMovieTime(MovieHandle) { return 0.0f; }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static MovieHandle GetNewMovieHandle();
    static void ReleaseMovieHandle(MovieHandle handle);
    static void PrepareMovie(MovieHandle handle, const MovieParams& params);
    static void PlayPreparedMovie(MovieHandle handle);
    static void PlayMovieFromResource(MovieHandle handle, ResourceHandle resource, const MovieParams& params);
    static void StopMovie(MovieHandle handle);
    static void PauseMovie(MovieHandle handle);
    static void UnPauseMovie(MovieHandle handle);
    static float GetMovieDuration(MovieHandle handle);
    // The play position in seconds; 0 for an unknown handle.
    static float GetMovieTime(MovieHandle handle);

private:
    static inline Hooks* spHooks = nullptr;
};
