#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

// Shared kick-in traffic of the level cameras that hand over to a delegate
// camera (or step aside) while the player holds the camera stick.
namespace CameraDelegation {

// A deferred registration that waits for a quiet stick.
constexpr uint8_t kDifferedWaitQuietStick = 1;
// Time the camera stick must be held before a kick-in acts (seconds).
constexpr float kHoldTime = 0.2f;

// True when priority and layer name one real slot. Wildcards would register
// outside the manager's table or unregister every camera, so every kick-in
// step refuses them.
bool IsOwnSlot(uint32_t priority, uint32_t layer);

// The delegate's slot: one priority above a level-layer camera, capped.
uint32_t DelegatePriority(uint32_t priority, uint32_t layer);

// Posts a registration-kind request to the camera manager.
void PostToManager(uint32_t id, const RegisterCamData& request);

// Counts how long the stick stays at or above the threshold on either axis;
// true (timer back to 0) once it has been held for kHoldTime. A negative
// threshold or a timer that is negative (hand-over done) never reaches it.
bool StickHeld(float& timer, float dt, float threshold, float x, float y);

// Leaves the own slot; with a quiet time (or comeBackAlways) asks the manager
// to register the camera again once the stick has been quiet that long.
// False when the slot is not known yet.
bool StepAside(uint32_t priority, uint32_t layer, GameObjHandle self, float quietTime, bool comeBackAlways);

// Moves the delegate to the present view, registers it in the slot above and
// gives it a time to live (when quietTime is not 0, or sendTimeToLiveAlways).
// False when the slot is not known yet.
bool HandOver(uint32_t priority, uint32_t layer, GameObjHandle delegate, float quietTime, bool sendTimeToLiveAlways);

// Removes whatever the hand-over registered in the slot above. False when the
// slot is not known.
bool ReleaseDelegate(uint32_t priority, uint32_t layer);

} // namespace CameraDelegation
