/*
 * Turns one group's joints and contacts into rows, then relaxes them with repeated clamped
 * impulses until a pass changes nothing or the budget runs out. Each movable body gets a temporary
 * entry that collects velocity changes, while the rows take the body's own velocity into their
 * right-hand sides. Joints are set up before contacts, because joint setup clears the entries that
 * contact setup then warm-starts. Afterwards the contact impulses return to their points and the
 * velocities to the bodies, and the entries and ids are dropped, so one solver handles one group
 * at a time.
 */
#include "Engine/Physic/PSConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSColMath.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSConstraintInfo.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSortedManifold.h"

namespace {

// Iteration budgets of groups without joints, by contact tally 0..4.
constexpr unsigned kSmallGroupIterations[] = {5, 1, 3, 5, 5};
// Last valid index of the table above; a larger tally gets the solver's full iteration count
// instead.
constexpr unsigned kSmallGroupTallyLimit = 4;

const BUMatrix3& ZeroInertia()
{
    // Static, because RowSide keeps a reference to the matrix it is given; a local would be gone
    // by the time a row used it.
    static const BUMatrix3 zero = {};
    return zero;
}

} // namespace

// The row's view of a body: its inverse mass and inertia, or none when the
// row treats it as fixed.
struct PSConstraintSolver::RowSide {
    // A fixed side loses its inverse mass and inertia but keeps its velocity, so a row against a
    // moving fixed body still sees that motion. A null body stands still and has an angular factor
    // of 1.
    RowSide(const PSRigidBody* body, float solverInverseMass, bool fixed)
        : inverseMass(fixed ? 0.0f : solverInverseMass),
          inverseInertia(fixed || body == nullptr ? ZeroInertia() : body->mInvWorldInertia),
          angularFactor(body != nullptr ? body->mfAngularFactor : 1.0f),
          linearVelocity(body != nullptr ? body->mLinearVelocity : BUVector3(0.0f, 0.0f, 0.0f)),
          angularVelocity(body != nullptr ? body->mAngularVelocity : BUVector3(0.0f, 0.0f, 0.0f))
    {
    }
    BUVector3 AngularComponent(const BUVector3& angularPart) const
    {
        // The change in angular velocity that one unit of impulse on the row causes, scaled by the
        // body's angular factor.
        return Times(inverseInertia, angularPart) * angularFactor;
    }
    // r is the arm from the body's position to the point, in world axes; the cross product adds
    // the part that comes from spin.
    BUVector3 VelocityAt(const BUVector3& r) const { return linearVelocity + (angularVelocity ^ r); }

    float inverseMass;
    // Refers to the body's own matrix or to the static zero, so a RowSide must not outlive its
    // body.
    const BUMatrix3& inverseInertia;
    float angularFactor;
    BUVector3 linearVelocity;
    BUVector3 angularVelocity;
};

namespace {

// The limit grows with mass, since it divides by the inverse mass. Zero inverse mass gives 0
// rather than a division by zero, so in a pair the movable side's limit wins the std::max.
float MaxImpulseOf(const PSSolverBody& body)
{
    return body.inverseMass != 0.0f ? PSSolverBody::kMaxImpulsePerMass / body.inverseMass : 0.0f;
}

float LargerTimeFactor(const PSRigidBody* a, const PSRigidBody* b)
{
    // A null side counts as 0, so the other body's factor decides.
    const float ka = a != nullptr ? a->mfTimeFactor : 0.0f;
    const float kb = b != nullptr ? b->mfTimeFactor : 0.0f;
    return std::max(ka, kb);
}

// Adds delta to the accumulated impulse within [lower, upper] and gives the
// delta actually added. Selects rather than branches: whether a row clamps
// changes from pass to pass, and mispredicted branches were a cost.
float AccumulateClamped(float& accumulated, float delta, float lower, float upper)
{
    // The total is clamped, not the step, so a later pass can take back what an earlier one gave.
    // With 2 accumulated, delta -3 and range [0, 10], the sum -1 clamps to 0 and the added part is
    // -2.
    const float sum = accumulated + delta;
    const float clamped = lower > sum ? lower : (sum > upper ? upper : sum);
    // An unclamped row returns delta itself, which spares it the rounding of subtracting the old
    // total from the new one.
    const float added = clamped != sum ? clamped - accumulated : delta;
    accumulated = clamped;
    return added;
}

// Gives an empty array room for count elements.
template <class T>
void Reserve(BUArray<T>& array, unsigned count)
{
    // Counting up and back to zero grows the storage and leaves no items. It would discard
    // existing rows, hence the need for an empty array.
    if (array.GetCapacity() < count) {
        array.SetCount(count);
        array.SetCount(0);
    }
}

} // namespace

