// The list of everything the hero's web shot can aim at. Objects embed the
// module and switch targeting on and off; the web shot and the aiming
// enemies ask the list for the best targets in front of them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;

class WebshotTargetModule : public BaseModule {
public:
    static constexpr uint32_t kMaxTargets = 128;
    // The calling object, resolved before use.
    static constexpr GameObjHandle kCallingObject = 0x80000001u;
    // Deferred registration and removal, posted to the calling object with
    // the 4-byte target handle.
    static constexpr uint32_t kMsgRegisterTarget = 0xF17D7DA5;
    static constexpr uint32_t kMsgUnregisterTarget = 0x59F5394D;
    // Queries a target answers: its aiming point (a PositionHelper), its
    // priority (s32, preset to kDefaultPriority) and a height added to the
    // aiming point for the line of sight (float, preset to 0).
    static constexpr uint32_t kMsgGetAimPoint = 0x06377557;
    static constexpr uint32_t kMsgGetPriority = 0x624EA0AC;
    static constexpr uint32_t kMsgGetSightHeight = 0x7903849D;
    static constexpr int32_t kDefaultPriority = 4;
    // Exponents of the lateral and depth terms of a target's score.
    static constexpr uint32_t suiDistOnRightPow = 3;
    static constexpr uint32_t suiDistOnAtPow = 5;

    // One entry of a query: the chosen target (out) and a target the caller
    // would like to keep (in), -1 for none.
    struct WebshotTargetInfo {
        GameObjHandle mhTarget = kNoGameObjHandle;
        GameObjHandle mhWantedTarget = kNoGameObjHandle;
    };

    WebshotTargetModule() : BaseModule(0) {}
    // A destroyed owner never stays listed.
    ~WebshotTargetModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    virtual void ActivateTargetting();
    virtual void DeactivateTargetting();

    // Deferred (posted to the calling object) while the logic constructs or
    // initialises objects or runs on several threads. A full list or a
    // listed handle refuses registration; removal moves the last handle in.
    static void RegisterTarget(GameObjHandle target);
    static void UnregisterTarget(GameObjHandle target);

    // Fills the entries' targets with the best listed targets within range
    // of origin and inside the horizontal cone of halfAngle around aim,
    // visible from rayStart (and on the player's screen when onScreen); a
    // wanted target in range is kept whatever its direction.
    static void GetBestTarget(BaseArray<WebshotTargetInfo>& targets, const BXVector3& origin,
                              const BXVector3& rayStart, const BXVector3& aim, float range, float halfAngle,
                              bool onScreen, bool debugDraw);

    static inline StaticArray<GameObjHandle, kMaxTargets> smTargetList;

private:
    static void AddToList(GameObjHandle target);
    static void RemoveFromList(GameObjHandle target);
};
