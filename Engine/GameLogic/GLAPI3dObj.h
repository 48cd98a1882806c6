// The 3dObj family of the engine API (162 slots): game code reaches every
// display setting of a 3D object through it: geometry and skeleton, LOD,
// fade and clip distances, opacity, visibility, bones, children,
// instancing, shadows, halo, motion trails, materials, material animations
// and material texts. Getters read the first 3D object a handle designates
// and answer a fixed default without one; setters change every designated
// 3D object. Material indices address geometry slot 0 unless the slot's
// name ends in ByGeom.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// One macro list drives the table: an entry S(result, name, parameters) gives a slot's type and
// name, and GLAPI_DECLARE_TABLE expands the list into API3dObj. GLAPI3dObj then fills that table
// through InitAPI, with the work divided over private helpers, and callers reach the slots through
// gpAPI3dObj. A few operations are also static methods, callable without the table. GLAPI_OBJ
// stands for two parameters and is undefined once the table is declared, so a later expansion of
// the list that uses the parameter lists needs it defined again. The types declared below appear
// only behind pointers or references, which is why no header is included for them.
class BUVector4;
// GetSubModelInfo writes its answer into a caller's object of this type, so the caller needs the
// full definition although this header does not. It is one of the slots that take a bare
// ResourceHandle: no game object is involved, and the rule about the first designated object does
// not apply to it.
class SubModelInfo;
// Used by CopyAndSetHierarchy alone, through a pointer to const, so that slot takes it as input.
// The slot's result is a GameObjHandle without a query record, and a caller that passes the result
// on to another slot has to supply the GetObjParams pointer itself.
struct BaseArgs;
// Travels beside the handle in the object slots and in the static methods below, so the two must
// be passed as a pair. Slots that involve two objects, such as AddChild, InstanciateFrom and
// MaterialAnimPlay, take two pairs, and the second record belongs to the second handle. The
// pointer is not const, so the signature lets a callee write to the record. Keep the struct
// keyword in step with the definition: the Microsoft ABI encodes class and struct differently in
// function names, and a mismatch can surface as a link error.
struct GetObjParams;
// Read and written whole: there is no slot for a single field, so changing one means Get, edit,
// then Set. That round trip is not neutral when a handle designates several objects, because Get
// reads the first one and Set writes them all. With three objects A, B and C, editing one field
// this way also gives B and C the remaining values of A. Use a handle that designates one object
// when the others must keep their own settings.
struct HaloParams;
// One of three separate shadow records, each with its own Get and Set slot. They are distinct
// types taken by reference, so handing one to another's slot does not compile, and writing one
// record through its slot takes no values for the other two.
struct LightShadowParams;
// Follows the same whole-record pattern as HaloParams. Its Get slot returns void, so a caller
// cannot learn from the result whether an object was found and has to test for that separately if
// it matters.
struct SeeThroughEnvParams;
// Get takes this by plain reference and Set by const reference, so a null record cannot be
// expressed and the caller owns the storage in both directions.
struct Shadow3dObjParams;
struct ShadowMapShadowParams;
// Taken by two slots, SetGeometryStaticMorph_Deprecated with one integer before the pointer and
// SetGeometryStaticMorph with two. The older entry holds the 113th place in the list: deleting it
// would move the 49 entries after it up by one and bring the count to 161, which the assertion in
// GLAPI3dObj rejects. Unlike the parameter records, this one is passed by non-const pointer, so
// the signature admits null and lets the callee modify the data.
struct StaticMorph;