// Velocity change of each body per unit of impulse; B gets the opposite direction. Axis and
// inverse masses must be final before this runs, so joints call it only after they have filled
// their rows.
void PSConstraintSolver::SetLinearComponents(PSSolverConstraint& row)
{
    row.linearComponentA = row.axis * row.inverseMassA;
    row.linearComponentB = -row.axis * row.inverseMassB;
}

float PSConstraintSolver::RowVelocity(const PSSolverConstraint& row, const RowSide& a, const RowSide& b)
{
    // B's linear term is subtracted because its linear Jacobian is the negated axis, whereas
    // angularPartB already carries its own sign and is added.
    return row.axis.Dot(a.linearVelocity) + row.angularPartA.Dot(a.angularVelocity) - row.axis.Dot(b.linearVelocity) +
           row.angularPartB.Dot(b.angularVelocity);
}

PSConstraintSolver::PSConstraintSolver() = default;

void PSConstraintSolver::SolveGroup(PSSortedManifold* manifolds, unsigned manifoldCount, PSConstraint** constraints,
                                    unsigned constraintCount, float step)
{
    contactTally = 0;
    InitGroup(manifolds, manifoldCount, constraints, constraintCount, step);
    muiLastIterations = IterateOnGroup();
    // Kept on the manifold point so that AddContactRows can warm-start from it if the point is
    // still there at the next solve.
    for (unsigned i = 0; i < mContactRows.GetCount(); ++i)
        mContactRows[i].point->appliedImpulse = mContactRows[i].appliedImpulse;
    // Entry 0 is the shared fixed body and has nothing to write back. Entries with zero inverse
    // mass are skipped as well, so infinite-mass bodies keep their velocity.
    for (unsigned i = 1; i < mSolverBodies.GetCount(); ++i) {
        PSSolverBody& body = mSolverBodies[i];
        if (body.inverseMass == 0.0f)
            continue;
        if (splitImpulse)
            body.WriteBackVelocity(step);
        else
            body.WriteBackVelocity();
    }
    EndGroup();
}

void PSConstraintSolver::EndGroup()
{
    // A body met again by a later group of the same step must get a new
    // entry there, not an index into this group's emptied array.
    for (unsigned i = 1; i < mSolverBodies.GetCount(); ++i) {
        if (mSolverBodies[i].body != nullptr)
            mSolverBodies[i].body->miSolverBodyId = PSBody::kNoSolverBody;
    }
    // Only now may the entries go: the loop above needs them to find the bodies whose ids it
    // resets.
    mJointRows.SetCount(0);
    mContactRows.SetCount(0);
    mFrictionRows.SetCount(0);
    mSolverBodies.SetCount(0);
}

void PSConstraintSolver::InitGroup(PSSortedManifold* manifolds, unsigned manifoldCount, PSConstraint** constraints,
                                   unsigned constraintCount, float step)
{
    // Index 0 must exist before any body is looked up, since null, static and ownerless bodies all
    // map to it. Real bodies are therefore numbered from 1.
    mSolverBodies.SetCount(1);
    std::memset(static_cast<void*>(&mSolverBodies[0]), 0, sizeof(PSSolverBody));
    mSolverBodies[0].angularFactor = 1.0f;
    // Joints must come first: InitConstraints zeroes the velocity changes of the entries it
    // touches, which would wipe the warm-start impulses that InitManifolds applies.
    InitConstraints(constraints, constraintCount, step);
    InitManifolds(manifolds, manifoldCount, step);
}

