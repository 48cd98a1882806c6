// Stand-in: the web-rush ghost manager's statics and messages, until the
// web-rush work lands: the screen zones where a target counts as centred
// (and as tapped), the camera's aspect ratio and the manager's object.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class WebRushGhostManagerStandIn {
public:
    // {u8 on}: the lesson drives the ghosts.
    static constexpr uint32_t kMsgTutorialGhosts = 0x7C357F2E;
    static constexpr uint32_t kMsgTutorialDone = 0x634B78F2;
    // Answers the ghost object (u32) for the lesson.
    static constexpr uint32_t kMsgGetTutorialGhost = 0xE609030E;

    static inline GameObjHandle smhWebRushManager = kNoGameObjHandle;
    static inline float smfCamAspectRatio = 1.0f;
    static inline float smfCenterZoneWidth = 0.0f;
    static inline float smfCenterZoneHeight = 0.0f;
    static inline float smfCenterZoneMinX = 0.0f;
    static inline float smfCenterZoneMaxX = 0.0f;
    static inline float smfCenterZoneMinY = 0.0f;
    static inline float smfCenterZoneMaxY = 0.0f;
    static inline float smfCenterTapZoneMinX = 0.0f;
    static inline float smfCenterTapZoneMaxX = 0.0f;
    static inline float smfCenterTapZoneMinY = 0.0f;
    static inline float smfCenterTapZoneMaxY = 0.0f;
};
