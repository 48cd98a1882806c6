// Stand-in: the audio layer's audio object as movie sound and the Audio2
// family use it, until the audio layer lands: made with a flag, given a
// handle, reference-counted, found by its handle while it lives, with the
// position its set-position requests store.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADPhonemeBlock.h"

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

    // The largest distance its current event is heard at.
    void SetMaxRadius(float radius) { mfMaxRadius = radius; }

    // Objects alive now (for tests).
    static uint32_t GetLiveCount();
    // The live object with that handle, or null.
    static ADAudioObject* Find(AudioObjectHandle handle);

    // Change bits raised by a set-position request that moved or turned it.
    static constexpr uint32_t kChangedPosition = 0x4;
    static constexpr uint32_t kChangedOrientation = 0x8;

    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 orientation{0.0f, 0.0f, 0.0f};
    BUVector3 referencePosition{0.0f, 0.0f, 0.0f};
    uint32_t changeFlags = 0;
    // The sound whose phoneme track the object carries (an AudioHandle,
    // -1 none) and that track.
    uint32_t phonemeSound = 0xFFFFFFFFu;
    ADPhonemeBlock phonemes;

private:
    ~ADAudioObject();

    std::atomic<int32_t> miRefCount{0};
    AudioObjectHandle mhHandle;
    uint32_t muiFlags;
    float mfMaxRadius = 1e18f;
};
