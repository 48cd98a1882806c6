/*
 * Tracks live playing ids in a hash of linked records and calls their posters back. AddPlayingID
 * starts a record with one action; further actions and play instances raise its two counts, and
 * each removal goes through CheckRemovePlayingID, which unlinks and frees the record once both are
 * 0. The notifications share one pattern: find the record under the lock, copy what the callback
 * needs, leave the lock, then call. The callback event is cleared under the lock and signalled
 * after the call, and WaitForCallbacks waits on it.
 */
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Seconds of one sample frame.
constexpr float kSecondsPerFrame = 3.0554878e-5f;

} // namespace

SERESULT CSePlayingMgr::Init()
{
    m_CallbackEvent.Initialize(true);
    m_CallbackEvent.Signal();
    for (PlayingMgrItem*& head : m_PlayingMap)
        head = nullptr;
    m_uCount = 0;
    return SE_Success;
}

void CSePlayingMgr::Term()
{
    BUScopedLock<CSeLock> guard(m_csMapLock);
    for (PlayingMgrItem*& head : m_PlayingMap) {
        while (PlayingMgrItem* item = head) {
            // The head moves on before the record is freed, so the loop does not read a freed
            // record.
            head = item->pNextItem;
            FreeItem(item);
        }
    }
    m_uCount = 0;
}

// Gives back the reference AddPlayingID took on the external sources. Unlinking is left to the
// callers, which both do it first.
void CSePlayingMgr::FreeItem(PlayingMgrItem* item)
{
    if (item->userParam.CustomParam.pExternalSrcs)
        item->userParam.CustomParam.pExternalSrcs->Release();
    SeDelete(g_DefaultPoolId, item);
}

// Only the id's own bucket is walked: id 64 is in bucket 2 (64 % 31). The result is good only
// while the lock is held, since another thread may free the record afterwards.
CSePlayingMgr::PlayingMgrItem* CSePlayingMgr::Find(SePlayingID playingID)
{
    for (PlayingMgrItem* item = m_PlayingMap[playingID % SE_PLAYING_ID_BUCKETS]; item; item = item->pNextItem) {
        if (item->userParam.PlayingID == playingID)
            return item;
    }
    return nullptr;
}

SERESULT CSePlayingMgr::AddPlayingID(const SeQueuedMsg_EventBase& event, SeCallbackFunc callback, void* cookie,
                                     uint32_t flags, SeUniqueID eventID)
{
    BUScopedLock<CSeLock> guard(m_csMapLock);
    auto* item = SeNew<PlayingMgrItem>(g_DefaultPoolId);
    if (!item)
        return SE_Fail;
    item->cPBI = 0;
    // Stands for the post itself and keeps the record alive until a matching
    // RemoveItemActiveCount. From 1 action and 0 instances, SetPBI gives 1 and 1,
    // RemoveItemActiveCount 0 and 1, and Remove 0 and 0, which ends the id.
    item->cAction = 1;
    item->eventID = eventID;
    item->GameObj = event.GameObjID;
    item->userParam.CustomParam = event.CustomParam;
    item->userParam.PlayingID = event.PlayingID;
    if (item->userParam.CustomParam.pExternalSrcs)
        item->userParam.CustomParam.pExternalSrcs->AddRef();
    item->pfnCallback = callback;
    item->pCookie = cookie;
    // Without a callback the end-of-event bit is dropped too, so CheckRemovePlayingID does not
    // clear the callback event for a call that would not follow.
    item->uiRegisteredNotif = callback ? flags : flags & SE_FLAGS_KEPT_WITHOUT_CALLBACK;
    PlayingMgrItem*& head = m_PlayingMap[event.PlayingID % SE_PLAYING_ID_BUCKETS];
    item->pNextItem = head;
    head = item;
    ++m_uCount;
    return SE_Success;
}

void CSePlayingMgr::AddItemActiveCount(SePlayingID playingID)
{
    if (playingID == SE_INVALID_PLAYING_ID)
        return;
    BUScopedLock<CSeLock> guard(m_csMapLock);
    if (PlayingMgrItem* item = Find(playingID))
        ++item->cAction;
}

void CSePlayingMgr::RemoveItemActiveCount(SePlayingID playingID)
{
    // Filled under the lock and used after it. The record may be freed by the time the callback
    // runs, so the call works from copies.
    EndCall end{};
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        PlayingMgrItem* item = Find(playingID);
        if (!item)
            return;
        BU_ASSERT(item->cAction > 0, "action count of a playing id below zero");
        --item->cAction;
        CheckRemovePlayingID(item, end);
    }
    CallEnd(end);
}

