// Stand-in: the audio layer's audio object as movie sound uses it, until the
// audio layer lands: made with a flag, given a handle, reference-counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

using AudioObjectHandle = uint32_t;

class ADAudioObject {
public:
    // The flag the object is marked with when asked.
    static constexpr uint32_t kFlagFromEvent = 0x10;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object);

    explicit ADAudioObject(bool flagged);
    ADAudioObject(const ADAudioObject&) = delete;
    ADAudioObject& operator=(const ADAudioObject&) = delete;

    void AddRef() { miRefCount.fetch_add(1); }
    // Deletes the object with its last reference.
    void Release();

    AudioObjectHandle GetHandle() const { return mhHandle; }
    uint32_t GetFlags() const { return muiFlags; }
    float GetMaxRadius() const { return mfMaxRadius; }
    int32_t GetRefCount() const { return miRefCount.load(); }

    // Objects alive now (for tests).
    static uint32_t GetLiveCount();

private:
    ~ADAudioObject();

    std::atomic<int32_t> miRefCount{0};
    AudioObjectHandle mhHandle;
    uint32_t muiFlags;
    float mfMaxRadius = 1e18f;
};