// Gives the body's index in the group, adding an entry at the first request. Later requests find
// the id stored on the body, so all rows touching one body share one entry and see each other's
// impulses.
int16_t PSConstraintSolver::GetSolverBodyId(PSRigidBody* body)
{
    if (body == nullptr)
        return kFixedSolverBody;
    if (body->miSolverBodyId >= 0) {
        BU_ASSERT(static_cast<unsigned>(body->miSolverBodyId) < mSolverBodies.GetCount(), "stale solver body id");
        return static_cast<int16_t>(body->miSolverBodyId);
    }
    if (body->mpOwner == nullptr || body->IsStatic())
        return kFixedSolverBody;
    const unsigned index = mSolverBodies.GetCount();
    PSSolverBody entry;
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.angularFactor = 1.0f;
    // An infinite-mass body still gets its own entry, but with the zero inverse mass left by the
    // memset, so it does not respond to impulses.
    if ((body->muiPhysicFlags & PSRigidBody::kPhysicInfiniteMass) == 0) {
        entry.inverseMass = body->mfInverseMass;
        entry.body = body;
        entry.angularFactor = body->mfAngularFactor;
        entry.maxImpulse = MaxImpulseOf(entry);
    }
    // Row indices are 16-bit, so a body beyond 32767, or one whose entry cannot be stored, falls
    // back to the fixed entry and gets no id.
    if (index > INT16_MAX || !PSArrayAppend(mSolverBodies, entry))
        return kFixedSolverBody;
    // A fixed entry names its body too, only so that the body's id can be
    // forgotten after the group; it is never written back (inverse mass 0).
    mSolverBodies[index].body = body;
    body->miSolverBodyId = static_cast<int>(index);
    return static_cast<int16_t>(index);
}

void PSConstraintSolver::InitConstraints(PSConstraint** constraints, unsigned count, float step)
{
    // If the counts or, further down, the rows cannot be allocated, the group goes on without
    // joint rows and its contacts are still solved.
    mJointRowCounts.SetCount(count);
    if (mJointRowCounts.GetCount() != count)
        return;
    unsigned total = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Asked once per joint and before GetConstraintInfo: a hinge measures its angle and limit
        // error in this call, and its row count depends on them.
        mJointRowCounts[i] = constraints[i]->GetNbConstraintRows();
        total += mJointRowCounts[i];
    }
    // Sized in full before any row is filled, so the pointers handed to the joints stay valid.
    // Each joint owns a contiguous block: a 5-row hinge followed by a 3-row ball joint takes rows
    // 0-4 and 5-7 of 8.
    mJointRows.SetCount(total);
    if (mJointRows.GetCount() != total)
        return;
    unsigned first = 0;
    for (unsigned i = 0; i < count; ++i) {
        PSConstraint& joint = *constraints[i];
        const unsigned rowCount = mJointRowCounts[i];
        if (rowCount == 0)
            continue;
        PSRigidBody* bodyA = joint.GetBodyA();
        PSRigidBody* bodyB = joint.GetBodyB();
        const int16_t a = GetSolverBodyId(bodyA);
        const int16_t b = GetSolverBodyId(bodyB);
        PSSolverConstraint* rows = &mJointRows[first];
        std::memset(static_cast<void*>(rows), 0, sizeof(PSSolverConstraint) * rowCount);
        // Set before the joint is asked, so that it only has to write the limits it cares about.
        for (unsigned r = 0; r < rowCount; ++r) {
            rows[r].lowerLimit = -PSConstraint::kUnbounded;
            rows[r].upperLimit = PSConstraint::kUnbounded;
            rows[r].solverBodyA = a;
            rows[r].solverBodyB = b;
            rows[r].inverseMassA = BodyOf(a).inverseMass;
            rows[r].inverseMassB = BodyOf(b).inverseMass;
        }
        BodyOf(a).deltaLinearVelocity = BodyOf(a).deltaAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        BodyOf(b).deltaLinearVelocity = BodyOf(b).deltaAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        PSConstraintInfo info;
        // Equals timeFactor / step: a step of 1/60 with factor 1 gives 60, and the error reduction
        // of 0.2 then makes a positional error of 0.1 ask for a speed of 1.2.
        info.fps = 1.0f / (step / LargerTimeFactor(bodyA, bodyB));
        info.erp = PSConstraintInfo::kErrorReduction;
        info.rows = rows;
        joint.GetConstraintInfo(&info);

        const float maxImpulse = std::max(MaxImpulseOf(BodyOf(a)), MaxImpulseOf(BodyOf(b)));
        // The rows of one joint share their inverse masses, so the first row speaks for all of
        // them. A side with zero inverse mass also loses its inertia.
        const RowSide sideA(bodyA, rows[0].inverseMassA, rows[0].inverseMassA == 0.0f);
        const RowSide sideB(bodyB, rows[0].inverseMassB, rows[0].inverseMassB == 0.0f);
        for (unsigned r = 0; r < rowCount; ++r) {
            PSSolverConstraint& row = rows[r];
            row.upperLimit = maxImpulse;
            row.angularComponentA = sideA.AngularComponent(row.angularPartA);
            row.angularComponentB = sideB.AngularComponent(row.angularPartB);
            SetLinearComponents(row);
            const float denominator = row.angularPartA.Dot(Times(sideA.inverseInertia, row.angularPartA)) +
                                      row.angularPartB.Dot(Times(sideB.inverseInertia, row.angularPartB)) +
                                      row.axis.LengthSq() * (row.inverseMassA + row.inverseMassB);
            // Two fixed sides: nothing to move, so the row asks nothing.
            row.inverseEffectiveMass = denominator > 0.0f ? 1.0f / denominator : 0.0f;
            // The joint wrote a target velocity; this turns it into the impulse still needed. With
            // effective mass 2, target 3 and present velocity 1, rhs becomes 2 * 3 - 2 * 1 = 4.
            row.rhs = row.inverseEffectiveMass * row.rhs - row.inverseEffectiveMass * RowVelocity(row, sideA, sideB);
            // Joints start each solve from zero; unlike contacts they are not warm-started.
            row.appliedImpulse = 0.0f;
        }
        first += rowCount;
    }
}

