// Walks its owner (the running logic object, which has a physics body and an
// animation tree) to a destination: straight, or along the path its
// pathfinding module finds, steering round other agents with its avoidance
// agent, turning at a limited rate, driving the body by its linear velocity,
// playing walk, stop, turn and jump animations and jumping across the
// special links of the path. Owners call NavigateTo once, UpdateMovement
// every update, pass their animation ends and messages on, and Stop when
// they leave; they set the public fields directly.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class PathfindingModule;
class VelocityObstacleAvoidance;
struct AnimCueEnd_MsgData;

class NavigationHelper {
public:
    // Posted to the owner itself when the path reaches a special link.
    static constexpr uint32_t kMsgStartJump = 0xA2711EA5;

    enum State_e : uint8_t {
        STATE_IDLE = 0,
        STATE_WAITING = 1,
        STATE_MOVING = 2,
        STATE_JUMPING = 3,
        STATE_FAILED = 4,
        STATE_ARRIVED = 5,
    };

    // The words of the anim set.
    enum Anim_e : uint32_t {
        ANIM_STOP = 0,
        ANIM_STOP_SECOND = 1,
        ANIM_WALK = 2,
        ANIM_WALK_SECOND = 3,
        ANIM_TURN_NEGATIVE = 4,
        ANIM_TURN_POSITIVE = 5,
        ANIM_JUMP_UP_START = 6,
        ANIM_JUMP_UP_LOOP = 7,
        ANIM_JUMP_UP_LAND = 8,
        ANIM_JUMP_DOWN_START = 9,
        ANIM_JUMP_DOWN_LOOP = 10,
        ANIM_JUMP_DOWN_LAND = 11,
        ANIM_MAIN_LAYER = 12,
        ANIM_SECOND_LAYER = 13,
        ANIM_COUNT = 14,
    };

    enum LookMode_e : uint8_t {
        LOOK_DESIRED = 0,
        LOOK_NONE = 1,
        LOOK_POINT = 2,
        LOOK_OBJECT = 3,
    };

    enum JumpDirection_e : uint8_t {
        JUMP_UP = 0,
        JUMP_DOWN = 1,
        JUMP_NONE = 2,
    };

    enum JumpPhase_e : uint8_t {
        JUMPPHASE_START = 0,
        JUMPPHASE_AIRBORNE = 1,
        JUMPPHASE_LANDING = 2,
        JUMPPHASE_DONE = 3,
    };

    static constexpr uint32_t kNoAnim = 0xFFFFFFFFu;
    // Horizontal distance (squared) under which a walk has arrived.
    static constexpr float kfArrivedDistanceSq = 0.25f;
    static constexpr float kfDefaultAcceleration = 500.0f;
    static constexpr float kfDefaultTurnRate = 12.566371f;
    static constexpr float kfDefaultNearRadiusSq = 1.0f;
    // An accelerating walk starts at once at this speed at least.
    static constexpr float kfMinAcceleratedSpeed = 0.8f;
    static constexpr uint32_t kAvoidancePhases = 4;
    // Jumps: vertical speed at least, speed along the jump, end distance
    // (squared) and the longest airborne time.
    static constexpr float kfJumpMinVerticalSpeed = 6.0f;
    static constexpr float kfJumpSpeed = 10.0f;
    static constexpr float kfJumpEndDistanceSq = 0.5625f;
    static constexpr float kfJumpMaxTime = 1.0f;

    NavigationHelper();

    void NavigateTo(const BXVector3& destination);
    void UpdateMovement(float dt);
    void Stop();
    // StartJump (1); anything else 0.
    uint32_t HandleMessageWhenActive(uint32_t id, void* data);
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data);
    void Rotate180(const BXVector3& target, float speed);

    void PlayMovementFinishedAnim();
    void PlayMovementInProgressAnim(float dt);
    void PlayAnim(ResourceHandle anim, uint32_t mode, uint8_t transition, float blend, float start, float speed,
                  float weight, uint32_t flags);

    bool IsJumping() const { return mucState == STATE_JUMPING; }
    // Moving or about to (waiting, moving, jumping).
    bool IsWalking() const
    {
        return mucState == STATE_WAITING || mucState == STATE_MOVING || mucState == STATE_JUMPING;
    }

    // Fields the owner sets directly.
    PathfindingModule* mpPathfinding = nullptr;
    VelocityObstacleAvoidance* mpAvoidance = nullptr;
    uint32_t mauiAnims[ANIM_COUNT];
    AnimTreeHelper mAnimTree;
    float mfTransitionTime;
    float mfStartOffsetMin;
    float mfStartOffsetMax;
    float mfPlaySpeedMin;
    float mfPlaySpeedMax;
    bool mbAnimsEnabled = false;
    MoveHelper mMoveHelper;
    bool mbAvoidanceEnabled = true;
    uint32_t muiAvoidancePhase;
    float mfUnused = 0.0f;
    uint8_t mucLookMode = LOOK_DESIRED;
    BXVector3 mLookAtPoint;
    GameObjHandle mhLookAtObject = kNoGameObjHandle;
    BXVector3 mMoveDirection;
    BXVector3 mDesired;
    float mfWantedSpeed = 0.0f;
    float mfAcceleration = kfDefaultAcceleration;
    BXVector3 mStopVector;
    uint8_t mucState = STATE_IDLE;
    BXVector3 mDestination;
    float mfTurnRate = kfDefaultTurnRate;
    bool mbNavigating = false;
    bool mbNearDestination = false;
    bool mbPaused = false;
    float mfNearRadiusSq = kfDefaultNearRadiusSq;
    BXVector3 mAvoidanceVelocity;
    BXVector3 mJumpTarget;
    uint8_t mucJumpDirection = JUMP_NONE;
    uint8_t mucJumpPhase = JUMPPHASE_DONE;
    float mfJumpTimer = 0.0f;

private:
    void AdvanceWithPathfinding(float dt, const BXVector3& position);
    void Advance(float dt, const BXVector3& position, const BXVector3& target);
    void UpdateMoveDirection(float dt, const BXVector3& position, const BXVector3& target);
    void UpdateVelocity(float dt, float currentSpeed, float wantedSpeed);
    void ComputeLookAtDirection();
    void StartJump(const BXVector3& position);
    void UpdateJump(float dt, const BXVector3& position);
    void EndJump(const BXVector3& position);
    // State 4 or 5: the stop anim plays and the body stops.
    void Halt(uint8_t state);
    // Distance over duration of the walk anim's move bone; 0 without one.
    float WalkAnimSpeed() const;
    // Plays a jump anim at the position, facing along the horizontal of facing.
    void PlayJumpAnim(ResourceHandle anim, const BXVector3& position, const BXVector3& facing);
    bool HasAnims() const { return mbAnimsEnabled && mauiAnims[ANIM_MAIN_LAYER] != kNoAnim; }
};
