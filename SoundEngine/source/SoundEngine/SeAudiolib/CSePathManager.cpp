/*
 * Owns the active paths and limits their number to the maximum given to Init. Two counts keep a
 * path alive, its users and its potential users, and the removal that leaves both at zero destroys
 * it. Start, Pause and Resume check the path's state and pass it the audio manager's buffer tick,
 * and ProcessPathsList moves the running paths on.
 */
#include "SoundEngine/SeAudiolib/CSePathManager.h"

#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SERESULT CSePathManager::Init(uint32_t max)
{
    m_uMaxPathNumber = max ? max : kDefaultMaxPaths;
    return m_ActivePathsList.Reserve(m_uMaxPathNumber) ? SE_Success : SE_InsufficientMemory;
}

void CSePathManager::Term()
{
    for (CSePath* path : m_ActivePathsList)
        Destroy(path);
    m_ActivePathsList.Term();
}

void CSePathManager::Destroy(CSePath* path)
{
    path->Term();
    SeDelete(g_DefaultPoolId, path);
}

CSePath* CSePathManager::AddPathToList()
{
    if (m_ActivePathsList.Length() >= m_uMaxPathNumber)
        return nullptr;
    CSePath* path = SeNew<CSePath>(g_DefaultPoolId);
    if (!path)
        return nullptr;
    if (!m_ActivePathsList.AddLast(path)) {
        // Term only reaches paths on the list, so one that could not be added has to be destroyed
        // here.
        Destroy(path);
        return nullptr;
    }
    return path;
}

SERESULT CSePathManager::SetPathsList(CSePath* path, const SePathListItem* lists, uint16_t count, SePathMode mode,
                                      bool looping, SePathState* state)
{
    // An empty set of lists is refused here because a random mode divides by the count when
    // drawing.
    if (!lists || count == 0)
        return SE_InvalidParameter;
    return path->SetPathsList(lists, count, mode, looping, state);
}

SERESULT CSePathManager::AddPathUser(CSePath* path, CSePBI* user)
{
    if (path->m_iNumUsers >= kMaxPathUsers)
        return SE_Fail;
    if (path->m_PBIsList.Find(user) >= 0 || !path->m_PBIsList.AddLast(user))
        return SE_PathNodeAlreadyInList;
    ++path->m_iNumUsers;
    return SE_Success;
}

SERESULT CSePathManager::RemovePathUser(CSePath* path, CSePBI* user)
{
    const int32_t index = path->m_PBIsList.Find(user);
    if (index < 0)
        return SE_PathNodeNotInList;
    path->m_PBIsList.EraseSwap(static_cast<uint32_t>(index));
    BU_ASSERT(path->m_iNumUsers > 0, "path user count below zero");
    --path->m_iNumUsers;
    // The path may be gone after this call, so the caller must drop its pointer when it was the
    // last user.
    if (path->m_iNumUsers == 0 && path->m_iPotentialUsers == 0)
        return RemovePathFromList(path);
    return SE_Success;
}

void CSePathManager::AddPotentialUser(CSePath* path)
{
    ++path->m_iPotentialUsers;
}

SERESULT CSePathManager::RemovePotentialUser(CSePath* path)
{
    // A count already at zero is not lowered, which would wrap it around; the path is then removed
    // if it has no users either.
    if (path->m_iPotentialUsers > 0 && --path->m_iPotentialUsers != 0)
        return SE_Success;
    if (path->m_iNumUsers == 0)
        return RemovePathFromList(path);
    return SE_Success;
}

SERESULT CSePathManager::RemovePathFromList(CSePath* path)
{
    const int32_t index = m_ActivePathsList.Find(path);
    if (index < 0)
        return SE_PathNotFound;
    m_ActivePathsList.EraseSwap(static_cast<uint32_t>(index));
    Destroy(path);
    return SE_Success;
}

SERESULT CSePathManager::Start(CSePath* path, SePathState* state)
{
    if (path->m_eState != CSePath::Idle)
        return SE_Fail;
    // An Idle path that was started before has finished. It is not run again, and its users only
    // receive the stored start position.
    if (path->m_bWasStarted) {
        path->WriteStartPosition();
        return SE_Fail;
    }
    if (state && state->pbPlayed)
        path->AdoptState(*state);
    const SERESULT result = path->Start(g_pAudioMgr->GetBufferTick());
    if (!path->IsContinuous()) {
        path->GetNextPathList();
        // The handover follows the choice of the next list, so the saved index is the one the next
        // play will use.
        if (state)
            path->HandOverState(*state);
    }
    return result;
}

SERESULT CSePathManager::Pause(CSePath* path)
{
    if (path->m_eState != CSePath::Running)
        return SE_PathNotRunning;
    path->Pause(g_pAudioMgr->GetBufferTick());
    return SE_Success;
}

SERESULT CSePathManager::Resume(CSePath* path)
{
    if (path->m_eState != CSePath::Paused)
        return SE_PathNotPaused;
    path->Resume(g_pAudioMgr->GetBufferTick());
    return SE_Success;
}

void CSePathManager::ProcessPathsList(uint32_t tick)
{
    for (CSePath* path : m_ActivePathsList) {
        // Finished paths turn Idle but stay on the list until their users leave, so they are
        // passed over here.
        if (path->m_eState == CSePath::Running)
            path->UpdatePosition(tick);
    }
}