void PSConstraintSolver::InitManifolds(PSSortedManifold* manifolds, unsigned count, float step)
{
    // Room for a row and a friction row per point at once, rather than
    // growing a step at a time through a large island.
    unsigned points = 0;
    // An upper bound, since points beyond the contact limit and skipped manifolds add no rows.
    for (unsigned i = 0; i < count; ++i)
        points += manifolds[i].manifold->GetNumContacts();
    Reserve(mContactRows, points);
    Reserve(mFrictionRows, points);
    for (unsigned i = 0; i < count; ++i) {
        PSManifold& manifold = *manifolds[i].manifold;
        PSRigidBody* bodyA = manifold.GetBody0();
        PSRigidBody* bodyB = manifold.GetBody1();
        if (bodyA->IsStatic() && bodyB->IsStatic())
            continue;
        if (manifold.GetNumContacts() == 0)
            continue;
        const int16_t a = GetSolverBodyId(bodyA);
        const int16_t b = GetSolverBodyId(bodyB);
        unsigned fixedFlags = 0;
        // A nonzero result from either body drops the manifold for this step; when A gives one, B
        // is not called at all.
        if (bodyA->RigidBodyCollisionUpdate(&manifold, step, fixedFlags) != 0 ||
            bodyB->RigidBodyCollisionUpdate(&manifold, step, fixedFlags) != 0)
            continue;
        // The pair's limit is that of its heavier movable body. It is computed from inverse
        // masses, not from the stored limits, so a heavy body's limit reaches its direct partners
        // but does not spread along a chain of contacts.
        const float maxImpulse = std::max(MaxImpulseOf(BodyOf(a)), MaxImpulseOf(BodyOf(b)));
        BodyOf(a).maxImpulse = std::max(BodyOf(a).maxImpulse, maxImpulse);
        if (b != kFixedSolverBody)
            BodyOf(b).maxImpulse = std::max(BodyOf(b).maxImpulse, maxImpulse);
        // With A fixed and B without an owner, neither side could respond to a row, so the pair is
        // handled as fully fixed.
        if ((fixedFlags & kFixedA) && bodyB->mpOwner == nullptr)
            fixedFlags |= kFixedB;
        if ((fixedFlags & (kFixedA | kFixedB)) == (kFixedA | kFixedB))
            StopAlongContact(manifold);
        else
            AddContactRows(manifold, fixedFlags, maxImpulse, step);
    }
}

