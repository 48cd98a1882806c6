// The one order in which the engine's locks may be held together. A thread
// that holds ranked locks only enters a lock of a higher rank than all of
// them (entering again a lock it holds is always allowed); a lock of no rank
// is not checked. Builds with BU_ASSERTS check it on every Enter.
#pragma once

#include <cstdint>

enum BULockRank : uint8_t {
    BU_LOCK_RANK_NONE = 0,
    // GEEngineMgrImp::smSaveGameCS: a whole save job, or the application's
    // suspension.
    BU_LOCK_RANK_SAVE_GAME = 10,
    // BUFileStream::smFileSystemCS (GEEngineMgrImp::smFileSystemCS): one
    // platform file-system call, or the application's suspension.
    BU_LOCK_RANK_FILE_SYSTEM = 20,
};
