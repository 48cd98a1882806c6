// The movie manager: 8 movie slots (slot 0's movie lives as long as the
// manager; the handle of a movie is its slot), a lock per slot shared with
// the decoding thread, and the HOME-menu hand-over. Created on the heap by
// the engine manager; gpMovieMgr is null when that failed (movies are off).
//
//   MovieHandle handle = gpMovieMgr->AddNewMovie();
//   gpMovieMgr->GetMovie(handle)->Play(params);
//   ...
//   gpMovieMgr->ReleaseMovieHandle(handle);
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Movie/MovieDecodingThread.h"
#include "Engine/Movie/MovieHandle.h"

class MVMovie;

class MVMovieMgr {
public:
    static constexpr uint32_t kSlotCount = 8;

    MVMovieMgr();
    ~MVMovieMgr();
    MVMovieMgr(const MVMovieMgr&) = delete;
    MVMovieMgr& operator=(const MVMovieMgr&) = delete;

    // Starts the decoding thread; always true.
    bool Init();
    // Main thread, once per frame while the simulation runs.
    void Update(float dt);

    // A new movie in the first empty slot, or -1 when all are used.
    MovieHandle AddNewMovie();
    // Deletes the movie now, or once it has stopped; slot 0 stays.
    void ReleaseMovieHandle(MovieHandle handle);
    // The movie of a handle, or null for an empty slot or a bad handle.
    MVMovie* GetMovie(MovieHandle handle) const;
    void SetBackgroundAPIVolume(MovieHandle handle, float volume);
    void SetSoundtrackAPIVolume(MovieHandle handle, float volume);

    // Whether a slot's movie is starting or playing.
    bool IsAnyMovieStartingOrPlaying() const;
    // The display flip, before the vertical sync.
    void MoviePreVSync(float frameTime);

    // Around the system's HOME menu: the slot and decoder locks are kept
    // while it shows, so no decoding runs. Taken before the suspension
    // locks: a movie freed under them closes its file.
    void EnterHomeMenu();
    void LeaveHomeMenu();

    // Decoding thread: one pass over the slots.
    void DecodeAll(bool& decoded, bool& progress);
    const MovieDecodingThread& GetDecodingThread() const { return mDecodingThread; }
    BUCriticalSection& GetSlotLock(uint32_t slot) { return maSlotLocks[slot % kSlotCount]; }

private:
    void DeleteMovie(uint32_t slot);

    // A slot's lock, first in the order of the movie locks (BULockOrder.h).
    struct SlotLock : BUCriticalSection {
        SlotLock() : BUCriticalSection(BU_LOCK_RANK_MOVIE_SLOT) {}
    };

    MVMovie* mapMovies[kSlotCount] = {};
    MVMovie* mpPermanentMovie = nullptr;
    // Each guards its slot's movie against the decoding thread; taken in
    // slot order.
    SlotLock maSlotLocks[kSlotCount];
    MovieDecodingThread mDecodingThread;
    // Slots whose lock the HOME menu holds.
    uint32_t muiHomeLockedSlots = 0;
};

extern MVMovieMgr* gpMovieMgr;
