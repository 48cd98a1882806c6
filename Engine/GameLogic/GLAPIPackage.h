// The Package family of the engine API (35 slots on this platform): load,
// reload, unload, activate and pause packages by their index in the package
// table, watch their state, read their information records, and set their
// time scale, render-camera mask, load flags, cache priority and loading
// priority. An index of 4096 or more, or one without a package record, is
// "no package": sets do nothing and queries give their default.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Package/PKLoadingPriorities.h"

struct PKPackageInfo;

// clang-format off
#define APIPackage_SLOTS(S)                                                                                           \
    S(void, Load, (uint32_t index, uint32_t option, LoadingPriorities_e))                                           \
    S(bool, IsLoaded, (uint32_t index))                                                                             \
    S(void, Activate_Deprecated, (uint32_t index, bool activate))                                                   \
    S(bool, IsActivated, (uint32_t index))                                                                          \
    S(void, Unload, (uint32_t index))                                                                               \
    S(void, Pause_Deprecated, (uint32_t index, bool pause))                                                         \
    S(bool, IsPaused_Deprecated, (uint32_t index))                                                                  \
    S(void, PauseRange_Deprecated, (uint32_t first, uint32_t last, bool pause))                                     \
    S(void, SavePauseStatus, (uint32_t first, uint32_t last, uint32_t* masks))                                      \
    S(void, RestorePauseStatus, (uint32_t first, uint32_t last, const uint32_t* masks))                             \
    S(void, Cache, (uint32_t index))                                                                                \
    S(void, ChangeLoadingPriority, (uint32_t index, LoadingPriorities_e))                                           \
    S(void, EnableHiResTextureLoading, (uint32_t index))                                                            \
    S(bool, HasLoadFailed, (uint32_t index))                                                                        \
    S(uint32_t, GetEnvironmentCount, (uint32_t index))                                                              \
    S(EnvironmentHandle, GetEnvironmentHandle, (uint32_t index, uint32_t environment))                              \
    S(const char*, GetPackageName, (uint32_t index))                                                                \
    S(bool, IsLoading, (uint32_t index))                                                                            \
    S(uint32_t, Unused18, ())                                                                                       \
    S(bool, GetInformation_Deprecated_v1, (uint32_t index, PKPackageInfo&))                                         \
    S(void, SetRenderCamMask, (uint32_t index, uint32_t mask))                                                      \
    S(void, LockRSOMemory, (uint32_t index))                                                                        \
    S(void, Pause, (uint32_t index, uint32_t mask))                                                                 \
    S(uint32_t, GetPausedMask, (uint32_t index))                                                                    \
    S(void, PauseRange, (uint32_t first, uint32_t last, uint32_t mask))                                             \
    S(void, SetTimeScale, (uint32_t index, float))                                                                  \
    S(float, GetTimeScale, (uint32_t index))                                                                        \
    S(bool, IsUnloaded, (uint32_t index))                                                                           \
    S(void, SetLoadFlags, (uint32_t index, uint32_t flags))                                                         \
    S(bool, GetInformation_Deprecated, (uint32_t index, PKPackageInfo&))                                            \
    S(bool, GetInformation, (uint32_t index, PKPackageInfo&))                                                       \
    S(void, SetCachePriority, (uint32_t index, uint32_t priority))                                                  \
    S(uint32_t, GetRenderCamMask, (uint32_t index))                                                                 \
    S(void, Reload, (uint32_t index, uint32_t option, LoadingPriorities_e))                                         \
    S(void, Activate, (uint32_t index, bool activate, bool option))
// clang-format on
GLAPI_DECLARE_TABLE(APIPackage, APIPackage_SLOTS)

inline constexpr char APIPackageName[] = "Package";

class GLAPIPackage : public GLBaseAPI_t<APIPackage, APIPackageName> {
public:
    static constexpr unsigned kPlatformSlotCount = 35;
    static_assert(APIPackage::kSlotCount == kPlatformSlotCount);
    // Index -1: every loaded package, for Pause.
    static constexpr uint32_t kAllPackages = 0xFFFFFFFFu;
    static constexpr uint32_t kPauseAll = 0xFFFFFFFFu;
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    // Sizes of the information record's two older layouts.
    static constexpr unsigned kInformationSizeV2 = 152;
    static constexpr unsigned kInformationSizeV1 = 148;

    void InitAPI() override;

    // Slot 0: index 0 and -1 are refused; the requester told of the load is
    // the running logic's object, -1 without one.
    static void Load(uint32_t index, uint32_t option, LoadingPriorities_e priority);
};

extern APIPackage* gpAPIPackage;
