// Sequential-impulse solver of one island: contact rows with a bounded
// non-negative normal impulse, one friction row per contact clamped by it,
// and the joints' rows; penetration is resolved apart in push and turn
// velocities (split impulses) that only move the bodies.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "Engine/Physic/PSSolverBody.h"
#include "Engine/Physic/PSSolverConstraint.h"

class PSConstraint;
class PSManifold;
class PSManifoldPoint;
class PSRigidBody;
struct PSSortedManifold;

class PSConstraintSolver {
public:
    static constexpr unsigned kRowCapacity = 128;
    static constexpr unsigned kRowGrowth = 64;
    static constexpr unsigned kBodyCapacity = 512;
    static constexpr unsigned kBodyGrowth = 64;
    static constexpr uint32_t kDefaultIterations = 10;
    static constexpr int16_t kFixedSolverBody = 0;
    // A row whose impulse moved a body by less than this has settled.
    static constexpr float kChangeThreshold = 0.0001f;
    static constexpr float kWarmStartFactor = 0.85f;
    static constexpr float kPenetrationReduction = 0.2f;
    // Penetration up to this depth is recovered by the velocity row; only
    // deeper contacts go to the split push. A push that restarts from zero
    // every step cannot hold a tall stack's shallow resting contacts, and
    // the stack sinks and topples.
    static constexpr float kSplitPenetrationAllowance = 0.04f;
    // Points younger than this many steps still bounce.
    static constexpr uint32_t kRestitutionLifetime = 2;
    static constexpr float kMinFrictionDirectionSq = 1e-7f;
    static constexpr float kFrictionUpperLimit = 1e10f;

    // Bits of the collision-update flag word: the side counts as fixed.
    static constexpr unsigned kFixedA = 0x1;
    static constexpr unsigned kFixedB = 0x2;

    PSConstraintSolver();
    PSConstraintSolver(const PSConstraintSolver&) = delete;
    PSConstraintSolver& operator=(const PSConstraintSolver&) = delete;

    // Solves one island's contacts and joints over step and writes the
    // velocities (and split-impulse moves) back into its bodies.
    void SolveGroup(PSSortedManifold* manifolds, unsigned manifoldCount, PSConstraint** constraints,
                    unsigned constraintCount, float step);

    uint32_t iterations = kDefaultIterations;
    uint8_t splitImpulse = 1;
    uint32_t contactTally = 0;

    // The iteration budget the last SolveGroup had (0 when it had no rows).
    unsigned GetLastIterationCount() const { return muiLastIterations; }

protected:
    void InitGroup(PSSortedManifold* manifolds, unsigned manifoldCount, PSConstraint** constraints,
                   unsigned constraintCount, float step);
    void InitConstraints(PSConstraint** constraints, unsigned count, float step);
    void InitManifolds(PSSortedManifold* manifolds, unsigned count, float step);
    int16_t GetSolverBodyId(PSRigidBody* body);
    struct RowSide;
    // False when the row cannot be had.
    bool AddFrictionConstraint(const BUVector3& direction, int16_t a, int16_t b, int32_t contactRow,
                               const PSManifoldPoint& point, const BUVector3& rA, const BUVector3& rB,
                               const RowSide& sideA, const RowSide& sideB);
    // The iteration budget of the group.
    unsigned IterateOnGroup();
    bool ResolveSingleConstraintGeneric(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row);
    bool ResolveSingleConstraintRowLowerLimit(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row);
    bool ResolveSplitImpulse(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row);
    // Forgets the bodies' entries and empties the arrays (to their initial room).
    void EndGroup();

    PSSolverBody& BodyOf(int16_t index) { return mSolverBodies[static_cast<unsigned>(index)]; }

    // Emptied after each group but keeping their room, so that a step of
    // many groups does not allocate for each.
    BUArray<PSSolverConstraint> mJointRows{kRowCapacity, kRowGrowth, false};
    BUArray<PSSolverConstraint> mContactRows{kRowCapacity, kRowGrowth, false};
    BUArray<PSSolverConstraint> mFrictionRows{kRowCapacity, kRowGrowth, false};
    BUArray<PSSolverBody> mSolverBodies{kBodyCapacity, kBodyGrowth, false};
    // Each joint's row count of the group being prepared.
    BUArray<unsigned> mJointRowCounts{kRowCapacity, kRowGrowth, false};

private:
    void AddContactRows(const PSManifold& manifold, unsigned fixedFlags, float maxImpulse, float step);
    // A manifold whose both sides are fixed for this step: no rows; the
    // bodies lose their velocity into each other along the contact.
    static void StopAlongContact(const PSManifold& manifold);
    // Row resolution: delta = clamp of applied + the row's correction to
    // [lower, upper], applied to both bodies; true when it moved either.
    static bool Resolve(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row, float lower, float upper);
    static bool Changed(const PSSolverConstraint& row, float delta);
    // Fills the row's linear components from its axis and inverse masses.
    static void SetLinearComponents(PSSolverConstraint& row);
    // The row's relative velocity along its Jacobian.
    static float RowVelocity(const PSSolverConstraint& row, const RowSide& a, const RowSide& b);

    unsigned muiLastIterations = 0;
};
