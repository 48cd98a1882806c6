/*
 * Holds a logic class's name in a fixed, zero-padded buffer and makes its shared state table on
 * first demand.
 */
#include "Engine/Resources/RZLogicCodeBC.h"

#include <cstring>
#include <new>

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"

RZLogicCodeBC::RZLogicCodeBC(unsigned int nameCRC, bool enter) : RZResource(CM_RESOURCE_LOGIC_CODE, nameCRC, enter) {}

RZLogicCodeBC::~RZLogicCodeBC()
{
    delete[] mpStates;
}

void RZLogicCodeBC::SetClassName(const char* name, uint32_t length)
{
    std::memset(macClassName, 0, kNameSize);
    // Stops at 59 characters, so the last byte stays the terminator.
    for (uint32_t i = 0; i < length && i + 1 < kNameSize && name[i] != '\0'; ++i)
        macClassName[i] = name[i];
}

uint32_t RZLogicCodeBC::GetClassCRC() const
{
    // Hashes all 60 bytes, padding included, which is why SetClassName clears the whole buffer
    // first.
    return BUCRCGenerate(macClassName, kNameSize);
}

BaseObjectStateEntry* RZLogicCodeBC::GetStatePointers(uint32_t count)
{
    if (mpStates == nullptr && count != 0) {
        mpStates = new (std::nothrow) BaseObjectStateEntry[count];
        // A failed allocation leaves the count at 0, so this call returns null and a later one
        // tries again.
        muiStateCount = mpStates != nullptr ? count : 0;
    }
    return count <= muiStateCount ? mpStates : nullptr;
}