void PSConstraintSolver::StopAlongContact(const PSManifold& manifold)
{
    PSRigidBody* bodyA = manifold.GetBody0();
    PSRigidBody* bodyB = manifold.GetBody1();
    // A's third world axis is the direction used to choose the one contact whose normal serves for
    // the whole manifold.
    const BUVector3 up = bodyA->mWorld.GetRow(2);
    const BUVector3 n = manifold.GetContactPoint(manifold.GetBestContactPoint(up)).normal;
    const float alongA = bodyA->mLinearVelocity.Dot(n);
    // The normal points towards A, so a negative speed means A is moving into B. At -2 that part
    // is removed; at +3 A is already leaving and keeps its speed. B is tested with the opposite
    // sign.
    if (alongA < kChangeThreshold)
        bodyA->mLinearVelocity -= n * alongA;
    if (bodyB->mpOwner == nullptr)
        return;
    const float alongB = bodyB->mLinearVelocity.Dot(n);
    if (alongB > kChangeThreshold)
        bodyB->mLinearVelocity -= n * alongB;
}

void PSConstraintSolver::AddContactRows(const PSManifold& manifold, unsigned fixedFlags, float maxImpulse, float step)
{
    PSRigidBody* bodyA = manifold.GetBody0();
    PSRigidBody* bodyB = manifold.GetBody1();
    const int16_t a = GetSolverBodyId(bodyA);
    const int16_t b = GetSolverBodyId(bodyB);
    // Fixed for this manifold only: the row gets no inverse mass or inertia on that side, while
    // the body's entry can still move through its other rows.
    const bool fixedA = (fixedFlags & kFixedA) || (bodyA->muiPhysicFlags & PSRigidBody::kPhysicInfiniteMass);
    const bool fixedB = (fixedFlags & kFixedB) || (bodyB->muiPhysicFlags & PSRigidBody::kPhysicInfiniteMass);
    const RowSide sideA(bodyA, BodyOf(a).inverseMass, fixedA);
    const RowSide sideB(bodyB, BodyOf(b).inverseMass, fixedB);
    const BUVector3 positionA = bodyA->GetPosition();
    const BUVector3 positionB = bodyB->GetPosition();
    const float timeFactor = LargerTimeFactor(bodyA, bodyB);
    const uint32_t pointCount = manifold.GetNumContacts();

    for (uint32_t i = 0; i < pointCount; ++i) {
        PSManifoldPoint& point = manifold.GetContactPoint(i);
        if (point.distance > manifold.GetContactLimit())
            continue;
        // Adds the manifold's whole point count for each accepted point, so one two-point manifold
        // reaches 4 and two one-point manifolds reach 2. In a group without joints this picks 5
        // and 3 iterations.
        contactTally += pointCount;
        const BUVector3& n = point.normal;
        const BUVector3 rA = point.worldPointA - positionA;
        const BUVector3 rB = point.worldPointB - positionB;

        PSSolverConstraint row;
        // The zeroes matter: lowerLimit 0 lets a contact push but never pull, and penetrationRhs 0
        // keeps the row out of the split pass unless it is set below.
        std::memset(static_cast<void*>(&row), 0, sizeof row);
        row.solverBodyA = a;
        row.solverBodyB = b;
        row.inverseMassA = sideA.inverseMass;
        row.inverseMassB = sideB.inverseMass;
        row.point = &point;
        row.axis = n;
        row.angularPartA = rA ^ n;
        row.angularPartB = rB ^ -n;
        row.angularComponentA = sideA.AngularComponent(row.angularPartA);
        row.angularComponentB = sideB.AngularComponent(row.angularPartB);
        SetLinearComponents(row);
        const float denominator = n.Dot(row.angularComponentA ^ rA) + sideA.inverseMass +
                                  (-n).Dot(row.angularComponentB ^ rB) + sideB.inverseMass;
        // Neither side can move, so there is no effective mass to invert and the point gets no
        // row.
        if (denominator == 0.0f)
            continue;
        row.inverseEffectiveMass = 1.0f / denominator;

        const BUVector3 relative = sideA.VelocityAt(rA) - sideB.VelocityAt(rB);
        const float approach = n.Dot(relative);
        row.friction = point.combinedFriction;
        // Only approaching bodies bounce: an approach of -3 with restitution 0.5 asks for a
        // separating speed of 1.5, while a separating pair is clamped to 0. Older points get none,
        // so resting contacts do not keep hopping.
        const float restitution =
            point.lifeTime <= kRestitutionLifetime ? std::max(-approach * point.combinedRestitution, 0.0f) : 0.0f;

        // Starting from most of the previous impulse lets the passes converge sooner. It goes into
        // the entries at once, because Resolve measures later corrections against their velocity
        // changes.
        row.appliedImpulse = point.appliedImpulse * kWarmStartFactor;
        BodyOf(a).ApplyImpulse(row.linearComponentA, row.angularComponentA, row.appliedImpulse);
        BodyOf(b).ApplyImpulse(row.linearComponentB, row.angularComponentB, row.appliedImpulse);

        // Uses the bodies' own velocities, without the warm start just applied; Resolve subtracts
        // that part through the entries, so it is not counted twice.
        const float velocityError = row.inverseEffectiveMass * (restitution - RowVelocity(row, sideA, sideB));
        // A depth of 0.05 at step 1/60 and factor 1 asks for 0.05 * 0.2 * 60 = 0.6 of separating
        // speed. A positive distance turns the term negative, letting the bodies close part of the
        // gap.
        const float penetration = row.inverseEffectiveMass * -(point.distance * kPenetrationReduction / (step / timeFactor));
        if (splitImpulse && point.distance < -kSplitPenetrationAllowance) {
            row.rhs = velocityError;
            row.penetrationRhs = penetration;
        } else {
            row.rhs = velocityError + penetration;
        }
        row.upperLimit = maxImpulse;
        // Index the friction row will take if it is appended below; it is reset to -1 when that
        // fails.
        row.linkedRow = static_cast<int32_t>(mFrictionRows.GetCount());
        const int32_t contactRow = static_cast<int32_t>(mContactRows.GetCount());
        if (!PSArrayAppend(mContactRows, row))
            return;

        // What is left of the relative velocity without its normal part is the sliding direction,
        // so a single friction row can oppose it. With almost no sliding it cannot be normalised
        // reliably, and PlaneSpace supplies a direction from the normal.
        point.lateralFrictionDir1 = relative - n * approach;
        if (point.lateralFrictionDir1.LengthSq() < kMinFrictionDirectionSq)
            PSPhysicMgr::PlaneSpace(n, point.lateralFrictionDir1, point.lateralFrictionDir2);
        else
            point.lateralFrictionDir1.SetLength(1.0f);
        if (!AddFrictionConstraint(point.lateralFrictionDir1, a, b, contactRow, point, rA, rB, sideA, sideB))
            mContactRows[static_cast<unsigned>(contactRow)].linkedRow = -1;
    }
}

