// One record per live playing id: how many play instances and how many
// actions still belong to it, the notifications its poster asked for, and
// the poster's callback and cookie. When both counts reach zero the
// playing id ends: its record goes and, when asked for, the end-of-event
// callback runs. Markers, durations, music beats and bars, user cues,
// speaker matrices and the ends of dynamic-sequence items are reported
// through it. Callbacks are always called without the lock, so they may
// post events or query the engine.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeMarkers.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

struct SeQueuedMsg_EventBase;
class CSePBI;
class CSeTransportAware;

// Buckets of the playing-id hash (playing id modulo 31).
inline constexpr uint32_t SE_PLAYING_ID_BUCKETS = 31;
// Bits kept when a poster gives no callback: markers, user cues and the
// position bits above the callback bits.
inline constexpr uint32_t SE_FLAGS_KEPT_WITHOUT_CALLBACK = 0xFFFF2004u;

// A music context's grid, in sample frames.
struct SeMusicGrid {
    uint32_t uBeatDuration;
    uint32_t uBarDuration;
    uint32_t uGridDuration;
    uint32_t uGridOffset;
};

class CSePlayingMgr {
public:
    CSePlayingMgr() = default;
    CSePlayingMgr(const CSePlayingMgr&) = delete;
    CSePlayingMgr& operator=(const CSePlayingMgr&) = delete;

    SERESULT Init();
    // Frees the records of playing ids that never ended (no callback).
    void Term();

    // A record for the posted event's playing id with one action count;
    // takes a reference on its external sources. SE_Fail without memory.
    SERESULT AddPlayingID(const SeQueuedMsg_EventBase& event, SeCallbackFunc callback, void* cookie, uint32_t flags,
                          SeUniqueID eventID);
    void AddItemActiveCount(SePlayingID playingID);
    void RemoveItemActiveCount(SePlayingID playingID);
    // A play instance starts: the flags registered are written to flags.
    SERESULT SetPBI(SePlayingID playingID, CSeTransportAware* pbi, uint32_t* flags);
    // A play instance ends.
    void Remove(SePlayingID playingID, CSeTransportAware* pbi);

    void NotifyEndOfDynamicSequenceItem(SePlayingID playingID, SeUniqueID nodeID, void* customInfo);
    // For the instance's playing id.
    void NotifyMarker(const CSePBI* pbi, const SeAudioMarker& marker);
    void NotifyDuration(SePlayingID playingID, float duration, float estimatedDuration, SeUniqueID nodeID);
    void NotifySpeakerVolumeMatrix(SePlayingID playingID, SeSpeakerVolumeMatrixCallbackInfo& info);
    void NotifyMusicPlayStarted(SePlayingID playingID);
    void NotifyMusic(SePlayingID playingID, SeCallbackType type, const SeMusicGrid& grid);
    void NotifyMusicUserCues(SePlayingID playingID, const SeMusicGrid& grid, const char* cueName);

    // Whether the playing id still lives, with its counts.
    bool GetCounts(SePlayingID playingID, int32_t& pbis, int32_t& actions);
    uint32_t NumPlayingIDs();
    // Blocks while a callback runs.
    void WaitForCallbacks() { m_CallbackEvent.Wait(); }

private:
    struct PlayingMgrItem {
        int32_t cPBI;
        int32_t cAction;
        SeUniqueID eventID;
        SeGameObjectID GameObj;
        UserParams userParam;
        SeCallbackFunc pfnCallback;
        void* pCookie;
        uint32_t uiRegisteredNotif;
        PlayingMgrItem* pNextItem;
    };

    // A callback to make once the lock is left.
    struct EndCall {
        SeCallbackFunc callback;
        SeEventCallbackInfo info;
    };

    PlayingMgrItem* Find(SePlayingID playingID);
    // Called with the lock held. When both counts of the item are 0 the
    // playing id ends: its record goes, and end is filled when the poster
    // asked for the end-of-event callback (the callback event then
    // cleared).
    void CheckRemovePlayingID(PlayingMgrItem* item, EndCall& end);
    // Makes the call, if any, and signals the callback event.
    void CallEnd(EndCall& end);
    // The record of a live playing id whose poster asked for the bit and,
    // with needCallback, gave a callback; the callback event is then
    // cleared. Called with the lock held.
    PlayingMgrItem* FindForNotif(SePlayingID playingID, uint32_t bit, bool needCallback);
    // Calls out (the lock left) and signals the callback event.
    void Call(SeCallbackFunc callback, SeCallbackType type, SeCallbackInfo* info);
    static void FillEventInfo(const PlayingMgrItem& item, SeEventCallbackInfo& info);
    static void FillMusicInfo(const PlayingMgrItem& item, const SeMusicGrid& grid, SeMusicSyncCallbackInfo& info);
    void FreeItem(PlayingMgrItem* item);

    PlayingMgrItem* m_PlayingMap[SE_PLAYING_ID_BUCKETS] = {};
    uint32_t m_uCount = 0;
    // Guards the map, its count and every record.
    CSeLock m_csMapLock;
    // Cleared while a callback runs, signalled otherwise.
    nn::os::Event m_CallbackEvent{true};
};

extern CSePlayingMgr* g_pPlayingMgr;
