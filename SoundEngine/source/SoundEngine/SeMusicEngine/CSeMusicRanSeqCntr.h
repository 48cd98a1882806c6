// The music playlist container: plays its child segments in the order its
// playlist describes (a tree of sequence and random groups and segment
// entries that loop, weigh and avoid repeats), moving from one segment to
// the next by its transition rules.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"
#include "SoundEngine/SeMusicEngine/CSeRSNode.h"

class CSeSequenceCtx;

// One playlist record of the bank, unpacked.
struct SeMusicRanSeqPlaylistItem {
    SeUniqueID m_SegmentID;
    uint32_t m_playlistItemID;
    uint32_t m_NumChildren;
    RSType m_eRSType;
    int16_t m_Loop;
    uint32_t m_Weight;
    uint16_t m_wAvoidRepeatCount;
    bool m_bIsUsingWeight;
    bool m_bIsShuffle;
};

class CSeMusicRanSeqCntr : public CSeMusicTransAware {
public:
    // Bytes of a playlist record in a bank item.
    static constexpr uint32_t kPlaylistRecordSize = 26;
    // Children a container holds at most.
    static constexpr uint32_t kMaxChildren = 0xFFFF;

    static CSeMusicRanSeqCntr* Create(SeUniqueID in_ulID);
    explicit CSeMusicRanSeqCntr(SeUniqueID id) : CSeMusicTransAware(id), m_playListRoot(nullptr) {}
    ~CSeMusicRanSeqCntr() override;

    uint8_t NodeCategory() const override { return SeNodeCategory_MusicRanSeqCntr; }
    SERESULT Play(const SePBIParams& params) override;
    // Seeking is refused; everything else as for every music node.
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
    CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                     UserParams& userParams) override;

    // The music node part, the rules, then the playlist, which replaces
    // the one held. A playlist that cannot be built in full keeps what was
    // built; the result is the rules'.
    SERESULT SetInitialValues(const uint8_t* in_pData, uint32_t in_ulDataSize);
    // Builds in_ulNumItems entries of the parent from the records at the
    // cursor, advancing it; io_ulRecordsLeft bounds what may be read.
    SERESULT AddPlaylistChildren(CSeRSSub* in_pParent, const SeMusicRanSeqPlaylistItem*& io_pArrayItems,
                                 uint32_t in_ulNumItems, uint32_t& io_ulRecordsLeft);
    void FlushPlaylist();

    CSeRSSub m_playListRoot;

private:
    // A sequence context with a reference for the caller, initialised; none
    // on failure.
    CSeSequenceCtx* NewContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj, UserParams& userParams);
    static void ReadRecord(CSeBodyReader& reader, SeMusicRanSeqPlaylistItem& out);
    static void TakeGroupValues(CSeRSSub& group, const SeMusicRanSeqPlaylistItem& item);
};
