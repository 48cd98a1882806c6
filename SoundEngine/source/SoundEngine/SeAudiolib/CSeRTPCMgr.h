// Game parameters: named values the game sets globally or per game object,
// ramped through the transition manager, converted through each
// subscriber's curves and pushed to the subscribers (effect parameters,
// buses, nodes, layers, playing instances). Also the switch state of every
// switch group per game object, and the switch groups whose state follows a
// game parameter. Audio thread only; bank loading calls in under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
class CSeRTPCTransition;
class CSeSwitchAware;

// The property of a subscriber a game parameter drives.
using SeRTPC_ParameterID = uint8_t;
inline constexpr SeRTPC_ParameterID RTPC_Volume = 0;
inline constexpr SeRTPC_ParameterID RTPC_LFE = 1;
inline constexpr SeRTPC_ParameterID RTPC_Pitch = 2;
inline constexpr SeRTPC_ParameterID RTPC_LPF = 3;
inline constexpr SeRTPC_ParameterID RTPC_Priority = 8;
inline constexpr SeRTPC_ParameterID RTPC_MaxNumInstances = 9;
inline constexpr SeRTPC_ParameterID RTPC_Position_PAN_RL = 20;
inline constexpr SeRTPC_ParameterID RTPC_Position_PAN_FR = 21;
inline constexpr SeRTPC_ParameterID RTPC_BypassFX0 = 24;
inline constexpr SeRTPC_ParameterID RTPC_FeedbackVolume = 29;
inline constexpr SeRTPC_ParameterID RTPC_FeedbackLowpass = 30;
inline constexpr SeRTPC_ParameterID RTPC_BypassAllFX = 28;
// Past the last property: a layer's cross-fade input.
inline constexpr SeRTPC_ParameterID RTPC_MaxNumRTPC = 32;

enum SubscriberType : uint8_t {
    SubscriberType_ISeRTPCSubscriber = 0,
    SubscriberType_CSeBus = 1,
    SubscriberType_CSeParameterNodeBase = 2,
    SubscriberType_CSeLayer = 3,
    SubscriberType_PBI = 4,
    // An effect's parameter object (SE::ISePluginParam) cloned for a voice
    // or a bus.
    SubscriberType_PluginParam = 5,
};

struct RTPCCurve {
    SeUniqueID RTPCCurveID;
    SeUniqueID RTPC_ID;
    CSeConversionTable<float> ConversionTable;
};

// A subscriber's curves on one of its properties.
struct SeRTPCSubscription {
    SeRTPCSubscription* pNextItem;
    const void* pSubscriber;
    SeRTPC_ParameterID ParamID;
    CSeRegisteredObj* TargetGameObject;
    SubscriberType eType;
    CSeArray<RTPCCurve*, 1> Curves;
};

struct SeRTPCValue {
    CSeRegisteredObj* pGameObj; // null: the global value
    float fValue;
};

// One game parameter.
struct SeRTPCEntry {
    static constexpr uint32_t kValuesGrowBy = 8;
    static constexpr uint32_t kSubscriptionsGrowBy = 2;

    SeRTPCEntry* pNextItem;
    SeUniqueID key;
    float fDefaultValue;
    // Sorted by game-object address.
    CSeArray<SeRTPCValue, kValuesGrowBy> values;
    CSeArray<CSeRTPCTransition*> transitions;
    // Sorted by address; a subscription once per curve it has here.
    CSeArray<SeRTPCSubscription*, kSubscriptionsGrowBy> subscriptions;

    // Index of the object's value (null: the global one), or -1.
    int32_t FindValue(const CSeRegisteredObj* gameObj) const;
    int32_t FindTransition(const CSeRegisteredObj* gameObj) const;
};

struct SeSwitchSubscription {
    CSeSwitchAware* pSwitch;
    SeUniqueID switchGroup;
};

// A switch group whose state follows a game parameter.
struct SeRTPCSwitchAssociation {
    SeUniqueID switchGroup;
    SeUniqueID RTPC_ID;
    CSeConversionTable<uint32_t> ConversionTable;
    CSeArray<CSeSwitchAware*> listRTPCSwitchSubscribers;
};

// Game objects a global change must leave alone.
using SeRTPCExceptions = CSeArray<CSeRegisteredObj*, 8>;

class CSeRTPCMgr {
public:
    static constexpr uint32_t kNumBuckets = 193;
    static constexpr uint32_t kPreallocatedSwitchSubscribers = 16;

    CSeRTPCMgr() = default;
    CSeRTPCMgr(const CSeRTPCMgr&) = delete;
    CSeRTPCMgr& operator=(const CSeRTPCMgr&) = delete;

    SERESULT Init();
    void Term();

