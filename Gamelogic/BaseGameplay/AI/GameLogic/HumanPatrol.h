// Makes a human walk a patrol graph: takes the nodes one after another from
// the patrol graph helper, walks to each with the navigation helper using
// the walk anim and look targets the graph data chooses, idles when there is
// nowhere to go, and at nodes that ask for it interacts with a prop (waits
// for it, approaches it, plays a generic three-anim cycle or a custom
// sequence of steps) a given number of times before walking on. Counts
// interactions per node so that a node can limit them. The owner constructs
// it, calls Init, and runs it as a module in one of its layers.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"
#include "Gamelogic/BaseGameplay/Helper/PatrolGraphHelper.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

class PathfindingModule;
class VelocityObstacleAvoidance;
struct AnimCueEnd_MsgData;
struct BaseArgs;

class HumanPatrol : public BaseModule {
public:
    enum State_e : uint32_t {
        STATE_CHANGING_PATROL = 0,
        STATE_PATROLLING = 1,
        STATE_IDLE = 2,
        STATE_WAITING_ON_PROP = 3,
        STATE_APPROACHING_PROP = 4,
        STATE_CUSTOM_INTERACTION = 5,
        STATE_GENERIC_INTERACTION = 6,
        STATE_INTERACTING = 7,
        STATE_SEEING = 8,
        STATE_REGISTERED_TO_PROP = 9,
        STATE_COUNT = 10,
    };

    // The anim words of the parameters.
    enum Anim_e : uint32_t {
        ANIM_IDLE = 0,
        ANIM_IDLE_SECOND = 1,
        ANIM_WALK = 2,
        ANIM_WALK_SECOND = 3,
        ANIM_GENERIC_START = 8,
        ANIM_GENERIC_LOOP = 9,
        ANIM_GENERIC_END = 10,
        ANIM_JUMP_UP_START = 11,
        ANIM_JUMP_UP_LOOP = 12,
        ANIM_JUMP_UP_LAND = 13,
        ANIM_JUMP_DOWN_START = 14,
        ANIM_JUMP_DOWN_LOOP = 15,
        ANIM_JUMP_DOWN_LAND = 16,
        ANIM_COUNT = 21,
    };

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultOwnerWord = 255;

    // Messages and actions.
    static constexpr uint32_t kMsgSetPatrolGraph = 0xD69F7EC7;
    static constexpr uint32_t kMsgStopMoving = 0xD8848FB5;
    static constexpr uint32_t kMsgResumeMoving = 0xEE2DF904;
    static constexpr uint32_t kActionStopInteraction = 0xA8AD9FC5;
    static constexpr uint32_t kActionSetPatrolGraph = 0x00865DE6;
    static constexpr uint32_t kActionAdvanceStep = 0x7A23C295;
    // The prop protocol.
    static constexpr uint32_t kMsgAskProp = 0x332A6997;
    static constexpr uint32_t kMsgPropReady = 0xCBF33ADA;
    static constexpr uint32_t kMsgPropRefused = 0x30C4BE3C;
    static constexpr uint32_t kMsgEndInteraction = 0xB1A62F6C;
    static constexpr uint32_t kMsgPropBone = 0xB27705CC;
    static constexpr uint32_t kMsgPropAnim = 0x9D5988B1;
    static constexpr uint32_t kNoBone = 255;

    // Anim layers of the patroller's tree and the cue that sets the tree up.
    static constexpr uint32_t kMainLayer = 0x20B2F416;
    static constexpr uint32_t kSecondLayer = 0xB504B11C;
    static constexpr uint32_t kBaseCue = 0x42BA4571;

    // Speed without an anim tree; one generic cycle.
    static constexpr float kfNoTreeSpeed = 2.5f;
    static constexpr float kfGenericCycle = 6.0f;
    static constexpr uint32_t kMaxCountedNodes = 8;
    static constexpr uint32_t kCountBuckets = 11;

    struct HumanPatrolParams {
        HumanPatrolParams();

