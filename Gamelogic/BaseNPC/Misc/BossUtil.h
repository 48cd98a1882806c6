// Small helpers the boss attacks share: the red danger-sense tingle they
// show while the hero is in reach, and the frames they measure the hero
// against.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BXVector3;
class Curve;
struct AnimCueEnd_MsgData;

class BossUtil {
public:
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    // The entry of the shared player bones that stands for the hero's body.
    static constexpr uint32_t kHeroReferenceBoneEntry = 3;

    // Starts the steady red tingle unless handle already holds one. With
    // every shared tingle slot taken, or the hero refusing, nothing changes
    // and handle stays kNoTingle.
    static void StartRedTingle(uint32_t& handle);
    // The same for the steady white tingle.
    static void StartWhiteTingle(uint32_t& handle);
    // Stops the tingle handle holds, if any.
    static void StopRedTingle(uint32_t& handle);

    // The world frame of a bone of the object, or of the object itself for
    // the no-bone index.
    static void GetFrame(GameObjHandle object, uint32_t bone, BXVector3* side, BXVector3* up, BXVector3* front,
                         BXVector3* pos);
    // The curve's value at a share of its length: the first key's value at
    // or below 0, the last key's at or above 1, 0 without keys.
    static float SampleAtRatio(const Curve& curve, float ratio);

    // The world position of the hero's reference bone.
    static BXVector3 GetHeroReferencePos();

    // The animation an end message reports, as the boss played it: the cue
    // resource when the message names one, else the animation that played
    // (a cue plays an animation of its own, which is not the cue).
    static ResourceHandle EndedCue(const AnimCueEnd_MsgData& end);
};
