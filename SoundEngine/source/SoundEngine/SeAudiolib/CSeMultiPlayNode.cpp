/*
 * Lets several branches started from one continuation list share it, and plays on with that list
 * once the last branch is through. The table m_listContParameters, sorted by list address, counts
 * the branches per list. PlayChild can give a branch a list of its own, whose item refers back to
 * the shared list and raises the count; ContUnrefList and ContGetList lower it. The last
 * ContGetList hands the list out, unless the node plays continuously, and
 * PlayAndContinueAlternateMultiPlay goes on from there.
 */
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/SafeContinuationList.h"
#include "SoundEngine/SeAudiolib/SeContParamsAndPath.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Loop info of a multi-play item over an empty caller's list.
constexpr SeLoop kPlayOnce = {1, false, false};

} // namespace

SERESULT CSeMultiPlayNode::Init()
{
    AddToIndex();
    return SE_Success;
}

void CSeMultiPlayNode::Term()
{
    BU_ASSERT(m_listContParameters.IsEmpty(), "a multi-play node ends with lists still referred to");
    m_listContParameters.Term();
}

// Finds the first entry whose address is not below the list's, or the length when there is none.
// Inserting a new entry there keeps the table sorted, which the binary search requires.
uint32_t CSeMultiPlayNode::LowerBound(const CSeContinuationList* list) const
{
    uint32_t low = 0;
    uint32_t high = m_listContParameters.Length();
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (m_listContParameters[mid].pContList < list)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int32_t CSeMultiPlayNode::Find(const CSeContinuationList* list) const
{
    const uint32_t index = LowerBound(list);
    if (index < m_listContParameters.Length() && m_listContParameters[index].pContList == list)
        return static_cast<int32_t>(index);
    return -1;
}

// The entry goes before the release, so the table holds no pointer to a list that this release may
// end.
void CSeMultiPlayNode::RemoveEntry(uint32_t index)
{
    CSeContinuationList* list = m_listContParameters[index].pContList;
    m_listContParameters.Erase(index);
    list->Release();
}

// The node takes one reference per entry, not per count, and not before the insertion has
// succeeded. A new entry starts at 0 and reaches 1 through the common increment.
SERESULT CSeMultiPlayNode::ContRefList(CSeContinuationList* list)
{
    const uint32_t index = LowerBound(list);
    if (index == m_listContParameters.Length() || m_listContParameters[index].pContList != list) {
        if (!m_listContParameters.Insert(index, ContParam{list, 0}))
            return SE_Fail;
        list->AddRef();
    }
    ++m_listContParameters[index].uRefCount;
    return SE_Success;
}

SERESULT CSeMultiPlayNode::ContUnrefList(CSeContinuationList* list)
{
    const int32_t index = Find(list);
    if (index < 0)
        return SE_Success;
    ContParam& entry = m_listContParameters[static_cast<uint32_t>(index)];
    BU_ASSERT(entry.uRefCount > 0, "a listed continuation list is referred to");
    if (entry.uRefCount < 2)
        RemoveEntry(static_cast<uint32_t>(index));
    else
        --entry.uRefCount;
    return SE_Success;
}

void CSeMultiPlayNode::ContGetList(CSeContinuationList* list, CSeContinuationList*& out)
{
    const int32_t index = Find(list);
    if (index < 0)
        return;
    ContParam& entry = m_listContParameters[static_cast<uint32_t>(index)];
    BU_ASSERT(entry.uRefCount > 0, "a listed continuation list is referred to");
    // From a count of 3, two calls merely lower it to 1 and leave out as it was; the third reaches
    // the hand-over.
    if (entry.uRefCount > 1) {
        --entry.uRefCount;
        return;
    }
    // The new reference is taken before out is released, in case both are the same list, and
    // before RemoveEntry drops the table's own. The caller has to release what it receives.
    if (!IsContinuousPlayback()) {
        list->AddRef();
        if (out)
            out->Release();
        out = list;
    }
    RemoveEntry(static_cast<uint32_t>(index));
}

SERESULT CSeMultiPlayNode::AddMultiplayItem(SeContParamsAndPath& branch, const SePBIParams& params,
                                            SafeContinuationList& guard)
{
    ContParams& own = branch.m_continuousParams;
    CSeContinuationList* caller = params.pContinuousParams ? params.pContinuousParams->spContList : nullptr;
    CSeContinueListItem* item = own.spContList && caller ? own.spContList->AddLast() : nullptr;
    // The branch's list is set to null after the release, so that it cannot be released a second
    // time.
    if (!item) {
        if (own.spContList)
            own.spContList->Release();
        own.spContList = nullptr;
        return SE_InsufficientMemory;
    }
    item->m_pAlternateContList = guard.Get();
    item->SetMultiPlayNode(this);
    item->m_LoopingInfo = caller->IsEmpty() ? kPlayOnce : (*caller)[0].m_LoopingInfo;
    // Counts this branch on the shared list until ContUnrefList or ContGetList takes the count
    // back.
    if (item->m_pAlternateContList)
        ContRefList(item->m_pAlternateContList);
    return SE_Success;
}

SERESULT CSeMultiPlayNode::PlayAndContinueAlternateMultiPlay(SePBIParams& params)
{
    ContParams* caller = params.pContinuousParams;
    if (!caller)
        return SE_Success;
    ContParams local = *caller;
    // ContGetList releases whatever its output holds, so the caller's list must not stay in the
    // copy.
    local.spContList = nullptr;
    CSePath* path = local.pPathInfo ? local.pPathInfo->pPBPath : nullptr;
    if (path)
        g_pPathManager->AddPotentialUser(path);
    SERESULT result = SE_Success;
    if (caller->spContList)
        ContGetList(caller->spContList, local.spContList);
    if (local.spContList) {
        params.pContinuousParams = &local;
        result = PlayAndContinueAlternate(params);
        if (result == SE_PartialSuccess)
            result = SE_Success;
        // The local parameters end with this function, so the caller's pointer is put back first.
        params.pContinuousParams = caller;
    }
    if (path)
        g_pPathManager->RemovePotentialUser(path);
    if (local.spContList)
        local.spContList->Release();
    return result;
}

SERESULT CSeMultiPlayNode::CanAddChild(CSeParameterNodeBase* child)
{
    if (child->NodeCategory() == kCategoryBus)
        return SE_NotCompatible;
    // A child already under this node passes this test and is reported as connected by the next
    // one.
    if (child->Parent() && child->Parent() != this)
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (IsSelfOrAncestor(child))
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}

SERESULT CSeMultiPlayNode::PlayChild(CSeParameterNodeBase* child, SePBIParams& childParams,
                                     const SePBIParams& params, bool onlyChild, SafeContinuationList& guard)
{
    if (params.eType == SePBIType_Plain || !params.pContinuousParams)
        return child->Play(childParams);
    SeContParamsAndPath branch(*params.pContinuousParams);
    ContParams& own = branch.m_continuousParams;
    // An only child takes the shared list itself when ContGetList hands it over. Several children
    // get a new list each, with an item that leads back to the guarded one.
    if (onlyChild) {
        if (params.pContinuousParams->spContList)
            ContGetList(params.pContinuousParams->spContList, own.spContList);
    } else {
        own.spContList = CSeContinuationList::Create();
        if (!own.spContList)
            return SE_InsufficientMemory;
        const SERESULT added = AddMultiplayItem(branch, params, guard);
        if (added != SE_Success)
            return added;
    }
    // Points into branch, which ends with this call, so the pointer is good only until Play
    // returns.
    childParams.pContinuousParams = &own;
    return child->Play(childParams);
}

SERESULT CSeMultiPlayNode::EndContinuousPlay(const SePBIParams& params, bool started, SafeContinuationList& guard)
{
    // When nothing was started, no child is left to bring about the continuation later, so it
    // happens here. It works on a copy, because params is const and the call swaps a pointer in
    // it.
    if (!started && !IsContinuousPlayback()) {
        SePBIParams past = params;
        return PlayAndContinueAlternateMultiPlay(past);
    }
    if (guard.Get())
        return ContUnrefList(guard.Get());
    return SE_Success;
}
