/*
 * Loads a dialogue event from its bank body and manages its lifetime. Create enters the new object
 * in the index table; SetInitialValues then reads the argument ids into an array the event owns
 * and lets the decision tree copy the nodes. Both blocks are freed with the event, once Release
 * drops the last reference.
 */
#include "SoundEngine/SeAudiolib/CSeDialogueEvent.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SeDecisionTree::~SeDecisionTree()
{
    if (m_pNodes)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pNodes);
}

SERESULT SeDecisionTree::Init(uint32_t depth, const void* nodes, uint32_t size, uint16_t probability, uint8_t mode)
{
    if (m_pNodes)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pNodes);
    // Cleared before the allocation, so a failure leaves an empty tree and no pointer to the freed
    // block.
    m_pNodes = nullptr;
    m_uNodesSize = 0;
    if (size != 0) {
        m_pNodes = static_cast<SeDecisionTreeNode*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, size));
        if (!m_pNodes)
            return SE_InsufficientMemory;
        std::memcpy(m_pNodes, nodes, size);
        m_uNodesSize = size;
    }
    m_uDepth = depth;
    m_uProbability = probability;
    m_uMode = mode;
    return SE_Success;
}

CSeDialogueEvent* CSeDialogueEvent::Create(SeUniqueID id)
{
    auto* event = SeNew<CSeDialogueEvent>(g_DefaultPoolId, id);
    if (event)
        g_pIndex->m_idxDialogueEvents.SetIDToPtr(event);
    return event;
}

CSeDialogueEvent::~CSeDialogueEvent()
{
    FreeArguments();
}

void CSeDialogueEvent::FreeArguments()
{
    if (m_pArguments)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pArguments);
    m_pArguments = nullptr;
}

void CSeDialogueEvent::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxDialogueEvents.m_IndexLock);
    ++m_lRef;
}

void CSeDialogueEvent::Release()
{
    if (g_pIndex->m_idxDialogueEvents.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

SERESULT CSeDialogueEvent::SetInitialValues(const uint8_t* data, uint32_t size)
{
    FreeArguments();
    // The id comes first; the loader has read it.
    CSeBodyReader reader(data, size);
    uint32_t depth = 0;
    if (!reader.Skip(sizeof(SeUniqueID)) || !reader.ReadU32(depth))
        return SE_InvalidFile;
    // Computed in 64 bits: a depth of 0x40000000 would wrap to 0 in 32 bits and pass the check
    // below. Once the size fits the remaining body, the reads in the loop cannot run short, so
    // their results are not tested.
    const uint64_t argumentsSize = static_cast<uint64_t>(depth) * sizeof(SeUniqueID);
    if (argumentsSize > reader.Remaining())
        return SE_InvalidFile;
    if (depth != 0) {
        m_pArguments = static_cast<SeUniqueID*>(
            SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(argumentsSize)));
        if (!m_pArguments)
            return SE_InsufficientMemory;
        for (uint32_t i = 0; i < depth; ++i)
            reader.ReadU32(m_pArguments[i]);
    }
    // With two arguments and two 12-byte nodes the body takes 46 bytes: id 4, depth 4, arguments
    // 8, node size 4, probability 1, mode 1, nodes 24.
    uint32_t nodesSize = 0;
    uint8_t probability = 0;
    uint8_t mode = 0;
    if (!reader.ReadU32(nodesSize) || !reader.ReadU8(probability) || !reader.ReadU8(mode) ||
        nodesSize > reader.Remaining())
        return SE_InvalidFile;
    return m_decisionTree.Init(depth, reader.Position(), nodesSize, probability, mode);
}
