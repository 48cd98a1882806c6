// One step of a soft body: prediction, contacts with rigid bodies' primitives,
// anchors, and the projection iterations.
#include <cfloat>
#include <cmath>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPlane.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSoftBody.h"

namespace {

// Collision-primitive flags read here.
constexpr uint32_t kPrimCollides = 0x1;
constexpr uint32_t kPrimOneSidedForMesh = 0x80;
// Body entity flag: soft bodies pass through.
constexpr uint32_t kEntityNoSoftBodies = 0x20000000;
// Below this squared length a direction is taken as none.
constexpr float kDegenerateSq = 1e-5f;
// Compared with the squared length of n ^ d, so a push direction nearly parallel to a capsule's
// axis counts as missing the cylinder wall.
constexpr float kParallelAxisSq = 1e-8f;
// A distance so large that the exit point falls far beyond the segment, which makes the clamp
// choose an end cap.
constexpr float kNoCylinderHit = 1e10f;
// Keeps the link projection finite for coincident particles.
constexpr float kLinkEpsilon = 0.0001f;
// Share of an anchor's position error corrected per iteration.
constexpr float kAnchorErrorShare = 0.7f;

// Treats v as a column, dotting each row with it; CrossMatrix is laid out for this convention.
BUVector3 Mul(const BUMatrix3& m, const BUVector3& v)
{
    return BUVector3(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                     m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                     m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z);
}

// Built so that Mul(CrossMatrix(r), v) equals r ^ v: r = (0,0,1) and v = (1,0,0) give (0,1,0).
BUMatrix3 CrossMatrix(const BUVector3& r)
{
    BUMatrix3 x;
    x.m[0][0] = 0.0f;
    x.m[0][1] = -r.z;
    x.m[0][2] = r.y;
    x.m[1][0] = r.z;
    x.m[1][1] = 0.0f;
    x.m[1][2] = -r.x;
    x.m[2][0] = -r.y;
    x.m[2][1] = r.x;
    x.m[2][2] = 0.0f;
    return x;
}

// Serves as the inverse inertia of something that cannot turn and as the impulse matrix of an
// anchor that cannot pull.
BUMatrix3 Zero3()
{
    BUMatrix3 zero;
    zero.SetIdentity();
    zero.Multiply(zero, 0.0f);
    return zero;
}

// A unit vector perpendicular to a, from the coordinate axis of a's smallest component.
BUVector3 Perpendicular(const BUVector3& a)
{
    // The axis of the smallest component is the one furthest from parallel to a, so something is
    // left after the projection is removed. For a = (1,2,2) the x axis gives (8,-2,-2)/9 before
    // scaling, and its dot product with a is 0.
    const float ax = std::fabs(a.x);
    const float ay = std::fabs(a.y);
    const float az = std::fabs(a.z);
    BUVector3 axis = ax <= ay && ax <= az ? BUVector3(1, 0, 0) : ay <= az ? BUVector3(0, 1, 0) : BUVector3(0, 0, 1);
    const float aa = a.LengthSq();
    // A zero vector has no direction to remove; the x axis is then returned as it is.
    if (aa > 0.0f)
        axis = axis - a * (axis.Dot(a) / aa);
    axis.SetLength(1.0f);
    return axis;
}

// The larger root s of |p + n s - centre| = R.
float SphereExitAlong(const BUVector3& p, const BUVector3& n, const BUVector3& centre, float R)
{
    // Solves nn s² + 2us + (|d|² - R²) = 0, so n need not be a unit vector but must not be zero.
    // With unit n, R = 2 and p lying 0.5 from the centre along n, u = 0.5, disc = 4 and s = 1.5. A
    // line that misses the sphere has a negative disc, taken as 0, which yields the point of
    // closest approach.
    const BUVector3 d = p - centre;
    const float nn = n.LengthSq();
    const float u = d.Dot(n);
    const float disc = u * u - nn * (d.LengthSq() - R * R);
    return (std::sqrt(std::fmax(disc, 0.0f)) - u) / nn;
}

// What the soft body reads of a body's owner.
PSPrimGroup* ObjectGroup(const GOGameObj* object)
{
    // A group in the outside state counts as none, so callers fall back to the object's body or
    // its matrix.
    PSPrimGroup* group = object != nullptr ? object->physicPrims : nullptr;
    return group != nullptr && group->GetActivationState() != PSBody::kStateOutside ? group : nullptr;
}

PSRigidBodyGO* ObjectBody(const GOGameObj* object)
{
    PSRigidBodyGO* body = object != nullptr ? object->physicBody : nullptr;
    return body != nullptr && body->mActivationState != PSBody::kStateOutside ? body : nullptr;
}

// The object's world matrix with the frame it hangs from.
BUMatrix ObjectMatrix(const GOGameObj& object)
{
    if (object.parentMatrix == nullptr)
        return object.worldMatrix;
    BUMatrix m;
    object.worldMatrix.Multiply(m, *object.parentMatrix);
    return m;
}

// The bone's position in the object's space; false without that bone.
bool BonePosition(const GOGameObj& object, uint32_t bone, BUVector3& out)
{
    // On failure out keeps its old value, so callers must test the result before using it.
    unsigned count = 0;
    const BUFrame* frames = PSColModelBC::ObjectFrames(&object, count);
    if (frames == nullptr || bone >= count)
        return false;
    out = frames[bone].mWorld.GetRow(BUMatrix::kTranslationRow);
    return true;
}

} // namespace