// An unknown playing id still gives SE_Success and leaves flags unwritten, so a caller that reads
// flags must set it beforehand.
SERESULT CSePlayingMgr::SetPBI(SePlayingID playingID, CSeTransportAware*, uint32_t* flags)
{
    BUScopedLock<CSeLock> guard(m_csMapLock);
    if (PlayingMgrItem* item = Find(playingID)) {
        ++item->cPBI;
        if (flags)
            *flags = item->uiRegisteredNotif;
    }
    return SE_Success;
}

void CSePlayingMgr::Remove(SePlayingID playingID, CSeTransportAware*)
{
    EndCall end{};
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        PlayingMgrItem* item = Find(playingID);
        if (!item)
            return;
        BU_ASSERT(item->cPBI > 0, "play-instance count of a playing id below zero");
        --item->cPBI;
        CheckRemovePlayingID(item, end);
    }
    CallEnd(end);
}

void CSePlayingMgr::CheckRemovePlayingID(PlayingMgrItem* item, EndCall& end)
{
    if (item->cPBI != 0 || item->cAction != 0)
        return;
    const SePlayingID playingID = item->userParam.PlayingID;
    // This takes the repository's lock while the map lock is held, so code holding the
    // repository's lock must not call into this class.
    if (item->uiRegisteredNotif & SE_EnableGetSourcePlayPosition)
        g_pPositionRepository->RemovePlayingID(playingID);
    // Walking the address of each link lets the head and inner records be unlinked alike. The loop
    // has no end test: the item must be in this bucket, as the caller's Find has just shown.
    PlayingMgrItem** link = &m_PlayingMap[playingID % SE_PLAYING_ID_BUCKETS];
    while (*link != item)
        link = &(*link)->pNextItem;
    *link = item->pNextItem;
    BU_ASSERT(m_uCount > 0, "playing-id count below zero");
    --m_uCount;
    if (item->uiRegisteredNotif & SE_EndOfEvent) {
        end.callback = item->pfnCallback;
        FillEventInfo(*item, end.info);
        m_CallbackEvent.ClearSignal();
    }
    FreeItem(item);
}

void CSePlayingMgr::CallEnd(EndCall& end)
{
    if (end.callback)
        Call(end.callback, SE_EndOfEvent, &end.info);
}

// Signals even for a null callback, because FindForNotif has already cleared the event and some
// notifications do not insist on a callback. Without the signal WaitForCallbacks could stay
// blocked.
void CSePlayingMgr::Call(SeCallbackFunc callback, SeCallbackType type, SeCallbackInfo* info)
{
    if (callback)
        callback(type, info);
    m_CallbackEvent.Signal();
}

void CSePlayingMgr::FillEventInfo(const PlayingMgrItem& item, SeEventCallbackInfo& info)
{
    info.pCookie = item.pCookie;
    info.gameObjID = item.GameObj;
    info.playingID = item.userParam.PlayingID;
    info.eventID = item.eventID;
}

// A record returned from here must be followed by one Call, which signals the event cleared below.
// A failed lookup leaves the event alone, so the notifications can simply return.
CSePlayingMgr::PlayingMgrItem* CSePlayingMgr::FindForNotif(SePlayingID playingID, uint32_t bit, bool needCallback)
{
    PlayingMgrItem* item = Find(playingID);
    if (!item || !(item->uiRegisteredNotif & bit) || (needCallback && !item->pfnCallback))
        return nullptr;
    m_CallbackEvent.ClearSignal();
    return item;
}

void CSePlayingMgr::NotifyEndOfDynamicSequenceItem(SePlayingID playingID, SeUniqueID nodeID, void* customInfo)
{
    // Lives on this stack frame, so the callback must copy whatever it wants to keep.
    SeDynamicSequenceItemCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_EndOfDynamicSequenceItem, false);
        if (!item)
            return;
        info.pCookie = item->pCookie;
        info.gameObjID = item->GameObj;
        info.playingID = playingID;
        info.audioNodeID = nodeID;
        info.pCustomInfo = customInfo;
        callback = item->pfnCallback;
    }
    Call(callback, SE_EndOfDynamicSequenceItem, &info);
}

