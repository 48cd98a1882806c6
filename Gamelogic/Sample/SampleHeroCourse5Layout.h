// The hero's fifth fixture course, shared by the sample ROM (which writes
// it), the sample logic and the test that follows him: the helpers a level
// places beside the hero (the suit manager, the base control, the
// subjective view) and his water and carrying scenes. Along +z: the floor
// he starts on, a pool of deep water across the lane, and the floor beyond,
// where a marker names his landing place out of the water, and a petty
// crime further on with a perch point above it. Pad buttons set the scenes
// going through cue objects.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::course5 {

inline constexpr float kNearFloorMinZ = -4.0f;
inline constexpr float kPoolMinZ = 4.0f;
inline constexpr float kPoolMaxZ = 12.0f;
inline constexpr float kFarFloorMaxZ = 40.0f;
inline constexpr float kCourseMinX = -10.0f;
inline constexpr float kCourseMaxX = 10.0f;
inline constexpr float kWaterY = 0.0f;
inline constexpr float kPoolBottomY = -6.0f;

// The placement object the water block names: where he climbs out.
inline constexpr std::array<float, 3> kWaterLanding = {0.0f, 0.0f, 18.0f};
// The person he carries starts on his back at the spawn point.
inline constexpr std::array<float, 3> kBackpackStart = {0.0f, 1.2f, -0.4f};

// A petty crime beyond the landing place, and a perch point above it that
// the intro takes him to.
inline constexpr std::array<float, 3> kCrime = {0.0f, 1.0f, 30.0f};
inline constexpr std::array<float, 3> kPerch = {4.0f, 3.0f, 27.0f};

// The water block (the default name the module looks up): seconds of
// sinking, the path's rise above its line (near, far).
inline constexpr float kWaterIntroTime = 0.5f;
inline constexpr float kWaterRiseShort = 1.0f;
inline constexpr float kWaterRiseFar = 2.0f;

// Objects, and the sample logic classes of this course.
inline constexpr const char* kWaterLandingName = "WaterLanding";
inline constexpr const char* kBackpackName = "HeroBackpack";
inline constexpr const char* kSuitManagerName = "HeroSuitManager";
inline constexpr const char* kBaseControlName = "HeroBaseControl";
inline constexpr const char* kSubjectiveViewName = "HeroSubjectiveView";
inline constexpr const char* kCrimeName = "PettyCrime";
inline constexpr const char* kPerchName = "CrimePerch";
inline constexpr const char* kCueClass = "SampleHeroCue";
inline constexpr const char* kBackpackClass = "SampleHeroBackpack";

// Suits: the default the suit manager dresses first, and the costume.
inline constexpr const char* kCostumeSuit = "HeroSuitBlue";
inline constexpr const char* kDropAnimCue = "HeroDropCue";

// The pad slots the cues watch (the console's B, X, Y, R, L and START).
inline constexpr uint32_t kSlotB = 1;
inline constexpr uint32_t kSlotX = 2;
inline constexpr uint32_t kSlotY = 3;
inline constexpr uint32_t kSlotR = 4;
inline constexpr uint32_t kSlotL = 5;
inline constexpr uint32_t kSlotStart = 7;

} // namespace samplehero::course5
