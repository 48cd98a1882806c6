// A track of a music segment: its sources, the clips that place them on
// the segment's time line, the sub-track chosen each time the segment
// plays, and automation curves per clip. Tracks play only through their
// segment's contexts.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeKeyArray.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeBodyReader;
class CSeClipAutomation;
class CSeMusicSource;
class CSeUsageSlot;

// One clip, in samples.
struct SeTrackSrc {
    uint32_t uSubTrackIndex;
    SeUniqueID srcID;
    // Play-at + begin trim, from the segment's start.
    uint32_t uClipStartPosition;
    uint32_t uClipDuration;
    uint32_t uSrcDuration;
    // Where in the source the clip starts, within [0, uSrcDuration).
    int32_t iSourceTrimOffset;
};

// A clip as the bank gives it, in ms.
struct SeTrackSrcInfo {
    uint32_t trackID;
    SeUniqueID sourceID;
    double fPlayAt;
    double fBeginTrimOffset;
    double fEndTrimOffset;
    double fSrcDuration;
};

enum SeMusicTrackRanSeqType : uint8_t {
    SeMusicTrackRanSeqType_Normal = 0,
    SeMusicTrackRanSeqType_Random = 1,
    SeMusicTrackRanSeqType_Sequence = 2,
};

class CSeMusicTrack : public CSeSoundBase {
public:
    static constexpr uint32_t kSourcesGrowBy = 8;
    static constexpr uint32_t kPlaylistGrowBy = 1;
    static constexpr uint32_t kAutomationGrowBy = 1;
    static constexpr uint32_t kPlaylistRecordSize = 40;
    // Clip index, type, point count.
    static constexpr uint32_t kAutomationRecordSize = 12;
    static constexpr uint32_t kAutomationPointSize = 12;
    // No sub-track chosen yet in sequence mode.
    static constexpr uint16_t kNoSequenceIndex = 0xFFFF;

    // Indexed in the audio-node table; null without memory.
    static CSeMusicTrack* Create(SeUniqueID id);
    explicit CSeMusicTrack(SeUniqueID id) : CSeSoundBase(id) {}
    ~CSeMusicTrack() override;

    // The item body: id, sources, playlist, automation, node parameter
    // block, then (not on a partial load) the random/sequence type and look-ahead.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size, CSeUsageSlot* usageSlot, bool partialLoadOnly);
    // Drops an item with no audible length or a source of no length.
    SERESULT AddPlaylistItem(const SeTrackSrcInfo& info);

    uint8_t NodeCategory() const override { return SeNodeCategory_MusicTrack; }
    SERESULT Play(const SePBIParams&) override { return SE_NotImplemented; }
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    SERESULT PrepareData() override;
    void UnPrepareData() override;

    // The sub-track of the next play.
    uint16_t GetNextRS();
    bool HasBankSource() const;
    // The track's own groups, then its output bus; true for an immediate sync.
    bool GetTrackStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes);
    // The source of the id, or null.
    CSeMusicSource* Source(SeUniqueID sourceID) const;
    uint32_t NumSources() const { return m_arSrcInfo.Length(); }

    CSeKeyArray<SeUniqueID, CSeMusicSource*, kSourcesGrowBy> m_arSrcInfo;
    CSeArray<CSeClipAutomation*, kAutomationGrowBy> m_arClipAutomation;
    uint32_t m_uNumSubTrack = 0;
    CSeArray<SeTrackSrc, kPlaylistGrowBy> m_arTrackPlaylist;
    int32_t m_iLookAheadTime = 0;
    SeMusicTrackRanSeqType m_eRSType = SeMusicTrackRanSeqType_Normal;
    uint16_t m_SequenceIndex = kNoSequenceIndex;

private:
    SERESULT ReadSources(CSeBodyReader& reader);
    SERESULT ReadPlaylist(CSeBodyReader& reader);
    SERESULT ReadAutomation(CSeBodyReader& reader);
    void FreeSources();
    void FreeAutomation();
};
