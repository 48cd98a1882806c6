// The last known play position of the source of every playing id that asked
// for position reports, with its rate and the system tick of the update, so
// that any thread can ask for the position now, extrapolated with the tick.
// Entries are added and removed on the audio thread only, which also looks
// them up without the lock; every change of an entry and every read from
// another thread holds the lock.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

struct SeBufferPosInformation {
    // Sample frame the source plays at.
    uint32_t uStartPos;
    // Playback rate (0 while paused).
    float fLastRate;
    // Sample frames of the media.
    uint32_t uFileEnd;
    uint32_t uSampleRate;
};

struct SePositionInfo {
    SeBufferPosInformation bufferPosInfo;
    // System tick of the last update.
    int64_t timeUpdated;
    // The source that owns the entry.
    void* cookie;
};

class CSePositionRepository {
public:
    // Room for this many entries at first, then one more at a time.
    static constexpr uint32_t kInitialEntries = 8;

    CSePositionRepository() = default;
    CSePositionRepository(const CSePositionRepository&) = delete;
    CSePositionRepository& operator=(const CSePositionRepository&) = delete;

    // SE_InsufficientMemory without room for the first entries.
    SERESULT Init();
    void Term();

    // An entry for the id owned by cookie, unless the id has one already
    // (nothing when the array cannot grow).
    void AddSource(SePlayingID playingID, void* cookie);
    // Removes the id's entry only when cookie owns it.
    void RemoveSource(SePlayingID playingID, void* cookie);
    // Removes the id's entry whoever owns it (the playing id ended).
    void RemovePlayingID(SePlayingID playingID);
    // Stores the source's position, stamped with the last update time; an
    // entry of another owner is left alone.
    void UpdatePositionInfo(SePlayingID playingID, const SeBufferPosInformation* info, void* cookie);
    void SetRate(SePlayingID playingID, float rate);
    // The position in ms, extrapolated from the last update when asked,
    // never past the media's end; 0 and SE_Fail without an entry.
    SERESULT GetCurrPosition(SePlayingID playingID, SeTimeMs* position, bool extrapolate);

    bool IsEmpty() const { return m_mapPosInfo.IsEmpty(); }
    // The system tick the repository stamps and extrapolates with.
    static int64_t CurrentTick();

    struct Entry {
        SePlayingID key;
        SePositionInfo item;
    };
    CSeArray<Entry, 1> m_mapPosInfo;
    // Guards the entries' array and their contents.
    CSeLock m_lock;
    // Stamped by the lower engine each audio frame while entries exist.
    int64_t m_i64LastTimeUpdated = 0;

private:
    // Index of the id's entry, or -1.
    int32_t Find(SePlayingID playingID) const;
    void Append(const Entry& entry);
};

extern CSePositionRepository* g_pPositionRepository;
