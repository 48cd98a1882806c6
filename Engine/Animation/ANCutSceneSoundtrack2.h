// One soundtrack of a cutscene: a queue of timed sound events played on its
// behalf, each possibly streaming its audio from the cutscene's own data.
// The resource's loader pushes those bytes into the soundtrack's ring
// buffer; the sound engine pulls them back through two callbacks that the
// soundtrack registers as an indirect stream. The soundtrack reports how far
// its sound has played, which is the clock of cutscenes that follow it.
//
// Threads: events are queued and processed on the main thread; the loader
// pushes under the push lock; the sound engine's I/O thread runs the
// callbacks, which take the push lock too, so the re-read cache and the
// ring are never reset or freed under a running callback. Lock order: the
// list lock before the push lock.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Animation/ANAudioEventInfos.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"

class BUStream;
class STStreamRingBuffer;

class ANCutSceneSoundtrack2 {
public:
    static constexpr uint32_t kRingSlots = 40;
    static constexpr uint32_t kRingAlignment = 16;
    // Blocks up to this size are kept for the engine to read again.
    static constexpr uint32_t kCacheBytes = 32768;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Events are started this far ahead of the clock (one 60 Hz frame).
    static constexpr float kLookAhead = 1.0f / 60.0f;
    // Post flags of a started sound.
    static constexpr uint32_t kPostFlags = 3;

    ANCutSceneSoundtrack2() = default;
    virtual ~ANCutSceneSoundtrack2();
    ANCutSceneSoundtrack2(const ANCutSceneSoundtrack2&) = delete;
    ANCutSceneSoundtrack2& operator=(const ANCutSceneSoundtrack2&) = delete;

    // The ring buffer of streamed audio, in device memory when asked.
    void Init(uint32_t streamSize, bool deviceMemory);
    void QueueNextAudioEvent(const ANAudioEventInfos& event);
    // Starts the current (or next pending) event once time reaches it.
    void ProcessPendingEvent(float time);
    // The advance of the sound's play position since the last report (the
    // position extrapolated by the sound engine); -1 without a sound, 0
    // while paused or while the engine has no position.
    float Update(float time, uint8_t cutsceneState);
    bool IsStreamActive() const;
    void Pause(bool pause);
    void Stop(bool atOnce);
    void FreeAudioEvents();
    // Loader thread: one block of streamed audio for the stream CRC.
    void LoadChunk(BUStream& stream, uint32_t size, uint32_t, float time, uint32_t crc);

    static bool IndirectStreamIsDataReadyCallback(void* soundtrack, uint32_t key, uint32_t offset, uint32_t length);
    static uint32_t GetIndirectStreamAudioDataCallback(void* soundtrack, unsigned char* destination, uint32_t key,
                                                       uint32_t offset, uint32_t length);

    uint32_t GetStreamSize() const { return muiStreamSize; }
    AudioHandle GetAudioHandle() const { return mhAudio; }
    uint32_t GetStreamCRC() const { return muiIndirectCRC; }
    uint32_t GetCancelledCRC() const { return muiCancelledCRC; }
    float GetLastPosition() const { return mfLastPosition; }
    bool HasCurrentEvent() const { return mCurrent.mucValid != 0; }

private:
    // Cancels the registered stream's data and forgets it; the CRC is
    // remembered as cancelled.
    void ForgetIndirectStream();
    void CancelStreamData(uint32_t crc);
    void StopSound();
    // Message 153 to the emitter: no sound plays for the event.
    static void TellNoSound(GameObjHandle emitter, uint32_t eventId);
    bool StartSound(const ANAudioEventInfos& event, GameObjHandle emitter, uint32_t eventId, float parameter);
    bool IsCached(uint32_t key, uint32_t offset, uint32_t length) const;

    ANAudioEventInfos mCurrent;
    // Guards the pending list (mCurrent.mpNext onwards).
    mutable BUCriticalSection mListCS;
    uint32_t muiEventId = kNone;
    uint32_t muiIndirectId = kNone;
    uint32_t muiIndirectCRC = kNone;
    uint32_t muiCancelledCRC = kNone;
    // Guards pushes into the ring, the cancelled CRC they check, the ring's
    // lifetime and the re-read cache.
    mutable BUCriticalSection mPushCS;
    uint32_t muiStreamTag = 0;
    AudioHandle mhAudio = kInvalidAudioHandle;
    STStreamRingBuffer* mpRing = nullptr;
    uint32_t muiStreamSize = 0;
    float mfLastPosition = 0.0f;
    uint32_t muiCacheOffset = 0;
    uint32_t muiCacheLength = 0;
    uint32_t muiCacheKey = 0;
    unsigned char* mpCache = nullptr;
    bool mbPaused = false;
};
