// Stand-in: a package of the package table until packages land: its state
// word and the id of its loading thread.
#pragma once

#include <atomic>
#include <cstdint>

class PKPackage {
public:
    static constexpr uint32_t kStateLoading = 0x4;
    static constexpr uint32_t kStateFailed = 0x100;
    static constexpr uint32_t kStateLoaded = 0x200;
    static constexpr uint32_t kStatePostInitialised = 0x10000;

    bool IsLoading() const { return (muiState.load() & kStateLoading) != 0; }

    std::atomic<uint32_t> muiState{0};
    bool mbHasLoadingThread = false;
    uint32_t muiLoadingThreadID = 0;
};
