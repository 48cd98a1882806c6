/*
 * Forwards each movie operation to one of two receivers. Installed hooks take the call completely
 * and the movie manager is not touched; otherwise the handle is looked up through Find and the
 * call goes to that movie. The lookup is repeated on every call and no movie pointer is kept. With
 * no manager or no movie for the handle, commands do nothing and queries answer 0.
 */
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"

#include "Engine/Movie/MVMovie.h"
#include "Engine/Movie/MVMovieMgr.h"

namespace {

MVMovie* Find(MovieHandle handle)
{
    return gpMovieMgr != nullptr ? gpMovieMgr->GetMovie(handle) : nullptr;
}

} // namespace

MovieHandle MovieAPIStandIn::GetNewMovieHandle()
{
    // The handle comes from whichever receiver is in force now, and later calls go to the one in
    // force then. Hooks should therefore be set or removed only while no handle is held.
    if (spHooks != nullptr)
        return spHooks->GetNewMovieHandle();
    return gpMovieMgr != nullptr ? gpMovieMgr->AddNewMovie() : kInvalidMovieHandle;
}

void MovieAPIStandIn::ReleaseMovieHandle(MovieHandle handle)
{
    if (spHooks != nullptr)
        spHooks->ReleaseMovieHandle(handle);
    else if (gpMovieMgr != nullptr)
        gpMovieMgr->ReleaseMovieHandle(handle);
}

void MovieAPIStandIn::PrepareMovie(MovieHandle handle, const MovieParams& params)
{
    if (spHooks != nullptr) {
        spHooks->PrepareMovie(handle, params);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->Prepare(params);
}

// Takes no parameters, because they were handed over in PrepareMovie for the same handle.
void MovieAPIStandIn::PlayPreparedMovie(MovieHandle handle)
{
    if (spHooks != nullptr) {
        spHooks->PlayPreparedMovie(handle);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->PlayPrepared();
}

void MovieAPIStandIn::PlayMovieFromResource(MovieHandle handle, ResourceHandle resource, const MovieParams& params)
{
    if (spHooks != nullptr) {
        spHooks->PlayMovieFromResource(handle, resource, params);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->PlayFromResource(resource, params);
}

void MovieAPIStandIn::StopMovie(MovieHandle handle)
{
    if (spHooks != nullptr) {
        spHooks->StopMovie(handle);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->Stop();
}

void MovieAPIStandIn::PauseMovie(MovieHandle handle)
{
    if (spHooks != nullptr) {
        spHooks->PauseMovie(handle);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->GLPause();
}

void MovieAPIStandIn::UnPauseMovie(MovieHandle handle)
{
    if (spHooks != nullptr) {
        spHooks->UnPauseMovie(handle);
        return;
    }
    if (MVMovie* movie = Find(handle))
        movie->GLUnPause();
}

float MovieAPIStandIn::GetMovieDuration(MovieHandle handle)
{
    if (spHooks != nullptr)
        return spHooks->GetMovieDuration(handle);
    const MVMovie* movie = Find(handle);
    return movie != nullptr ? movie->GetMovieDuration() : 0.0f;
}

float MovieAPIStandIn::GetMovieTime(MovieHandle handle)
{
    if (spHooks != nullptr)
        return spHooks->GetMovieTime(handle);
    const MVMovie* movie = Find(handle);
    // An answer of 0 does not tell a missing movie from one at its start.
    return movie != nullptr ? movie->GetMovieTime() : 0.0f;
}
