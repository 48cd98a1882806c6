// Stand-in: the music renderer's registration, forwarded actions and delayed state changes, until it lands.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeMatrixAwareCtx;
class CSeMusicNode;
class CSeRegisteredObj;

class CSeMusicRendererStandIn {
public:
    // A sequencer for the context's tree; SE_InsufficientMemory without memory.
    static SERESULT AddChild(CSeMatrixAwareCtx* context, const UserParams& userParams, CSeRegisteredObj* gameObj);
    // Destroys the context's sequencer.
    static void RemoveChild(CSeMatrixAwareCtx* context);
    // One audio frame of every tree.
    static void Execute(uint32_t numSamples);
    static uint32_t NumTopLevel();

    static void Stop(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, SePlayingID playingID);
    static void Pause(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, SePlayingID playingID);
    static void Resume(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans, bool isMasterResume,
                       SePlayingID playingID);
    static void SeekTimeAbsolute(CSeMusicNode* node, CSeRegisteredObj* gameObj, SeTimeMs& position, bool snapToCue);
    static void SeekPercent(CSeMusicNode* node, CSeRegisteredObj* gameObj, float& percent, bool snapToCue);

    static void PerformDelayedStateChange(void* cookie);
    static void RescheduleDelayedStateChange(void* cookie);

    static float StreamingLookAheadRatio() { return s_fStreamingLookAheadRatio; }
    static void SetStreamingLookAheadRatio(float ratio) { s_fStreamingLookAheadRatio = ratio; }

private:
    static inline float s_fStreamingLookAheadRatio = 1.0f;
    static inline CSeMatrixAwareCtx* s_listTopLevel = nullptr;
};
