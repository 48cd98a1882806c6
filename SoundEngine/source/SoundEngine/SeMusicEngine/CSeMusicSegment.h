// A timed piece of music: its duration, its cues (the first is the entry
// cue, the last the exit cue, those between user cues) and its tracks.
// Positions asked of it are measured from the entry cue; it answers where
// it may be left or entered, which cue a random entry lands on, the user
// cues and grid points inside a range, and the state sync types of its
// tracks.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"

class CSeMusicTrack;
class CSeSegmentCtx;
class CSeSequencableSegmentCtx;

struct SeMusicMarker {
    // The cue's name hash.
    SeUniqueID id;
    // Samples from the segment's start.
    uint32_t uPosition;
    // Owned, or null.
    char* pszName;
};

// A marker as the bank gives it.
struct SeMusicMarkerSnd {
    SeUniqueID id;
    double fPosition;
    char* pszName;
};

class CSeMusicSegment : public CSeMusicNode {
public:
    static constexpr uint32_t kMarkersGrowBy = 1;
    // Children a segment holds at most.
    static constexpr uint32_t kMaxChildren = 0xFFFE;
    // Bytes of a marker record before its name.
    static constexpr uint32_t kMarkerRecordSize = 16;

    // Indexed in the audio-node table; null without memory.
    static CSeMusicSegment* Create(SeUniqueID id);
    explicit CSeMusicSegment(SeUniqueID id) : CSeMusicNode(id) {}
    ~CSeMusicSegment() override;

    // The item body: id, music node part, duration, markers.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);
    // Takes the names; positions in ms. SE_Fail without memory, or for cues
    // whose exit comes before their entry.
    SERESULT SetMarkers(SeMusicMarkerSnd* markers, uint32_t count);

    uint8_t NodeCategory() const override { return SeNodeCategory_MusicSegment; }
    SERESULT Play(const SePBIParams& params) override;
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
    CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                     UserParams& userParams) override;

    // A segment context of a chain, with a reference for the caller; null
    // on failure.
    CSeSegmentCtx* CreateLowLevelSegmentCtxAndAddRef(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                                     UserParams& userParams);

    uint32_t PreEntryDuration() const;
    uint32_t ActiveDuration() const;
    uint32_t PostExitDuration() const;
    // Null past the end.
    CSeMusicTrack* Track(uint16_t index) const;

    SERESULT GetExitSyncPos(uint32_t minimumPosition, SeSyncType syncType, SeUniqueID& ioCueFilter, bool skipEntryCue,
                            uint32_t& outPosition) const;
    void GetEntrySyncPos(const SeMusicTransDestRule& rule, uint32_t in_uMinimumEntryPosition,
                         SeUniqueID in_uCueHashForMatchSrc, SeUniqueID& out_uSelectedCueHash,
                         uint32_t& out_uRequiredEntryPosition) const;
    // Draws from the shared generator only when there is a choice.
    uint32_t GetRandomCue(SeUniqueID in_uCueFilter, bool in_bAvoidEntryCue, SeUniqueID& out_uSelectedCueHash) const;
    uint32_t GetClosestCuePosition(int32_t in_iPosition) const;
    void NotifyUserCuesInRange(SePlayingID playingID, const SeMusicGrid& grid, int32_t in_iStartPosition,
                               uint32_t in_uRangeSize) const;
    void GetNumMusicGridInRange(int32_t in_iStartPosition, uint32_t in_uRangeSize, uint32_t& out_uNumBars,
                                uint32_t& out_uNumBeats, uint32_t& out_uNumGrids) const;
    bool GetStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes);

    CSeArray<SeMusicMarker, kMarkersGrowBy> m_markers;
    uint32_t m_uDuration = 0;

private:
    // A single segment context, initialised, with the creation reference;
    // null without marker or on failure.
    CSeSequencableSegmentCtx* NewContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj, UserParams& userParams);
    SERESULT ReadMarkers(CSeBodyReader& reader);
    void FreeMarkers();
    uint32_t EntryPosition() const { return m_markers.IsEmpty() ? 0 : m_markers[0].uPosition; }
    // A search on a unit of duration 0 fails: it has no next point.
    static SERESULT NextMultiple(uint64_t origin, uint32_t unit, uint64_t after, uint32_t& out);
};
