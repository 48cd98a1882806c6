// The upper renderer: decides whether a sound the hierarchy plays becomes a
// playing instance, one that starts virtual, or is refused (memory
// threshold, global voice limit, node and bus limits); creates the instance
// through the play's instigator and hands it to the lower engine. It keeps
// every live instance, the queue of the lower engine's context
// notifications, the global limiter and the active node and bus limiters,
// the virtual-voice count, and answers the radius and distance queries.
// Class data only; audio thread, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/SeContextNotifQueue.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeParameterNodeBase;
class CSeRegisteredObj;
class CSeSoundBase;
class CSeSource;
class CSeUsageSlot;
struct SePBIParams;

// Every live instance, oldest first, linked through pNextItem.
struct SeListCtxs {
    CSePBI* m_pFirst = nullptr;
    CSePBI* m_pLast = nullptr;
    uint32_t m_ulNumListItems = 0;

    void AddLast(CSePBI* pbi);
    // False when the instance is not listed.
    bool Remove(CSePBI* pbi);
    CSePBI* First() const { return m_pFirst; }
    uint32_t Length() const { return m_ulNumListItems; }
};

// Limiters linked through CSeLimiter::pNextLightItem, newest first.
struct SeListLightLimiters {
    CSeLimiter* m_pFirst = nullptr;

    void AddFirst(CSeLimiter* limiter);
    void Remove(CSeLimiter* limiter);
    CSeLimiter* First() const { return m_pFirst; }
};

// What GetMaxRadius fills.
using SeGameObjDstArray = CSeArray<GameObjDst, 32>;

class CSeURenderer {
public:
    // The global voice limit until the engine's setting overwrites it.
    static constexpr uint16_t kDefaultMaxVoices = 256;
    // Notification entries kept on the free list.
    static constexpr uint32_t kMinNumContextNotifs = 64;

    static SERESULT Init();
    static void Term();

    static SERESULT Play(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params);
    static SERESULT Stop(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                         SePlayingID playingID);
    static SERESULT Pause(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                          SePlayingID playingID);
    static SERESULT Resume(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                           bool in_bIsMasterResume, SePlayingID playingID);
    // Acts on every instance of the sound, of the game object and playing
    // id when given; always SE_Success.
    static SERESULT ProcessCommand(ActionParamType type, CSeSoundBase* sound, CSeRegisteredObj* gameObj,
                                   SePlayingID playingID, const TransParams& trans, bool in_bIsMasterResume);

    // Chooses an instance to make room for one of in_fPriority: SE_Success
    // (out_pKicked its sound), SE_MustBeVirtualized or SE_Fail when none.
    static SERESULT Kick(float in_fPriority, CSeRegisteredObj* gameObj, SeUniqueID in_NodeID, bool in_bKickNewest,
                         bool in_bUseVirtualBehavior, CSeParameterNodeBase*& out_pKicked, KickFrom from);
    static bool ValidateMemoryLimit(float priority);
    static SERESULT ValidateLimits(float priority, SeMonitorData::NotificationReason& out_reason);
    static bool GetVirtualBehaviorAction(SeBelowThresholdBehavior behavior);
    static void DecrementVirtualCount(bool in_bAllowKick);
    // The priority of a new instance of the sound for the game object; the
    // largest radius at which it is heard.
    static float _CalcInitialPriority(PriorityInfoCurrent& out_priority, CSeSoundBase* sound,
                                      CSeRegisteredObj* gameObj);

    // An instance created elsewhere joins the live instances.
    static void EnqueueContext(CSePBI* pbi);
    static void EnqueueContextNotif(CSePBI* pbi, SeCtxState state, SeCtxDestroyReason reason, float length);
    static void PerformContextNotif();

    static void ProcessLimiters();
    static void AddAMLimiter(CSeLimiter* limiter) { m_AMLimiters.AddFirst(limiter); }
    static void RemoveAMLimiter(CSeLimiter* limiter) { m_AMLimiters.Remove(limiter); }
    static void AddBusLimiter(CSeLimiter* limiter) { m_BusLimiters.AddFirst(limiter); }
    static void RemoveBusLimiter(CSeLimiter* limiter) { m_BusLimiters.Remove(limiter); }

    // The largest radius of each game object's instances, one entry each.
    static SERESULT GetMaxRadius(SeGameObjDstArray& io_list);
    // Distance of a position from the nearest listener that hears it.
    static float GetMinDistance(const SeSoundPositionRef& posRef);

    // Stops at once every instance whose media is in the bank slot.
    static void StopAllPBIs(const CSeUsageSlot* slot);
    static void ResetAllEffectsUsingThisMedia(const uint8_t* data);

    static SeListCtxs m_listCtxs;
    static SeContextNotifQueue m_CtxNotifQueue;
    static uint32_t m_uNumVirtualizedSounds;
    static SeListLightLimiters m_BusLimiters;
    static SeListLightLimiters m_AMLimiters;
    static CSeLimiter m_GlobalLimiter;

private:
    static bool IsOverGlobalLimit(uint32_t extra);
    static void GiveCountBack(CSeSoundBase* sound, CSeRegisteredObj* gameObj);
    static SERESULT ResolveExternalSource(CSeSource*& io_source, const SePBIParams& params);
    // Passes one notification to its instance; a to-destroy one ends it.
    static void ProcessNotif(const ContextNotif& notif);
};
