// Walks the playlist of a music playlist container for one sequence
// context and names, one at a time, the segment to schedule next: a stack
// of the groups it is inside, each with its loop state and, for continuous
// groups, a selection record of its own; step groups advance a record that
// every play of the container shares. Until EndInit it keeps copies of the
// shared records it changed, so that a jump can undo what Init did.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeContainerBaseInfo;
class CSeMusicRanSeqCntr;
class CSeRandomInfo;
class CSeRSNode;
class CSeRSSegment;
class CSeRSSub;

struct SeLoop {
    int16_t lLoopCount = 0;
    bool bIsEnabled = false;
    bool bIsInfinite = false;
};

// A group the iterator is inside.
struct RSStackItem {
    SERESULT Init(CSeRSSub* in_pSub);
    // Destroys the item's own record.
    void Clear();

    CSeRSSub* pRSNode = nullptr;
    SeLoop m_Loop;
    // Continuous groups only; owned.
    CSeContainerBaseInfo* pLocalRSInfo = nullptr;
};

class SeRSIterator {
public:
    static constexpr uint32_t kStackGrowBy = 5;
    static constexpr uint32_t kSavedInfoGrowBy = 8;
    static constexpr uint32_t kPathGrowBy = 16;
    // Selections without a segment after which a playlist counts as ended:
    // a bank whose weights never lead to a segment cannot hold the thread.
    static constexpr uint32_t kMaxSelections = 0x10000;

    explicit SeRSIterator(CSeMusicRanSeqCntr* in_pRSCntr) : m_pRSCntr(in_pRSCntr) {}
    SeRSIterator(const SeRSIterator&) = delete;
    SeRSIterator& operator=(const SeRSIterator&) = delete;
    ~SeRSIterator() { Term(); }

    // Places the iterator on the first segment.
    SERESULT Init();
    // Forgets the copies of the shared records.
    void EndInit();
    void Term();
    // The segment that follows; segment 0 once at the end, then not valid.
    void JumpNext();
    // Restarts the walk at the playlist item; SE_Fail when it is not there.
    SERESULT JumpTo(uint32_t in_playlistElementID);

    SeUniqueID m_actualSegment = 0;
    uint32_t m_LastSegmentPlayingID = 0;
    bool m_bIsSegmentValid = false;
    int16_t m_uSegmentLoopCount = 0;

private:
    struct GlobalRSInfoPair {
        CSeRSSub* pSub;
        CSeContainerBaseInfo* pInfo;
    };

    SERESULT StackItem(CSeRSSub* in_pSub);
    void PopItem();
    void ClearStack();
    RSStackItem& Top();
    // The shared record of a step group, the item's own for a continuous one.
    CSeContainerBaseInfo* Record(RSStackItem& item);
    uint16_t SelectIn(RSStackItem& item, bool& out_bIsEnd);
    uint16_t Select(RSStackItem& item, bool& out_bIsEnd);
    uint16_t SelectRandomly(RSStackItem& item, bool& out_bIsEnd);
    void UpdateRandomItem(CSeRSSub* in_pSub, uint16_t in_wPosition, CSeRandomInfo* info);
    void ForceSelectRandomly(CSeRSNode* in_pForcedNode);
    void ForceSelect(CSeRSNode* in_pForcedNode);
    // Leaves the step groups that played their steps, from the group up;
    // the group where selection goes on, or none.
    CSeRSSub* PopObsoleteStackedItems(CSeRSSub* in_pSub);
    // Selects below the group until a segment is found; false at the end.
    bool SearchSegment(CSeRSSub* in_pSelecting);
    void TakeSegment(const CSeRSSegment& segment);
    void KeepIfShared(CSeRSSub* in_pSub, CSeContainerBaseInfo* info);
    void SaveOriginalGlobalRSInfo(CSeRSSub* in_pSub, CSeContainerBaseInfo* info);
    void DestroySavedInfo();
    SERESULT FindAndSelect(CSeRSNode* in_pNode, uint32_t in_playlistElementID,
                           CSeArray<CSeRSNode*, kPathGrowBy>& io_jmpList, bool& io_bFound);

    CSeMusicRanSeqCntr* m_pRSCntr;
    CSeArray<RSStackItem, kStackGrowBy> m_stack;
    CSeArray<GlobalRSInfoPair, kSavedInfoGrowBy> m_arOriginalGlobalRSInfo;
    bool m_bDoSaveOriginalGlobalRSInfo = true;
};
