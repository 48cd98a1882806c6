// One streamed file a package registered, with the language mask of the
// table it came from.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct ADPakStreamedFile {
    BU_DECLARE_POOL(ADPakStreamedFile, 16)

public:
    uint32_t muiFileId = 0;
    uint32_t muiLanguageMask = 0;
    ADPakStreamedFile* mpNext = nullptr;
};
