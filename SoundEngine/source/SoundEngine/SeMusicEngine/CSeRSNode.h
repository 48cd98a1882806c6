// The playlist of a music playlist container: a tree of groups, each
// playing its entries in sequence or at random, step by step or
// continuously, a number of times, and segment entries naming the segment
// to play.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeContainerBaseInfo;
class CSeRSSub;

enum RSType : uint8_t {
    RSType_ContinuousSequence = 0,
    RSType_StepSequence = 1,
    RSType_ContinuousRandom = 2,
    RSType_StepRandom = 3,
};

// An entry of the playlist.
class CSeRSNode {
public:
    // A weight that leaves the group's selection unweighted.
    static constexpr uint32_t kNeutralWeight = 50000;

    explicit CSeRSNode(CSeRSSub* parent) : m_pParent(parent) {}
    CSeRSNode(const CSeRSNode&) = delete;
    CSeRSNode& operator=(const CSeRSNode&) = delete;
    virtual ~CSeRSNode() = default;
    virtual bool IsSegment() const { return false; }

    CSeRSSub* m_pParent;
    uint32_t m_ID = 0;
    // Play count; 0 plays for ever.
    uint16_t m_Loop = 0;
    uint32_t m_Weight = kNeutralWeight;
};

// A group of entries; owns them and its shared selection record.
class CSeRSSub : public CSeRSNode {
public:
    static constexpr uint32_t kChildrenGrowBy = 16;

    explicit CSeRSSub(CSeRSSub* parent) : CSeRSNode(parent) {}
    ~CSeRSSub() override;

    // Marks this group and every group above it as having a segment below.
    void WasSegmentLeafFound();
    // Destroys the shared selection record.
    void Clear();
    // The record step groups share between every play of the container,
    // made on first use; none for continuous groups, empty groups or
    // without memory.
    CSeContainerBaseInfo* GetGlobalRSInfo();
    // The sum of the children's weights.
    uint32_t TotalWeight() const;
    // The child's position, or -1.
    int32_t IndexOf(const CSeRSNode* child) const;
    // Destroys every entry, keeping the array's storage.
    void DestroyChildren();

    CSeArray<CSeRSNode*, kChildrenGrowBy> m_listChildren;
    RSType m_eRSType = RSType_ContinuousSequence;
    // Made by the first iterator of a step group; owned.
    CSeContainerBaseInfo* m_pGlobalCntrBaseInfo = nullptr;
    bool m_bIsUsingWeight = false;
    bool m_bIsShuffle = true;
    bool m_bHasSegmentLeaves = false;
    uint16_t m_wAvoidRepeatCount = 0;
};

// A segment entry.
class CSeRSSegment : public CSeRSNode {
public:
    explicit CSeRSSegment(CSeRSSub* parent) : CSeRSNode(parent) {}
    bool IsSegment() const override { return true; }

    SeUniqueID m_SegmentID = 0;
};
