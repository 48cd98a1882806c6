// The physics bodies of the sample street, shared by the sample ROM (which
// writes each as an invisible object with one collision primitive at its
// drop point) and the sample physics logic (which places them there, wakes
// them, throws the ball and joins the doll's parts).
#pragma once

#include <array>
#include <cstdint>

namespace samplephysics {

enum class Shape : uint8_t { kBox, kSphere };

struct Body {
    const char* name;
    Shape shape;
    // Half extents of a box; a sphere's radius is the first.
    std::array<float, 3> size;
    float mass;
    std::array<float, 3> drop;
    std::array<float, 3> velocity;
};

// Two crates that land on each other, a ball thrown towards the back wall
// so it rolls up against it, and a four-part doll.
inline constexpr Body kBodies[] = {
    {"CrateA", Shape::kBox, {0.5f, 0.5f, 0.5f}, 4.0f, {-2.0f, 5.0f, 13.0f}, {0.0f, 0.0f, 0.0f}},
    {"CrateB", Shape::kBox, {0.4f, 0.4f, 0.4f}, 2.0f, {-1.7f, 7.0f, 13.2f}, {0.0f, 0.0f, 0.0f}},
    {"Ball", Shape::kSphere, {0.5f, 0.0f, 0.0f}, 1.0f, {2.0f, 4.0f, 14.0f}, {0.0f, 0.0f, 2.0f}},
    {"DollTorso", Shape::kBox, {0.3f, 0.45f, 0.15f}, 3.0f, {0.5f, 6.0f, 15.0f}, {0.0f, 0.0f, 0.0f}},
    {"DollHead", Shape::kSphere, {0.22f, 0.0f, 0.0f}, 1.0f, {0.5f, 6.7f, 15.0f}, {0.0f, 0.0f, 0.0f}},
    {"DollLegLeft", Shape::kBox, {0.12f, 0.4f, 0.12f}, 1.0f, {0.32f, 5.1f, 15.0f}, {0.0f, 0.0f, 0.0f}},
    {"DollLegRight", Shape::kBox, {0.12f, 0.4f, 0.12f}, 1.0f, {0.68f, 5.1f, 15.0f}, {0.0f, 0.0f, 0.0f}},
};
inline constexpr uint32_t kBodyCount = sizeof(kBodies) / sizeof(kBodies[0]);

// The bodies that sound an impact on their first contact: the crates.
inline constexpr uint32_t kCrates[] = {0, 1};
inline constexpr uint32_t kCrateCount = sizeof(kCrates) / sizeof(kCrates[0]);

// The sparks a crate throws where it first lands: an inactive effect
// emitter of the street that the logic copies to the crate's foot; each
// copy sprays one burst and removes itself once its sparks are gone.
inline constexpr const char* kImpactSparksName = "CrateImpactSparks";

// A point-to-point joint: the bodies' indices and the pivot at the drop.
struct Joint {
    uint32_t a;
    uint32_t b;
    std::array<float, 3> pivot;
};

inline constexpr Joint kJoints[] = {
    {3, 4, {0.5f, 6.45f, 15.0f}},
    {3, 5, {0.32f, 5.55f, 15.0f}},
    {3, 6, {0.68f, 5.55f, 15.0f}},
};

// The drop waits this long after the logic's Init, past the frames of the
// level's loading, whose lengths follow the loading: the fall's steps, one
// a frame and each as long as its frame, are then those of the steady pace.
inline constexpr float kDropDelay = 0.5f;

// The ray cast every second: straight down over the crates' landing spot.
inline constexpr std::array<float, 3> kRayStart = {-1.9f, 10.0f, 13.1f};
inline constexpr std::array<float, 3> kRayVector = {0.0f, -12.0f, 0.0f};
inline constexpr float kRayInterval = 1.0f;

// The logic object's name and class.
inline constexpr const char* kDropperName = "PhysicsDropper";
inline constexpr const char* kLogicClass = "SamplePhysics";

} // namespace samplephysics
