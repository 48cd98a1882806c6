// The Physic family of the engine API (145 slots on this platform): game
// code drives the physics body of a game object (flags, activation, context,
// mass, velocities, forces, time scale, transforms), its physics modules, its
// collision primitives and ragdoll parts, the constraints between bodies, the
// collision materials of an environment, contact manifolds, ray and shape
// queries, primitive caches and winds. Setters change every designated body;
// getters read the first one and answer a fixed default without one.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Physic/CMColPrimTypes.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSModuleTypes.h"

// The types declared here appear in the slot signatures only by reference or pointer, so a
// declaration is enough and users of the table do not pull in their headers. Handles passed by
// value and the nested PSBody::ActivationState have their headers included above instead. Code
// that calls CalculateBoundingBox must include the box header itself to own a BUBox, and should
// read the box only when the call answers true.
class BUBox;
// Serves both for transforms written out and for the camera and projection matrices read by the
// view queries. GetPhysicTransform copies the body's mWorld into the caller's matrix and answers
// false without a body, in which case the matrix is not written.
class BUMatrix;
// In GetInertiaTensor either pointer may be null when only the other tensor is wanted. The local
// output is the tensor itself, but the world output is the inverse, so the two cannot be compared
// or multiplied as if they were the same quantity. The hinge slot takes its second rotation by
// pointer, the cone slot by reference, so a cone call has to supply both frames.
class BUMatrix3;
// The body setters that take a vector refuse it whole when a component is not finite: a force of
// (0, NaN, 0) changes no body. They return void, so the caller gets no sign of the refusal and
// must check its own values if it needs to know. Where a vector comes by pointer, as the impulse
// point does, null is an accepted argument for the body slots, while a non-null one is checked in
// the same way.
class BUVector3;
// Contact records do not point to one of these: ManifoldGetContactPointInfo copies the plane, the
// three vertices and the three edge planes into the record. The cache and view slots do pass
// pointers to triangles, at different levels of indirection, so check the stars of the slot in
// question before passing an array.
class PSEnvColTriangle;
// Travels beside the handle in every slot that GLAPI_OBJ starts, and the body functions hand it on
// to the body lookup without reading it. GLAPI_OBJ is expanded only when GLAPI_DECLARE_TABLE
// expands the list, not where the list is defined, so its #undef has to stay after that use.
// Moving it up would leave an unknown name in the signatures.
struct GetObjParams;
// A material is addressed by environment handle and index together; an index alone says nothing
// about which environment it belongs to. ColMaterialFindIndexFromCRC answers a signed int32_t
// while the other material slots take an unsigned index. A negative answer should be tested before
// it is passed on, because -1 turns into 4294967295 in the conversion.
struct PSColMaterialParams;
// The caller owns the array and sizes it from ManifoldGetNbContactPoints: a manifold with 3
// contacts needs room for 3 records. The fill call does not report how many it wrote, and it
// leaves the array untouched when the manifold is null, so the count has to be kept from the first
// call. Both calls should see the manifold in the same state, or the array may be too short.
struct PSContactPoint_Info;
// SetPhysicParams passes the whole record to each body, so a caller that wants to change one value
// must still fill in the rest. Every float and the gravity vector that IsFiniteParams looks at
// must be finite, otherwise nothing is applied. A record with uninitialised fields may therefore
// be refused on one run and accepted on another.
struct PSPhysicParams;
// Read by both the immediate ray slot and the request slot. Only the immediate one has an output
// record beside it, so the request call cannot hand its hit back through its arguments, and its
// caller has just the returned number to go on.
struct PSRayIntersectionIn;
struct PSRayIntersectionOut;
// The ray test against one object takes the handle and query record as well as this input, so the
// target is chosen by the call and not by this record. It has input and output types of its own,
// which cannot be exchanged with those of the world ray.
struct PSRayIntersectionVsGOIn;
struct PSRayIntersectionVsGOOut;
struct PSSphereCastIn;
// Holds two values, which SetPSUpdateFrequency writes to mafDistances[0] and mafDistances[1]. A
// value of 0 or less is replaced by FLT_MAX before it is stored, so (10, -1) is kept as 10 and
// FLT_MAX. NaN in either one refuses the pair, and the body then keeps both earlier values.
struct PSUpdateFrequencyParams;
// The global wind is set, read and paused without an identifier. The other wind slots name their
// wind by an unsigned int, the type WindCreate returns, so that number has to be kept for as long
// as the wind is to be changed, paused or removed.
struct PSWindParams;
// Shared by the current arc test and its deprecated form, which differ only in how they return
// results: one output record against a separate distance and point. The deprecated entry still
// fills a place in the slot list. Deleting it, or one of the Unused entries, would lower the slot
// count and break the static_assert in GLAPIPhysic.
struct TestArcCircleCollisionInputData;
struct TestArcCircleCollisionOutputData;

