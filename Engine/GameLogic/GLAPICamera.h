// The Camera family of the engine API (78 slots on this platform): game
// code tells the render-camera manager which camera object renders each
// screen. Only the slots up to GetRenderCam are declared; of them the
// render-camera pair (10 and 11) is filled, the rest answer the family's
// not-initialised stub until the family's other operations arrive.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

class BURect;
struct GetObjParams;

// clang-format off
#define APICamera_SLOTS(S)                                                                                            \
    S(void, SetNearClipping, (GameObjHandle, GetObjParams*, float))                                                 \
    S(float, GetNearClipping, (GameObjHandle, GetObjParams*))                                                       \
    S(void, SetFarClipping, (GameObjHandle, GetObjParams*, float))                                                  \
    S(float, GetFarClipping, (GameObjHandle, GetObjParams*))                                                        \
    S(void, SetFOVAngle, (GameObjHandle, GetObjParams*, float))                                                     \
    S(float, GetFOVAngle, (GameObjHandle, GetObjParams*))                                                           \
    S(void, SetAspectRatio, (GameObjHandle, GetObjParams*, float))                                                  \
    S(float, GetAspectRatio, (GameObjHandle, GetObjParams*))                                                        \
    S(void, SetViewRect, (GameObjHandle, GetObjParams*, const BURect&))                                             \
    S(void, GetViewRect, (GameObjHandle, GetObjParams*, BURect&))                                                   \
    S(void, SetRenderCam, (GameObjHandle, GetObjParams*, uint32_t screen))                                          \
    S(GameObjHandle, GetRenderCam, (uint32_t screen))
// clang-format on
GLAPI_DECLARE_TABLE(APICamera, APICamera_SLOTS)

inline constexpr char APICameraName[] = "Camera";

class GLAPICamera : public GLBaseAPI_t<APICamera, APICameraName> {
public:
    static constexpr unsigned kPlatformSlotCount = 78;

    void InitAPI() override;
};

extern APICamera* gpAPICamera;
