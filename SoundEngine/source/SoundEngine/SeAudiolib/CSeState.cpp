/*
 * Holds a state's property values in one heap block that serves both as storage and as lookup
 * table. SetInitialValues builds the block from bank data, and GetProp searches its ids and reads
 * the value at the same index. Create enters the object in the custom-states index, which also
 * decides in Release whether the last reference has gone.
 */
#include "SoundEngine/SeAudiolib/CSeState.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// Bytes before the values: the count and the ids, rounded up to 4.
uint32_t ValuesOffset(uint32_t count)
{
    constexpr uint32_t kAlign = 4;
    // The count byte makes the header count + 1 bytes long: 3 ids fill 4 bytes and the values
    // start at 4, while 4 ids fill 5 and move them to 8.
    return (count / kAlign) * kAlign + kAlign;
}

} // namespace

CSeState* CSeState::Create(SeUniqueID id)
{
    CSeState* state = SeNew<CSeState>(g_DefaultPoolId, id);
    if (state)
        g_pIndex->m_idxCustomStates.SetIDToPtr(state);
    return state;
}

void CSeState::Release()
{
    if (g_pIndex->m_idxCustomStates.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

CSeState::~CSeState()
{
    if (m_props)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_props);
}

const float* CSeState::Values() const
{
    return reinterpret_cast<const float*>(m_props + ValuesOffset(Count()));
}

SERESULT CSeState::SetInitialValues(const void* body, uint32_t size)
{
    CSeBodyReader reader(body, size);
    uint32_t id = 0;
    uint8_t count = 0;
    if (!reader.ReadU32(id) || !reader.ReadU8(count))
        return SE_InvalidFile;
    if (count == 0)
        return SE_Success;
    // Each property takes one id byte and one float, so 3 need 15 bytes. The reads below ignore
    // their results and rely on this check.
    if (reader.Remaining() < uint32_t{count} * (1 + sizeof(float)))
        return SE_InvalidFile;
    const uint32_t bytes = ValuesOffset(count) + count * static_cast<uint32_t>(sizeof(float));
    auto* props = static_cast<uint8_t*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, bytes));
    if (!props)
        return SE_InsufficientMemory;
    props[0] = count;
    reader.ReadBytes(props + 1, count);
    auto* values = reinterpret_cast<float*>(props + ValuesOffset(count));
    for (uint8_t i = 0; i < count; ++i)
        reader.ReadF32(values[i]);
    // The old block is freed only after the new one is complete, so a failed call keeps the
    // earlier values.
    if (m_props)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_props);
    m_props = props;
    return SE_Success;
}

float CSeState::GetProp(SePropID prop, float fallback) const
{
    const uint8_t count = Count();
    for (uint8_t i = 0; i < count; ++i) {
        if (m_props[1 + i] == prop)
            return Values()[i];
    }
    return fallback;
}