    // Sets (or with Offset adds to) the value of the object (null: global).
    SERESULT SetRTPCInternal(SeUniqueID rtpcID, float value, CSeRegisteredObj* gameObj, const TransParams& trans,
                             SeValueMeaning meaning = SeValueMeaning_Default);
    // Ramps the object's value back to the global one (or the default), or
    // the global value to the default, then removes it.
    void ResetRTPCValue(SeUniqueID rtpcID, CSeRegisteredObj* gameObj, const TransParams& trans);
    // The object's value, else the global one; false when there is none.
    bool GetRTPCValue(SeUniqueID rtpcID, CSeRegisteredObj* gameObj, float& value, bool& isObjectSpecific) const;
    float GetDefaultValue(SeUniqueID rtpcID, bool* found) const;
    SERESULT SetDefaultParamValue(SeUniqueID rtpcID, float value);

    SERESULT SubscribeRTPC(const void* subscriber, SeUniqueID rtpcID, SeRTPC_ParameterID paramID, SeUniqueID curveID,
                           SeCurveScaling scaling, const SeRTPCGraphPoint* points, uint32_t count,
                           CSeRegisteredObj* targetGameObj, SubscriberType type);
    void UnSubscribeRTPC(const void* subscriber, SeRTPC_ParameterID paramID);
    void UnSubscribeRTPC(const void* subscriber);
    SERESULT RegisterLayer(const void* layer, SeUniqueID rtpcID);
    void UnregisterLayer(const void* layer, SeUniqueID rtpcID);
    // The value a subscriber's property should have now.
    float GetRTPCConvertedValue(const void* subscriber, SeRTPC_ParameterID paramID, CSeRegisteredObj* gameObj) const;
    float GetRTPCConvertedValue(const SeRTPCSubscription* subscription, CSeRegisteredObj* gameObj,
                                SeUniqueID rtpcID) const;

    SERESULT SetSwitchInternal(SeUniqueID group, SeUniqueID state, CSeRegisteredObj* gameObj);
    SeUniqueID GetSwitch(SeUniqueID group, CSeRegisteredObj* gameObj) const;
    SERESULT AddSwitchRTPC(SeUniqueID group, SeUniqueID rtpcID, const SeSwitchGraphPoint* points, uint32_t count);
    void RemoveSwitchRTPC(SeUniqueID group);
    SERESULT SubscribeSwitch(CSeSwitchAware* switchAware, SeUniqueID group, bool forceNoRTPC);
    void UnSubscribeSwitch(CSeSwitchAware* switchAware);

    // Forgets everything kept for the object.
    void UnregisterGameObject(CSeRegisteredObj* gameObj);

    // A ramp's step.
    SERESULT ApplyRTPCValue(SeRTPCEntry* entry, float value, CSeRegisteredObj* gameObj, bool unset);

    // For inspection.
    SeRTPCEntry* FindEntry(SeUniqueID rtpcID) const;
    uint32_t NumSubscriptions() const;
    uint32_t NumSwitchStates() const;
    uint32_t NumPlainSwitchSubscribers() const { return m_listSwitchSubscribers.Length(); }

private:
    struct SwitchEntry {
        SwitchEntry* pNextItem;
        SeUniqueID group;
        CSeRegisteredObj* gameObj;
        SeUniqueID state;
    };

    SeRTPCEntry* FindOrCreateEntry(SeUniqueID rtpcID);
    SeRTPCSubscription* FindSubscription(const void* subscriber, SeRTPC_ParameterID paramID) const;
    SeRTPCSwitchAssociation* FindAssociation(SeUniqueID group) const;
    SwitchEntry* FindSwitchEntry(SeUniqueID group, const CSeRegisteredObj* gameObj) const;
    static uint32_t SubscriptionBucket(const void* subscriber, SeRTPC_ParameterID paramID);
    static uint32_t SwitchBucket(SeUniqueID group, const CSeRegisteredObj* gameObj);
    // The value a curve of this parameter reads for the object.
    float Input(SeUniqueID rtpcID, const CSeRegisteredObj* gameObj) const;

    SERESULT SetRTPC(SeRTPCEntry* entry, float target, CSeRegisteredObj* gameObj, const TransParams& trans, bool unset);
    bool CreateOrModifyTransition(SeRTPCEntry* entry, CSeRegisteredObj* gameObj, float start, float target,
                                  const TransParams& trans, bool unset);
    static void RemoveTransition(SeRTPCEntry* entry, uint32_t index);
    void NotifyRTPCChange(SeRTPCEntry* entry, float newValue, CSeRegisteredObj* gameObj);
    void NotifyClientRTPCChange(SeUniqueID rtpcID, float newValue, CSeRegisteredObj* gameObj, bool hadOld,
                                float oldValue);
    void UpdateRTPCSubscriberInfo(const void* subscriber);
    // Unlinks and frees the subscription, with its references in the entries.
    void RemoveSubscription(SeRTPCSubscription* subscription);
    void RemoveReference(SeUniqueID rtpcID, const SeRTPCSubscription* subscription, bool all);
    static void FreeCurve(RTPCCurve* curve);

    SeRTPCEntry* m_RTPCEntries[kNumBuckets] = {};
    SwitchEntry* m_SwitchEntries[kNumBuckets] = {};
    SeRTPCSubscription* m_RTPCSubscribers[kNumBuckets] = {};
    CSeArray<SeSwitchSubscription> m_listSwitchSubscribers;
    CSeArray<SeRTPCSwitchAssociation*> m_listRTPCSwitch;
};
