// The game's camera rig in the hero's fixture levels, shared by the sample
// ROM (which places it) and the tests that follow it: the camera manager,
// the holder with its lens, the transition camera, and the hero's ground,
// jump, fall, guided-jump and out-of-water cameras under the names his
// camera table looks up.
#pragma once

#include <cstdint>

namespace samplehero::cameras {

// Object names; the hero's cameras and the lens carry the hashes the game's
// code finds them by.
inline constexpr const char* kManagerName = "HeroCameraManager";
inline constexpr const char* kHolderName = "HeroCameraHolder";
inline constexpr const char* kHolderSkeleton = "HeroCameraHolderSkeleton";
inline constexpr uint32_t kLensName = 0xDB19A4C0;
inline constexpr uint32_t kTransitionName = 0x9125C896;
// Hero camera types 1 (ground), 0 (jump, and the fall after a jump) and
// 2 (any other fall).
inline constexpr uint32_t kGroundName = 0xA6E2B391;
inline constexpr uint32_t kJumpName = 0xFF6836C8;
inline constexpr uint32_t kFallName = 0x5A0DD21F;
// Hero camera type 26: the guided jump's (an orbit like the jump's).
inline constexpr uint32_t kGuidedJumpName = 0x2E98DEFE;
// Hero camera type 28: his climb out of water (an orbit like the jump's).
// Type 27, the camera his fall in water places by the out-of-water
// animation's camera bone, is left out: the sample's animations have no
// such bone, which would put it under the water; the view holds instead.
inline constexpr uint32_t kOutOfWaterName = 0xEEA5CE89;
// Hero camera types 3 (the ledge run), 5 (the web swing) and 8 (the
// crawl): the traversal course's, orbits like the jump's.
inline constexpr uint32_t kLedgeRunName = 0x3CA1FD19;
inline constexpr uint32_t kWebSwingName = 0x28462F95;
inline constexpr uint32_t kCrawlName = 0x6416873D;

// The logic classes the rig runs.
inline constexpr const char* kManagerClass = "CameraManager";
inline constexpr const char* kHolderClass = "CameraHolder";
inline constexpr const char* kTransitionClass = "CameraTransition";
inline constexpr const char* kGroundClass = "CameraGround";
inline constexpr const char* kJumpClass = "CameraJump";
inline constexpr const char* kFallClass = "CameraFall";
// The web rush's camera, under the name the rush finds it by.
inline constexpr const char* kWebRushClass = "CameraWebRush";
// The wall idle's camera, under the name the wall idle finds it by; the
// camera the vent exit hands the wall idle for its climb out is an orbit
// like the jump's.
inline constexpr const char* kWallIdleClass = "CameraWallIdle";
// The rush back's camera, under the name the rush back finds it by.
inline constexpr const char* kWebRushBackClass = "CameraWebRushBack";

// The framing the hero's cameras share: the orbit's rest distance behind
// him, its height, the rest pitch (degrees down) and the point looked at
// above his feet.
inline constexpr float kRestDistance = 4.0f;
inline constexpr float kHeight = 1.0f;
inline constexpr float kRestPitch = 15.0f;
inline constexpr float kLookHeight = 1.0f;
// The pitch the ground camera blends to after a landing (degrees, negative
// looking down).
inline constexpr float kLandingPitch = -20.0f;

} // namespace samplehero::cameras
