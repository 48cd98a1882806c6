// Stand-in: the web-rush ghost manager, until hero web rush lands: its
// lists of interactive objects, one per loaded package (tests fill them),
// and the statics and messages the web-rush lesson uses (the screen zones
// where a target counts as centred or tapped, the camera's aspect ratio;
// the manager's object is PlayerData::smhWebRushManager).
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

    static constexpr uint32_t kListCount = 4;
    static constexpr uint32_t kListCapacity = 16;

    struct InteractiveObject {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint32_t muiKind = 0;
        uint32_t muiFlags = 0;
    };

    struct InteractiveObjectList {
        // Whether the list's package is activated.
        bool mbPackageActive = false;
        uint32_t muiCount = 0;
        InteractiveObject maObjects[kListCapacity];
    };

    static const InteractiveObjectList* GetInteractiveObjects() { return Lists(); }
    static InteractiveObjectList& GetList(uint32_t list) { return Lists()[list]; }

    // Ignored when the list is full.
    static void AddObject(uint32_t list, const InteractiveObject& object)
    {
        InteractiveObjectList& target = Lists()[list];
        if (target.muiCount < kListCapacity)
            target.maObjects[target.muiCount++] = object;
    }

    static void Reset()
    {
        for (uint32_t i = 0; i < kListCount; ++i)
            Lists()[i] = InteractiveObjectList();
    }

private:
    static InteractiveObjectList* Lists()
    {
        static InteractiveObjectList lists[kListCount];
        return lists;
    }
};
