/*
 * Copies continuation parameters and registers with the path manager for as long as the copy
 * lives, with one AddPotentialUser matched by one RemovePotentialUser.
 */
#include "SoundEngine/SeAudiolib/SeContParamsAndPath.h"

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

CSePath* PathOf(const ContParams& params)
{
    return params.pPathInfo ? params.pPathInfo->pPBPath : nullptr;
}

} // namespace

SeContParamsAndPath::SeContParamsAndPath(const ContParams& from) : m_continuousParams(from)
{
    // Cleared so that the destructor releases only a list put here later, not the caller's.
    m_continuousParams.spContList = nullptr;
    if (CSePath* path = PathOf(m_continuousParams))
        g_pPathManager->AddPotentialUser(path);
}

SeContParamsAndPath::~SeContParamsAndPath()
{
    if (CSePath* path = PathOf(m_continuousParams))
        g_pPathManager->RemovePotentialUser(path);
    if (m_continuousParams.spContList)
        m_continuousParams.spContList->Release();
}