bool PSConstraintSolver::AddFrictionConstraint(const BUVector3& direction, int16_t a, int16_t b, int32_t contactRow,
                                               const PSManifoldPoint& point, const BUVector3& rA, const BUVector3& rB,
                                               const RowSide& sideA, const RowSide& sideB)
{
    PSSolverConstraint row;
    // Filled with ones rather than zeroes, so each field the solver reads has to be assigned
    // below; a forgotten float would read as NaN.
    std::memset(static_cast<void*>(&row), 0xFF, sizeof row);
    row.axis = direction;
    row.solverBodyA = a;
    row.solverBodyB = b;
    row.inverseMassA = sideA.inverseMass;
    row.inverseMassB = sideB.inverseMass;
    row.linkedRow = contactRow;
    row.point = nullptr;
    row.friction = point.combinedFriction;
    row.appliedImpulse = 0.0f;
    row.appliedPushImpulse = 0.0f;
    row.penetrationRhs = 0.0f;
    row.angularPartA = rA ^ direction;
    row.angularPartB = rB ^ -direction;
    row.angularComponentA = sideA.AngularComponent(row.angularPartA);
    row.angularComponentB = sideB.AngularComponent(row.angularPartB);
    SetLinearComponents(row);
    const float denominator = direction.Dot(row.angularComponentA ^ rA) + sideA.inverseMass +
                              (-direction).Dot(row.angularComponentB ^ rB) + sideB.inverseMass;
    row.inverseEffectiveMass = denominator != 0.0f ? 1.0f / denominator : 0.0f;
    // Aims for zero sliding speed: velocity 2 along the direction with effective mass 0.5 gives
    // -1.
    row.rhs = -row.inverseEffectiveMass * RowVelocity(row, sideA, sideB);
    row.cfm = 0.0f;
    // Starting values only; IterateOnGroup replaces both limits from the contact's current impulse
    // before it resolves the row.
    row.lowerLimit = 0.0f;
    row.upperLimit = kFrictionUpperLimit;
    return PSArrayAppend(mFrictionRows, row);
}

