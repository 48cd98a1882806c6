// The latest position of the playing segment for each playing id whose
// caller asked for music play positions. Written by the audio thread once
// per frame, read by the game's thread.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeKeyArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

struct SeSegmentInfoRecord {
    SeSegmentInfo segmentInfo;
    // System tick of the last write.
    int64_t timeUpdated;
};

class CSeSegmentInfoRepository {
public:
    // Adds the playing id's entry, or zeroes the one it has; SE_Fail
    // without memory.
    SERESULT CreateEntry(SePlayingID id);
    void RemoveEntry(SePlayingID id);
    // Nothing for a playing id without entry.
    void UpdateSegmentInfo(SePlayingID id, const SeSegmentInfo& info);
    // False for a playing id without entry.
    bool GetSegmentInfo(SePlayingID id, SeSegmentInfoRecord& out);
    void Term();

private:
    // Grows one entry at a time, so that no memory is held in advance.
    static constexpr uint32_t kGrowBy = 1;

    // Guards m_mapSegmentInfo.
    CSeLock m_lock;
    CSeKeyArray<SePlayingID, SeSegmentInfoRecord, kGrowBy> m_mapSegmentInfo;
};
