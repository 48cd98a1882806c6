// Utilities behind the physics requests of game code: collision triangles
// made from boxes and from three points.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSRayIntersectResults.h"

#include <cstdint>

class BUAABB;
class BUMatrix;
class GOGameObj;
class PSRigidBody;
class PSRigidBodyPrim;
class PSObjColPrim;
class PSEnvColPrim;
class PSEnvColPrimInstances;
class PSEnvColTriangle;
class PSColSphere;
class PSShape;
struct PSEnvColMaterial;
struct PSEnvColTriangleData;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct PSRayIntersectionOut;
struct TestArcCircleCollisionIn;

class PSRequestUtils {
public:
    // The object a request names: the running logic's object for the
    // current-logic handle, none for the query-result handle, else the
    // handle table's (not killed).
    static GOGameObj* ResolveRequester(uint32_t handle);
    // Tells object of one triangle a notifying ray met (kMsgRayTriangleHit
    // with a PSRayIntersectionOut): the hit as out recorded it, the
    // triangle's material and map, and the ray's request and user words.
    static void NotifyTriangleHit(GOGameObj& object, const PSRayIntersectIn& ray, const PSRayIntersectOut& out,
                                  float fraction, const PSEnvColMaterial* material, PSEnvColTriangle* triangle);
    static constexpr unsigned kMsgRayTriangleHit = 132;
    static constexpr unsigned kBoxCorners = 8;
    // The triangles of a box's six faces.
    static constexpr unsigned kBoxTriangles = 12;

    // Writes the faces of a box, or of a hull's local box, placed by the
    // shape's world matrix as triangles with the given material; two per
    // face while two slots remain. The number written (0 for other shapes).
    // The matrix is not used.
    static unsigned ConvertToTriangles(const PSShape* shape, PSEnvColMaterial* material, const BUMatrix* matrix,
                                       PSEnvColTriangle* triangles, unsigned capacity);
    // The same from a box's eight corners, corner i being +x for bit 0, +y
    // for bit 1 and +z for bit 2.
    static unsigned ConvertCornersToTriangles(const BUVector3 (&corners)[kBoxCorners], PSEnvColMaterial* material,
                                              PSEnvColTriangle* triangles, unsigned capacity);
    // Vertices a, b, c with their plane (normal (a - b) x (a - c)) and the outward edge planes.
    static void ComputePrimFromPoints(PSEnvColTriangle* triangle, const BUVector3& a, const BUVector3& b,
                                      const BUVector3& c);
    // The arc against the triangle a b c: where the triangle crosses the arc's
    // plane, within the sector, the point nearest the arc's centre. True when
    // it is no farther than best, which it then replaces with contact.
    static bool TestArcVsTriangle(const TestArcCircleCollisionIn& arc, const BUVector3& a, const BUVector3& b,
                                  const BUVector3& c, float& best, BUVector3& contact);
    // The ray (without radius) against one collision triangle: a hit nearer
    // than fraction lowers it, fills out and gives the triangle's material,
    // the triangle and its stored normal. Disabled materials, materials
    // outside the ray's mask and back faces (unless two-sided) are passed over.
    static bool CheckRayIntersectionNoRadius(PSEnvColTriangle& triangle, const PSRayIntersectIn& ray,
                                             PSRayIntersectOut& out, float& fraction, PSEnvColMaterial*& material,
                                             PSEnvColTriangle*& triangleOut, BUVector3& normal);
    // The same for the ray's sphere (ray.sphereShape, placed at the start)
    // swept along the ray; a ray without its sphere hits nothing.
    static bool CheckRayIntersectionWithRadius(PSEnvColTriangle& triangle, const PSRayIntersectIn& ray,
                                               PSRayIntersectOut& out, float& fraction, PSEnvColMaterial*& material,
                                               PSEnvColTriangle*& triangleOut, BUVector3& normal);
    // The fields every environment hit writes: no primitive index, the
    // material's collision flags, no material index and no map yet.
    static void WriteEnvHit(PSRayIntersectOut& out, const PSEnvColMaterial& material);
    // The ray's own sphere: its radius, placed at the ray's start.
    static void PlaceRaySphere(PSColSphere& sphere, const PSRayIntersectIn& ray);
    // The ray against placed primitives and against the primitives of
    // instances (each through a copy placed by the instance's transform).
    // A hit has no triangle; with the first-contact flag the first hit ends it.
    static bool CheckRayIntersectionEnvColPrim(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                               PSEnvColPrim* const* prims, uint32_t primCount,
                                               PSEnvColPrimInstances* const* instances, uint32_t instanceCount,
                                               float& fraction, PSEnvColMaterial*& material, BUVector3& normal);
    // True when the sphere touches the triangle: its plane within r, then
    // the edge plane the centre lies farthest beyond (none: the centre
    // projects inside), whose edge must come within r.
    static bool SphereTouchesTriangle(const PSEnvColTriangleData& triangle, const BUVector3& centre, float r);
    // True when the material takes part in a query with this mask.
    static bool MaterialPasses(const PSEnvColMaterial* material, uint32_t mask);

