// The Environment family of the engine API (43 slots on this platform):
// game code finds a package environment by name and reaches its world
// octree's materials: their animations and their 3D texts. An environment
// handle is the package index << 16 | the environment's index; a handle
// that does not resolve (no package, no environment, no octree) does
// nothing and answers the slot's default.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// Declarations are enough for these three types, because the slots take them by reference or
// pointer. Code that reads or builds a BUVector4 has to include its own header, as the
// implementation does.
class BUBox;
class BUVector4;
struct GetObjParams;

// clang-format off
#define APIEnvironment_SLOTS(S)                                                                                       \
    S(EnvironmentHandle, FindEnvironmentFromCRC, (uint32_t crc))                                                    \
    S(bool, Activate, (EnvironmentHandle, uint32_t bits))                                                           \
    S(void, GetRenderBox, (EnvironmentHandle, BUBox&))                                                              \
    S(bool, SetRenderCamMask, (EnvironmentHandle, uint32_t mask))                                                   \
    S(uint32_t, GetRenderCamMask, (EnvironmentHandle))                                                              \
    S(uint32_t, FindMaterialIndexFromCRC, (EnvironmentHandle, uint32_t crc))                                        \
    S(void, MaterialSetEnable, (EnvironmentHandle, uint32_t material, bool))                                        \
    S(void, MaterialSwap, (EnvironmentHandle, uint32_t material, uint32_t other))                                   \
    S(void, MaterialSetAlphaWrite, (EnvironmentHandle, uint32_t material, bool))                                    \
    S(MaterialAnimHandle, FindMaterialAnimHandleFromCRC, (EnvironmentHandle, uint32_t material, uint32_t crc))      \
    S(int, MaterialAnimPlay, (EnvironmentHandle, uint32_t, MaterialAnimHandle, uint32_t flags, GameObjHandle,        \
                              GetObjParams*))                                                                       \
    S(bool, MaterialAnimPause, (EnvironmentHandle, uint32_t material, bool))                                        \
    S(bool, MaterialAnimStop, (EnvironmentHandle, uint32_t material))                                               \
    S(float, MaterialAnimGetDuration, (EnvironmentHandle, uint32_t material))                                       \
    S(bool, MaterialAnimSetTime, (EnvironmentHandle, uint32_t material, float))                                     \
    S(bool, MaterialAnimSetSpeedScale, (EnvironmentHandle, uint32_t material, float))                               \
    S(float, MaterialAnimGetSpeedScale, (EnvironmentHandle, uint32_t material))                                     \
    S(bool, MaterialSetText, (EnvironmentHandle, uint32_t material, StringHandle, ...))                             \
    S(bool, MaterialGetText, (EnvironmentHandle, uint32_t material, char16_t* out, uint32_t max))                   \
    S(void, MaterialSetTextStyle, (EnvironmentHandle, uint32_t material, ResourceHandle))                           \
    S(ResourceHandle, MaterialGetTextStyle, (EnvironmentHandle, uint32_t material))                                 \
    S(void, MaterialSetTextAlternateColor, (EnvironmentHandle, uint32_t material, uint32_t color,                    \
                                            const BUVector4&))                                                      \
    S(void, MaterialGetTextAlternateColor, (EnvironmentHandle, uint32_t material, uint32_t color, BUVector4&))      \
    S(uint32_t, FindOccluderIndexFromCRC, (EnvironmentHandle, uint32_t crc))                                        \
    S(bool, OccluderRegister, (EnvironmentHandle, uint32_t occluder))                                               \
    S(void, OccluderUnregister, (EnvironmentHandle, uint32_t occluder))                                             \
    S(uint32_t, MaterialGetCount, (EnvironmentHandle))                                                              \
    S(const char*, MaterialGetName, (EnvironmentHandle, uint32_t material))                                         \
    S(bool, MaterialSetFormatedText, (EnvironmentHandle, uint32_t material, const char16_t*))                       \
    S(uint32_t, Unused29, ()) S(uint32_t, Unused30, ()) S(uint32_t, Unused31, ()) S(uint32_t, Unused32, ())         \
    S(uint32_t, Unused33, ()) S(uint32_t, Unused34, ()) S(uint32_t, Unused35, ()) S(uint32_t, Unused36, ())         \
    S(uint32_t, Unused37, ()) S(uint32_t, Unused38, ()) S(uint32_t, Unused39, ()) S(uint32_t, Unused40, ())         \
    S(uint32_t, MaterialAnimGetCount, (EnvironmentHandle, uint32_t material))                                       \
    S(MaterialAnimHandle, MaterialAnimGetHandle, (EnvironmentHandle, uint32_t material, uint32_t anim))
// clang-format on
GLAPI_DECLARE_TABLE(APIEnvironment, APIEnvironment_SLOTS)

inline constexpr char APIEnvironmentName[] = "Environment";

// The base class supplies mAPI, the table that InitAPI fills, and takes the table type and the
// family name as template arguments. The name is an inline constexpr array so that each source
// file sees the same object; with a separate array per file, the base would be a different type in
// each of them. The slot functions are not members here: they stay private to the implementation
// file and are reached through the table.
class GLAPIEnvironment : public GLBaseAPI_t<APIEnvironment, APIEnvironmentName> {
public:
    // Slots 0 to 28, the twelve unused ones from 29 to 40, and slots 41 and 42 make 43. The unused
    // rows hold the last two in place, so removing one would shift MaterialAnimGetCount and
    // MaterialAnimGetHandle.
    static constexpr unsigned kPlatformSlotCount = 43;
    // Adding or dropping a row in the slot list stops the build until the count is changed as
    // well. It checks the number alone: two rows exchanged still compile, yet callers built
    // against the old order would reach the wrong function.
    static_assert(APIEnvironment::kSlotCount == kPlatformSlotCount);
    // Split like any other handle, this would be environment 0xFFFF of package 0xFFFF, so that
    // pair must not be used for a real environment. FindEnvironmentFromCRC answers it when there
    // is no package manager.
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    // The miss answer of the material, occluder and animation handle look-ups. It cannot be 0,
    // because 0 is a usable index, and material 0 with animation 0 also packs to the handle 0. It
    // has the same bits as kNoEnvironment but stands for an index, so compare each result with the
    // constant that fits it.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Fills every slot but the unfilled 29 to 40; slot 2 does nothing.
    void InitAPI() override;
};

// Defined as null in the implementation file, so a user that may run early in start-up should test
// it before calling a slot.
extern APIEnvironment* gpAPIEnvironment;
