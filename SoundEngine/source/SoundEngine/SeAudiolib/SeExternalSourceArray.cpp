/*
 * Builds a reference-counted block that holds its entries inline and owns a copy of each file
 * name, so the caller's strings may go once Create returns.
 */
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"

#include <cstddef>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SeExternalSourceArray* SeExternalSourceArray::Create(uint32_t count, const SeExternalSourceInfo* infos)
{
    // The struct declares one entry, so the size counts from the offset of m_pSrcs: 3 infos take
    // the two counters plus three entries.
    const size_t size = offsetof(SeExternalSourceArray, m_pSrcs) + count * sizeof(SeExternalSourceInfo);
    auto* array = static_cast<SeExternalSourceArray*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(size)));
    if (!array)
        return nullptr;
    array->m_cRefCount = 1;
    array->m_nCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Copies pInMemory as a bare pointer; the media behind it is not duplicated.
        array->m_pSrcs[i] = infos[i];
        if (!infos[i].szFile)
            continue;
        const uint32_t length = static_cast<uint32_t>(std::strlen(infos[i].szFile)) + 1;
        auto* name = static_cast<char*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, length));
        if (!name) {
            // Entry i still holds the caller's own pointer, so only the names before it are freed.
            array->FreeNames(i);
            SE::MemoryMgr::Free(g_DefaultPoolId, array);
            return nullptr;
        }
        std::memcpy(name, infos[i].szFile, length);
        array->m_pSrcs[i].szFile = name;
    }
    return array;
}

void SeExternalSourceArray::FreeNames(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        SE::MemoryMgr::Free(g_DefaultPoolId, const_cast<char*>(m_pSrcs[i].szFile));
}

void SeExternalSourceArray::Release()
{
    BU_ASSERT(m_cRefCount > 0, "external sources released more often than referenced");
    if (--m_cRefCount > 0)
        return;
    FreeNames(m_nCount);
    SE::MemoryMgr::Free(g_DefaultPoolId, this);
}
