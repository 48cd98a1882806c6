// The City family of the engine API (72 slots on this platform). There is no
// streamed city here: levels come from packages and environments, so every
// slot answers a constant and writes nothing, except the two that say "none"
// through their out-arguments. Slots 31-33 and 45-47 are never filled.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"

// Three slots hand back a box through a reference: GetBoundingBox, BuildingGetBoundingBox and
// NodeGetBoundingBox. InitAPI fills none of them and the stubs write no out-argument, so the
// caller's box keeps whatever it held before the call. A caller that uses the box afterwards has
// to initialise it itself.
class BUBox;
// Follows a GameObjHandle in SetLogicManager and SetReferenceObject, the two slots here that
// designate game objects. The other slots name their target by an EnvironmentHandle, with a
// building, node or prop number after it where one is needed.
struct GetObjParams;

// Records named by the slots; nothing on this platform reads them.
struct CityHaloParams;
// BuildingGetRegionInfo answers false through its stub and leaves this record unwritten, so its
// contents mean something only after a true answer.
struct CityRegionInfo;
struct CityRayIntersectIn;
// CityRayIntersect returns void and its stub writes nothing. There is no flag to test, so a caller
// that reads this record after the call finds the values it put there itself; preset to "no hit",
// the record still says so afterwards.
struct CityRayIntersectOut;
// The create and delete array slots return a pointer to this type together with a count. Both
// answer null and 0, so a loop bounded by the count does not touch the pointer. The type is
// incomplete here, so indexing such an array needs its full definition.
struct CityDynamicProp;
// A separate type from CityDynamicProp, so an entry taken from the create array cannot be passed
// straight to SetDynamicPropCreated. That slot is left to its stub, and the record passed in has
// no effect.
struct CityDynamicPropNew;

// clang-format off
#define APICity_SLOTS(S)                                                                                             \
    S(void, GetBoundingBox, (EnvironmentHandle, BUBox&))                                                            \
    S(void, SetRenderCamMask, (EnvironmentHandle, uint32_t))                                                        \
    S(uint32_t, GetRenderCamMask, (EnvironmentHandle))                                                              \
    S(void, SetLODDistance, (EnvironmentHandle, float))                                                             \
    S(float, GetLODDistance, (EnvironmentHandle))                                                                   \
    S(void, SetLogicManager, (GameObjHandle, GetObjParams*))                                                        \
    S(int32_t, FindBuildingEnvAndIndexFromCRC, (EnvironmentHandle, uint32_t crc, EnvironmentHandle&))               \
    S(void, BuildingSetEnable, (EnvironmentHandle, uint32_t, bool))                                                 \
    S(uint32_t, BuildingGetLOD2SamplerCount, (EnvironmentHandle, uint32_t))                                         \
    S(int32_t, BuildingGetLOD2SamplerTexture, (EnvironmentHandle, uint32_t, uint32_t))                              \
    S(void, SetReferenceObject, (EnvironmentHandle, GameObjHandle, GetObjParams*))                                  \
    S(void, SetStreamingDistances_Deprecated, (EnvironmentHandle, float, float))                                    \
    S(BUVector3, BuildingGetPos, (EnvironmentHandle, uint32_t))                                                     \
    S(uint32_t, BuildingMediumPropGetCount, (EnvironmentHandle, uint32_t))                                          \
    S(void, BuildingMediumPropGetPos, (EnvironmentHandle, uint32_t, uint32_t, BUVector3&))                          \
    S(int32_t, BuildingMediumPropGetResource, (EnvironmentHandle, uint32_t, uint32_t))                              \
    S(uint32_t, BuildingGetCount, (EnvironmentHandle))                                                              \
    S(void, BuildingGetBoundingBox, (EnvironmentHandle, uint32_t, BUBox&))                                          \
    S(uint32_t, BuildingGetWallCount, (EnvironmentHandle, uint32_t))                                                \
    S(void, BuildingGetWallExtent, (EnvironmentHandle, uint32_t, uint32_t, BUVector3&, BUVector3&))                 \
    S(uint32_t, GetState, (EnvironmentHandle))                                                                      \
    S(void, Prepare, (EnvironmentHandle))                                                                           \
    S(bool, HasCity, (EnvironmentHandle))                                                                           \
    S(uint32_t, BuildingLowPropGetCount, (EnvironmentHandle, uint32_t))                                             \
    S(void, BuildingLowPropGetPos, (EnvironmentHandle, uint32_t, uint32_t, BUVector3&))                             \
    S(int32_t, BuildingLowPropGetResource, (EnvironmentHandle, uint32_t, uint32_t))                                 \
    S(void, SetStreamingDistances, (EnvironmentHandle, float, float, float))                                        \
    S(uint32_t, GetNodeCount, (EnvironmentHandle))                                                                  \
    S(int32_t, GetNode, (EnvironmentHandle, uint32_t))                                                              \
    S(void, GetStreamingStatus, (EnvironmentHandle, uint32_t&, uint32_t&))                                          \
    S(void, SetDynamicPropsActivationDistance, (EnvironmentHandle, float))                                          \
    S(uint32_t, Unused31, ())                                                                                       \
    S(uint32_t, Unused32, ())                                                                                       \
    S(uint32_t, Unused33, ())                                                                                       \
    S(void, EnableNightMode, (EnvironmentHandle, bool))                                                             \
    S(void, EnableCityEnvForcedUnload, (EnvironmentHandle, bool))                                                   \
    S(uint32_t, GetDynamicPropsHierarchySize, (EnvironmentHandle))                                                  \
    S(bool, GenerateDynamicPropsHierarchy, (EnvironmentHandle, void*, uint32_t))                                    \
    S(void, BuildingGetHaloParams, (EnvironmentHandle, uint32_t, CityHaloParams&))                                  \
    S(void, BuildingSetHaloParams, (EnvironmentHandle, uint32_t, const CityHaloParams&))                            \
    S(bool, BuildingGetRegionInfo, (EnvironmentHandle, uint32_t, uint32_t, CityRegionInfo&))                        \
    S(void, CityRayIntersect, (EnvironmentHandle, const CityRayIntersectIn&, CityRayIntersectOut&))                 \
    S(bool, IsNightMode, (EnvironmentHandle))                                                                       \
    S(void, BuildingGetBlockExtents, (EnvironmentHandle, uint32_t, uint32_t, BUVector3&, BUVector3&))               \
    S(int32_t, BuildingGetBlockResource, (EnvironmentHandle, uint32_t, uint32_t))                                   \
    S(uint32_t, Unused45, ())                                                                                       \
    S(uint32_t, Unused46, ())                                                                                       \
    S(uint32_t, Unused47, ())                                                                                       \
    S(void, BuildingGetBlockEmissiveColorFactor, (EnvironmentHandle, uint32_t, uint32_t, float&))                   \
    S(void, NodeGetBoundingBox, (EnvironmentHandle, uint32_t, BUBox&))                                              \
    S(int32_t, GetReferenceObject, (EnvironmentHandle))                                                             \
    S(uint32_t, BuildingGetWallRegionCount, (EnvironmentHandle, uint32_t, uint32_t))                                \
    S(void, BuildingLowPropGetEmissiveColorFactor, (EnvironmentHandle, uint32_t, uint32_t, float&))                 \
    S(void, BuildingMediumPropGetEmissiveColorFactor, (EnvironmentHandle, uint32_t, uint32_t, float&))              \
    S(void, SetReferenceObjectDestination, (EnvironmentHandle, const BUVector3&))                                   \
    S(CityDynamicProp*, GetDynamicPropsToCreateArray, (EnvironmentHandle, uint32_t&))                               \
    S(CityDynamicProp*, GetDynamicPropsToDeleteArray, (EnvironmentHandle, uint32_t&))                               \
    S(void, SetDynamicPropCreated, (EnvironmentHandle, const CityDynamicPropNew&))                                  \
    S(void, SetDynamicPropSkippable, (EnvironmentHandle, uint32_t, bool))                                           \
    S(void, SetDynamicPropCreationDistances, (EnvironmentHandle, float, float))                                     \
    S(void, DisableCityCollisionLoading, (EnvironmentHandle, bool))                                                 \
    S(void, DisableCityNavMeshLoading, (EnvironmentHandle, bool))                                                   \
    S(void, DisableCityMedRenderLoading, (EnvironmentHandle, bool))                                                 \
    S(void, DisableCityHighRenderLoading, (EnvironmentHandle, bool))                                                \
    S(uint32_t, GetDynamicPropHierarchySize, (EnvironmentHandle, uint32_t))                                         \
    S(bool, GenerateDynamicPropHierarchy, (EnvironmentHandle, uint32_t, void*, uint32_t))                           \
    S(void, GetStreamingDistances, (EnvironmentHandle, float&, float&, float&))                                     \
    S(void, DisableCityDynamicPropsLoading, (EnvironmentHandle, bool))                                              \
    S(void, GetCollisionStreamingDistances, (EnvironmentHandle, float&, float&))                                    \
    S(void, SetCollisionStreamingDistances, (EnvironmentHandle, float, float))                                      \
    S(void, SetDynamicPropPriority, (EnvironmentHandle, uint32_t, uint32_t))                                        \
    S(void, ReferenceObjectIsMovingSlowly, (EnvironmentHandle, bool))
