// A node of the mixing hierarchy. Sounds and containers send to a bus as
// its output children and buses nest through their own output bus; the
// first bus created is the master bus. A bus adds its volume, pitch and
// low-pass to every instance under it, except a mixing bus (an effect in
// its slot, or environmental), whose volume the lower engine applies to
// the mix. It may cap the instances below it, duck other buses while
// anything plays through it, and be ducked itself. Its run-time property
// values and mute are global only. Audio thread or bank loader, under
// g_csMain; the master bus pointer under the audio-node index lock.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActiveParent.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/SeMath.h"

class CSeDuckItem;
struct SeFXDesc;

// How far up the bus chain an effective volume adds.
enum BusVolumeType : uint8_t {
    BusVolumeType_ToNextBusWithEffect = 0,
    BusVolumeType_IncludeEntireBusTree = 1,
};

enum SeDuckingState : uint8_t {
    SeDuckingState_NotDucking = 0,
    SeDuckingState_Ducking = 1,
    // The last play ended; the ducked buses are held until the recovery time passes.
    SeDuckingState_RecoveryPending = 2,
};

class CSeBus : public CSeActiveParent<CSeParameterNodeBase> {
public:
    // How this bus ducks another one.
    struct SeDuckInfo {
        float DuckVolume;
        SeTimeMs FadeOutTime;
        SeTimeMs FadeInTime;
        SeCurveInterpolation FadeCurve;
    };
    struct ToDuckEntry {
        SeUniqueID key;
        SeDuckInfo info;
    };
    // Items live in the default pool: their transitions point at them.
    struct DuckedEntry {
        SeUniqueID key;
        CSeDuckItem* pItem;
    };
    static constexpr uint32_t kMaxDuckEntries = 100;
    static constexpr uint32_t kDefaultChannelConfig = 63;
    // Bypass bits of an environmental bus that bypass the environments.
    static constexpr uint8_t kEnvBypassBits = 0x11;
    // An offset below this still ducks.
    static constexpr float kDuckThreshold = -0.01f;

    // Indexed in the audio-node table, the master bus when none is; null
    // without memory.
    static CSeBus* Create(SeUniqueID id);
    explicit CSeBus(SeUniqueID id) : CSeActiveParent<CSeParameterNodeBase>(id) {}
    // Frees the duck items; the master bus tells the bank manager its last
    // bank is gone.
    ~CSeBus() override;

    // The item body: id, parent bus, properties, limits, channels, the
    // environmental flag, ducking, effects, game-parameter curves, states
    // and the feedback field. Stops at the first failure.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    // The master bus with a reference taken; null when there is none.
    static CSeBus* GetMasterBusAndAddRef();
    static void ClearMasterBus();
    static CSeBus* s_pMasterBus;

