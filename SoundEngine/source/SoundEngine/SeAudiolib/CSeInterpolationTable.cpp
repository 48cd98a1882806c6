/*
 * Samples a function once into an array of floats and answers later reads by blending two
 * neighbouring entries, so Init has to succeed before a read.
 */
#include "SoundEngine/SeAudiolib/CSeInterpolationTable.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

SERESULT CSeInterpolationTable::Init(Function function, float min, float max, uint16_t size)
{
    BU_ASSERT(size >= 2 && max > min, "a table needs two entries over a range");
    Term();
    m_ConversionTable = static_cast<float*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(float) * size));
    if (!m_ConversionTable)
        return SE_InsufficientMemory;
    // Size entries span size - 1 steps. With five entries over 0 to 1 the step is 0.25 and
    // m_fOneOnScale is 4, so key 0.6 lands at position 2.4: entry 2 plus 0.4 of the way to entry
    // 3.
    const double scale = (static_cast<double>(max) - min) / (size - 1);
    m_fOneOnScale = static_cast<float>(1.0 / scale);
    m_fMinValue = min;
    m_fMaxValue = max;
    m_wTableSize = size;
    for (uint16_t i = 0; i < size; ++i)
        m_ConversionTable[i] = static_cast<float>(function(min + i * scale));
    return SE_Success;
}

void CSeInterpolationTable::Term()
{
    if (m_ConversionTable)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_ConversionTable);
    m_ConversionTable = nullptr;
    m_wTableSize = 0;
}

float CSeInterpolationTable::Get(float key) const
{
    if (key >= m_fMaxValue)
        return m_ConversionTable[m_wTableSize - 1];
    // Written as a negation so that a NaN key, which fails both comparisons, reads the first entry
    // and never reaches the index conversion.
    if (!(key > m_fMinValue))
        return m_ConversionTable[0];
    return GetNoCheck(key);
}

float CSeInterpolationTable::GetNoCheck(float key) const
{
    BU_ASSERT(m_ConversionTable, "table read before it was built");
    const float position = (key - m_fMinValue) * m_fOneOnScale;
    const int32_t index = static_cast<int32_t>(position);
    BU_ASSERT(index >= 0, "key below the table's range");
    // The top key (or rounding just past it) has no next entry.
    if (index >= m_wTableSize - 1)
        return m_ConversionTable[m_wTableSize - 1];
    const float low = m_ConversionTable[index];
    return low + (position - static_cast<float>(index)) * (m_ConversionTable[index + 1] - low);
}
