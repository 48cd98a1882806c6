// What the apartment hub's controller and its hub objects say to each
// other, and the inputs the hub reads.
#pragma once

#include <cstdint>

namespace ApartmentMsg {

// To an object: it is in view (target) or no longer (untarget).
inline constexpr uint32_t kTarget = 0xC6676197;
inline constexpr uint32_t kUntarget = 0x09A24311;
// To an object, GameObjHandle of the controller: it is selected.
inline constexpr uint32_t kSelected = 0x5E9A23CA;
// An object to itself: it is left.
inline constexpr uint32_t kUnselect = 0x915F014C;
// To the controller: the selected object has been left.
inline constexpr uint32_t kLeft = 0xD6F3B4AA;
// To an object, bool out preset true: may it be selected?
inline constexpr uint32_t kMaySelect = 0x344669A2;
// To an object, bool out preset false: does it want attention?
inline constexpr uint32_t kWantsAttention = 0x27FB4A19;
// To an object, GameObjHandle out: its close-up camera.
inline constexpr uint32_t kGetSelectCamera = 0x903BF36D;
// To an object: the hub is in its alternate mode.
inline constexpr uint32_t kAlternateMode = 0x6996D6C2;
// To the computer object: the computer menu closed.
inline constexpr uint32_t kMenuClosed = 0xDF193FC3;

// The hub reads its inputs on this mask and pushes it at this priority.
inline constexpr uint32_t kHubInputMask = 2;
inline constexpr uint32_t kHubInputPriority = 4;
// The computer menu's inputs while the computer object is selected.
inline constexpr uint32_t kComputerInputMask = 4;
inline constexpr uint32_t kComputerInputPriority = 5;
// A held input mask's key; the mask stack's 0 means "not pushed" too.
inline constexpr uint32_t kNoMaskKey = 0xFFFFFFFFu;
inline constexpr uint32_t kMaskStackFull = 0;

} // namespace ApartmentMsg
