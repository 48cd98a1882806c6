// The Light family of the engine API (17 slots): game code changes the
// light objects of a level (colour, intensity, range, cone, projected
// textures, render cameras and the three kinds of shadows they cast) and
// asks which lights affect a point. Setters change every designated light;
// getters read the first and leave their output alone without one.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

class BUVector3;
struct AffectingLightsParams;
struct GetObjParams;
struct LightInfo;
struct LightShadowCast;
struct Shadow3dObjCast;
struct ShadowMapCast;

// clang-format off
#define APILight_SLOTS(S)                                                                                             \
    S(void, RangeSet, (GameObjHandle, GetObjParams*, float))                                                        \
    S(void, IntensitySet, (GameObjHandle, GetObjParams*, float))                                                    \
    S(float, IntensityGet, (GameObjHandle, GetObjParams*))                                                          \
    S(uint32_t, GetCoffee, ())                                                                                      \
    S(void, RenderCamMaskSet, (GameObjHandle, GetObjParams*, uint32_t))                                             \
    S(uint32_t, RenderCamMaskGet, (GameObjHandle, GetObjParams*))                                                   \
    S(void, ColorSet, (GameObjHandle, GetObjParams*, const BUVector3&))                                             \
    S(void, ColorGet, (GameObjHandle, GetObjParams*, BUVector3&))                                                   \
    S(void, LightInfoGet, (GameObjHandle, GetObjParams*, LightInfo&))                                               \
    S(void, LightInfoSet, (GameObjHandle, GetObjParams*, const LightInfo&))                                         \
    S(void, Shadow3dObjCastGet, (GameObjHandle, GetObjParams*, Shadow3dObjCast&))                                   \
    S(void, Shadow3dObjCastSet, (GameObjHandle, GetObjParams*, const Shadow3dObjCast&))                             \
    S(void, LightShadowCastGet, (GameObjHandle, GetObjParams*, LightShadowCast&))                                   \
    S(void, LightShadowCastSet, (GameObjHandle, GetObjParams*, const LightShadowCast&))                             \
    S(void, ShadowMapCastGet, (GameObjHandle, GetObjParams*, ShadowMapCast&))                                       \
    S(void, ShadowMapCastSet, (GameObjHandle, GetObjParams*, const ShadowMapCast&))                                 \
    S(void, GetAffectingLights, (AffectingLightsParams&))
// clang-format on
GLAPI_DECLARE_TABLE(APILight, APILight_SLOTS)

inline constexpr char APILightName[] = "Light";

class GLAPILight : public GLBaseAPI_t<APILight, APILightName> {
public:
    static constexpr unsigned kPlatformSlotCount = 17;
    static_assert(APILight::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kCoffee = 0xC0FFEE;

    void InitAPI() override;
};

extern APILight* gpAPILight;