    // The arc against each triangle, passing over those whose normal's y
    // lies strictly between the arc's skip limits; true when any replaced best.
    static bool TestArcVsTriangles(const TestArcCircleCollisionIn& arc, const PSEnvColTriangle* triangles,
                                   unsigned count, float& best, BUVector3& contact);

    // A filed ray answered: tested with the requester's body, then told to
    // the requester (kMsgDelayedRayAnswer with a PSDelayedRayAnswer). An
    // unresolved requester, or the query-result handle, gets nothing.
    static void ExecuteDelayedRaycast(PSRayIntersectIn& ray);
    // The answer record of a ray: out's hit, the result code, and the ray's
    // request number and user words.
    static void FillRayResult(PSRayIntersectionOut& record, const PSRayIntersectIn& ray, const PSRayIntersectOut& out,
                              uint8_t result);
    // Sweeps the body's key primitive from from to its target (to, else
    // where the primitive is now) so that a fast body cannot pass through
    // the world; delta gets the move. Short moves are not swept with
    // checkMotion unless the body penetrates or always sweeps; lenient
    // sweeps a thinner sphere. The result code of the sweep.
    static RayIntersectResults_e TestKeyPhysics(PSRigidBody* body, bool lenient, bool checkMotion, BUVector3& delta,
                                                PSRayIntersectOut& out, const BUVector3& from, const BUVector3* to);
    // The box of a triangle's three vertices.
    static void GetAABB(const PSEnvColTriangle& triangle, BUVector3& min, BUVector3& max);
    // The box of the two points grown by radius on every side.
    static void FillRaycastVolume(BUAABB& box, const BUVector3& from, const BUVector3& to, float radius);
    static void QuickSetActivationState(PSRigidBody* body, PSBody::ActivationState state);

    // Quick edits of a body from game code. Those that change motion wake
    // the body (a body that never sleeps or is outside the simulation stays
    // as it is); the velocity setters only for a velocity above kWakeSpeedSq.
    static constexpr float kWakeSpeedSq = 0.0001f;
    // The body's physic flag: its local centre of mass was given, not computed.
    static constexpr uint32_t kPhysicUserCenterOfMass = 0x2000000;
    // The mass, or 0 for an infinite or unset one.
    static float QuickGetMass(const PSRigidBody* body);
    // Shares the mass out among the body's primitives; the body gets it.
    static void QuickSetMass(PSRigidBody* body, float mass);
    static void QuickApplyForce(PSRigidBody* body, const BUVector3& force);
    static void QuickApplyTorque(PSRigidBody* body, const BUVector3& torque);
    static void QuickSetLinearVelocity(PSRigidBody* body, const BUVector3& velocity);
    static void QuickSetAngularVelocity(PSRigidBody* body, const BUVector3& velocity);
    // A point becomes the body's local centre of mass; none gives the
    // computed centre back.
    static void QuickSetCenterOfMass(PSRigidBody* body, const BUVector3* point);
    // A local impulse turns with the body first. The point is an offset from
    // the centre of mass: a local one turns with the body, any other first
    // with the inverse of the object's world rotation (no translation
    // either way). Without a point the impulse goes through the centre.
    static void QuickApplyImpulse(const GOGameObj* object, PSRigidBody* body, const BUVector3& impulse,
                                  bool impulseLocal, const BUVector3* point, bool pointLocal);

    // Object-wide primitive indices: the primitives of the object's own body
    // first, then the first primitive of each ragdoll part in turn.
    // The number of the own body's primitives (0 without a body or model).
    static uint32_t GetOwnColPrimCount(const GOGameObj* object);
    // The ragdoll part an index at or past the own count names, or null;
    // local gets the index within its body.
    static PSRigidBodyPrim* GetPhysicPrim(const GOGameObj* object, uint32_t index, uint32_t* local = nullptr);
    // The body that owns the primitive (the own body or the part), or null;
    // local gets the index within that body.
    static PSRigidBody* GetColPrimPhys(const GOGameObj* object, uint32_t index, uint32_t* local = nullptr);
    // The primitive, or null (a part without primitives has none).
    static PSObjColPrim* GetColPrim(const GOGameObj* object, uint32_t index);
    // Set or clear flags of one primitive; a change of kFlagEnabled rebuilds
    // its model's active mask. True when the primitive exists.
    static bool AddPrimFlags(const GOGameObj* object, uint32_t index, uint32_t flags);
    static bool RemovePrimFlags(const GOGameObj* object, uint32_t index, uint32_t flags);
    // The same on every primitive of the own body.
    static void AddPrimFlagsAllPrimitives(const GOGameObj* object, uint32_t flags);
    static void RemovePrimFlagsAllPrimitives(const GOGameObj* object, uint32_t flags);

    // Key-physics sweeps: the key primitive's radius that is swept, and the
    // part of it a lenient sweep keeps.
    static constexpr float kKeySweepRadiusFactor = 0.9f;
    static constexpr float kLenientSweepFactor = 0.2f;
    // A body penetrating the environment deeper than this is swept even for a short move.
    static constexpr float kKeySweepPenetration = -0.04f;
};