// Each pass runs joints, then contacts, then friction, so friction is bounded by normal impulses
// from the same pass. The return value is the budget, even when the loop settles and stops early.
unsigned PSConstraintSolver::IterateOnGroup()
{
    if (mJointRows.GetCount() == 0 && mContactRows.GetCount() == 0)
        return 0;
    unsigned budget = iterations;
    if (mJointRows.GetCount() == 0)
        budget = contactTally > kSmallGroupTallyLimit ? iterations : kSmallGroupIterations[contactTally];
    // The arrays do not change while the rows are solved: their items are
    // read once, not after every row's writes.
    PSSolverBody* const bodies = mSolverBodies.GetItems();
    PSSolverConstraint* const jointRows = mJointRows.GetItems();
    PSSolverConstraint* const contactRows = mContactRows.GetItems();
    PSSolverConstraint* const frictionRows = mFrictionRows.GetItems();
    const unsigned jointCount = mJointRows.GetCount();
    const unsigned contactCount = mContactRows.GetCount();
    const unsigned frictionCount = mFrictionRows.GetCount();
    for (unsigned pass = 0; pass < budget; ++pass) {
        bool changed = false;
        for (unsigned i = 0; i < jointCount; ++i) {
            PSSolverConstraint& row = jointRows[i];
            // The |= makes the call for every row; a short-circuiting || would skip the remaining
            // rows once one had changed.
            changed |= ResolveSingleConstraintGeneric(bodies[row.solverBodyA], bodies[row.solverBodyB], row);
        }
        for (unsigned i = 0; i < contactCount; ++i) {
            PSSolverConstraint& row = contactRows[i];
            changed |= ResolveSingleConstraintRowLowerLimit(bodies[row.solverBodyA], bodies[row.solverBodyB], row);
        }
        for (unsigned i = 0; i < frictionCount; ++i) {
            PSSolverConstraint& row = frictionRows[i];
            const float normalImpulse = contactRows[row.linkedRow].appliedImpulse;
            if (normalImpulse <= 0.0f)
                continue;
            // The friction cone for this pass: friction 0.5 with normal impulse 4 allows -2 to 2.
            // A contact that is not pushing gives no grip and is skipped above.
            row.lowerLimit = -row.friction * normalImpulse;
            row.upperLimit = row.friction * normalImpulse;
            changed |= ResolveSingleConstraintGeneric(bodies[row.solverBodyA], bodies[row.solverBodyB], row);
        }
        if (!changed)
            break;
    }
    // A separate loop with its own early exit: it works on push and turn velocities alone, so
    // recovering depth adds nothing to the velocity changes solved above.
    if (splitImpulse && budget > 0) {
        for (unsigned pass = 0; pass < budget; ++pass) {
            bool changed = false;
            for (unsigned i = 0; i < contactCount; ++i) {
                PSSolverConstraint& row = contactRows[i];
                changed |= ResolveSplitImpulse(bodies[row.solverBodyA], bodies[row.solverBodyB], row);
            }
            if (!changed)
                break;
        }
    }
    return budget;
}