// A game-object handle with its query record.
#define GLAPI_OBJ GameObjHandle, GetObjParams*
// clang-format off
#define API3dObj_SLOTS(S)                                                                                             \
    S(uint32_t, AddChild, (GLAPI_OBJ, GLAPI_OBJ, uint32_t bone))                                              \
    S(bool, IsVisible, (GLAPI_OBJ))                                                                              \
    S(void, SetFaceCamera, (GLAPI_OBJ, bool))                                                                    \
    S(uint32_t, GetLightEffectMask, (GLAPI_OBJ))                                                                 \
    S(void, AddLightEffectMask, (GLAPI_OBJ, uint32_t))                                                           \
    S(void, RemoveLightEffectMask, (GLAPI_OBJ, uint32_t))                                                        \
    S(void, SetRenderCamMask, (GLAPI_OBJ, uint32_t))                                                             \
    S(uint32_t, GetRenderCamMask, (GLAPI_OBJ))                                                                   \
    S(void, SetClipDistance, (GLAPI_OBJ, float))                                                                 \
    S(void, SetFadeDistance, (GLAPI_OBJ, float))                                                                 \
    S(void, SetFadeAndClipDistance, (GLAPI_OBJ, float fade, float clip))                                         \
    S(float, GetClipDistance, (GLAPI_OBJ))                                                                       \
    S(float, GetFadeDistance, (GLAPI_OBJ))                                                                       \
    S(void, SetGeometry, (GLAPI_OBJ, ResourceHandle))                                                            \
    S(ResourceHandle, GeometryGet, (GLAPI_OBJ))                                                                  \
    S(ResourceHandle, HierarchyGet, (GLAPI_OBJ))                                                                 \
    S(GameObjHandle, CopyAndSetHierarchy, (GLAPI_OBJ, const BaseArgs*, ResourceHandle, uint32_t flags))          \
    S(void, HierarchyReset, (GLAPI_OBJ, bool))                                                                   \
    S(void, LODSetDistanceOverride, (GLAPI_OBJ, uint32_t lod, float))                                            \
    S(void, LODClearDistanceOverrides, (GLAPI_OBJ))                                                              \
    S(void, GeometryLODSetDistance, (ResourceHandle, uint32_t lod, float))                                          \
    S(uint32_t, GetNbLODs, (GLAPI_OBJ))                                                                          \
    S(void, SetEnableLodTransition, (GLAPI_OBJ, bool))                                                           \
    S(void, ResetLODTransition, (GLAPI_OBJ))                                                                     \
    S(void, GetBSphere, (GLAPI_OBJ, BUVector3* centre, float* radius))                                           \
    S(void, SetAccurateBSphereComputation, (GLAPI_OBJ, bool))                                                    \
    S(bool, IsAccurateBSphereComputation, (GLAPI_OBJ))                                                           \
    S(void, InstanceUninstanciate, (GLAPI_OBJ))                                                                  \
    S(uint32_t, InstanciateFrom, (GLAPI_OBJ, GLAPI_OBJ))                                                      \
    S(uint32_t, GetInstanceType, (GLAPI_OBJ))                                                                    \
    S(void, SetObjectOpacity, (GLAPI_OBJ, float))                                                                \
    S(float, GetObjectOpacity, (GLAPI_OBJ))                                                                      \
    S(void, SeeThroughEnvParamsGet, (GLAPI_OBJ, SeeThroughEnvParams&))                                           \
    S(void, SeeThroughEnvParamsSet, (GLAPI_OBJ, const SeeThroughEnvParams&))                                     \
    S(void, HaloParamsGet, (GLAPI_OBJ, HaloParams&))                                                             \
    S(void, HaloParamsSet, (GLAPI_OBJ, const HaloParams&))                                                       \
    S(uint32_t, GetNbSubModel, (ResourceHandle))                                                                    \
    S(bool, GetSubModelInfo, (ResourceHandle, uint32_t index, SubModelInfo&))                                       \
    S(float, GetCamDistance, (GLAPI_OBJ))                                                                        \
    S(float, GetVisibleCamDistance, (GLAPI_OBJ))                                                                 \
    S(bool, IsVisibleInCam, (GLAPI_OBJ, GLAPI_OBJ))                                                           \
    S(void, SetObjectLightGridEnable, (GLAPI_OBJ, bool))                                                         \
    S(bool, GetObjectLightGridEnable, (GLAPI_OBJ))                                                               \
    S(uint32_t, FindConstraintGroupIndexFromCRC, (GLAPI_OBJ, uint32_t crc))                                      \
    S(void, Shadow3dObjParamsGet, (GLAPI_OBJ, Shadow3dObjParams&))                                               \
    S(void, Shadow3dObjParamsSet, (GLAPI_OBJ, const Shadow3dObjParams&))                                         \
    S(void, LightShadowParamsGet, (GLAPI_OBJ, LightShadowParams&))                                               \
    S(void, LightShadowParamsSet, (GLAPI_OBJ, const LightShadowParams&))                                         \
    S(void, ShadowMapShadowParamsGet, (GLAPI_OBJ, ShadowMapShadowParams&))                                       \
    S(void, ShadowMapShadowParamsSet, (GLAPI_OBJ, const ShadowMapShadowParams&))                                 \
    S(void, SetObjectSoftBodyInterpolation, (GLAPI_OBJ, float))                                                  \
    S(float, GetObjectSoftBodyInterpolation, (GLAPI_OBJ))                                                        \
    S(bool, IsStaticHierarchy, (GLAPI_OBJ))                                                                      \
    S(void, SetRenderHeat, (GLAPI_OBJ, bool))                                                                    \
    S(bool, GetRenderHeat, (GLAPI_OBJ))                                                                          \
    S(void, SetScreenSpaceUVTransform, (GLAPI_OBJ, const BUVector3&, const BUVector3&, const BUVector3&))        \
    S(uint32_t, FindBoneIndexFromCRC, (GLAPI_OBJ, uint32_t crc))                                                 \
    S(void, BoneGetWorldPos, (GLAPI_OBJ, uint32_t bone, BUVector3*, BUVector3*, BUVector3*, BUVector3*))         \
    S(void, BoneSetWorldPos, (GLAPI_OBJ, uint32_t bone, const BUVector3*, const BUVector3*, const BUVector3*))   \
    S(void, BoneGetLocalPos, (GLAPI_OBJ, uint32_t bone, BUVector3*, BUVector3*, BUVector3*, BUVector3*))         \
    S(void, BoneSetLocalPos, (GLAPI_OBJ, uint32_t bone, const BUVector3*, const BUVector3*, const BUVector3*))   \
    S(uint32_t, BoneGetNb, (GLAPI_OBJ))                                                                          \
    S(uint32_t, FindMotionTrailIndexFromCRC, (GLAPI_OBJ, uint32_t crc))                                          \
    S(uint32_t, MotionTrailGetCount, (GLAPI_OBJ))                                                                \
    S(void, MotionTrailSetEnable, (GLAPI_OBJ, bool, uint32_t trail))                                             \
    S(void, MotionTrailSetPause, (GLAPI_OBJ, bool, uint32_t trail))                                              \
    S(void, MotionTrailSetFollowAnimation, (GLAPI_OBJ, bool, uint32_t trail))                                    \
    S(void, MotionTrailGetFadeLength, (ResourceHandle, float&, float&))                                             \
    S(void, MotionTrailSetFadeLength, (ResourceHandle, float, float))                                               \
    S(void, MotionTrailSetTimeScale, (GLAPI_OBJ, float))                                                         \
    S(float, MotionTrailGetTimeScale, (GLAPI_OBJ))                                                               \
    S(uint32_t, FindMaterialIndexFromCRC, (GLAPI_OBJ, uint32_t crc))                                             \
    S(void, SetMaterialColor, (GLAPI_OBJ, const BUVector4&))                                                     \
    S(void, MaterialColorGet, (GLAPI_OBJ, BUVector4&))                                                           \
    S(void, MaterialSetEnable, (GLAPI_OBJ, uint32_t material, bool))                                             \
    S(void, MaterialSwap, (GLAPI_OBJ, uint32_t material, uint32_t with))                                         \
    S(void, MaterialDistortionSet, (GLAPI_OBJ, uint32_t material, float, float, bool))                           \
    S(bool, MaterialDistortionGet, (GLAPI_OBJ, uint32_t material, float&, float&, bool&))                        \
    S(void, MaterialSetText, (GLAPI_OBJ, uint32_t material, StringHandle, ...))                                  \
    S(uint32_t, MaterialGetText, (GLAPI_OBJ, uint32_t material, char16_t* out, uint32_t length))                 \
    S(void, MaterialSetTextStyle, (GLAPI_OBJ, uint32_t material, ResourceHandle))                                \
    S(ResourceHandle, MaterialGetTextStyle, (GLAPI_OBJ, uint32_t material))                                      \
    S(void, MaterialSetTextAlternateColor, (GLAPI_OBJ, uint32_t material, uint32_t n, const BUVector4&))         \
    S(void, MaterialGetTextAlternateColor, (GLAPI_OBJ, uint32_t material, uint32_t n, BUVector4&))               \
    S(BUVector3, MaterialGetSpecularColor, (GLAPI_OBJ, uint32_t material))                                       \
    S(void, MaterialSetSpecularColor, (GLAPI_OBJ, uint32_t material, const BUVector3*))                          \
    S(void, MaterialLoadDiscardableData, (GLAPI_OBJ, uint32_t material))                                         \
    S(void, MaterialUnloadDiscardableData, (GLAPI_OBJ, uint32_t material))                                       \
    S(bool, MaterialIsDiscardableDataLoaded, (GLAPI_OBJ, uint32_t material))                                     \
    S(MaterialAnimHandle, FindMaterialAnimHandleFromCRC, (GLAPI_OBJ, uint32_t material, uint32_t crc))           \
    S(void, MaterialAnimStop, (GLAPI_OBJ, uint32_t material))                                                    \
    S(void, MaterialAnimPause, (GLAPI_OBJ, uint32_t material, bool))                                             \
    S(void, MaterialAnimSetTime, (GLAPI_OBJ, uint32_t material, float))                                          \
    S(void, MaterialAnimSetSpeedScale, (GLAPI_OBJ, uint32_t material, float))                                    \
    S(float, MaterialAnimGetSpeedScale, (GLAPI_OBJ, uint32_t material))                                          \
    S(void, MaterialAnimPlay, (GLAPI_OBJ, uint32_t, MaterialAnimHandle, uint32_t flags, GLAPI_OBJ))           \
    S(float, MaterialAnimGetDuration, (GLAPI_OBJ, uint32_t material))                                            \
    S(void, SetEnableMatAnimUpdateFrequency, (GLAPI_OBJ, bool))                                                  \
    S(float, MaterialAnimGetTime, (GLAPI_OBJ, uint32_t material))                                                \
    S(uint32_t, MaterialGetCount, (GLAPI_OBJ))                                                                   \
    S(const char*, MaterialGetName, (GLAPI_OBJ, uint32_t material))                                              \
    S(void, AddObjectToSpecularColorList, (GLAPI_OBJ, uint32_t, bool, uint32_t))                                 \
    S(void, RemoveObjectFromSpecularColorList, (GLAPI_OBJ))                                                      \
    S(void, MaterialSetFormatedText, (GLAPI_OBJ, uint32_t material, const char16_t*))                            \
    S(void, SetColorKeyIndex, (GLAPI_OBJ, uint32_t index, float))                                                \
    S(float, GetColorKeyIndex, (GLAPI_OBJ, uint32_t index))                                                      \
    S(void, SetColorKeyIndices, (GLAPI_OBJ, const float* values))                                                \
    S(void, MaterialSamplerOverride, (GLAPI_OBJ, uint32_t material, uint32_t sampler, ResourceHandle))           \
    S(bool, HasColorKey, (GLAPI_OBJ))                                                                            \
    S(uint32_t, MaterialAnimGetCount, (GLAPI_OBJ, uint32_t material))                                            \
    S(MaterialAnimHandle, MaterialAnimGetHandle, (GLAPI_OBJ, uint32_t material, uint32_t animation))             \
    S(uint32_t, BoneGetParent, (GLAPI_OBJ, uint32_t bone))                                                       \
    S(void, SetGeometryStaticMorph_Deprecated, (GLAPI_OBJ, uint32_t, StaticMorph*))                              \
    S(void, BeginMultiBoneUpdate, (GLAPI_OBJ))                                                                   \
    S(void, EndMultiBoneUpdate, (GLAPI_OBJ))                                                                     \
    S(void, MaterialEnableMulti, (GLAPI_OBJ, uint32_t crc, bool))                                                \
    S(bool, MaterialIsMultiEnabled, (GLAPI_OBJ, uint32_t crc))                                                   \
    S(void, MaterialAnimStopByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                               \
    S(void, MaterialAnimPauseByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, bool))                        \
    S(void, MaterialAnimSetTimeByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, float))                     \
    S(void, MaterialAnimSetSpeedScaleByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, float))               \
    S(float, MaterialAnimGetSpeedScaleByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                     \
    S(void, MaterialAnimPlayByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t, MaterialAnimHandle, uint32_t flags,     \
                                     GLAPI_OBJ))                                                                 \
    S(float, MaterialAnimGetDurationByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                       \
    S(float, MaterialAnimGetTimeByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                           \
    S(uint32_t, MaterialAnimGetCountByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                       \
    S(void, SetGeomCount, (GLAPI_OBJ, uint32_t))                                                                 \
    S(uint32_t, GetGeomCount, (GLAPI_OBJ))                                                                       \
    S(uint32_t, AddAuxGeometry, (GLAPI_OBJ, ResourceHandle))                                                     \
    S(bool, RemoveAuxGeometry, (GLAPI_OBJ, uint32_t geom))                                                       \
    S(void, SetCamVelocityMaskObj, (GLAPI_OBJ, bool))                                                            \
    S(bool, GetCamVelocityMaskObj, (GLAPI_OBJ))                                                                  \
    S(BUVector2, MaterialGetTextStringDimensions, (GLAPI_OBJ, uint32_t material, const char16_t*))               \
    S(float, MaterialGetTextStringWidth, (GLAPI_OBJ, uint32_t material, const char16_t*))                        \
    S(float, MaterialGetTextStringHeight, (GLAPI_OBJ, uint32_t material, const char16_t*))                       \
    S(float, MaterialGetTextOffsetY, (GLAPI_OBJ, uint32_t material))                                             \
    S(void, MaterialSetTextOffsetY, (GLAPI_OBJ, uint32_t material, float))                                       \
    S(void, SetObjectCascadeShadowEnableOverride, (GLAPI_OBJ, bool))                                             \
    S(uint32_t, MaterialSetTextSubTitle, (GLAPI_OBJ, uint32_t material, StringHandle, uint32_t, ...))            \
    S(uint32_t, MaterialSetTextSubTitleVA, (GLAPI_OBJ, uint32_t material, StringHandle, uint32_t, va_list))      \
    S(uint32_t, FindMaterialIndexFromCRCByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                        \
    S(MaterialAnimHandle, FindMaterialAnimHandleFromCRCByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material,     \
                                                                uint32_t crc))                                      \
    S(void, SetGeometryStaticMorph, (GLAPI_OBJ, uint32_t, uint32_t, StaticMorph*))                               \
    S(void, MaterialSetEnableByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, bool))                        \
    S(BUVector3, MaterialGetSpecularColorByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material))                  \
    S(void, MaterialSetSpecularColorByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, const BUVector3*))     \
    S(void, MaterialSwapByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, uint32_t with))                    \
    S(void, MaterialSamplerOverrideByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t material, uint32_t sampler,       \
                                            ResourceHandle))                                                        \
    S(void, MaterialEnableMultiByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t crc, bool))                           \
    S(bool, MaterialIsMultiEnabledByGeom, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                              \
    S(void, SetGeometryByGeom, (GLAPI_OBJ, uint32_t geom, ResourceHandle))                                       \
    S(ResourceHandle, GeometryGetByGeom, (GLAPI_OBJ, uint32_t geom))                                             \
    S(uint32_t, GetNbLODsByGeom, (GLAPI_OBJ, uint32_t geom))                                                     \
    S(void, MaterialAnimPlayByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t, uint32_t, uint32_t, GLAPI_OBJ)) \
    S(void, MaterialAnimStopByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                              \
    S(void, MaterialAnimPauseByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc, bool))                       \
    S(float, MaterialAnimGetDurationByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                      \
    S(void, MaterialAnimSetTimeByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc, float))                    \
    S(float, MaterialAnimGetTimeByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                          \
    S(void, MaterialAnimSetSpeedScaleByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc, float))              \
    S(float, MaterialAnimGetSpeedScaleByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc))                    \
    S(uint32_t, MaterialAnimGetCountByGeomAndCRC, (GLAPI_OBJ, uint32_t geom, uint32_t crc))