        // Kept for the owner.
        uint32_t muiOwnerWord = kDefaultOwnerWord;
        // The anim cue slot of the owner's tree the patroller's own tree
        // plays in; -1: the patroller has no animation.
        AnimTreeHandle muiAnimTree = kNone;
        AnimTreeHelper mOwnerTree;
        uint32_t muiReserved = 0;
        ResourceHandle mauiAnims[ANIM_COUNT];
    };

    HumanPatrol();
    ~HumanPatrol() override;

    using BaseModule::Init;
    void Init(const HumanPatrolParams& params, PathfindingModule* pathfinding, VelocityObstacleAvoidance* avoidance);
    void SetPatrolGraph(GameObjHandle graph);
    // Null clears it; duration 0 or less: expires at the next node; FLT_MAX:
    // never; otherwise at the first node after the duration.
    void SetFocusPoint(const BXVector3* point, float duration);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Interactions this patroller had at the node; 0 when not counted.
    uint32_t GetInteractionCount(uint32_t nodeId);
    // Empties the interaction counts (the owner's destructor does it first).
    void ClearInteractionCounts() { mCounts.Clear(); }

    HumanPatrolParams mParams;
    NavigationHelper mNavigation;
    AnimTreeHelper mAnimTree;
    PatrolGraphHelper mGraph;
    GameObjHandle mhProp = kNoGameObjHandle;
    const BaseArgs* mpCustomBlock = nullptr;
    uint32_t muiInteractionType = PatrolGraphHelper::kInteractionNone;
    float mfGenericTimer = 0.0f;
    float mfGenericEndDuration = 0.0f;
    bool mbGraphChanged = false;
    bool mbMovementEnabled = true;
    uint32_t muiStep = 0;
    uint32_t muiPlays = 0;
    uint32_t muiLoopsDone = 0;
    int32_t miLoopLimit = 0;
    float mfStepTimer = 0.0f;
    uint32_t muiFocusTimer = 0;
    BXVector3 mLookTarget;
    BXVector3 mFocusPoint;
    bool mbFocusExpiresAtNode = false;
    bool mbAdvanceAfterAnim = false;
    bool mbStopAfterAnim = false;

private:
    // One step of a custom interaction, read from its record.
    struct Step {
        uint32_t muiAnim;
        int32_t miRepeat;
        float mfDuration;
        uint32_t muiPropAnim;
        bool mbPlace;
        bool mbFace;
        bool mbAdvanceOnTime;
    };

    void EnterChangingPatrol(uint32_t previous);
    void EnterPatrolling(uint32_t previous);
    void UpdatePatrolling(float dt);
    void EnterIdle(uint32_t previous);
    void UpdateWaitingOnProp(float dt);
    void UpdateApproachingProp(float dt);
    void EnterCustomInteraction(uint32_t previous);
    void UpdateCustomInteraction(float dt);
    void EnterGenericInteraction(uint32_t previous);
    void UpdateGenericInteraction(float dt);
    void EnterInteracting(uint32_t previous);
    void ExitInteracting(uint32_t next);
    void PostUpdateInteracting(float dt);
    void PostUpdateSeeing(float dt);
    void ExitRegisteredToProp(uint32_t next);

    void SetUpTrees();
    void MoveToPatrolPoint();
    // Leaves the node for the next one, or walks to it again, or idles.
    void ChooseNextNode();
    bool CheckCurrentNodeInteraction();
    void CountInteraction();
    // The walk and look update of the walking states.
    void UpdateWalk(float dt);
    void ApplyLookTarget();
    void StopBody();
    void ClearLookTarget();

    uint32_t StepCount() const;
    Step GetStep(uint32_t index) const;
    // Steps on; false when the loops are done and the patroller walks on.
    bool AdvanceStep();
    void PlayInteractionAnim();
    void HandleCustomInteractionAnim();
    void HandleGenericInteractionAnim(AnimCueEnd_MsgData& data);
    void PlayGenericAnim(ResourceHandle anim);
    float WalkAnimMoveLength(ResourceHandle walk) const;
    bool HasTree() const { return mParams.muiAnimTree != kNone; }
    uint32_t CurrentState() const { return GetCurrentState(0); }

    GameObjHandle mhSelf = kNoGameObjHandle;
    StaticHashMap<uint32_t, kCountBuckets, kMaxCountedNodes> mCounts;
};
