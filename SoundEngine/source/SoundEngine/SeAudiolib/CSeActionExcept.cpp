#include "SoundEngine/SeAudiolib/CSeActionExcept.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"

SERESULT CSeActionExcept::SetExceptParams(CSeBodyReader& reader)
{
    m_listElementException.Term();
    uint32_t count = 0;
    if (!reader.ReadU32(count) || uint64_t{count} * sizeof(SeUniqueID) > reader.Remaining())
        return SE_InvalidFile;
    if (count == 0)
        return SE_Success;
    if (!m_listElementException.Reserve(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        SeUniqueID id = 0;
        reader.ReadU32(id);
        m_listElementException.AddLast(id);
    }
    return SE_Success;
}
