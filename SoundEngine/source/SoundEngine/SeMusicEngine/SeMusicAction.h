// The timed actions of a segment context: start a clip of a track, stop a
// clip's play instance; and the automation curves that follow a clip.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

class CSeClipAutomation;
class CSeMusicPBI;

enum SeMusicActionType : uint8_t {
    MusicActionTypePlay = 0,
    MusicActionTypeStop = 1,
};

// An automation curve of a clip; applied to its play instance once it plays.
struct SeMusicAutomation {
    CSeClipAutomation* pAutomationData;
    // Null until the clip plays.
    CSeMusicPBI* pPBI;
    // The clip's start in the segment, samples.
    int32_t iTimeStart;
    SeMusicAutomation* pNextLightItem;
};

// Owned items, first in, first out.
struct SeMusicAutomationList {
    void AddLast(SeMusicAutomation* item);
    // Frees every item.
    void Clear();
    bool IsEmpty() const { return m_pFirst == nullptr; }

    SeMusicAutomation* m_pFirst = nullptr;
    SeMusicAutomation* m_pLast = nullptr;
};

struct SeMusicAction {
    explicit SeMusicAction(int32_t time) : m_iTime(time) {}
    SeMusicAction(const SeMusicAction&) = delete;
    SeMusicAction& operator=(const SeMusicAction&) = delete;
    virtual ~SeMusicAction() = default;
    virtual SeMusicActionType Type() const = 0;

    // Destroys the action and gives its memory back to the default pool.
    void Free();

    SeMusicAction* pNextItem = nullptr;
    // Segment position relative to the entry cue.
    int32_t m_iTime;
};

struct SeMusicActionPlay : SeMusicAction {
    SeMusicActionPlay(int32_t time, CSeMusicTrack* track, const SeTrackSrc& clip, uint32_t sourceOffset,
                      uint32_t playOffset)
        : SeMusicAction(time), m_pTrack(track), m_rTrackSrc(clip), m_uSourceOffset(sourceOffset),
          m_uPlayOffset(playOffset)
    {}
    ~SeMusicActionPlay() override { m_listAutomation.Clear(); }
    SeMusicActionType Type() const override { return MusicActionTypePlay; }

    CSeMusicTrack* m_pTrack;
    const SeTrackSrc& m_rTrackSrc;
    // Samples into the source.
    uint32_t m_uSourceOffset;
    // Samples of look-ahead.
    uint32_t m_uPlayOffset;
    SeMusicAutomationList m_listAutomation;
};

struct SeMusicActionStop : SeMusicAction {
    SeMusicActionStop(int32_t time, CSeMusicPBI* target) : SeMusicAction(time), pTargetPBI(target) {}
    SeMusicActionType Type() const override { return MusicActionTypeStop; }

    CSeMusicPBI* pTargetPBI;
    bool bHasAutomation = false;
};
