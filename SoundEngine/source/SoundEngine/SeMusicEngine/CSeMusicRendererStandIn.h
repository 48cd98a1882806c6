// Stand-in: the music renderer's registration, forwarded actions, delayed state changes and clip instances, until it
// lands.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeMatrixAwareCtx;
class CSeMusicCtx;
class CSeMusicNode;
class CSeMusicPBIStandIn;
class CSeRegisteredObj;
class CSeSoundBase;
class CSeSource;
struct SeTrackSrc;

class CSeMusicRendererStandIn {
public:
    // A sequencer for the context's tree; SE_InsufficientMemory without memory.
    static SERESULT AddChild(CSeMatrixAwareCtx* context, const UserParams& userParams, CSeRegisteredObj* gameObj);
    // Destroys the context's sequencer.
    static void RemoveChild(CSeMatrixAwareCtx* context);
    // One audio frame of every tree.
    static void Execute(uint32_t numSamples);
    static uint32_t NumTopLevel();
    // The newest top-level context, or null.
    static CSeMatrixAwareCtx* TopLevel() { return s_listTopLevel; }

    static void Stop(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, SePlayingID playingID);
    static void Pause(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, SePlayingID playingID);
    static void Resume(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, bool isMasterResume,
                       SePlayingID playingID);
    static void SeekTimeAbsolute(CSeMusicNode* node, CSeRegisteredObj* gameObj, SeTimeMs& position, bool snapToCue);
    static void SeekPercent(CSeMusicNode* node, CSeRegisteredObj* gameObj, float& percent, bool snapToCue);

    static void PerformDelayedStateChange(void* cookie);
    static void RescheduleDelayedStateChange(void* cookie);

    // A clip instance, child of the segment context; recorded in the trace.
    // SE_InvalidParameter without sound, SE_Fail while m_bFailPlay is set.
    static SERESULT Play(CSeMusicCtx* io_pParentCtx, CSeSoundBase* in_pSound, CSeSource* in_pSource,
                         CSeRegisteredObj* in_pGameObj, TransParams& in_transParams, UserParams& in_rUserparams,
                         const SeTrackSrc* in_pSrcInfo, uint32_t in_uSourceOffset, uint32_t in_uFrameOffset,
                         CSeMusicPBIStandIn*& out_pPBI);
    // What the lower engine does at the end of a frame: stopped instances end.
    static void EndStoppedInstances();
    // The instance's source ran out.
    static void EndInstance(CSeMusicPBIStandIn* pbi);
    static CSeMusicPBIStandIn* Instances() { return s_listInstances; }
    static inline bool m_bFailPlay = false;

    static float StreamingLookAheadRatio() { return s_fStreamingLookAheadRatio; }
    static void SetStreamingLookAheadRatio(float ratio) { s_fStreamingLookAheadRatio = ratio; }

private:
    // Applies to every top-level context of the node, for the game object
    // (any when null) and the playing id (any when 0).
    template <class F>
    static void ForEachMatching(const CSeMusicNode* node, const CSeRegisteredObj* gameObj, SePlayingID playingID,
                                F&& apply);

    static inline float s_fStreamingLookAheadRatio = 1.0f;
    static inline CSeMatrixAwareCtx* s_listTopLevel = nullptr;
    static inline CSeMusicPBIStandIn* s_listInstances = nullptr;
};
