// The Cutscene family of the engine API (21 slots on this platform): game
// code prepares, plays, pauses, skips and stops cutscenes through the
// cutscene manager by handle, and reads a cutscene resource's duration and
// objects, which cutscene plays on a 3D object and where a bone will be at
// a cutscene's first frame. Resource slots answer 0 or -1 for a handle
// that names no cutscene.
#pragma once

#include <cstdint>

#include "Engine/Animation/CutsceneParams.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Resources/ResourceHandle.h"

class BUVector3;

// clang-format off
#define APICutscene_SLOTS(S)                                                                                         \
    S(CutsceneHandle, Prepare, (const CutscenePlayParams&))                                                         \
    S(bool, IsPrepared, (CutsceneHandle))                                                                           \
    S(uint32_t, PlayPrepared, (const CutscenePlayPreparedParams&))                                                  \
    S(CutsceneHandle, Play, (const CutscenePlayParams&))                                                            \
    S(void, Pause_deprecated, (CutsceneHandle, bool))                                                               \
    S(void, Stop, (CutsceneHandle))                                                                                 \
    S(void, Skip, (const CutsceneSkipParams&))                                                                      \
    S(float, GetTime, (CutsceneHandle))                                                                             \
    S(float, GetDuration, (ResourceHandle))                                                                         \
    S(void, SetSpeed, (CutsceneHandle, float))                                                                      \
    S(float, GetSpeed, (CutsceneHandle))                                                                            \
    S(CutsceneHandle, GetPlayingOnObj, (GameObjHandle))                                                             \
    S(uint32_t, GetObjCount, (ResourceHandle))                                                                      \
    S(uint32_t, GetObjByIndex, (ResourceHandle, uint32_t))                                                          \
    S(bool, GetBoneFirstFramePosition, (GameObjHandle, uint32_t, ResourceHandle, BUVector3*, BUVector3*,           \
                                        BUVector3*, BUVector3*))                                                    \
    S(void, PauseAll_deprecated, (bool))                                                                            \
    S(void, StopAll, ())                                                                                            \
    S(void, StopNew, (const CutsceneStopParams&))                                                                   \
    S(void, Pause, (CutsceneHandle, bool, uint32_t))                                                                \
    S(void, PauseAll, (bool, uint32_t))                                                                             \
    S(void, ExecuteSkipData, (const CutscenePlayParams&))
// clang-format on
GLAPI_DECLARE_TABLE(APICutscene, APICutscene_SLOTS)

inline constexpr char APICutsceneName[] = "Cutscene";

class GLAPICutscene : public GLBaseAPI_t<APICutscene, APICutsceneName> {
public:
    static constexpr unsigned kPlatformSlotCount = 21;
    static_assert(APICutscene::kSlotCount == kPlatformSlotCount);

    void InitAPI() override;
};

extern APICutscene* gpAPICutscene;