    SERESULT AddChild(SeUniqueID childID) override;
    void RemoveChild(CSeParameterNodeBase* child) override;
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
    uint8_t NodeCategory() const override { return kCategoryBus; }
    SERESULT Play(const SePBIParams&) override { return SE_NotImplemented; }

    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    SERESULT ExecuteActionExceptParentCheck(const ActionParams& params, const SeExceptionList& exceptions)
    {
        return ExecuteActionExcept(params, exceptions);
    }
    void ParamNotification(const NotifParams& params) override;
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) override;
    using CSeActiveParent<CSeParameterNodeBase>::MuteNotification;
    void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj,
                      const SeRTPCExceptions* exceptions) override;
    void UpdateFx(uint32_t) override {}
    void RecalcNotification() override;

    CSeParameterNodeBase* GetMixingBus() override;
    CSeParameterNodeBase* GetLimitingBus() override;
    bool IsMixingBus() const;
    bool IsLimitingBus() const { return m_bIsMaxNumInstOverrideParent; }
    // This bus or a bus above it has the id.
    bool IsOrIsChildOf(SeUniqueID nodeID) const;
    bool IsInstanceCountCompatible(SeUniqueID nodeID) const;
    CSeBus* ParentBusNode() const { return static_cast<CSeBus*>(ParentBus()); }

    SERESULT IncrementPlayCount(CounterParameters& params) override;
    void DecrementPlayCount(CounterParameters& params) override;
    void IncrementVirtualCount(CounterParameters& params) override;
    void DecrementVirtualCount(CounterParameters& params) override;
    bool IncrementActivityCount(uint32_t flags) override;
    void DecrementActivityCount(uint32_t flags) override;
    void ApplyMaxNumInstances(uint16_t max, CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions,
                              bool fromRTPC) override;

    SERESULT GetAudioParameters(SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap, CSeRegisteredObj* gameObj,
                                bool includeRange, SePBIModValues& ranges, bool doBusCheck) override;
    // The bus's own value of the property with its states, curves, run-time
    // value and ducking, plus the buses above it (up to the next mixing bus
    // for ToNextBusWithEffect).
    float GetBusEffectiveVolume(BusVolumeType type, SePropID prop) const;

    // Run-time values and mute are global whatever the game object.
    void SetSeProp(SePropID prop, CSeRegisteredObj* gameObj, SeValueMeaning meaning, float value,
                   SeCurveInterpolation curve, SeTimeMs ms) override;
    void ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Mute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Unmute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms) override;
    void ResetFXBypass(uint32_t bits, uint32_t mask) override;
    CSeSIS* GetSIS(CSeRegisteredObj* gameObj) override;
    uint8_t GetRTPCSubscriberType() const override;

    // The effect of a slot with a reference held by out, and its bypass.
    void GetFX(uint32_t slot, SeFXDesc& out, CSeRegisteredObj* gameObj) const;

    SERESULT SetInitialParams(CSeBodyReader& reader) override;
    SERESULT SetInitialFxParams(CSeBodyReader& reader, bool partialLoadOnly) override;

    // Ducking.
    // The sum of the offsets of the buses ducking this one, not below the floor.
    float GetDuckedVolume() const;
    // Moves this bus's items in the buses it ducks as its state asks.
    void UpdateDuckedBus();
    void StartDuckTransitions(CSeDuckItem* item, float target, SeValueMeaning meaning, SeCurveInterpolation curve,
                              SeTimeMs ms);
    // The last play through the bus ended.
    void StopDucking();
    // The recovery time after the last play has passed.
    void DuckNotif();
    // The first item still ducking this bus, or null.
    CSeDuckItem* CheckDuck() const;
    // How this bus ducks the bus of the id (an id given twice keeps the
    // last); SE_Fail when the list is full.
    SERESULT AddToDuckList(SeUniqueID busID, const SeDuckInfo& info);
    CSeDuckItem* FindDuckItem(SeUniqueID duckerID) const;

    uint32_t m_RecoveryTime = 0;
    uint32_t m_uChannelConfig = kDefaultChannelConfig;
    float m_fMaxDuckVolume = SeMath::kMinDecibel;
    CSeArray<ToDuckEntry> m_ToDuckList;
    CSeArray<DuckedEntry> m_DuckedVolumeList;
    SeDuckingState m_eDuckingState = SeDuckingState_NotDucking;
    bool m_bIsEnvironmental = false;
    // Some bus below this one is environmental.
    bool m_bEnvParent = false;

private:
    // The ducked bus's item for this ducker, made when absent; null when
    // the list is full or without memory.
    CSeDuckItem* FindOrCreateDuckItem(SeUniqueID duckerID);
    SERESULT ReadDucks(CSeBodyReader& reader);
    // Queues the duck action that ends the recovery (state 2); the state
    // stays 0 when it cannot be queued.
    void QueueRecovery();
    // Forwarded to every child, last to first, with the from-bus flag set.
    template <class F>
    SERESULT ForChildren(const ActionParams& params, F&& execute);
};

// A context on the master bus.
extern SE::CSeBusCtx g_MasterBusCtx;
