// Base of the containers that start several children at once (switch and
// layer containers). In a continuous chain each branch gets a list of its
// own whose bottom item points back here and to the list the node was
// entered with (the alternate list); the node counts, per alternate list,
// the branches (and play guards) still referring to it, so that the chain
// goes on with the alternate list once, when the last branch ends.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActiveParent.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

class CSeContinuationList;
class SafeContinuationList;
class SeContParamsAndPath;
struct SePBIParams;

class CSeMultiPlayNode : public CSeActiveParent<CSeParameterNode> {
public:
    struct ContParam {
        CSeContinuationList* pContList;
        uint32_t uRefCount;
    };
    // The table grows one entry at a time.
    static constexpr uint32_t kContParamsGrowBy = 1;

    explicit CSeMultiPlayNode(SeUniqueID id) : CSeActiveParent<CSeParameterNode>(id) {}
    ~CSeMultiPlayNode() override { Term(); }

    // Enters the node in the audio-node index.
    SERESULT Init();
    // Frees the table; no list is released (it is empty by then).
    void Term();

    // One more reference to list; the first takes a reference on the list.
    SERESULT ContRefList(CSeContinuationList* list);
    // One reference less; the last releases the list.
    SERESULT ContUnrefList(CSeContinuationList* list);
    // A branch ends: unless it is the last one, nothing comes back; the
    // last one gets list (a counted reference, replacing what out held)
    // unless the node plays continuously itself.
    void ContGetList(CSeContinuationList* list, CSeContinuationList*& out);
    // Makes the branch's fresh list a multi-play item over the guard's list.
    SERESULT AddMultiplayItem(SeContParamsAndPath& branch, const SePBIParams& params, SafeContinuationList& guard);
    // The node started no child: the chain goes on past it.
    SERESULT PlayAndContinueAlternateMultiPlay(SePBIParams& params);
    virtual bool IsContinuousPlayback() const { return false; }

    uint32_t NumContParams() const { return m_listContParameters.Length(); }
    const ContParam& ContParamAt(uint32_t index) const { return m_listContParameters[index]; }

private:
    // Index of list's entry, or of where it belongs when absent.
    uint32_t LowerBound(const CSeContinuationList* list) const;
    // Index of list's entry, or -1.
    int32_t Find(const CSeContinuationList* list) const;
    void RemoveEntry(uint32_t index);

    CSeArray<ContParam, kContParamsGrowBy> m_listContParameters;
};
