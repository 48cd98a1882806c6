// Stand-in: the sound objects the audio manager drives, until the actions,
// events and the object hierarchy land. Actions have a settable type,
// target element and delay, and record their execution; events hold a list
// of actions; nodes know their parent and output bus (for the waiting-action
// filters) and record the actions, effects, plays and game-parameter values
// they are asked for, as layers and playing instances record theirs;
// dynamic sequences and bank usage slots record their commands. Each name
// the engine uses is an alias of its stand-in.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
// Game objects a global game-parameter change must leave alone.
template <class T, uint32_t TGrowBy>
class CSeArray;
using SeRTPCExceptions = CSeArray<CSeRegisteredObj*, 8>;
class SePendingAction;
class CSePBIStandIn;
using CSePBI = CSePBIStandIn;

// Action types the audio manager tells apart.
enum SeActionType : uint16_t {
    SeActionType_Stop_ALL = 0x0104,
    SeActionType_Stop_ALL_O = 0x0105,
    SeActionType_Play = 0x0403,
    SeActionType_PlayAndContinue = 0x0503,
    SeActionType_Duck = 0x1820,
};
// Resume actions occupy this range of types.
inline constexpr uint16_t SeActionType_ResumeFirst = 0x0300;
inline constexpr uint16_t SeActionType_ResumeLast = 0x03FF;
// Bit of a type marking an action scoped to one game object.
inline constexpr uint16_t SeActionType_GameObjScope = 0x0001;

class CSeActionStandIn : public CSeIndexable {
public:
    // Indexed in the actions table when id is not 0; null without memory.
    static CSeActionStandIn* Create(SeUniqueID id, uint16_t type, SeUniqueID elementID = 0, uint32_t delay = 0);
    void Release() override;

    uint16_t ActionType() const { return m_eActionType; }
    SeUniqueID ElementID() const { return m_ulElementID; }
    // Delay in sample frames.
    uint32_t GetDelayTime() const { return m_uDelay; }
    void SetDelayTime(uint32_t delay) { m_uDelay = delay; }
    void Execute(SePendingAction* pending);

    // Play-and-continue part: its own pause count, break rule, fade-back
    // partner and fades.
    uint32_t m_ulPauseCount = 0;
    bool m_bBreakToNode = false;
    CSePBI* m_pFadeBack = nullptr;
    bool m_bPlayStopFading = false;
    bool m_bPauseResumeFading = false;
    bool BreakToNode(SeUniqueID target, CSeRegisteredObj* obj, SePendingAction* pending) const;
    void Resume();
    void UnsetFadeBack(CSePBI* pbi);

    CSeActionStandIn(SeUniqueID id, uint16_t type, SeUniqueID elementID, uint32_t delay);

private:
    uint16_t m_eActionType;
    SeUniqueID m_ulElementID;
    uint32_t m_uDelay;
};
using CSeAction = CSeActionStandIn;
using CSeActionStop = CSeActionStandIn;
using CSeActionPlayAndContinue = CSeActionStandIn;

// Most actions an event of the stand-in holds.
inline constexpr uint32_t SE_MAX_EVENT_ACTIONS_STANDIN = 8;

class CSeEventStandIn : public CSeIndexable {
public:
    // Indexed in the events table; null without memory.
    static CSeEventStandIn* Create(SeUniqueID id);
    void Release() override;
    // Takes a reference on the action.
    void AddAction(CSeAction* action);

    uint32_t NumActions() const { return m_uNumActions; }
    CSeAction* Action(uint32_t index) const { return m_apActions[index]; }

    explicit CSeEventStandIn(SeUniqueID id) : CSeIndexable(id) {}
    ~CSeEventStandIn() override;

private:
    CSeAction* m_apActions[SE_MAX_EVENT_ACTIONS_STANDIN] = {};
    uint32_t m_uNumActions = 0;
};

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

// How a node is asked to play.
struct SePBIParams {
    SeGameObjectID gameObjID;
    SePlayingID playingID;
    int32_t frameOffset;
};

// Activity flags a running state transition holds on its node.
inline constexpr uint16_t SE_ACTIVITY_STATE_TRANSITION = 3;

class CSeParameterNodeStandIn : public CSeIndexable {
public:
    // Indexed in the audio-node table; null without memory.
    static CSeParameterNodeStandIn* Create(SeUniqueID id, uint8_t category = kCategorySound);
    void Release() override;

    // 0 to 9: bus, actor-mixer, containers, sound, music types.
    static constexpr uint8_t kCategorySound = 3;
    uint8_t NodeCategory() const { return m_uCategory; }

    CSeParameterNodeStandIn* Parent() const { return m_pParent; }
    CSeParameterNodeStandIn* ParentBus() const { return m_pBusOutput; }
    void SetParent(CSeParameterNodeStandIn* parent) { m_pParent = parent; }
    void SetParentBus(CSeParameterNodeStandIn* bus) { m_pBusOutput = bus; }

    SERESULT ExecuteAction(const ActionParams& params);
    SERESULT SetFX(uint32_t fxIndex, SeUniqueID shareSetID, bool isShareSet);
    SERESULT SetSource(SeUniqueID sourceID);
    SERESULT Play(const SePBIParams& params);
    // Forgets the values it keeps for the object.
    void Unregister(CSeRegisteredObj* obj);

