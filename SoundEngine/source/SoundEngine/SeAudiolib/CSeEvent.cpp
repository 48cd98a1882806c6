/*
 * Builds an event from its bank data and holds the list of its actions. SetInitialValues finds the
 * actions by id, AppendAction links each with a reference of its own, and the destructor gives
 * those back. The link lives in the action, so an action is in one event's list at a time.
 */
#include "SoundEngine/SeAudiolib/CSeEvent.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeEvent* CSeEvent::CreateNoIndex(SeUniqueID id)
{
    return SeNew<CSeEvent>(g_DefaultPoolId, id);
}

void CSeEvent::AddToIndex()
{
    g_pIndex->m_idxEvents.SetIDToPtr(this);
}

CSeEvent::~CSeEvent()
{
    while (CSeAction* action = m_actions) {
        // The next link is read before Release, which may free the action. Link and flag are
        // cleared so that an action still held elsewhere can be listed again.
        m_actions = action->pNextLightItem;
        action->pNextLightItem = nullptr;
        action->m_bListedByEvent = false;
        action->Release();
    }
}

void CSeEvent::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxEvents.m_IndexLock);
    ++m_lRef;
}

void CSeEvent::Release()
{
    if (g_pIndex->m_idxEvents.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

uint32_t CSeEvent::NumActions() const
{
    uint32_t count = 0;
    for (const CSeAction* action = m_actions; action; action = action->pNextLightItem)
        ++count;
    return count;
}

bool CSeEvent::AppendAction(CSeAction* action)
{
    // The link lives in the action: listed again, by this event or
    // another, it would cut the list that holds it.
    if (action->m_bListedByEvent)
        return false;
    // Walking to the last link keeps the actions in the order of the data, and an empty list needs
    // no special case.
    CSeAction** link = &m_actions;
    while (*link)
        link = &(*link)->pNextLightItem;
    action->AddRef();
    action->pNextLightItem = nullptr;
    action->m_bListedByEvent = true;
    *link = action;
    return true;
}

SERESULT CSeEvent::SetInitialValues(const uint8_t* data, uint32_t size)
{
    // The event id comes first; the loader has read it.
    CSeBodyReader reader(data, size);
    uint32_t count = 0;
    if (!reader.Skip(sizeof(SeUniqueID)) || !reader.ReadU32(count))
        return SE_InvalidFile;
    // This check covers the unchecked reads in the loop. The product is 64-bit because 0x40000000
    // ids of 4 bytes would wrap to 0 in 32 bits.
    if (static_cast<uint64_t>(count) * sizeof(SeUniqueID) > reader.Remaining())
        return SE_InvalidFile;
    for (uint32_t i = 0; i < count; ++i) {
        SeUniqueID actionID = 0;
        reader.ReadU32(actionID);
        if (actionID == SE_INVALID_UNIQUE_ID)
            return SE_InvalidID;
        CSeAction* action = g_pIndex->m_idxActions.GetPtrAndAddRef(actionID);
        if (!action)
            return SE_Fail;
        const bool appended = AppendAction(action);
        // The list has its own reference by now, so the one from the lookup goes back whether or
        // not the action was listed.
        action->Release();
        // An id that occurs twice fails the second time; the actions listed so far stay until the
        // destructor.
        if (!appended)
            return SE_Fail;
    }
    return SE_Success;
}
