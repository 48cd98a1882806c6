// A joint between two rigid bodies, or between a body and the world (body
// B is then the physics world's static body). Each step the solver asks how
// many rows it needs and lets it fill them; the island build decides
// whether it takes part (active) and the owner switches it (enabled).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

class PSRigidBody;
struct PSConstraintInfo;
struct PSSolverConstraint;

class PSConstraint {
public:
    enum PSConstraintType_e : uint8_t { kTypeHinge = 0, kTypePointToPoint = 1, kTypeCone = 2 };

    static constexpr uint16_t kNoIslandTag = 0xffff;
    // The rows' "no bound" value.
    static constexpr float kUnbounded = 3.4028235e38f;
    static constexpr float kDefaultDrawSize = 1.0f;

    // A null B stands for the world.
    PSConstraint(PSConstraintType_e type, PSRigidBody* a, PSRigidBody* b);
    virtual ~PSConstraint() = default;
    PSConstraint(const PSConstraint&) = delete;
    PSConstraint& operator=(const PSConstraint&) = delete;

    virtual unsigned GetNbConstraintRows() = 0;
    virtual void GetConstraintInfo(PSConstraintInfo* info) = 0;
    // Where the joint holds each body, in the body's frame.
    virtual BUVector3 GetPivotA() const = 0;
    virtual BUVector3 GetPivotB() const = 0;

    // 0xffff when the joint is switched off or left out this step, else the
    // island of body A.
    uint16_t GetIslandTag() const;

    // How much of a motor's speed v over a step of time factor t may still
    // be used before pos leaves [lower, upper]: 1 without a limit, 0 on a
    // locked joint or with no speed.
    static float GetMotorFactor(float pos, float lower, float upper, float v, float t);

    // The physics world's static body, or null without a world.
    static PSRigidBody* WorldBody();

    PSConstraintType_e GetType() const { return mType; }
    PSRigidBody* GetBodyA() const { return mpBodyA; }
    PSRigidBody* GetBodyB() const { return mpBodyB; }

    PSConstraintType_e mType;
    PSRigidBody* mpBodyA;
    PSRigidBody* mpBodyB;
    // Set by the island build every step.
    uint16_t muiActive = 0;
    // Set by the owner.
    uint16_t muiEnabled = 1;
    // When the joint joined its world (a count the world keeps): the order
    // of joints within an island.
    uint32_t muiWorldOrder = 0;
    bool mbDrawEnabled = false;
    float mfDrawSize = kDefaultDrawSize;

protected:
    // The world matrix of a body; the identity for the world (null).
    static BUMatrix BodyWorld(const PSRigidBody* body);
    static BUVector3 BodyAngularVelocity(const PSRigidBody* body);
    // Three rows (one per world axis) that bring the two world points
    // posA + rA and posB + rB together; k scales the error.
    static void SetPointRows(PSSolverConstraint* rows, float k, const BUVector3& rA, const BUVector3& rB,
                             const BUVector3& posA, const BUVector3& posB);
};
