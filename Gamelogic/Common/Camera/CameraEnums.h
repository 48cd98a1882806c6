// Numbers of the camera registration protocol: slot priorities and layers
// (with the wildcards of unregistration requests) and transition kinds.
#pragma once

#include <cstdint>

namespace Enums {

// 0 to 13, higher wins; 14 is any priority when unregistering and no slot
// in answers.
enum CameraPriority_e : uint32_t {
    CAMERA_PRIORITY_COUNT = 14,
    CAMERA_PRIORITY_ANY = 14,
};

// 0 to 2, higher wins within a priority; 3 is any layer when unregistering
// and no slot in answers.
enum CameraPriorityLayer_e : uint32_t {
    // Level cameras register here.
    CAMERA_LAYER_LEVEL = 2,
    CAMERA_LAYER_COUNT = 3,
    CAMERA_LAYER_ANY = 3,
};

} // namespace Enums

// How the view passes from the outgoing camera to the incoming one. Stored
// in one byte.
enum CameraTransitions_e : uint8_t {
    CAMERA_TRANSITION_LINEAR = 0,
    CAMERA_TRANSITION_ORBIT = 1,
    CAMERA_TRANSITION_CUT = 2,
    // Offered to the outgoing, then the incoming camera; still 3 afterwards:
    // the switch is immediate.
    CAMERA_TRANSITION_NEGOTIATE = 3,
};