void PSSoftBody::ResetCollisions()
{
    // The same lock as in AddNewCollision, so emptying the list cannot interleave with an append.
    BUScopedLock lock(mCollisionCS);
    mRigidCollisions.SetCount(0);
}

void PSSoftBody::PredictMotion(float dt, float timeScale)
{
    mfTimeScale = timeScale;
    const unsigned count = mParticles.GetCount();
    // Rest lengths come from the positions as they stand now, so this has to run before the loop
    // below moves the particles. Whatever shape the body has when the flag is set becomes its rest
    // shape.
    if (mbLinksDirty) {
        // A stiffness of 0 or less would make every coefficient infinite or NaN.
        const float stiffness = mfLinkStiffness > 0.0f ? mfLinkStiffness : FLT_MIN;
        for (unsigned i = 0; i < mLinks.GetCount(); ++i) {
            SBSpringLink& link = mLinks[i];
            const SBSpringParticle& a = mParticles[link.particleA];
            const SBSpringParticle& b = mParticles[link.particleB];
            link.restLengthSq = (b.position - a.position).LengthSq();
            // A stiffer link gets a smaller coefficient and thus a larger correction in
            // SolveLinks: two inverse masses of 1 with stiffness 0.5 give 4.
            link.coefficient = (a.inverseMass + b.inverseMass) / stiffness;
        }
        mbLinksDirty = 0;
    }
    mfStepTime = dt;
    // Infinite for a dt of 0; SolveConstraints then returns before UpdateVelocities would read it.
    mfInverseStepTime = 1.0f / dt;
    mfThreeStepTimes = 3.0f * dt;
    mfStepRadius = mfParticleRadius;
    mfQuarterRadius = mfParticleRadius * 0.25f;
    const BUVector3 gravityStep = mGravity * dt;
    // A wind removed by game code blows no more.
    const PSWind* wind =
        muiWind != kNoWind && gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetWindMgr().GetWind(muiWind) : nullptr;
    for (unsigned i = 0; i < count; ++i) {
        SBSpringParticle& p = mParticles[i];
        // Gravity is an acceleration and is added without regard to mass, so pinned particles need
        // this test. Wind goes through force, which their inverse mass of 0 cancels.
        if (p.inverseMass > 0.0f)
            p.velocity += gravityStep;
        if (wind != nullptr)
            p.force += wind->GetWindVector();
        // Must be stored before the position moves: SolveAnchors and UpdateVelocities measure the
        // step's displacement from it.
        p.previous = p.position;
        p.velocity += p.force * (p.inverseMass * dt);
        // Uses the velocity just updated. A pinned particle gains no speed here but still travels
        // with the velocity it already has.
        p.position += p.velocity * dt;
        p.force = BUVector3(0.0f, 0.0f, 0.0f);
        p.flags &= static_cast<uint16_t>(~SBSpringParticle::kFlagStepped);
    }
    // Both calls follow the loop so that they work on the predicted positions, not those of the
    // previous step.
    GrowBoxFromParticles();
    UpdateAabbAndEnvCache();
}

