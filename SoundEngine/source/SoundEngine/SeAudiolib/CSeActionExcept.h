// Actions with an all-except scope keep the ids of the elements that
// scope leaves alone.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

class CSeActionExcept : public CSeAction {
public:
    // Grown this many ids at a time once the list read from the bank is full.
    static constexpr uint32_t kExceptionsGrowBy = 8;

    SeExceptionList Exceptions() const
    {
        return SeExceptionList{m_listElementException.begin(), m_listElementException.Length()};
    }

protected:
    CSeActionExcept(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}

    // Reads the count then the ids, reserving exactly that many:
    // SE_InvalidFile when the body is shorter, SE_Fail without memory.
    SERESULT SetExceptParams(CSeBodyReader& reader);

    CSeArray<SeUniqueID, kExceptionsGrowBy> m_listElementException;
};
