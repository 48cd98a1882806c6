// Stand-in: the upper renderer, until it lands. It starts and stops the
// lower engine, records the steps of each audio frame, answers the maximum
// radius a test sets, keeps the global voice limiter and the lists of
// active node and bus limiters, and runs the stand-in play instances once
// per frame in the context notifications.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;
class CSeSoundBase;
class CSeSource;
struct SePBIParams;
struct TransParams;
class CSeParameterNodeBase;
class CSeRegisteredObj;

class CSeURendererStandIn {
public:
    static SERESULT Init();
    static void Term();
    static void ProcessLimiters();
    static void PerformContextNotif();
    static void StopAllPBIs(CSeUsageSlot* slot);
    // Effects reading the media's data start over (its data is replaced).
    static void ResetAllEffectsUsingThisMedia(const uint8_t* data);
    // Fills the largest radius of each game object of the array given.
    static void GetMaxRadius(GameObjDst* objects, uint32_t count);
    static void SetMaxRadius(float radius);

    // A sound's play: logged, then an instance that lives the audio frames
    // scripted for the sound (1 by default) is started and counted.
    static SERESULT Play(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params);
    static void SetInstanceFrames(SeUniqueID soundID, uint32_t frames);
    // Actions on a sound's instances, logged.
    static SERESULT Stop(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                         SePlayingID playingID);
    static SERESULT Pause(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                          SePlayingID playingID);
    static SERESULT Resume(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                           bool isMasterResume, SePlayingID playingID);
    // What the next stop, pause or resume answers (then success again).
    static SERESULT m_eNextActionResult;

    // Node and bus limiters with instances, newest first.
    static void AddAMLimiter(CSeLimiter* limiter);
    static void RemoveAMLimiter(CSeLimiter* limiter);
    static void AddBusLimiter(CSeLimiter* limiter);
    static void RemoveBusLimiter(CSeLimiter* limiter);

    // Asked to kick one instance counted under a node (recorded); answers
    // with the scripted result and kicked node.
    static SERESULT Kick(float priority, CSeRegisteredObj* gameObj, SeUniqueID nodeID, bool killNewest,
                         bool useVirtualBehavior, CSeParameterNodeBase*& kickedNode, KickFrom from);
    static SERESULT m_eKickResult;
    static CSeParameterNodeBase* m_pKickedNode;
    static CSeLimiter m_GlobalLimiter;
    static CSeLimiter* m_pAMLimiters;
    static CSeLimiter* m_pBusLimiters;
};
using CSeURenderer = CSeURendererStandIn;