// clang-format on
GLAPI_DECLARE_TABLE(APICity, APICity_SLOTS)

inline constexpr char APICityName[] = "City";

// The constants are public because the functions that return them are free functions in the source
// file, not members. kNone answers for several kinds of result at once: building indices,
// resources, nodes and the reference object, and, cast to EnvironmentHandle, the environment that
// FindBuildingEnvAndIndexFromCRC writes. Changing its value therefore changes all of these answers
// together.
class GLAPICity : public GLBaseAPI_t<APICity, APICityName> {
public:
    // Places run from GetBoundingBox at 0 to ReferenceObjectIsMovingSlowly at 71. InitAPI fills 11
    // of the 72 and leaves 61 to the stubs, the six Unused entries among them.
    static constexpr unsigned kPlatformSlotCount = 72;
    // The Unused entries count too. Removing the three at 31 to 33 would leave 69 slots and stop
    // the build here; without this check EnableNightMode would slip from place 34 to 31, and a
    // caller built with the old order would reach another function.
    static_assert(APICity::kSlotCount == kPlatformSlotCount);
    // The answer of GetState: no city to stream.
    static constexpr uint32_t kStateNoCity = 3;
    // "No building, resource, node or object".
    static constexpr int32_t kNone = -1;

    // Fills just the slots that need more than a stub. The count slots, such as BuildingGetCount
    // and GetNodeCount, stay empty because 0 is already the right answer and keeps loops over
    // buildings or nodes from running. Slots that return an index or a resource must be assigned,
    // because a stub's 0 could be read as the first valid item where -1 means none. A new slot of
    // that kind needs its own line in InitAPI; NoneInBuilding, which already serves four slots,
    // fits those that take a building and an item number.
    void InitAPI() override;
};

// Starts as null in the source file. InitAPI writes only to mAPI and does not touch this pointer,
// so filling the table does not by itself make it reachable from here. Code that runs before the
// pointer is set must not call through it.
extern APICity* gpAPICity;