bool PSConstraintSolver::Resolve(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row, float lower, float upper)
{
    // rhs holds the impulse needed at the start, and the velocity changes made since are taken
    // off. With rhs 4, effective mass 2 and a change of 1.5 along the row, 4 - 3 leaves 1 to
    // apply.
    float delta = row.rhs - row.appliedImpulse * row.cfm -
                  row.inverseEffectiveMass *
                      (row.axis.Dot(a.deltaLinearVelocity) + row.angularPartA.Dot(a.deltaAngularVelocity)) -
                  row.inverseEffectiveMass *
                      ((-row.axis).Dot(b.deltaLinearVelocity) + row.angularPartB.Dot(b.deltaAngularVelocity));
    delta = AccumulateClamped(row.appliedImpulse, delta, lower, upper);
    // Tests the row's inverse mass, not the entry's, so a side fixed for this manifold alone is
    // left untouched.
    if (row.inverseMassA > 0.0f)
        a.ApplyImpulse(row.linearComponentA, row.angularComponentA, delta);
    if (row.inverseMassB > 0.0f)
        b.ApplyImpulse(row.linearComponentB, row.angularComponentB, delta);
    return Changed(row, delta);
}

bool PSConstraintSolver::Changed(const PSSolverConstraint& row, float delta)
{
    const float size = std::fabs(delta);
    // Measures the linear velocity change only: delta 0.001 counts as settled at inverse mass 0.05
    // (0.00005) but not at 0.5 (0.0005). The single | evaluates both sides without a branch.
    return (size * row.inverseMassA > kChangeThreshold) | (size * row.inverseMassB > kChangeThreshold);
}

bool PSConstraintSolver::ResolveSingleConstraintGeneric(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row)
{
    return Resolve(a, b, row, row.lowerLimit, row.upperLimit);
}

bool PSConstraintSolver::ResolveSingleConstraintRowLowerLimit(PSSolverBody& a, PSSolverBody& b,
                                                              PSSolverConstraint& row)
{
    // The upper bound comes from the entries, which may have been raised by manifolds set up after
    // this row.
    return Resolve(a, b, row, row.lowerLimit, std::max(a.maxImpulse, b.maxImpulse));
}

bool PSConstraintSolver::ResolveSplitImpulse(PSSolverBody& a, PSSolverBody& b, PSSolverConstraint& row)
{
    // Zero marks a contact whose depth, if any, is handled by its velocity row.
    if (row.penetrationRhs == 0.0f)
        return false;
    float delta = row.penetrationRhs - row.appliedPushImpulse * row.cfm -
                  row.inverseEffectiveMass * (row.axis.Dot(a.pushVelocity) + row.angularPartA.Dot(a.turnVelocity)) -
                  row.inverseEffectiveMass * ((-row.axis).Dot(b.pushVelocity) + row.angularPartB.Dot(b.turnVelocity));
    // Has its own accumulator, so the push impulse never enters the appliedImpulse that is saved
    // for warm starting.
    delta = AccumulateClamped(row.appliedPushImpulse, delta, row.lowerLimit, std::max(a.maxImpulse, b.maxImpulse));
    // No test for fixed sides is needed: their inverse mass and angular component are zero, so
    // these additions change nothing.
    a.pushVelocity = a.pushVelocity + row.axis * (row.inverseMassA * delta);
    a.turnVelocity = a.turnVelocity + row.angularComponentA * delta;
    b.pushVelocity = b.pushVelocity - row.axis * (row.inverseMassB * delta);
    b.turnVelocity = b.turnVelocity + row.angularComponentB * delta;
    return Changed(row, delta);
}
