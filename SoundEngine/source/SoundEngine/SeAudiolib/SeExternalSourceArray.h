// The external sources a posted event names, shared by reference between
// the event message and the actions it launches.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

struct SeExternalSourceInfo {
    uint32_t iExternalSrcCookie;
    uint32_t idCodec;
    const char* szFile;
    void* pInMemory;
    uint32_t uiMemorySize;
    uint32_t idFile;
};

struct SeExternalSourceArray {
    // Reference count 1, the infos copied and their file names duplicated;
    // null when memory is short (nothing left allocated).
    static SeExternalSourceArray* Create(uint32_t count, const SeExternalSourceInfo* infos);
    void AddRef() { ++m_cRefCount; }
    // The last release frees the names and the array.
    void Release();

    uint32_t m_cRefCount;
    uint32_t m_nCount;
    SeExternalSourceInfo m_pSrcs[1];

private:
    void FreeNames(uint32_t count);
};
