/*
 * Keeps the movies in a fixed table of slots and shares them between the main thread and the
 * decoding thread. Update advances each movie once a frame and wakes the decoding thread when one
 * needs decoding; that thread comes back through DecodeAll, which takes one slot lock at a time.
 * Deletion takes the same lock, so a movie cannot go in the middle of its pass. Releasing a movie
 * that is starting or playing only marks it, and a later Update deletes it.
 */
#include "Engine/Movie/MVMovieMgr.h"

#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadBC.h"
#include "Engine/Movie/MVMovie.h"
#include "nn/y2r.h"

MVMovieMgr::MVMovieMgr() : mDecodingThread(*this)
{
    MVMovieImp::StaticInit();
    // A failed allocation leaves slot 0 null, which Init and the loops over the slots check for.
    mpPermanentMovie = new (std::nothrow) MVMovie(0);
    mapMovies[0] = mpPermanentMovie;
}

MVMovieMgr::~MVMovieMgr()
{
    // The request is set before the wake-up, so a waiting thread finds it when its loop tests
    // again. Joining before the deletes means no pass is running by then.
    mDecodingThread.RequestStop();
    mDecodingThread.Wake();
    mDecodingThread.JoinThread();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        DeleteMovie(slot);
    // This was a second pointer to slot 0's movie, which the loop has already deleted, so it is
    // only cleared.
    mpPermanentMovie = nullptr;
    MVMovieImp::StaticTerminate();
}

bool MVMovieMgr::Init()
{
    // The thread's loop ends at once if a stop is still requested, so the request is cleared
    // before the thread is created.
    mDecodingThread.ClearStopRequest();
    mDecodingThread.Create(MovieDecodingThread::kPriority,
                           BUThreadBC::GetExtraStackSize() + MovieDecodingThread::kStackSize, "CRI Decoding");
    if (mpPermanentMovie != nullptr)
        mpPermanentMovie->Init();
    return true;
}

void MVMovieMgr::Update(float dt)
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        MVMovie* movie = mapMovies[slot];
        if (movie == nullptr)
            continue;
        movie->Update(dt);
        // The tests below all use this one reading, taken after the movie's own update.
        const uint32_t flags = movie->GetFlags();
        if (flags & MVMovie::kFlagsDecoded)
            mDecodingThread.Wake();
        // While the movie plays, the release request stays set and is looked at again next frame.
        if (!(flags & MVMovie::kFlagReleaseRequested) || (flags & MVMovie::kFlagPlaying))
            continue;
        movie->ClearFlags(MVMovie::kFlagReleaseRequested);
        if (slot == 0)
            continue;
        // Reached when the movie is starting but not yet playing: it is told to stop and marked
        // again, so the delete happens in a later frame, once neither flag is set.
        if (flags & MVMovie::kFlagsActive) {
            movie->Stop();
            movie->SetFlags(MVMovie::kFlagReleaseRequested);
            continue;
        }
        DeleteMovie(slot);
    }
}

MovieHandle MVMovieMgr::AddNewMovie()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (mapMovies[slot] != nullptr)
            continue;
        MVMovie* movie = new (std::nothrow) MVMovie(slot);
        if (movie == nullptr)
            return kInvalidMovieHandle;
        // The movie is built before the lock is taken; the lock covers only the store that
        // DecodeAll may be reading.
        BUScopedLock lock(maSlotLocks[slot]);
        mapMovies[slot] = movie;
        return slot;
    }
    return kInvalidMovieHandle;
}

void MVMovieMgr::ReleaseMovieHandle(MovieHandle handle)
{
    if (handle == 0 || handle >= kSlotCount)
        return;
    MVMovie* movie = mapMovies[handle];
    if (movie == nullptr)
        return;
    if (!(movie->GetFlags() & MVMovie::kFlagsActive)) {
        DeleteMovie(handle);
        return;
    }
    // The movie is still in use, so the delete is left to Update.
    movie->Stop();
    movie->SetFlags(MVMovie::kFlagReleaseRequested);
}

MVMovie* MVMovieMgr::GetMovie(MovieHandle handle) const
{
    // Handles are unsigned, so this one comparison also turns away kInvalidMovieHandle.
    return handle < kSlotCount ? mapMovies[handle] : nullptr;
}

void MVMovieMgr::SetBackgroundAPIVolume(MovieHandle handle, float volume)
{
    if (MVMovie* movie = GetMovie(handle))
        movie->SetBackgroundAPIVolume(volume);
}

void MVMovieMgr::SetSoundtrackAPIVolume(MovieHandle handle, float volume)
{
    if (MVMovie* movie = GetMovie(handle))
        movie->SetSoundtrackAPIVolume(volume);
}

bool MVMovieMgr::IsAnyMovieStartingOrPlaying() const
{
    for (const MVMovie* movie : mapMovies) {
        if (movie != nullptr && (movie->GetFlags() & MVMovie::kFlagsActive))
            return true;
    }
    return false;
}

void MVMovieMgr::MoviePreVSync(float frameTime)
{
    for (MVMovie* movie : mapMovies) {
        if (movie != nullptr)
            movie->MoviePreVSync(frameTime);
    }
}

// Every slot lock before any decoder lock, as the lock order wants. The
// locks stay held until LeaveHomeMenu.
void MVMovieMgr::EnterHomeMenu()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (mapMovies[slot] == nullptr)
            continue;
        // Held across the menu; LeaveHomeMenu leaves it.
        maSlotLocks[slot].Enter();
        // One bit per slot: movies in slots 0 and 2 give 1 + 4 = 5. LeaveHomeMenu unlocks by this
        // mask, so it leaves exactly the locks entered here.
        muiHomeLockedSlots |= 1u << slot;
    }
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (muiHomeLockedSlots & (1u << slot))
            mapMovies[slot]->EnterHomeMenu();
    }
    nn::y2r::Finalize();
}

void MVMovieMgr::LeaveHomeMenu()
{
    // Reverse of EnterHomeMenu: the converter is back before the first slot lock is left, because
    // decoding of that slot can resume from then on.
    nn::y2r::Initialize();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!(muiHomeLockedSlots & (1u << slot)))
            continue;
        mapMovies[slot]->LeaveHomeMenu();
        // Entered by EnterHomeMenu.
        maSlotLocks[slot].Leave();
    }
    muiHomeLockedSlots = 0;
}

void MVMovieMgr::DecodeAll(bool& decoded, bool& progress)
{
    // Both results are only ever raised here, so the caller must start them at false.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        BUScopedLock lock(maSlotLocks[slot]);
        MVMovie* movie = mapMovies[slot];
        const uint32_t flags = movie != nullptr ? movie->GetFlags() : 0;
        if (flags & MVMovie::kFlagsDecoded) {
            decoded = true;
            // The call stands first in the expression: the other way round, progress by one movie
            // would skip decoding of those in later slots.
            progress = movie->ExecuteDecoding() || progress;
        }
    }
}

// The slot lock keeps the decoding thread off the movie while it goes.
void MVMovieMgr::DeleteMovie(uint32_t slot)
{
    BUScopedLock lock(maSlotLocks[slot]);
    MVMovie* movie = mapMovies[slot];
    // Emptied under the lock, so the next pass finds null. An already empty slot is fine, as
    // deleting null does nothing.
    mapMovies[slot] = nullptr;
    delete movie;
}