// clang-format on
GLAPI_DECLARE_TABLE(API3dObj, API3dObj_SLOTS)
#undef GLAPI_OBJ

inline constexpr char API3dObjName[] = "3dObj";

// The base is instantiated with the table type and a character array. A string literal cannot be a
// template argument, so the name has to be a variable with static storage, and inline gives it one
// address across the program; without inline, each source file would hold its own constexpr copy
// and name a different base type. The public operations are static and need no instance. AddChild
// returns nothing here while the slot of the same name yields a uint32_t, so a caller that wants
// the value has to go through the table.
class GLAPI3dObj : public GLBaseAPI_t<API3dObj, API3dObjName> {
public:
    // The number of entries the table must have, written by hand and not derived from the list,
    // since a derived number would follow any edit and the comparison below could never fail.
    // Change it only together with the list.
    static constexpr unsigned kPlatformSlotCount = 162;
    // Stops the build when an entry is added or dropped: one more S line makes 163, which differs
    // from 162. It compares counts and nothing else, so swapping two entries, changing a parameter
    // type, or removing one entry while adding another still compiles. It also says nothing about
    // whether a declared slot is ever given a function.
    static_assert(API3dObj::kSlotCount == kPlatformSlotCount);
    // All 32 bits set, the same value as -1 converted to uint32_t. Because the type is unsigned,
    // it is the largest possible value, so a plain index < count test rejects it without a special
    // case. Do not test for it with index < 0, which is never true here.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    // The value FindBoneIndexFromCRC answers when it has no bone to give. It differs from
    // kNoIndex, so comparing a bone result with 0xFFFFFFFF misses the failure. It also reserves
    // index 255: a skeleton's bone with that index could not be told from a failed search. A
    // caller can pass the result straight to BoneGetWorldPos, which answers identity axes at the
    // origin for a missing bone, but must compare with 255 first if that fallback would be
    // mistaken for a real position.
    static constexpr uint32_t kNoBone = 255;