// A game-object handle with its query record.
#define GLAPI_OBJ GameObjHandle, GetObjParams*
// clang-format off
#define APIPhysic_SLOTS(S)                                                                                            \
    S(void, SetWorldLowestLimit, (float))                                                                           \
    S(void, ColMaterialAddFlags, (EnvironmentHandle, unsigned int material, unsigned int flags))                    \
    S(void, ColMaterialRemoveFlags, (EnvironmentHandle, unsigned int material, unsigned int flags))                 \
    S(void, ColMaterialSetParams, (EnvironmentHandle, unsigned int material, const PSColMaterialParams&))           \
    S(void, ColMaterialGetParams, (EnvironmentHandle, unsigned int material, PSColMaterialParams&))                 \
    S(int32_t, ColMaterialFindIndexFromCRC, (EnvironmentHandle, unsigned int crc))                                  \
    S(void, ColMaterialAddCollisionFlags, (EnvironmentHandle, unsigned int material, unsigned int flags))           \
    S(void, ColMaterialRemoveCollisionFlags, (EnvironmentHandle, unsigned int material, unsigned int flags))        \
    S(unsigned int, ColMaterialGetCollisionFlags, (EnvironmentHandle, unsigned int material))                       \
    S(unsigned int, ModuleCreate, (GLAPI_OBJ, PSModuleTypes_e))                                                     \
    S(void, ModuleKill, (unsigned int module))                                                                      \
    S(unsigned int, ModuleSetContext, (unsigned int module, unsigned int context))                                  \
    S(void, ModuleSetParams, (unsigned int module, const void* params))                                             \
    S(void, ModuleGetParams, (unsigned int module, void* out))                                                      \
    S(unsigned int, ModuleDoAction, (unsigned int module, unsigned int action, void* data))                         \
    S(void, ModuleDoActionOnAll, (GLAPI_OBJ, unsigned int action, void* data))                                      \
    S(void, ModuleSetPriority, (unsigned int module, unsigned int priority))                                        \
    S(unsigned int, ManifoldGetNbContactPoints, (void* manifold))                                                   \
    S(void, ManifoldGetContactPointInfo, (void* manifold, PSContactPoint_Info* out))                                \
    S(void, AddFlags, (GLAPI_OBJ, unsigned int flags))                                                              \
    S(void, RemoveFlags, (GLAPI_OBJ, unsigned int flags))                                                           \
    S(unsigned int, GetFlags, (GLAPI_OBJ))                                                                          \
    S(void, CollidableFlagsAdd, (GLAPI_OBJ, unsigned int flags))                                                    \
    S(void, CollidableFlagsRemove, (GLAPI_OBJ, unsigned int flags))                                                 \
    S(unsigned int, CollidableFlagsGet, (GLAPI_OBJ))                                                                \
    S(void, SetBodyActivationState, (GLAPI_OBJ, PSBody::ActivationState))                                           \
    S(PSBody::ActivationState, GetActivationState, (GLAPI_OBJ))                                                     \
    S(void, SetContext, (GLAPI_OBJ, unsigned int context))                                                          \
    S(unsigned int, GetContext, (GLAPI_OBJ))                                                                        \
    S(unsigned int, ColPrimGetFlags, (GLAPI_OBJ, unsigned int prim))                                                \
    S(unsigned int, ColPrimGetNb, (GLAPI_OBJ))                                                                      \
    S(void, ColPrimGetDim, (GLAPI_OBJ, unsigned int prim, BUVector3&))                                              \
    S(void, ColPrimGetWorldPos, (GLAPI_OBJ, unsigned int prim, BUVector3&))                                         \
    S(void, ColPrimFlagsAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                                    \
    S(void, ColPrimFlagsRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                                 \
    S(unsigned int, ColPrimCollisionFlagsObjGet, (GLAPI_OBJ, unsigned int prim))                                    \
    S(unsigned int, ColPrimDisableCollisionFlagsGet, (GLAPI_OBJ, unsigned int prim))                                \
    S(unsigned int, ColPrimNoCRFlagsObjGet, (GLAPI_OBJ, unsigned int prim))                                         \
    S(void, ColPrimCollisionFlagsObjAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                        \
    S(void, ColPrimDisableCollisionFlagsAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                    \
    S(void, ColPrimNoCRFlagsObjAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                             \
    S(void, ColPrimCollisionFlagsObjRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                     \
    S(void, ColPrimDisableCollisionFlagsRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                 \
    S(void, ColPrimNoCRFlagsObjRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                          \
    S(void, ColPrimFlagsAddToAllPrimitives, (GLAPI_OBJ, unsigned int flags))                                        \
    S(void, ColPrimFlagsRemoveFromAllPrimitives, (GLAPI_OBJ, unsigned int flags))                                   \
    S(unsigned int, ColPrimCollisionFlagsEnvGet, (GLAPI_OBJ, unsigned int prim))                                    \
    S(unsigned int, ColPrimNoCRFlagsEnvGet, (GLAPI_OBJ, unsigned int prim))                                         \
    S(void, ColPrimCollisionFlagsEnvAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                        \
    S(void, ColPrimNoCRFlagsEnvAdd, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                             \
    S(void, ColPrimCollisionFlagsEnvRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                     \
    S(void, ColPrimNoCRFlagsEnvRemove, (GLAPI_OBJ, unsigned int prim, unsigned int flags))                          \
    S(unsigned int, ColPrimGetParentBoneID, (GLAPI_OBJ, unsigned int prim))                                         \
    S(void, ColPrimGetLocalPosWithParentBone, (GLAPI_OBJ, unsigned int prim, BUVector3* x, BUVector3* y,            \
                                               BUVector3* z, BUVector3* pos))                                       \
    S(void, ColPrimAddExtraRadiusToCacheBSphere, (GLAPI_OBJ, float))                                                \
    S(CMColPrimTypes_e, ColPrimGetShape, (GLAPI_OBJ, unsigned int prim))                                            \
    S(unsigned int, GetKeyColPrimID, (GLAPI_OBJ))                                                                   \
    S(void, SetKeyColPrimID, (GLAPI_OBJ, unsigned int prim))                                                        \
    S(void, SetPhysicTimeScale, (GLAPI_OBJ, float))                                                                 \
    S(float, GetPhysicTimeScale, (GLAPI_OBJ))                                                                       \
    S(void, SetPhysicParams, (GLAPI_OBJ, const PSPhysicParams&))                                                    \
    S(void, GetPhysicParams, (GLAPI_OBJ, PSPhysicParams&))                                                          \
    S(void, SetMass, (GLAPI_OBJ, float))                                                                            \
    S(float, GetMass, (GLAPI_OBJ))                                                                                  \
    S(void, SetCenterOfMassLocal, (GLAPI_OBJ, const BUVector3*))                                                    \
    S(void, GetCenterOfMassLocal, (GLAPI_OBJ, BUVector3&))                                                          \
    S(void, GetCenterOfMassWorld, (GLAPI_OBJ, BUVector3&))                                                          \
    S(void, SetAngularFactor, (GLAPI_OBJ, float))                                                                   \
    S(float, GetAngularFactor, (GLAPI_OBJ))                                                                         \
    S(void, SetLinearVelocity, (GLAPI_OBJ, const BUVector3&))                                                       \
    S(void, GetLinearVelocity, (GLAPI_OBJ, BUVector3&))                                                             \
    S(void, SetAngularVelocity, (GLAPI_OBJ, const BUVector3&))                                                      \
    S(void, GetAngularVelocity, (GLAPI_OBJ, BUVector3&))                                                            \
    S(void, ApplyForce, (GLAPI_OBJ, const BUVector3&))                                                              \
    S(void, ApplyTorque, (GLAPI_OBJ, const BUVector3&))                                                             \
    S(void, ApplyImpulse, (GLAPI_OBJ, const BUVector3& impulse, unsigned int, const BUVector3* point,               \
                           unsigned int))                                                                           \
    S(unsigned int, GetPhysicFrameCount, ())                                                                        \
    S(void, PausePhysic, (bool))                                                                                    \
    S(unsigned int, ColPrimFindIndexFromCRC, (GLAPI_OBJ, unsigned int crc))                                         \
    S(void, RagdollActivate, (GLAPI_OBJ, bool, float, unsigned int))                                                \
    S(void, RagdollSetActivationState, (GLAPI_OBJ, unsigned int part, PSBody::ActivationState))                     \
    S(PSBody::ActivationState, RagdollGetActivationState, (GLAPI_OBJ, unsigned int part))                           \
    S(void, RagdollSetPhysicParams, (GLAPI_OBJ, unsigned int part, const PSPhysicParams&))                          \
    S(void, RagdollGetPhysicParams, (GLAPI_OBJ, unsigned int part, PSPhysicParams&))                                \
    S(void, RagdollSetMass, (GLAPI_OBJ, unsigned int part, float))                                                  \
    S(float, RagdollGetMass, (GLAPI_OBJ, unsigned int part))                                                        \
    S(void, RagdollSetCenterOfMass, (GLAPI_OBJ, unsigned int part, const BUVector3*))                               \
    S(void, RagdollGetCenterOfMass, (GLAPI_OBJ, unsigned int part, BUVector3&))                                     \
    S(void, RagdollGetCenterOfMassWorld, (GLAPI_OBJ, unsigned int part, BUVector3&))                                \
    S(void, RagdollSetLinearVelocity, (GLAPI_OBJ, unsigned int part, const BUVector3&))                             \
    S(void, RagdollGetLinearVelocity, (GLAPI_OBJ, unsigned int part, BUVector3&))                                   \
    S(void, RagdollSetAngularVelocity, (GLAPI_OBJ, unsigned int part, const BUVector3&))                            \
    S(void, RagdollGetAngularVelocity, (GLAPI_OBJ, unsigned int part, BUVector3&))                                  \
    S(void, RagdollApplyForce, (GLAPI_OBJ, unsigned int part, const BUVector3&))                                    \
    S(void, RagdollApplyTorque, (GLAPI_OBJ, unsigned int part, const BUVector3&))                                   \
    S(void, RagdollApplyImpulse, (GLAPI_OBJ, unsigned int part, const BUVector3& impulse, unsigned int,             \
                                  const BUVector3* point, unsigned int))                                            \
    S(void, RagdollSetAngularFactor, (GLAPI_OBJ, unsigned int part, float))                                         \
    S(unsigned int, RagdollModuleCreate, (GLAPI_OBJ, unsigned int part, PSModuleTypes_e))                           \
    S(void, RagdollSetContext, (GLAPI_OBJ, unsigned int part, unsigned int context))                                \
    S(unsigned int, RagdollGetContext, (GLAPI_OBJ, unsigned int part))                                              \
    S(unsigned int, RagdollGetNbPrims, (GLAPI_OBJ))                                                                 \
    S(unsigned int, RagdollGetRootColPrimIndex, (GLAPI_OBJ))                                                        \
    S(unsigned int, RagdollGetCorrespondingPrimIndex, (GLAPI_OBJ, unsigned int part))                               \
    S(void*, ConstraintCreateHinge, (GameObjHandle a, const BUMatrix3& rotA, const BUVector3& posA,                 \
                                     GameObjHandle b, const BUMatrix3* rotB, const BUVector3* posB,                 \
                                     bool addReferences))                                                           \
    S(void*, ConstraintCreatePointToPoint, (GameObjHandle a, const BUVector3& pivotA, GameObjHandle b,              \
                                            const BUVector3* pivotB, bool addReferences))                           \
    S(void*, ConstraintCreateCone, (GameObjHandle a, const BUMatrix3& rotA, const BUVector3& posA,                  \
                                    GameObjHandle b, const BUMatrix3& rotB, const BUVector3& posB,                  \
                                    bool addReferences))                                                            \
    S(void, ConstraintRemove, (void* constraint))                                                                   \
    S(void, ConstraintHingeSetLimit, (void* hinge, float low, float high))                                          \
    S(void, ConstraintConeSetLimit, (void* cone, float, float, float))                                              \
    S(void, ConstraintSetDrawInfo, (void* constraint, bool, float))                                                 \
    S(bool, CalculateBoundingBox, (GLAPI_OBJ, BUBox&))                                                              \
    S(void, SetGlobalWindParams, (const PSWindParams&))                                                             \
    S(void, GetGlobalWindParams, (PSWindParams&))                                                                   \
    S(void, PauseGlobalWind, (bool))                                                                                \
    S(unsigned int, WindCreate, (const PSWindParams&))                                                              \
    S(void, WindRemove, (unsigned int wind))                                                                        \
    S(void, WindParamsSet, (unsigned int wind, const PSWindParams&))                                                \
    S(void, WindParamsGet, (unsigned int wind, PSWindParams&))                                                      \
    S(void, WindPause, (unsigned int wind, bool))                                                                   \
    S(unsigned int, RayIntersect, (const PSRayIntersectionIn&, PSRayIntersectionOut&))                              \
    S(unsigned int, RayIntersectRequest, (const PSRayIntersectionIn&))                                              \
    S(unsigned int, RayIntersectVsGameObject, (GLAPI_OBJ, const PSRayIntersectionVsGOIn&,                           \
                                               PSRayIntersectionVsGOOut&))                                          \
    S(unsigned int, SphereCast, (const PSSphereCastIn&))                                                            \
    S(bool, TestArcCircleCollision_Deprecated, (const TestArcCircleCollisionInputData&, float& distance,            \
                                                BUVector3& point))                                                  \
    S(unsigned int, GetEnvironmentPrimitiveCache_Deprecated, (GLAPI_OBJ, PSEnvColTriangle*** out))                  \
    S(uint32_t, Unused125, ())                                                                                      \
    S(uint32_t, Unused126, ())                                                                                      \
    S(uint32_t, Unused127, ())                                                                                      \
    S(void, SetPSUpdateFrequency, (GLAPI_OBJ, const PSUpdateFrequencyParams&))                                      \
    S(void, GetPSUpdateFrequency, (GLAPI_OBJ, PSUpdateFrequencyParams&))                                            \
    S(bool, GetEnvPrimitiveFromView_Deprecated, (const BUMatrix& camera, const BUMatrix& projection,                \
                                                 unsigned int filter, unsigned int max, PSEnvColTriangle** out,     \
                                                 unsigned int& count))                                              \
    S(bool, ColPrimGetTransform, (GLAPI_OBJ, unsigned int prim, BUMatrix&))                                         \
    S(bool, GetPhysicTransform, (GLAPI_OBJ, BUMatrix&))                                                             \
    S(void, GetInertiaTensor, (GLAPI_OBJ, BUMatrix3* local, BUMatrix3* world))                                      \
    S(bool, GetEnvPrimitiveFromView, (const BUMatrix& camera, const BUMatrix& projection, unsigned int filter,      \
                                      unsigned int max, PSEnvColTriangle** out, unsigned int*, unsigned int&))      \
    S(bool, RagdollSetConstraintActive, (GLAPI_OBJ, unsigned int partA, unsigned int partB, bool active))           \
    S(void, ResetPhysicGOTransform, (GLAPI_OBJ))                                                                    \
    S(unsigned int, GetEnvironmentPrimitiveCache, (GLAPI_OBJ, PSEnvColTriangle*** out, PSEnvColTriangle* triangles, \
                                                   unsigned int* max, unsigned int* count))                         \
    S(unsigned int, ColPrimSurfaceTypeGet, (GLAPI_OBJ, unsigned int prim))                                          \
    S(bool, TestArcCircleCollision, (const TestArcCircleCollisionInputData&, TestArcCircleCollisionOutputData&))    \
    S(void, PersistentPrimitiveCacheRefreshPosition, (unsigned int cache, const BUVector3& centre, float radius))   \
    S(bool, ColPrimCalculateTransform, (GLAPI_OBJ, unsigned int prim, BUMatrix&))                                   \
    S(unsigned int, PersistentPrimitiveCacheCreateHandle, ())                                                       \
    S(void, PersistentPrimitiveCacheDestroyHandle, (unsigned int cache))                                            \
    S(unsigned int, PersistentPrimitiveCacheGetTriangles, (unsigned int cache, unsigned int& envCount,              \
                                                           unsigned int& objCount, PSEnvColTriangle* envOut,        \
                                                           unsigned int* envMax, PSEnvColTriangle* objOut,          \
                                                           unsigned int* objMax))
// clang-format on
GLAPI_DECLARE_TABLE(APIPhysic, APIPhysic_SLOTS)
#undef GLAPI_OBJ

inline constexpr char APIPhysicName[] = "Physic";

// Owns the table, mAPI, that the slot list describes, and fills it with free functions; a call
// through the table therefore needs no GLAPIPhysic object. The name passed to the base is an
// inline constexpr array so that it is one entity in the whole program. A plain constexpr array
// would have internal linkage, and each source file would then see a different base class type.
class GLAPIPhysic : public GLBaseAPI_t<APIPhysic, APIPhysicName> {
public:
    // Has to change together with the slot list. It is written out by hand and not taken from
    // kSlotCount, since otherwise the check below would compare the list with itself.
    static constexpr unsigned kPlatformSlotCount = 145;
    // Stops the build when an entry is added or dropped by mistake: removing one gives 144 against
    // 145. It checks the count only, so swapping two entries, or dropping one and adding another,
    // still passes.
    static_assert(APIPhysic::kSlotCount == kPlatformSlotCount);
    // The index answered when there is no primitive to name.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Must run before a slot is called, because it is what puts the function pointers into mAPI.
    // It calls the private fillers below one after another and reports nothing back.
    void InitAPI() override;

    // Held around every manifold refresh that a primitive filter change
    // starts; no other code takes it.
    static BUCriticalSection mRefreshManifoldCS;

    // Rays game code has cast through the family since start-up (immediate,
    // delayed and against objects), for the exit summary.
    static uint32_t GetRayCount();
    // To be called once for each ray. It is public because slot functions are free functions, not
    // members, and could not reach a private one. Threads may call it at the same time without a
    // lock.
    static void CountRay();

private:
    // Each source file of the family fills its own slots.
    void InitBodySlots();
    // A module is named by the number ModuleCreate answers, except in ModuleDoActionOnAll, which
    // takes the object instead. Parameters and action data pass as void pointers, so the compiler
    // cannot tell whether a record suits the module; the caller has to match the two.
    void InitModuleSlots();
    // Primitive slots take an index beside the object. As kNoIndex is the largest uint32_t, a
    // plain test of index < count rejects it too, with no special case. Filter changes that
    // refresh manifolds belong under mRefreshManifoldCS.
    void InitPrimitiveSlots();
    // Constraints cross the table as void pointers, so a cone passed to ConstraintHingeSetLimit
    // compiles without complaint. The caller has to remember which kind it created and use the
    // limit slot for that kind.
    void InitConstraintSlots();
    // A new ray slot must call CountRay itself, since nothing in the table counts on its behalf;
    // otherwise its rays are absent from the total that GetRayCount answers.
    void InitQuerySlots();
};

// The pointer through which the table is reached by name. It is null at start-up, so code that may
// run early, such as a static initialiser, has to test it before calling a slot.
extern APIPhysic* gpAPIPhysic;
