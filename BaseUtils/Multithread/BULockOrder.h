// The one order in which the engine's locks may be held together. A thread
// that holds ranked locks only enters a lock of the same or a higher rank
// (entering again a lock it holds is always allowed); a lock of no rank is
// not checked. Locks of one rank form a table (the movie slots) and are
// taken in table order. Builds with BU_ASSERTS check it on every Enter.
#pragma once

#include <cstdint>

enum BULockRank : uint8_t {
    BU_LOCK_RANK_NONE = 0,
    // MVMovieMgr::maSlotLocks: a movie slot against the decoding thread, or
    // the HOME menu.
    BU_LOCK_RANK_MOVIE_SLOT = 4,
    // MVMovieBC::mLock: a movie's parameters and path.
    BU_LOCK_RANK_MOVIE = 6,
    // MVMovieImp::mDecoderLock: a movie's decoder and sounds; freeing them
    // closes the movie's file under it.
    BU_LOCK_RANK_MOVIE_DECODER = 8,
    // GEEngineMgrImp::smSaveGameCS: a whole save job, or the application's
    // suspension.
    BU_LOCK_RANK_SAVE_GAME = 10,
    // BUFileStream::smFileSystemCS (GEEngineMgrImp::smFileSystemCS): one
    // platform file-system call, or the application's suspension.
    BU_LOCK_RANK_FILE_SYSTEM = 20,
};