void CSePlayingMgr::NotifyMarker(const CSePBI* pbi, const SeAudioMarker& marker)
{
    const SePlayingID playingID = pbi->m_UserParams.PlayingID;
    SeMarkerCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_Marker, true);
        if (!item)
            return;
        FillEventInfo(*item, info);
        info.uIdentifier = marker.dwIdentifier;
        info.uPosition = marker.dwPosition;
        info.strLabel = marker.strLabel;
        callback = item->pfnCallback;
    }
    Call(callback, SE_Marker, &info);
}

void CSePlayingMgr::NotifyDuration(SePlayingID playingID, float duration, float estimatedDuration,
                                   SeUniqueID nodeID)
{
    SeDurationCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_Duration, false);
        if (!item)
            return;
        FillEventInfo(*item, info);
        info.fDuration = duration;
        info.fEstimatedDuration = estimatedDuration;
        info.audioNodeID = nodeID;
        callback = item->pfnCallback;
    }
    Call(callback, SE_Duration, &info);
}

// Only the event fields of info are written here; the rest must come filled in. The callback gets
// the caller's own object, so a change it makes there is seen by the caller.
void CSePlayingMgr::NotifySpeakerVolumeMatrix(SePlayingID playingID, SeSpeakerVolumeMatrixCallbackInfo& info)
{
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_SpeakerVolumeMatrix, false);
        if (!item)
            return;
        FillEventInfo(*item, info);
        callback = item->pfnCallback;
    }
    Call(callback, SE_SpeakerVolumeMatrix, &info);
}

void CSePlayingMgr::NotifyMusicPlayStarted(SePlayingID playingID)
{
    SeEventCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_MusicPlayStarted, true);
        if (!item)
            return;
        FillEventInfo(*item, info);
        callback = item->pfnCallback;
    }
    Call(callback, SE_MusicPlayStarted, &info);
}

// Fills the part common to both music notifications; the callers add the sync type and, for user
// cues, the name. Frames become seconds: 10000 frames give about 0.3055 s.
void CSePlayingMgr::FillMusicInfo(const PlayingMgrItem& item, const SeMusicGrid& grid, SeMusicSyncCallbackInfo& info)
{
    info.pCookie = item.pCookie;
    info.gameObjID = item.GameObj;
    info.playingID = item.userParam.PlayingID;
    info.fBeatDuration = static_cast<float>(grid.uBeatDuration) * kSecondsPerFrame;
    info.fBarDuration = static_cast<float>(grid.uBarDuration) * kSecondsPerFrame;
    info.fGridDuration = static_cast<float>(grid.uGridDuration) * kSecondsPerFrame;
    info.fGridOffset = static_cast<float>(grid.uGridOffset) * kSecondsPerFrame;
}

// The type serves both as the bit the poster must have registered and as the kind reported, so
// pass one kind per call.
void CSePlayingMgr::NotifyMusic(SePlayingID playingID, SeCallbackType type, const SeMusicGrid& grid)
{
    SeMusicSyncCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, type, true);
        if (!item)
            return;
        FillMusicInfo(*item, grid, info);
        info.musicSyncType = type;
        callback = item->pfnCallback;
    }
    Call(callback, type, &info);
}

void CSePlayingMgr::NotifyMusicUserCues(SePlayingID playingID, const SeMusicGrid& grid, const char* cueName)
{
    SeMusicSyncCallbackInfo info{};
    SeCallbackFunc callback = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_csMapLock);
        const PlayingMgrItem* item = FindForNotif(playingID, SE_MusicSyncUserCue, true);
        if (!item)
            return;
        FillMusicInfo(*item, grid, info);
        info.musicSyncType = SE_MusicSyncUserCue;
        info.pszUserCueName = cueName;
        callback = item->pfnCallback;
    }
    Call(callback, SE_MusicSyncUserCue, &info);
}

// Both counts are written in either case, 0 when the id has no record. They are a snapshot:
// another thread may change them once the lock is left.
bool CSePlayingMgr::GetCounts(SePlayingID playingID, int32_t& pbis, int32_t& actions)
{
    BUScopedLock<CSeLock> guard(m_csMapLock);
    const PlayingMgrItem* item = Find(playingID);
    pbis = item ? item->cPBI : 0;
    actions = item ? item->cAction : 0;
    return item != nullptr;
}

uint32_t CSePlayingMgr::NumPlayingIDs()
{
    BUScopedLock<CSeLock> guard(m_csMapLock);
    return m_uCount;
}
