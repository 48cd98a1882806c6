// Stand-in: the discardable-data loader until resources land. It serves a
// language change at once on the waking thread instead of on a thread of
// its own.
#pragma once

#include <atomic>
#include <cstdint>

class RZDiscardableDataLoadingThread {
public:
    static constexpr uint32_t kStateLanguageChange = 0x4;

    // Wakes the loader (the real one signals its wake event).
    void Wake();
    void Stop();

    std::atomic<uint32_t> muiState{0};
};
