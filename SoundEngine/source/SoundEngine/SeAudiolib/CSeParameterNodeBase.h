// Base of every object of the sound hierarchy a bank loads: identity in the
// audio-node index and reference counting, the links to the parent and to
// the output bus, the node's own property values, its state groups and what
// their current states contribute, its game-parameter subscriptions, its one
// effect slot with bypass bits, and the activity chunk: the play, virtual
// and activity counters and the instance limiters by which a node caps how
// many of its instances may sound. Optional parts are made on first use.
// Lookups, AddRef and Release run under the index lock; everything else
// under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSePBIAware.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/SePropBundle.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeSoundParams.h"
#include "SoundEngine/SeAudiolib/SeStateGroupChunk.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBodyReader;
class CSeRegisteredObj;
class CSeSIS;
struct SeMutedMapItem;
struct SeExceptionList;
struct SeRTPCSubscription;
template <class T, uint32_t TGrowBy>
class CSeArray;
// Game objects a global change must leave alone.
using SeRTPCExceptions = CSeArray<CSeRegisteredObj*, 8>;

enum ActionParamType : uint8_t {
    ActionParamType_Stop = 0,
    ActionParamType_Pause = 1,
    ActionParamType_Resume = 2,
    ActionParamType_Break = 3,
    ActionParamType_Seek = 4,
};

// What a node is asked to do with its playing instances.
struct ActionParams {
    ActionParamType eType;
    CSeRegisteredObj* pGameObj;
    SePlayingID playingID;
    TransParams transParams;
    bool bIsFromBus;
    bool bIsMasterCall;
    bool bIsMasterResume;
    SeUniqueID targetNodeID;
    // Seek only.
    union {
        SeTimeMs iSeekTime;
        float fSeekPercent;
    };
    bool bIsSeekRelativeToDuration;
    bool bSnapToMarker;
};

// A changed parameter pushed down to the playing instances.
struct NotifParams {
    uint32_t eType;
    CSeRegisteredObj* pGameObj;
    bool bIsFromBus;
    const SeRTPCExceptions* pExceptObjects;
    float fValue;
};

// A play walking up the hierarchy to be counted.
struct CounterParameters {
    float fPriority;
    CSeRegisteredObj* pGameObj;
    CSeLimiter* pAMLimiter;
    CSeLimiter* pBusLimiter;
    // Bit 0: the first output bus met still has to count it.
    uint32_t uiFlagForwardToBus;
    uint16_t ui16NumKicked;
    // A limit already applied lower on the path.
    bool bMaxConsidered;
    bool bAllowKick;
};

// A node's priority for a game object, and the distance offset to apply.
struct PriorityInfo {
    float priority;
    float distanceOffset;
};

struct SePBIParams;
struct PriorityInfoCurrent;
class CSeSoundBase;
class CSeSource;

// The node's one effect: the share set or custom effect id (0 none) and
// whether it is baked into the media.
struct FXStruct {
    bool bRendered;
    bool bShareSet;
    SeUniqueID id;
};

struct FXChunk {
    FXStruct aFX[1];
    // Bit 0 the effect slot, bit 4 all effects.
    uint8_t bitsMainFXBypass;
};

// Plays and virtual voices of one game object under a node whose limit is
// per game object, with the object's limiter (null when none could be made).
struct SePerObjPlayCount {
    CSeRegisteredObj* pGameObj;
    CSeLimiter* pLimiter;
    uint16_t u16PlayCount;
    uint16_t u16VirtualCount;
};

struct SeActivityChunk {
    static constexpr uint32_t kPerObjGrowBy = 5;

    SeActivityChunk(uint16_t max, bool killNewest, bool useVirtual, bool isGlobalLimit)
        : m_Limiter(max, killNewest, useVirtual), m_bIsGlobalLimit(isGlobalLimit)
    {}

    CSeArray<SePerObjPlayCount, kPerObjGrowBy> m_ListPlayCountPerObj;
    CSeLimiter m_Limiter;
    uint16_t m_PlayCount = 0;
    uint16_t m_uActivityCount = 0;
    uint16_t m_iPlayCountValid = 0;
    uint16_t m_iVirtualCountValid = 0;
    bool m_bIsGlobalLimit;
    // The node's own playing instances, newest first (sounds only).
    CSePBI* m_listPBI = nullptr;
};

