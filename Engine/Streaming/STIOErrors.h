// Results of the streaming road's file operations and tasks.
#pragma once

#include <cstdint>

enum STIOErrors_e : uint8_t {
    STIOERROR_NONE = 0,
    STIOERROR_CANCELLED = 1,     // also a read on a file that is not open
    STIOERROR_READ_FAILED = 3,   // the platform read reported an error
    STIOERROR_MISSING_FILE = 5,  // open of a missing file that was allowed to be missing
    STIOERROR_NOT_SUPPORTED = 7, // a write to the read-only game card, or an unknown task type
};
