// Stand-in: the module that lists its owner as a web-shot target, until the
// gameplay-object modules land. It counts how often targeting was switched
// on and off, and keeps the level's registered targets for the web shot's
// target choice.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;

class WebshotTargetModuleStandIn : public BaseModule {
public:
    static constexpr uint32_t kMaxRegistered = 64;
    // A target's priority (smaller first); 4 when it does not answer.
    static constexpr uint32_t kMsgGetPriority = 0x624EA0AC;
    static constexpr uint32_t kDefaultPriority = 4;

    // One choice of GetBestTarget: the chosen target (out) and the target
    // chosen before (in).
    struct WebshotTargetInfo {
        GameObjHandle mhTarget = kNoGameObjHandle;
        GameObjHandle mhPrevious = kNoGameObjHandle;
    };

    WebshotTargetModuleStandIn() : BaseModule(0) {}

    static void RegisterTarget(GameObjHandle target);
    static void UnregisterTarget(GameObjHandle target);
    static void ClearTargets();

    // Among the registered targets within range of position whose direction
    // (from viewPosition when onScreen, else from position) lies within
    // halfAngle of direction, each record gets the best one left, by
    // priority and then distance; a record keeps its previous target while
    // that one still qualifies.
    static void GetBestTarget(BaseArray<WebshotTargetInfo>& records, const BXVector3& position,
                              const BXVector3& viewPosition, const BXVector3& direction, float range, float halfAngle,
                              bool onScreen, bool debugDraw);

    void ActivateTargetting() { ++muiActivations; }
    void DeactivateTargetting() { ++muiDeactivations; }

    uint32_t GetActivations() const { return muiActivations; }
    uint32_t GetDeactivations() const { return muiDeactivations; }

private:
    static inline StaticArray<GameObjHandle, kMaxRegistered> smTargets;

    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
};
