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
    // A child of a switch or layer container: any node but a bus, not one
    // of another parent, not the container or one above it.
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;

    uint32_t NumContParams() const { return m_listContParameters.Length(); }
    const ContParam& ContParamAt(uint32_t index) const { return m_listContParameters[index]; }

protected:
    // Plays child with childParams (a copy of params). In a continuous call
    // the child is a branch: the only child goes on with the caller's
    // list, others each get a fresh list over a multi-play item
    // (SE_InsufficientMemory when it cannot be made: nothing plays).
    SERESULT PlayChild(CSeParameterNodeBase* child, SePBIParams& childParams, const SePBIParams& params,
                       bool onlyChild, SafeContinuationList& guard);
    // The end of a continuous call: with nothing started (and the node not
    // playing continuously) the chain goes on past the node, else the
    // guard's reference goes.
    SERESULT EndContinuousPlay(const SePBIParams& params, bool started, SafeContinuationList& guard);

private:
    // Index of list's entry, or of where it belongs when absent.
    uint32_t LowerBound(const CSeContinuationList* list) const;
    // Index of list's entry, or -1.
    int32_t Find(const CSeContinuationList* list) const;
    void RemoveEntry(uint32_t index);

    CSeArray<ContParam, kContParamsGrowBy> m_listContParameters;
};