// Mask that MainBypassFX applies a node's initial bypass bits with.
inline constexpr uint32_t SE_ALL_FX_BYPASS_BITS = UINT32_MAX;

// Activity flag: the first output bus met still has to be told.
inline constexpr uint32_t SE_FORWARD_TO_BUS = 1;
// The priority a voice coming back from virtual kicks with: above every
// real priority, so it never picks itself.
inline constexpr float SE_RETURNING_VOICE_PRIORITY = 101.0f;

class CSeParameterNodeBase : public CSePBIAware {
public:
    static constexpr uint8_t kCategoryBus = 0;
    static constexpr uint32_t kSyncTypesGrowBy = 64;
    using SyncTypeArray = CSeArray<SeSyncType, kSyncTypesGrowBy>;

    explicit CSeParameterNodeBase(SeUniqueID id);
    ~CSeParameterNodeBase() override;

    // At the head of its bucket of the audio-node index.
    void AddToIndex();
    void AddRef() override;
    // The last release, still under the index lock, unlinks the node, tells
    // parent then bus, destroys and frees it.
    void Release() override;

    virtual void OnPreRelease();
    // Setters the parent's or bus's AddChild / RemoveChild call.
    virtual void Parent(CSeParameterNodeBase* parent) { m_pParentNode = parent; }
    virtual void ParentBus(CSeParameterNodeBase* bus) { m_pBusOutputNode = bus; }
    CSeParameterNodeBase* Parent() const { return m_pParentNode; }
    CSeParameterNodeBase* ParentBus() const { return m_pBusOutputNode; }
    virtual void Unregister(CSeRegisteredObj*) {}
    virtual SERESULT AddChild(SeUniqueID) { return SE_NotImplemented; }
    virtual void RemoveChild(CSeParameterNodeBase*) {}
    virtual uint8_t NodeCategory() const = 0;
    virtual bool IsPlayable() const { return true; }
    virtual SERESULT Play(const SePBIParams& params) = 0;
    virtual SERESULT ExecuteAction(const ActionParams& params) = 0;
    virtual SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) = 0;
    // The break action: the instances below the node, of the object (all
    // when null) and playing id (any when 0), play to their end; nodeID is
    // the node the play-to-end unwinds to. Nothing for a node without any.
    virtual SERESULT PlayToEnd(CSeRegisteredObj*, SeUniqueID, SePlayingID) { return SE_Success; }
    // Called for each instance below the node, of the object (all when null).
    using PBICallback = void (*)(CSePBI* pbi, CSeRegisteredObj* gameObj, void* cookie);
    virtual void ForAllPBI(PBICallback, CSeRegisteredObj*, void*) {}
    virtual void ParamNotification(const NotifParams& params) = 0;
    virtual void PriorityNotification(const NotifParams& params) { ParamNotification(params); }
    virtual void Notification(uint32_t paramID, float value, CSeRegisteredObj* gameObj,
                              const SeRTPCExceptions* exceptions);
    virtual void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) = 0;
    virtual void MuteNotification(float ratio, CSeRegisteredObj* gameObj, const SeMutedMapItem& item,
                                  bool prioritizeObjectItems) = 0;
    virtual void PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* gameObj,
                                               const SeRTPCExceptions* exceptions) = 0;
    virtual void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj,
                              const SeRTPCExceptions* exceptions) = 0;
    virtual bool Has3DParams() const { return false; }
    // The output bus's answer, else the parent's; the bus answers for itself.
    virtual CSeParameterNodeBase* GetMixingBus();
    virtual CSeParameterNodeBase* GetLimitingBus();
    virtual void UpdateFx(uint32_t fxIndex) = 0;
    virtual SERESULT IncrementPlayCount(CounterParameters& params) = 0;
    virtual void DecrementPlayCount(CounterParameters& params) = 0;
    virtual void IncrementVirtualCount(CounterParameters& params) = 0;
    virtual void DecrementVirtualCount(CounterParameters& params) = 0;
    // Flag bit 0 forwards once to the first output bus met.
    virtual bool IncrementActivityCount(uint32_t flags);
    virtual void DecrementActivityCount(uint32_t flags);
    virtual SERESULT PrepareData() = 0;
    virtual void UnPrepareData() = 0;
    // Adds the node's share of an instance's volume, pitch and low-pass
    // (select bits), mute ratios and, with includeRange, random offsets,
    // then its ancestors' and, once, its output bus chain's.
    virtual SERESULT GetAudioParameters(SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap,
                                        CSeRegisteredObj* gameObj, bool includeRange, SePBIModValues& ranges,
                                        bool doBusCheck) = 0;
    virtual void PauseTransitions(bool pause);
    virtual void SetSeProp(SePropID prop, CSeRegisteredObj* gameObj, SeValueMeaning meaning, float value,
                           SeCurveInterpolation curve, SeTimeMs ms) = 0;
    virtual void ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms) = 0;
    virtual void Mute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) = 0;
    virtual void Unmute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms) = 0;
    virtual void UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms) = 0;
    virtual void RecalcNotification() {}
    virtual void NotifyStateParametersModified();
    virtual void ApplyMaxNumInstances(uint16_t max, CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions,
                                      bool fromRTPC) = 0;
    virtual void ResetFXBypass(uint32_t bits, uint32_t mask) = 0;
    // A game parameter driving paramID changed; SE_Fail for a parameter a
    // node does not take.
    virtual SERESULT SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID,
                                                    SeUniqueID rtpcID, float value, CSeRegisteredObj* gameObj,
                                                    const SeRTPCExceptions* exceptions);
    virtual void NotifyRTPCChanged() {}
    // Parts of the node parameter block, each read from where the reader
    // stands; a short body or a count that does not fit what is left fails
    // with SE_Fail.
    virtual SERESULT SetInitialParams(CSeBodyReader& reader) = 0;
    virtual SERESULT SetInitialFxParams(CSeBodyReader& reader, bool partialLoadOnly) = 0;
    virtual SERESULT SetPositioningParams(CSeBodyReader&) { return SE_NotImplemented; }
    virtual SERESULT SetAdvSettingsParams(CSeBodyReader&) { return SE_NotImplemented; }
    virtual CSeSIS* GetSIS(CSeRegisteredObj* gameObj) = 0;
    virtual uint8_t GetRTPCSubscriberType() const;

    // The node parameter block at the start of a hierarchy item's body
    // (after its id): effects, output bus, parent, properties, positioning,
    // limits, state groups, game-parameter curves and the feedback field.
    // Stops at the first failing part; a partial load (media only) reads
    // the effects and no more.
    SERESULT SetNodeBaseParams(CSeBodyReader& reader, bool partialLoadOnly);
    SERESULT ReadStateChunk(CSeBodyReader& reader);
    SERESULT SetInitialRTPC(CSeBodyReader& reader);
    // Passes over the feedback bus id of banks that declare feedback data.
    SERESULT ReadFeedbackInfo(CSeBodyReader& reader);

    // Stop, pause and resume of the node's instances.
    SERESULT Stop(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms, SeCurveInterpolation curve);
    SERESULT Pause(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms, SeCurveInterpolation curve);
    SERESULT Resume(CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms, SeCurveInterpolation curve);

    // Effects: slot 0 only.
    SERESULT SetFX(uint32_t fxIndex, SeUniqueID fxID, bool isShareSet);
    void RenderedFX(uint32_t fxIndex, bool rendered);
    void MainBypassFX(uint32_t bits, uint32_t mask);
    void BypassFX(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj);
    void ResetBypassFX(uint32_t mask, CSeRegisteredObj* gameObj);
    const FXChunk* GetFXChunk() const { return m_pFXChunk; }

    // States.
    SeStateGroupChunk* AddStateGroup(SeUniqueID groupID);
    void RemoveStateGroups();
    void UseState(bool use);
    bool UsesState() const { return m_bUseState; }
    // true with only 0 in the array when a group member on the way up
    // applies the group at once.
    bool GetStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes, bool busChecked = false);
    void FlushStateTransitions();
    SeStateGroupChunk* GetStateGroup(SeUniqueID groupID) const;
    // Adds the current state values of the selected parameters.
    void GetAudioStateParams(SeSoundParams& params, uint32_t select) const;

    PriorityInfo GetPriority(CSeRegisteredObj* gameObj);

    // Overrides by action.
    void StartSISTransition(CSeSIS* sis, SePropID prop, float target, SeValueMeaning meaning,
                            SeCurveInterpolation curve, SeTimeMs ms);
    void StartSisMuteTransitions(CSeSIS* sis, float targetRatio, SeCurveInterpolation curve, SeTimeMs ms);

    // Media preparation of the node found by id: SE_Fail when absent; a
    // prepared node keeps the lookup's reference until its unprepare.
    static SERESULT PrepareNodeData(SeUniqueID nodeID);
    static void UnPrepareNodeData(SeUniqueID nodeID);

    // Counters.
    SERESULT IncrementPlayCountValue();
    void DecrementPlayCountValue();
    bool IncrementActivityCountValue();
    void DecrementActivityCountValue();
    SERESULT IncrementPlayCountGlobal(float priority, uint16_t& numKicked, CSeLimiter*& limiter);
    void DecrementPlayCountGlobal();
    SERESULT IncrementPlayCountGameObject(float priority, uint16_t& numKicked, CSeRegisteredObj* gameObj,
                                          CSeLimiter*& limiter);
    void DecrementPlayCountGameObject(CSeRegisteredObj* gameObj);
    void IncrementVirtualCountGlobal();
    void IncrementVirtualCountGameObject(CSeRegisteredObj* gameObj);
    void DecrementVirtualCountGlobal(uint16_t& numKicked, bool allowKick);
    void DecrementVirtualCountGameObject(uint16_t& numKicked, bool allowKick, CSeRegisteredObj* gameObj);
    void SetMaxReachedBehavior(bool killNewest);
    void SetOverLimitBehavior(bool useVirtualBehavior);
    void SetMaxNumInstOverrideParent(bool override) { m_bIsMaxNumInstOverrideParent = override; }
    void SetVVoicesOptOverrideParent(bool override) { m_bIsVVoicesOptOverrideParent = override; }
    // A playing instance, or a state transition, uses the node or something below it.
    bool IsActive() const;
    // The node applies its own limit: it overrides its parent's or is at the top.
    bool IsLimitingNode() const { return m_bIsMaxNumInstOverrideParent || !m_pParentNode; }
    const SeActivityChunk* GetActivityChunk() const { return m_pActivityChunk; }
    const SePerObjPlayCount* FindPerObj(const CSeRegisteredObj* gameObj) const;

    static bool IsException(SeUniqueID id, const SeExceptionList* list);
    // The node's own value of the property, else its default.
    SePropValue GetPropValue(SePropID prop) const;
    bool IsRTPCDriven(uint32_t paramID) const;

