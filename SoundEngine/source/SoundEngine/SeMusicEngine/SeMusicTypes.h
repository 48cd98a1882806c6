// Records and time conversions shared by the music objects, their
// transition rules and the music contexts. Music times are counted in
// samples at the output rate; each bank value and each fade has its own
// conversion, kept apart here so that every caller uses the right one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SoundEngine/SeAudiolib/SeStateGroupChunk.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// Node categories of the music objects.
inline constexpr uint8_t SeNodeCategory_MusicTrack = 6;
inline constexpr uint8_t SeNodeCategory_MusicSegment = 7;
inline constexpr uint8_t SeNodeCategory_MusicRanSeqCntr = 8;
inline constexpr uint8_t SeNodeCategory_MusicSwitchCntr = 9;

// A rule id standing for any node.
inline constexpr SeUniqueID SE_MUSIC_ANY_NODE = 0xFFFFFFFFu;

// Bank values: round half away from zero of ms x rate x 0.001.
int64_t SeMusicMsToSamples(double ms);
// Bank values in seconds: round half away from zero of s x rate.
int64_t SeMusicSecondsToSamples(double seconds);
// Fade offsets and don't-repeat times: ms x rate / 1000 in 64 bits,
// truncated toward zero.
int32_t SeMusicMsToSamplesTruncated(int32_t ms);
// Samples to ms, rounded half away from zero.
int32_t SeMusicSamplesToMs(int64_t samples);

// Room for count records of size bytes from the default pool; null when it
// does not fit a 32-bit size or there is no memory.
void* SeMusicAllocArray(uint32_t count, size_t size);

// A fade of a transition.
struct SeMusicFade {
    // Milliseconds; 0 or less is no fade.
    SeTimeMs transitionTime;
    SeCurveInterpolation eFadeCurve;
    // Samples; a positive offset moves the fade later.
    int32_t iFadeOffset;
};

struct SeMusicTransRuleBase {
    SeMusicFade fadeParams;
    // 0: any cue.
    SeUniqueID uCueFilterHash;
};

struct SeMusicTransSrcRule : SeMusicTransRuleBase {
    SeSyncType eSyncType;
    bool bPlayPostExit;
};

enum SeEntryType : uint8_t {
    EntryAtEntryCue = 0,
    EntryAtSameTime = 1,
    EntryAtRandomCue = 2,
    EntryAtRandomUserCue = 3,
};

// The destination's fade-in is its own fadeParams; the base's fade is not used.
struct SeMusicTransDestRule : SeMusicTransRuleBase {
    SeUniqueID uJumpToID;
    uint8_t eEntryType;
    bool bPlayPreEntry;
    bool bDestMatchSourceCueName;
};

// The segment a rule plays between source and destination.
struct SeMusicTransitionObject {
    SeUniqueID segmentID;
    SeMusicFade fadeInParams;
    SeMusicFade fadeOutParams;
    bool bPlayPreEntry;
    bool bPlayPostExit;
};

struct SeMusicTransitionRule {
    SeUniqueID srcID;
    SeUniqueID destID;
    SeMusicTransSrcRule srcRule;
    SeMusicTransDestRule destRule;
    // Owned; null without transition segment.
    SeMusicTransitionObject* pTransObj;
};

// A play position report of a segment, in milliseconds.
struct SeSegmentInfo {
    int32_t iCurrentPosition;
    int32_t iPreEntryDuration;
    int32_t iActiveDuration;
    int32_t iPostExitDuration;
    int32_t iRemainingLookAhead;
};
