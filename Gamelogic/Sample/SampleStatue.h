// The statue logic of the sample ROM: on Init it plays the sway on its
// object's blend tree, looping, the sway's hum at the joint its column
// sways about, and rings the street's bells once;
// every few seconds it plays the bow once on the tree's other cue and fades
// the blender towards it, then back before the bow ends, so the bow shows
// blended on top of the sway, and rings the bow's chime, whose marker it is
// told of when the chime reaches it.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleStatue : public BaseLogic {
public:
    // Seconds from Init to the first bow, and from one bow to the next.
    static constexpr float kFirstBow = 1.0f;
    static constexpr float kBowInterval = 3.0f;
    // The bow's share at its height, and the fades into it and out of it.
    static constexpr float kBowWeight = 0.6f;
    static constexpr float kFadeTime = 0.25f;
    // Seconds from the start of a bow to its fade out; the bow lasts 1 s.
    static constexpr float kBowFadeOut = 0.7f;

    explicit SampleStatue(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void Update(float step);
    void PlayBow();
    void FadeBow(float weight);

    ResourceHandle muiSway = kNoResourceHandle;
    ResourceHandle muiBow = kNoResourceHandle;
    ResourceHandle muiBowChime = kNoResourceHandle;
    float mfTime = 0.0f;
    float mfNextBow = kFirstBow;
    float mfFadeOut = -1.0f; // no bow to fade out
};