protected:
    // The maximum with the game parameter driving it, for the object (null: global).
    uint16_t EffectiveMax(CSeRegisteredObj* gameObj) const;
    // Frees the chunk once nothing counts on it any more.
    void DeleteActivityChunkIfIdle();
    int32_t FindPerObjIndex(const CSeRegisteredObj* gameObj) const;
    SERESULT ExecuteTyped(ActionParamType type, CSeRegisteredObj* gameObj, SePlayingID playingID, SeTimeMs ms,
                          SeCurveInterpolation curve);
    FXChunk* MakeFXChunk();

public:
    SeStateGroupChunk* m_states = nullptr;
    CSeSIS* m_pGlobalSIS = nullptr;
    FXChunk* m_pFXChunk = nullptr;
    SeActivityChunk* m_pActivityChunk = nullptr;
    CSeParameterNodeBase* m_pParentNode = nullptr;
    CSeParameterNodeBase* m_pBusOutputNode = nullptr;
    SePropBundle<SePropValue> m_props;
    uint16_t m_u16MaxNumInstance = 0;
    bool m_bKillNewest = false;
    bool m_bUseVirtualBehavior = false;
    bool m_bIsVVoicesOptOverrideParent = false;
    bool m_bIsMaxNumInstOverrideParent = false;
    bool m_bIsGlobalLimit = true;
    bool m_bPriorityApplyDistFactor = false;
    bool m_bPriorityOverrideParent = false;
    bool m_bUseState = true;
    bool m_bIsInDestructor = false;
    bool m_bPositioningInfoOverrideParent = false;
    bool m_bPositioningEnablePanner = false;
    bool m_bIsFXOverrideParent = false;
    bool m_bIsContinuousValidation = false;
    // Bit n: a game parameter drives parameter n (< 32).
    uint32_t m_RTPCBitArrayMax32 = 0;
};