void PSSoftBody::CheckRigidCollision(PSRigidBody* body)
{
    // Contacts are sought at the particles' current positions, so for a step this belongs after
    // PredictMotion and before SolveConstraints.
    if (body == nullptr || (body->muiEntityFlags & kEntityNoSoftBodies) || body->mpColModel == nullptr)
        return;
    PSColModelBC& model = *body->mpColModel;
    for (unsigned k = 0; k < model.GetCount(); ++k) {
        PSObjColPrim* prim = model.GetPrim(k);
        // The first mask must share a bit with the soft body's flags and the second must share
        // none with its disabled ones. A collisionMask of 0x6 meets flags of 0x2, but a groupMask
        // of 0x4 against disabled flags of 0x4 still rejects the primitive.
        if (!(prim->primFlags & kPrimCollides) || !(prim->collisionMask & muiObjCollisionFlags) ||
            (prim->groupMask & muiDisableCollisionFlags) || prim->shape == nullptr)
            continue;
        for (unsigned i = 0; i < mParticles.GetCount(); ++i) {
            // SolveRigidBodiesCollision does not weight its push by inverse mass, so this test is
            // what keeps pinned particles from being shifted by contacts.
            if (mParticles[i].inverseMass > 0.0f)
                CollideParticle(body, prim, i);
        }
    }
}

void PSSoftBody::CollideParticle(PSRigidBody* body, PSObjColPrim* prim, unsigned i)
{
    BUVector3 normal;
    float distance;
    if (PrimDistance(*prim, mParticles[i].position, mfParticleRadius, normal, distance))
        CreateNewCollision(body, i, normal, distance, prim, mfParticleRadius);
}