    // Game parameters: a converted value for one object (or for all but the
    // exceptions when obj is null), and recomputation of everything.
    void SetParamComplexFromRTPCManager(const void* subscription, uint32_t paramID, SeUniqueID rtpcID, float value,
                                        CSeRegisteredObj* obj, const SeRTPCExceptions* exceptions);
    void RecalcNotification();
    // Something (a playing instance, a state transition) uses the node.
    bool IsActive() const { return m_bActive || m_uActivityCount > 0; }
    bool m_bActive = false;
    void IncrementActivityCount(uint16_t flags);
    void DecrementActivityCount(uint16_t flags);
    uint32_t m_uActivityCount = 0;

    // The master bus with a reference; null when there is none.
    static CSeParameterNodeStandIn* GetMasterBusAndAddRef();
    // The node that plays the master bus's part (not owned).
    static void SetMasterBus(CSeParameterNodeStandIn* bus);

    CSeParameterNodeStandIn(SeUniqueID id, uint8_t category) : CSeIndexable(id), m_uCategory(category) {}

private:
    uint8_t m_uCategory;
    CSeParameterNodeStandIn* m_pParent = nullptr;
    CSeParameterNodeStandIn* m_pBusOutput = nullptr;
};
using CSeParameterNodeBase = CSeParameterNodeStandIn;
using CSeSound = CSeParameterNodeStandIn;
using CSeBus = CSeParameterNodeStandIn;

class CSeFxCustomStandIn : public CSeIndexable {
public:
    // Indexed in the custom-effect table; null without memory.
    static CSeFxCustomStandIn* Create(SeUniqueID id);
    void Release() override;
    // Plug-in type value and its parameter block (none here).
    SERESULT SetFX(uint32_t pluginType, const void* params, uint32_t size);

    explicit CSeFxCustomStandIn(SeUniqueID id) : CSeIndexable(id) {}
};
using CSeFxCustom = CSeFxCustomStandIn;

// A playing instance: named by the filters; a path moving it writes its
// position here every frame; game parameters reach it by parameter id.
class CSePBIStandIn {
public:
    void SetParam(uint32_t paramID, const float* value);
    SeVector m_PathPosition = {};
    uint32_t m_uTraceID = 0;
};

// A layer of a layer container: game parameters reach it while it and its
// container play; parameter 32 is its cross-fade input.
class CSeLayerStandIn {
public:
    explicit CSeLayerStandIn(SeUniqueID id) : m_id(id) {}
    void SetParamComplexFromRTPCManager(const void* subscription, uint32_t paramID, SeUniqueID rtpcID, float value,
                                        CSeRegisteredObj* obj, const SeRTPCExceptions* exceptions);
    void OnRTPCChanged(CSeRegisteredObj* obj, float rawValue);
    void RecalcNotification();
    bool IsPlaying() const { return m_bPlaying; }
    bool OwnerIsPlaying() const { return m_bOwnerPlaying; }
    bool m_bPlaying = true;
    bool m_bOwnerPlaying = true;

private:
    SeUniqueID m_id;
};
using CSeLayer = CSeLayerStandIn;

class CSeState;
class CSeTransition;

// A state property's value and the transition moving it.
struct SeStateValue {
    float fValue;
    CSeTransition* pTransition;
};

// A node's membership in one state group: the node's states of that group
// and the values its state properties have now. Each transition step is
// stored and makes the owner recalculate; the last one also ends the
// owner's activity for it.
class SeStateGroupChunkStandIn : public ITransitionable {
public:
    SeStateGroupChunkStandIn(CSeParameterNodeStandIn* owner, SeUniqueID group) : m_pOwner(owner), m_ulStateGroup(group)
    {}
    ~SeStateGroupChunkStandIn() override;

    void TransUpdateValue(int32_t target, float value, bool done) override;
    // The node's state for the id, or null.
    CSeState* GetState(SeUniqueID stateID) const;
    // Takes a reference on the state.
    bool AddState(SeUniqueID stateID, CSeState* state);
    // The property's slot, or null when it has none.
    SeStateValue* GetValue(uint32_t prop);
    // A slot for the property; null when refused (see m_bRefuseSlots).
    SeStateValue* AddValue(uint32_t prop);

    SeStateGroupChunkStandIn* m_pNextInGroup = nullptr;
    CSeParameterNodeStandIn* m_pOwner;
    SeUniqueID m_ulStateGroup;
    SeUniqueID m_ulActualState = 0;
    bool m_bRefuseSlots = false;

private:
    static constexpr uint32_t kMaxStates = 4;
    static constexpr uint32_t kNumProps = 4;
    struct StateLink {
        SeUniqueID ulStateID;
        CSeState* pState;
    };
    SeStateValue m_values[kNumProps] = {};
    bool m_bHasValue[kNumProps] = {};
    StateLink m_mapStates[kMaxStates] = {};
    uint32_t m_uNumStates = 0;
};
using SeStateGroupChunk = SeStateGroupChunkStandIn;

class CSeDynamicSequenceStandIn {
public:
    // Reference count 1; null without memory.
    static CSeDynamicSequenceStandIn* Create(SePlayingID playingID);
    void AddRef() { ++m_lRef; }
    void Release();

    void SetGameObject(CSeRegisteredObj* obj);
    void Play(SeTimeMs ms, SeCurveInterpolation curve);
    void Pause(SeTimeMs ms, SeCurveInterpolation curve);
    void Resume(SeTimeMs ms, SeCurveInterpolation curve);
    void Stop(SeTimeMs ms, SeCurveInterpolation curve);
    void Break();
    void ResumeWaiting();

    SePlayingID PlayingID() const { return m_playingID; }
    bool m_bClosed = false;
    int32_t m_lRef = 1;

    explicit CSeDynamicSequenceStandIn(SePlayingID playingID) : m_playingID(playingID) {}

private:
    SePlayingID m_playingID;
};