    // Overrides the base's virtual hook to fill this family's table. A new slot needs two edits,
    // the S entry that declares it and an assignment in one of the private Init helpers; the
    // compiler checks the first through the count but does not notice if the second is forgotten.
    // Calls through a slot must wait until it has been assigned, whereas the static methods do not
    // depend on the table being filled.
    void InitAPI() override;

    // Hangs every object the child handle names from a bone of the 3D
    // object the parent handle names; nothing when there is no such 3D object.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams, unsigned int bone);

    // The bone index of that name in the first designated 3D object's
    // skeleton; 255 for the name -1, no such object, skeleton or bone.
    static unsigned int FindBoneIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc);
    // The bone's world axes and position into the outputs given; the
    // identity axes at the origin when the object or the bone is missing.
    static void BoneGetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, BUVector3* right,
                                BUVector3* up, BUVector3* at, BUVector3* position);
    // Sets the bone's world frame on every designated 3D object; a null part
    // is kept.
    static void BoneSetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, const BUVector3* up,
                                const BUVector3* at, const BUVector3* position);

private:
    // Each source file of the family fills its own slots.
    void InitObjectSlots();
    // Give a slot to one helper only. If two of them assigned the same slot, the one called later
    // would win without any diagnostic, and the behaviour would depend on the order of the calls.
    void InitShadowSlots();
    // Material operations come in up to three forms: by material index in geometry slot 0, by
    // geometry slot and material index, and by geometry slot and CRC. The numbers are all
    // uint32_t, so a swapped or mistaken argument compiles: material 3 of geometry 1 is (1, 3),
    // while (3, 1) asks for material 1 of geometry 3. MaterialSetText and MaterialSetTextSubTitle
    // end in an ellipsis, so their extra arguments are not type-checked and a float arrives as a
    // double. After MaterialSetTextSubTitleVA, treat the va_list as used up and do not read from
    // it again.
    void InitMaterialSlots();
    // Like the other helpers, it takes no arguments and returns nothing, so it has no result
    // through which to report a slot it could not fill. It is private and not virtual: a derived
    // class can neither call it nor replace its part of the table by overriding it.
    void InitCopySlots();
};

// The entry point for callers, used as gpAPI3dObj->BoneGetNb(handle, params). This is a
// declaration, so exactly one source file has to define the pointer. Neither the pointer nor the
// table is const, so the type system does not stop other code from redirecting the pointer or
// replacing a slot. Avoid calling through it from the constructors of global objects, since the
// order in which different source files initialise their globals is not fixed by the language.
extern API3dObj* gpAPI3dObj;