// True when p is within m of the primitive. The normal then points towards the particle's way out,
// and distance is the gap left after the margin, zero or negative, so p - normal * distance rests
// at the margin. A particle 0.3 above a plane with m = 0.5 gets -0.2 and is raised to 0.5. Use the
// outputs only on true; the plane case writes them on false as well.
bool PSSoftBody::PrimDistance(const PSObjColPrim& prim, const BUVector3& p, float m, BUVector3& normal,
                              float& distance) const
{
    const PSShape& shape = *prim.shape;
    switch (shape.GetKind()) {
    case COLPRIM_PLANE: {
        const auto& plane = static_cast<const PSColPlane&>(shape);
        // The plane is a half-space: a particle at any depth behind it is in contact and is
        // brought back to the front.
        const float h = plane.normal.Dot(p) + plane.distance;
        normal = plane.normal;
        distance = h - m;
        return h <= m;
    }
    case COLPRIM_SPHERE: {
        const BUVector3 d = p - shape.worldTransform.GetRow(BUMatrix::kTranslationRow);
        const float reach = shape.boundingRadius + m;
        const float dd = d.LengthSq();
        if (dd > reach * reach)
            return false;
        const float length = std::sqrt(dd);
        // At the centre there is no direction to divide out, so the particle leaves upwards.
        normal = dd < kDegenerateSq ? BUVector3(0.0f, 1.0f, 0.0f) : d * (1.0f / length);
        distance = length - reach;
        return true;
    }
    case COLPRIM_SWEPT_SPHERE: {
        const auto& capsule = static_cast<const PSColSweptSphere&>(shape);
        const BUVector3 c = shape.worldTransform.GetRow(BUMatrix::kTranslationRow);
        const BUVector3& a = capsule.halfAxis;
        const float aa = a.LengthSq();
        // The axis runs from c - a to c + a, so t lies between -1 and 1. With c at the origin, a =
        // (0,2,0) and p = (1,3,0), t = 6/4 is cut to 1 and d = (1,1,0). An axis of zero length
        // leaves t at 0, which makes the shape a sphere.
        float t = aa > 0.0f ? (p - c).Dot(a) / aa : 0.0f;
        t = std::fmax(-1.0f, std::fmin(1.0f, t));
        const BUVector3 d = p - (c + a * t);
        const float reach = capsule.radius + m;
        const float dd = d.LengthSq();
        if (dd > reach * reach)
            return false;
        const float length = std::sqrt(dd);
        // On the axis itself any sideways direction is equally short, so one perpendicular to it
        // is taken.
        normal = dd < kDegenerateSq ? Perpendicular(a) : d * (1.0f / length);
        distance = length - reach;
        return true;
    }
    case COLPRIM_BOX: {
        const auto& box = static_cast<const PSColBox&>(shape);
        BUVector3 q;
        box.GetInvWorldTransform().TransformPoint(q, p);
        float* qs[3] = {&q.x, &q.y, &q.z};
        const float e[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
        int largest = 0;
        float largestExcess = -FLT_MAX;
        float sum = 0.0f;
        float side = 1.0f;
        for (int k = 0; k < 3; ++k) {
            // Signed distance beyond the pair of faces on this axis, negative between them. The
            // largest one and its side are recorded before the coordinate is clamped, since they
            // identify the nearest face if the particle turns out to be inside.
            const float excess = std::fabs(*qs[k]) - e[k];
            if (excess > largestExcess) {
                largestExcess = excess;
                largest = k;
                side = *qs[k] < 0.0f ? -1.0f : 1.0f;
            }
            if (excess <= 0.0f)
                continue;
            *qs[k] = *qs[k] < 0.0f ? -e[k] : e[k];
            // Squares add up over the axes outside the box, and the test can stop early because
            // the sum only grows. Excesses of 0.3 and 0.4 give 0.25, a distance of 0.5, which
            // touches with m = 0.6 and leaves -0.1.
            sum += excess * excess;
            if (sum > m * m)
                return false;
        }
        // Inside or exactly on a face, no nearest point gives a direction, so the particle leaves
        // through the closest face. With half extents of 1 and q = (0.9,0.2,0), the excesses -0.1,
        // -0.8 and -1 choose +x, at distance -0.1 - m.
        if (sum == 0.0f) {
            normal = box.worldTransform.GetRow(largest) * side;
            normal.SetLength(1.0f);
            distance = largestExcess - m;
            return true;
        }
        BUVector3 nearest;
        box.worldTransform.TransformPoint(nearest, q);
        const float length = std::sqrt(sum);
        normal = (p - nearest) * (1.0f / length);
        distance = length - m;
        return true;
    }
    default:
        return false;
    }
}

void PSSoftBody::CreateNewCollision(PSRigidBody* body, unsigned particle, const BUVector3& normal, float distance,
                                    PSObjColPrim* prim, float margin)
{
    // A body with the soft body's own owner counts as immovable. Without an owner it is never
    // taken as the same.
    const bool sameOwner = body->mpOwner != nullptr && body->mpOwner == GetOwner();
    const float bodyInverseMass = sameOwner ? 0.0f : body->mfInverseMass;
    if (!(bodyInverseMass + mParticles[particle].inverseMass > 0.0f))
        return;
    SBRigidCollision collision;
    collision.particle = particle;
    collision.body = body;
    // The solve reads the shape through this pointer later, so the primitive must stay alive until
    // the list is emptied.
    collision.prim = prim;
    collision.margin = margin;
    collision.normal = normal;
    collision.distance = distance;
    AddNewCollision(collision);
    PSChangeActivationState(*body, kStateActive, true);
}

void PSSoftBody::AddNewCollision(const SBRigidCollision& collision)
{
    BUScopedLock lock(mCollisionCS);
    PSArrayAppend(mRigidCollisions, collision);
}

BUMatrix3 PSSoftBody::MassMatrix(float imb, const BUMatrix3& inertia, const BUVector3& r)
{
    // Gives the velocity change at lever r per unit of impulse there: imb on the diagonal plus the
    // turning part, -X I X. The inertia passed in is the inverse one. With an identity inertia and
    // r = (0,0,1) the result is diag(imb + 1, imb + 1, imb), as an impulse along the lever turns
    // nothing.
    const BUMatrix3 x = CrossMatrix(r);
    BUMatrix3 xi;
    x.Multiply(xi, inertia);
    BUMatrix3 xix;
    xi.Multiply(xix, x);
    BUMatrix3 out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out.m[row][column] = (row == column ? imb : 0.0f) - xix.m[row][column];
    return out;
}

bool PSSoftBody::ImpulseMatrix(float dt, float ima, float imb, const BUMatrix3& inertia, const BUVector3& r,
                               BUMatrix3& out)
{
    // The particle has no lever of its own, so its inverse mass only adds to the diagonal. The
    // inverse then turns a wanted displacement into an impulse once divided by dt.
    BUMatrix3 k = MassMatrix(imb, inertia, r);
    for (int axis = 0; axis < 3; ++axis)
        k.m[axis][axis] += ima;
    BUMatrix3 inverse;
    k.Invert(inverse);
    // No real inverse is all zeros, so that result is read as singular. The zero matrix returned
    // matters because PrepareAnchors ignores the bool: such an anchor simply gives no impulse.
    bool singular = true;
    for (int row = 0; row < 3 && singular; ++row)
        for (int column = 0; column < 3 && singular; ++column)
            singular = inverse.m[row][column] == 0.0f;
    if (singular) {
        out = Zero3();
        return false;
    }
    inverse.Multiply(out, 1.0f / dt);
    return true;
}

float PSSoftBody::TestParticleSweptSphereCollisionUsingNormal(const BUVector3& p, float m, const BUVector3& c,
                                                              const BUVector3& a, float r, const BUVector3& n) const
{
    // Returns the negated distance along n to the capsule's surface, so the caller's p - n *
    // distance moves the particle outwards.
    const BUVector3 start = c - a;
    const BUVector3 d = a * 2.0f;
    const float R = r + m;
    const float dd = d.LengthSq();
    // Crossing with the axis drops the part along it, which reduces the problem to an endless
    // cylinder: a quadratic in s with coefficients w, 2b and cc.
    const BUVector3 nd = n ^ d;
    const BUVector3 pd = (p - start) ^ d;
    const float w = nd.LengthSq();
    float s = kNoCylinderHit;
    if (w >= kParallelAxisSq) {
        const float b = nd.Dot(pd);
        const float cc = pd.LengthSq() - R * R * dd;
        s = (std::sqrt(std::fmax(b * b - w * cc, 0.0f)) - b) / w;
    }
    // Where the exit point falls along the segment. Within 0 to 1 the clamp changes nothing and
    // the wall's answer stands; beyond that the sphere at the nearer end decides. With c at the
    // origin, a = (0,1,0), R = 0.5, p at the centre and n = (1,0,0), s is 0.5, raw is 0.5 and the
    // result is -0.5.
    const float raw = dd > 0.0f ? (p + n * s - start).Dot(d) / dd : 0.0f;
    const float t = std::fmax(0.0f, std::fmin(1.0f, raw));
    if (t == raw)
        return -s;
    return -SphereExitAlong(p, n, start + d * t, R);
}

namespace {

// The anchored primitive of the object's group, when the anchor names one
// the group still has.
PSRigidBodyPrim* AnchorPrim(const SBAnchor& anchor, const PSPrimGroup* group)
{
    return group != nullptr && anchor.prim < group->GetCount() ? group->GetPrim(anchor.prim) : nullptr;
}

} // namespace

PSRigidBody* PSSoftBody::AnchorBody(const SBAnchor& anchor)
{
    // The named primitive of the group takes precedence over the object's single body. Null means
    // the anchor follows the object's matrix and nothing receives an impulse.
    if (PSRigidBodyPrim* prim = AnchorPrim(anchor, ObjectGroup(anchor.object)))
        return prim;
    return ObjectBody(anchor.object);
}

BUVector3 PSSoftBody::AnchorLever(const SBAnchor& anchor, const PSRigidBody* body) const
{
    // The world-space arm from the body's position to the anchored point, which must agree with
    // AnchorWorldPoint. The anchor's object must not be null.
    const GOGameObj& object = *anchor.object;
    if (body != nullptr && body->mKind == PSRigidBody::kKindGroupPrim)
        return body->mWorld.RotateVector(anchor.offset);
    BUVector3 bone;
    const bool hasBone = anchor.bone != SBAnchor::kNoBone && BonePosition(object, anchor.bone, bone);
    // Without a body PrepareAnchors passes no inertia and SolveAnchors no velocity, so this lever
    // does not influence the result.
    if (body == nullptr)
        return ObjectMatrix(object).RotateVector(hasBone ? bone : anchor.offset);
    if (hasBone) {
        BUVector3 world;
        object.worldMatrix.TransformPoint(world, bone);
        return world - body->GetPosition();
    }
    if (IsDetached())
        return ObjectMatrix(object).RotateVector(anchor.offset);
    // The offset is measured from the object's origin while the body turns about its centre of
    // mass. An offset of (0,2,0) with the centre at (0,0.5,0) leaves an arm of 1.5.
    BUVector3 centre;
    body->FetchCenterOfMassLocal(centre);
    return body->mWorld.RotateVector(anchor.offset - centre);
}

void PSSoftBody::PrepareAnchors()
{
    // Runs once per step, so levers and matrices stay fixed through the iterations while
    // AnchorWorldPoint is read anew in each.
    const float dt = mfStepTime;
    for (unsigned i = 0; i < mAnchors.GetCount(); ++i) {
        SBAnchor& anchor = mAnchors[i];
        const float im = mParticles[anchor.particle].inverseMass;
        PSRigidBody* body = AnchorBody(anchor);
        anchor.lever = AnchorLever(anchor, body);
        anchor.particleFactor = dt * im;
        // A one-way anchor drags the particle without feeling it, so the body enters the matrix as
        // if its mass were infinite.
        const bool pulls = body != nullptr && !(anchor.flags & SBAnchor::kFlagOneWay);
        if (pulls)
            ImpulseMatrix(dt, im, body->mfInverseMass, body->mInvWorldInertia, anchor.lever, anchor.impulseMatrix);
        else
            ImpulseMatrix(dt, im, 0.0f, Zero3(), anchor.lever, anchor.impulseMatrix);
        // Unlike a new contact, the anchor leaves the sleep timer running.
        if (body != nullptr)
            PSChangeActivationState(*body, kStateActive, false);
    }
}

BUVector3 PSSoftBody::AnchorWorldPoint(const SBAnchor& anchor) const
{
    const GOGameObj& object = *anchor.object;
    // When detached, the group is used whatever its activation state, and the single body below is
    // ignored in favour of the object's matrix.
    const PSPrimGroup* group = IsDetached() ? object.physicPrims : ObjectGroup(&object);
    BUVector3 w;
    if (const PSRigidBodyPrim* prim = AnchorPrim(anchor, group)) {
        prim->mWorld.TransformPoint(w, anchor.offset);
        return w;
    }
    const PSRigidBodyGO* body = IsDetached() ? nullptr : ObjectBody(&object);
    BUVector3 bone;
    if (anchor.bone != SBAnchor::kNoBone && BonePosition(object, anchor.bone, bone)) {
        (body != nullptr ? object.worldMatrix : ObjectMatrix(object)).TransformPoint(w, bone);
        return w;
    }
    if (body != nullptr) {
        BUVector3 centre;
        body->FetchCenterOfMassLocal(centre);
        return body->GetPosition() + body->mWorld.RotateVector(anchor.offset - centre);
    }
    ObjectMatrix(object).TransformPoint(w, anchor.offset);
    return w;
}

void PSSoftBody::SolveAnchors(float)
{
    const float dt = mfStepTime;
    for (unsigned i = 0; i < mAnchors.GetCount(); ++i) {
        const SBAnchor& anchor = mAnchors[i];
        SBSpringParticle& p = mParticles[anchor.particle];
        const BUVector3 w = AnchorWorldPoint(anchor);
        // A detached soft body follows its anchors exactly: the particle is placed on the point,
        // even if pinned, and no impulse goes back.
        if (IsDetached()) {
            p.position = w;
            continue;
        }
        PSRigidBody* body = AnchorBody(anchor);
        BUVector3 va(0.0f, 0.0f, 0.0f);
        if (body != nullptr) {
            // Velocity times dt, since the anchor is solved in displacements over the step, like
            // the particle's own motion.
            va = body->GetVelocityInLocalPoint(anchor.lever) * dt;
            const PSRigidBodyGO* own = anchor.object->physicBody;
            if (own != nullptr && !(own->muiPhysicFlags & PSCollisionWorld::kPhysicOwnTimeFactor))
                va *= mfTimeScale;
        }
        // What the particle still lacks: the body's motion minus its own since the step began,
        // plus a share of the gap. On the first pass, with both at rest and a gap of 0.1, that is
        // 0.07.
        const BUVector3 vr = va - (p.position - p.previous) + (w - p.position) * kAnchorErrorShare;
        const BUVector3 impulse = Mul(anchor.impulseMatrix, vr);
        // The factor is dt times the inverse mass, which cancels the 1 / dt in the matrix. Against
        // an immovable body the particle moves by all of vr; against a free one of equal mass,
        // with no lever, by half.
        p.position += impulse * anchor.particleFactor;
        if (body != nullptr && !(anchor.flags & SBAnchor::kFlagOneWay) && body->mActivationState != kStateOutside)
            body->ApplyBodyWorldImpulse(-impulse, anchor.lever);
    }
}

void PSSoftBody::SolveRigidBodiesCollision(float)
{
    for (unsigned i = 0; i < mRigidCollisions.GetCount(); ++i) {
        const SBRigidCollision& collision = mRigidCollisions[i];
        SBSpringParticle& p = mParticles[collision.particle];
        const PSObjColPrim& prim = *collision.prim;
        BUVector3 normal;
        float distance;
        // Anchors, links and earlier contacts have moved the particle since detection, so the
        // contact is measured again and skipped while it is apart.
        if (!PrimDistance(prim, p.position, collision.margin, normal, distance))
            continue;
        const CMColPrimTypes_e kind = prim.shape->GetKind();
        // A shape normal opposing the mesh's own means the particle would be pushed out on the
        // wrong side of the surface; the mesh normal is used instead.
        const bool oneSided = mType == SB_SPRINGSYSTEM_MESH && (prim.primFlags & kPrimOneSidedForMesh) &&
                              kind != COLPRIM_PLANE && normal.Dot(p.normal) < 0.0f;
        if (oneSided) {
            normal = p.normal;
            const BUVector3 c = prim.shape->worldTransform.GetRow(BUMatrix::kTranslationRow);
            if (kind == COLPRIM_SPHERE) {
                distance = -SphereExitAlong(p.position, normal, c, prim.shape->boundingRadius + collision.margin);
            } else if (kind == COLPRIM_SWEPT_SPHERE) {
                const auto& capsule = static_cast<const PSColSweptSphere&>(*prim.shape);
                distance = TestParticleSweptSphereCollisionUsingNormal(p.position, collision.margin, c,
                                                                       capsule.halfAxis, capsule.radius, normal);
            }
        }
        // The whole penetration is removed at once from the particle; the rigid body receives no
        // impulse here.
        p.position -= normal * distance;
    }
}

// Links between two pinned particles cannot move and are passed over.
void PSSoftBody::SolveLinks()
{
    for (unsigned i = 0; i < mLinks.GetCount(); ++i) {
        const SBSpringLink& link = mLinks[i];
        SBSpringParticle& a = mParticles[link.particleA];
        SBSpringParticle& b = mParticles[link.particleB];
        if (a.inverseMass + b.inverseMass == 0.0f)
            continue;
        // Works on squared lengths, so no root is needed, and a stretched link gets a negative k
        // that draws the ends together. With rest length 1, length 1.1 and coefficient 2 for
        // inverse masses of 1, k is about -0.0475 and the new length about 0.9955. Each link sees
        // the moves of those before it, so their order affects the result.
        const BUVector3 d = b.position - a.position;
        const float l = d.LengthSq();
        const float k = (link.restLengthSq - l) / (kLinkEpsilon + link.coefficient * (link.restLengthSq + l));
        a.position -= d * (k * a.inverseMass);
        b.position += d * (k * b.inverseMass);
    }
}

void PSSoftBody::UpdateVelocities()
{
    // Velocity is rebuilt from the distance covered, so every correction by anchors, contacts and
    // links becomes speed. A move of 0.02 in 0.02 s with damping 0.1 gives 0.9.
    const float f = mfInverseStepTime * (1.0f - mfDamping);
    const bool undampedFall = (muiCreationFlags & kFlagUndampedFall) != 0;
    for (unsigned i = 0; i < mParticles.GetCount(); ++i) {
        SBSpringParticle& p = mParticles[i];
        const BUVector3 moved = p.position - p.previous;
        p.velocity = moved * f;
        // Only the vertical part escapes damping, and only when not rising; sideways motion is
        // still damped.
        if (undampedFall && moved.y <= 0.0f)
            p.velocity.y = moved.y * mfInverseStepTime;
        p.force = BUVector3(0.0f, 0.0f, 0.0f);
    }
}

void PSSoftBody::SolveConstraints()
{
    // Written as a negation so that a NaN step is refused too.
    if (!(mfStepTime > 0.0f))
        return;
    PrepareAnchors();
    const float iterations = static_cast<float>(muiIterations);
    // Links come last, so they may pull particles back into contact until the next pass. With zero
    // iterations nothing is projected and no division takes place, but velocities are still
    // updated.
    for (uint32_t i = 0; i < muiIterations; ++i) {
        SolveAnchors(static_cast<float>(i) / iterations);
        SolveRigidBodiesCollision(static_cast<float>(i) / iterations);
        SolveLinks();
    }
    UpdateVelocities();
}
