// The music engine's one renderer, all static: the top-level music contexts
// (one per music object played directly by an action, each with its
// sequencer), the state changes held back until a musical sync point, the
// latest segment position per playing id, and the entry points by which
// segment contexts start clips and actions stop, pause, resume and seek
// music objects. Audio thread only, under g_csMain, except Destroy's wait.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentInfoRepository.h"
#include "nn/os.h"

class CSeMatrixAwareCtx;
class CSeMusicCtx;
class CSeMusicNode;
class CSeMusicPBI;
class CSeRegisteredObj;
class CSeSoundBase;
class CSeSource;
struct SeTrackSrc;

// What the music engine is started with.
struct SeMusicSettings {
    // Multiplies every music track's streaming look-ahead.
    float fStreamingLookAheadRatio;
};

// The top-level contexts, newest first, linked through pNextTopLevelSibling.
struct SeTopLevelCtxList {
    CSeMatrixAwareCtx* m_pFirst = nullptr;
    CSeMatrixAwareCtx* m_pLast = nullptr;
    uint32_t m_ulNumItems = 0;
};

class CSeMusicRenderer {
public:
    // A delayed state change list without limit.
    static constexpr uint32_t kUnboundedStateChanges = 0xFFFFFFFFu;

    // One delayed state change; its address is the cookie the sequencers
    // hold it by.
    struct SeStateChangeRecord {
        SeUniqueID stateGroupID;
        SeUniqueID stateID;
        // The state was set already, by this record or a newer one of the
        // same group: this one must not set it again.
        bool bWasPosted;
        // A scheduled item still holds the record as a state action.
        bool bIsReferenced;
    };
    struct SeStateChangeItem {
        SeStateChangeItem* pNextItem;
        SeStateChangeRecord record;
    };
    // Newest first; every item from the default pool.
    struct SePendingStateChanges {
        SeStateChangeItem* m_pFirst = nullptr;
        uint32_t m_ulMaxNumListItems = kUnboundedStateChanges;
        uint32_t m_ulNumListItems = 0;
    };

    // The music engine's default look-ahead ratio.
    static constexpr float kDefaultStreamingLookAheadRatio = 1.0f;
    // Samples of one audio frame, the step of every music time line.
    static constexpr uint32_t kFrameSamples = SE_NUM_SAMPLES_PER_FRAME;
    // What a top-level context counts as activity on its node: play and
    // state transitions, forwarded to the bus.
    static constexpr uint32_t kTopLevelActivityFlags = 3;
    // How long Destroy waits between two looks at the contexts, ms.
    static constexpr int64_t kTermWaitSliceMs = 10;

    static SERESULT Init(SeMusicSettings* in_pSettings);
    // Stops all music and waits until the audio thread has removed every
    // top-level context.
    static void Destroy();

    // The play instance of one clip, started io_pParentCtx's way.
    // SE_PartialSuccess when the voice limits leave it unheard.
    static SERESULT Play(CSeMusicCtx* io_pParentCtx, CSeSoundBase* in_pSound, CSeSource* in_pSource,
                         CSeRegisteredObj* in_pGameObj, TransParams& in_transParams, UserParams& in_rUserparams,
                         const SeTrackSrc* in_pSrcInfo, uint32_t in_uSourceOffset, uint32_t in_uFrameOffset,
                         CSeMusicPBI*& out_pPBI);

    // Apply to every top-level context of the node, of the game object
    // (any when null) and of the playing id (any when 0).
    static void Stop(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                     SePlayingID in_playingID);
    static void Pause(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                      SePlayingID in_playingID);
    static void Resume(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                       bool in_bMasterResume, SePlayingID in_playingID);
    static void SeekTimeAbsolute(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, SeTimeMs in_iPosition,
                                 bool in_bSnapToCue);
    static void SeekPercent(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, float in_fPercent,
                            bool in_bSnapToCue);

    // A context without parent joins and leaves the renderer.
    static SERESULT AddChild(CSeMatrixAwareCtx* in_pMusicCtx, UserParams& in_rUserparams,
                             CSeRegisteredObj* in_pGameObj);
    static void RemoveChild(CSeMatrixAwareCtx* in_pMusicCtx);

    // Once per audio frame; nothing at the engine's termination.
    static void PerformNextFrameBehavior(bool in_bLastCall);

    // The external state handler: true when the change waits for a sync
    // point and is applied later.
    static bool SetState(SeUniqueID in_stateGroupID, SeUniqueID in_stateID);
    // The smallest delay, minus one frame, of the playing contexts for the
    // group, with the context, its sync time and look-ahead.
    static int64_t GetDelayedStateChangeData(SeUniqueID in_stateGroupID, CSeMatrixAwareCtx*& out_pCtx,
                                             int64_t& out_iSyncTime, uint32_t& out_uSegmentLookAhead);
    // The record's sync point came, or its segment stopped.
    static void PerformDelayedStateChange(void* in_pCookie);
    // The item that held the record was cancelled.
    static void RescheduleDelayedStateChange(void* in_pCookie);
    // Frees every record no item references.
    static void CleanPendingStateChanges();

    static bool IsRunning() { return m_pMusicRenderer != nullptr; }
    static uint32_t NumTopLevel() { return m_listCtx.m_ulNumItems; }
    static float StreamingLookAheadRatio() { return m_musicSettings.fStreamingLookAheadRatio; }

    static CSeMusicRenderer* m_pMusicRenderer;
    static SeMusicSettings m_musicSettings;
    static CSeSegmentInfoRepository m_segmentInfoRepository;
    static SeTopLevelCtxList m_listCtx;
    static SePendingStateChanges m_queuePendingStateChanges;
    // Signalled each time a top-level context goes; Destroy waits on it.
    static nn::os::LightEvent m_hTermEvent;

private:
    template <class F>
    static void ForEachMatching(const CSeMusicNode* node, const CSeRegisteredObj* gameObj, SePlayingID playingID,
                                F&& apply);
    static SeStateChangeItem* FindStateChange(const void* in_pCookie);
    // This record and every older one of the group count as posted.
    static void MarkOlderPosted(SeStateChangeItem* from);
    static void MarkGroupPosted(SeUniqueID in_stateGroupID);
    static bool HasTopLevel();
};
