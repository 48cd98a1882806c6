// The continuation list of a continuous play: a reference-counted stack of
// the containers whose selection is still running, innermost last. A
// container item keeps its container's position record and loop count for
// this chain; a multi-play item marks a branch of a switch or layer
// container and points back to the list the node was entered with (the
// alternate list), with which the chain goes on once the last branch ends.
// Audio thread only.
#pragma once

#include <cstdint>

class CSeContainerBaseInfo;
class CSeContinuationList;
class CSeMultiPlayNode;
class CSeRanSeqCntr;
class CSeTransition;
struct SePathInfo;

// How many times a continuous chain plays its playlist.
struct SeLoop {
    int16_t lLoopCount;
    bool bIsEnabled;
    bool bIsInfinite;
};

// What travels with a continuous play: the fades and the path it hands on,
// and its continuation list. Whoever owns a record releases spContList.
struct ContParams {
    CSeTransition* pPlayStopTransition;
    CSeTransition* pPauseResumeTransition;
    SePathInfo* pPathInfo;
    bool bIsPlayStopTransitionFading;
    bool bIsPauseResumeTransitionFading;
    CSeContinuationList* spContList;
    uint32_t ulPauseCount;
};

class CSeContinueListItem {
public:
    CSeContinueListItem() = default;
    ~CSeContinueListItem();
    CSeContinueListItem(const CSeContinueListItem&) = delete;
    // Shares the references; the position record is cloned, not shared.
    CSeContinueListItem& operator=(const CSeContinueListItem& other);

    // Each takes a reference on the new one and releases the old one.
    void SetContainer(CSeRanSeqCntr* container);
    void SetMultiPlayNode(CSeMultiPlayNode* node);

    CSeRanSeqCntr* m_pContainer = nullptr;
    CSeContainerBaseInfo* m_pContainerInfo = nullptr;
    SeLoop m_LoopingInfo = {0, false, false};
    CSeMultiPlayNode* m_pMultiPlayNode = nullptr;
    // Not counted here: the multi-play node's table holds its reference.
    CSeContinuationList* m_pAlternateContList = nullptr;
};

class CSeContinuationList {
public:
    // Items are added this many at a time.
    static constexpr uint32_t kItemsGrowBy = 2;

    // Empty, reference count 1; null without memory.
    static CSeContinuationList* Create();
    CSeContinuationList() = default;
    CSeContinuationList(const CSeContinuationList&) = delete;
    CSeContinuationList& operator=(const CSeContinuationList&) = delete;
    ~CSeContinuationList() { Term(); }

    void AddRef() { ++m_iRefCount; }
    // The count left; the last release terminates and frees the list.
    int32_t Release();
    // Unreferences the alternate lists from their nodes, then destroys the
    // items, the last first.
    void Term();

    // A fresh item at the end; null when the list cannot grow.
    CSeContinueListItem* AddLast();
    // Destroys the last item.
    void RemoveLast();
    uint32_t Length() const { return m_uLength; }
    bool IsEmpty() const { return m_uLength == 0; }
    CSeContinueListItem& operator[](uint32_t index);
    CSeContinueListItem& Last() { return (*this)[m_uLength - 1]; }

    int32_t m_iRefCount = 1;

private:
    bool Grow();

    CSeContinueListItem* m_pItems = nullptr;
    uint32_t m_uLength = 0;
    uint32_t m_uReserved = 0;
};
