/*
 * Stores child ids in a growing array, beside a weight in random mode and alone in sequence mode;
 * Create and Destroy pair an allocation from the default pool with its release.
 */
#include "SoundEngine/SeAudiolib/CSePlayList.h"

#include "SoundEngine/SeAudiolib/SeMemory.h"

CSePlayListRandom* CSePlayListRandom::Create()
{
    return SeNew<CSePlayListRandom>(g_DefaultPoolId);
}

void CSePlayListRandom::Destroy()
{
    SeDelete(g_DefaultPoolId, this);
}

SERESULT CSePlayListRandom::Add(SeUniqueID id, uint32_t weight)
{
    return m_PlayList.AddLast(SePlaylistItem{id, weight}) ? SE_Success : SE_Fail;
}

bool CSePlayListRandom::Exists(SeUniqueID id) const
{
    for (const SePlaylistItem& item : m_PlayList) {
        if (item.ulID == id)
            return true;
    }
    return false;
}

// Summed anew at each call: weights 50000 and 25000 give 75000, and an empty list gives 0.
uint32_t CSePlayListRandom::CalculateTotalWeight() const
{
    uint32_t total = 0;
    for (const SePlaylistItem& item : m_PlayList)
        total += item.weight;
    return total;
}

CSePlayListSequence* CSePlayListSequence::Create()
{
    return SeNew<CSePlayListSequence>(g_DefaultPoolId);
}

void CSePlayListSequence::Destroy()
{
    SeDelete(g_DefaultPoolId, this);
}

SERESULT CSePlayListSequence::Add(SeUniqueID id, uint32_t)
{
    return m_PlayList.AddLast(id) ? SE_Success : SE_Fail;
}
