// Stand-in: the upper renderer, until it lands. It starts and stops the
// lower engine, records the steps of each audio frame, answers the maximum
// radius a test sets, keeps the global voice limiter, the lists of active
// node and bus limiters and the virtual-voice count, queues the context
// notifications of play instances and processes them once per frame, and
// creates the instances of a sound's play, which end after the audio
// frames scripted for the sound without reaching the lower engine.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;
class CSeSoundBase;
class CSeSource;
struct SePBIParams;
struct TransParams;
class CSeParameterNodeBase;
class CSeRegisteredObj;
class CSePBI;
enum SeCtxState : uint8_t;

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
    // The distance from the nearest listener that hears the position: 0
    // when it is attached to one, 1e10 when none hears it.
    static float GetMinDistance(const SeSoundPositionRef& posRef);

    // First in, first out; the instance is terminated and deleted once its
    // to-destroy notification is processed.
    static void EnqueueContextNotif(CSePBI* pbi, SeCtxState state, SeCtxDestroyReason reason, float length);
    // The notifications still queued for an instance, oldest first, with
    // their destroy reasons (tests).
    static uint32_t QueuedContextNotifs(const CSePBI* pbi, SeCtxState* states, SeCtxDestroyReason* reasons,
                                                 uint32_t max);
    // Drops an instance's notifications (one the caller deletes itself).
    static void ForgetContextNotifs(const CSePBI* pbi);
    // An instance leaves the virtual voices (no kick over the global limit).
    static void DecrementVirtualCount(bool allowKick);
    static uint32_t m_uNumVirtualizedSounds;
    // Instances created by plays, and how many are live.
    static uint32_t NumInstances();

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
