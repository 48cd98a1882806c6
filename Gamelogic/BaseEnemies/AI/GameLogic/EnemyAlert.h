// What an enemy does between noticing that something is wrong and finding
// the hero or giving up: it turns towards the alarm, walks to a suspicious
// point (a body, the place a sneak attack came from), examines it, warns its
// squad, then searches the area along the nodes its alert graph hands out,
// looking around with an additive aim animation, until the search time runs
// out. The owner's behaviour tree runs it until it reports completion; a
// point that arrives while it is off raises the owner's alert request.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AlertPointData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/SearchRouteStandIn.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseEnemies/Objects/AlertGraph.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/BaseGameplay/Helper/AimHelper.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BaseEnemy;
class PathfindingModule;
class VelocityObstacleAvoidance;

class EnemyAlert : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_STARTING_ALERT = 0,
        STATE_ALERT_INTERRUPTED = 1,
        STATE_MOVING_TO_INVESTIGATE = 2,
        STATE_INVESTIGATING_VICTIM = 3,
        STATE_AIMING = 4,
        STATE_TAUNT = 5,
        STATE_SEARCHING = 6,
        STATE_COUNT = 7,
    };
    // Layer 0 runs the alert itself, 1 the aim, 2 the taunt, 3 the search patrol.
    static constexpr uint32_t kLayerMain = 0;
    static constexpr uint32_t kLayerAim = 1;
    static constexpr uint32_t kLayerTaunt = 2;
    static constexpr uint32_t kLayerPatrol = 3;
    static constexpr uint32_t kLayerCount = 4;

    enum Anim_e : uint32_t {
        ANIM_START,
        ANIM_INTERRUPTED_NO_POINT,
        ANIM_INTERRUPTED_SNEAK_ATTACK,
        ANIM_INTERRUPTED_SEEN,
        ANIM_EXAMINE,
        ANIM_EXAMINE_ABOVE,
        ANIM_AIM,
        ANIM_COUNT,
    };

    static constexpr uint32_t kMsgSquadAlerted = 0x4BA9BFF7;
    static constexpr uint32_t kMsgAllSearched = 0xF2264A23;
    static constexpr uint32_t kMsgResetAimSpeed = 0x1F0D2F2F;
    static constexpr uint32_t kMsgTauntTokenBack = 0x05EE9409;
    static constexpr uint32_t kMsgFocusPoint = 0x9DE5EA4E; // BXVector3
    static constexpr uint32_t kMsgTryTaunt = 0xD2272837;
    static constexpr uint32_t kMsgJoinSearch = 0x5E57A4C4;

    // Fields of the enemy's parameter block after the aim bone name: the
    // bounds of the starting duration, then the search and short search
    // durations by difficulty.
    static constexpr uint32_t kParamStartDurationMin = 0x1C;
    static constexpr uint32_t kParamStartDurationMax = 0x20;
    static constexpr uint32_t kParamSearchDuration = 0x24;
    static constexpr uint32_t kParamShortSearchDuration = 0x28;

    static constexpr float kfDefaultAimSpeed = 6.0f;
    static constexpr float kfPathLookAhead = 2.0f;
    static constexpr float kfArrivalDistanceSq = 4.0f;
    static constexpr float kfDropHeight = 2.5f;
    static constexpr float kfSpreadFactor = 1.243f;
    static constexpr float kfFocusDuration = 2.0f;
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

    EnemyAlert(PathfindingModule& pathfinding, VelocityObstacleAvoidance& avoidance);
    ~EnemyAlert() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void InvestigatePoint(const AlertPointData& point);
    void BeginPatrol();
    void EndAlert();
    uint8_t AskGraphForPath(float duration);
    // The owner's reset names the graph; the search patrol walks it too.
    void SetAlertGraph(GameObjHandle graph);
    // The web-rush reset of the search.
    void ResetSearchData();

    void EnterStartingAlert(uint32_t previous);
    void UpdateStartingAlert(float dt);
    void ExitStartingAlert(uint32_t next);
    void EnterAlertInterrupted(uint32_t previous);
    void UpdateAlertInterrupted(float dt);
    void ExitAlertInterrupted(uint32_t next);
    void EnterMovingToInvestigate(uint32_t previous);
    void UpdateMovingToInvestigate(float dt);
    void ExitMovingToInvestigate(uint32_t next);
    void EnterInvestigatingVictim(uint32_t previous);
    void UpdateInvestigatingVictim(float dt);
    void ExitInvestigatingVictim(uint32_t next);
    void EnterAiming(uint32_t previous);
    void UpdateAiming(float dt);
    void ExitAiming(uint32_t next);
    void UpdateTaunt(float dt);
    void EnterSearching(uint32_t previous);
    void UpdateSearching(float dt);
    void ExitSearching(uint32_t next);

    HumanPatrol mSearchPatrol;
    SearchRouteStandIn mSearchRoute;
    AnimTreeHelper mAnimHelper;
    NavigationHelper mNavigation;
    AimHelper mAim;
    AlertPointData mAlertPoint;
    bool mbPointDropped = false;
    GameObjHandle mhAlertGraph = kNoGameObjHandle;
    bool mbFirstActivation = true;
    bool mbTauntTimerRunning = false;
    bool mbHoldsTauntToken = false;
    uint32_t muiTauntTimer = 0;
    bool mbStartAnimPlaying = false;
    float mfStartDuration = 0.0f;
    float mfStateTimer = 0.0f;
    float mfSearchTimer = 0.0f;
    bool mbSearchMayEndEarly = false;
    uint32_t muiLastGraphNode = kNoNode;
    BXVector3 mvInvestigationPoint;
    BXVector3 mvNearestGraphNode;
    float mafAimAngles[2] = {};
    float mafAimTargetAngles[2] = {};
    float mfAimSpeed = kfDefaultAimSpeed;
    bool mbFollowingSpreadPath = false;
    StaticArray<BXVector3, AlertPathRequest::kMaxSpreadPoints> mSpreadPath;
    float mfSpreadPathTime = 0.0f;
    float mfSpreadPathDuration = 0.0f;
    ResourceHandle mahAnims[ANIM_COUNT];

private:
    BaseEnemy& Enemy() const;
    void SwitchToAlertTree();
    void ResetAlertPoint();
    void LookAtPoint(float dt);
    void PlayReaction(ResourceHandle anim, float speed);
    void DropPointToGround();
    bool JoinSearch();
    void TakeTauntToken();
    void GiveTauntTokenBack();
    uint32_t HandleTimer(void* data);
    float Param(uint32_t offset, float fallback) const;
    float SearchDuration(uint32_t offset) const;
    bool IsSearchPatrolRunning() const;
};
