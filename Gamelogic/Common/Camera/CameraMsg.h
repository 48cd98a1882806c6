// Message ids of the camera registration protocol, shared by the camera
// manager, the camera controllers and their callers.
#pragma once

#include <cstdint>

namespace CameraMsg {

// To the manager.
inline constexpr uint32_t kRegister = 0x1029BC5E;
inline constexpr uint32_t kUnregister = 0x43F8A0B6;
inline constexpr uint32_t kUnregisterDiffered = 0xB03947CF;
inline constexpr uint32_t kRegisterDiffered = 0xE2FC6A93;
inline constexpr uint32_t kUnregisterAll = 0x9BD94C84;
inline constexpr uint32_t kReset = 0xA7C97DFD;
inline constexpr uint32_t kGetActiveCamHandle = 0xBCCF6E9C;
inline constexpr uint32_t kGetHolder = 0x47975E62;
inline constexpr uint32_t kGetTransitionSource = 0x2B613E67;
inline constexpr uint32_t kGetCameraSlot = 0x0556053B;
inline constexpr uint32_t kIsActive = 0x4BE96FA2;
inline constexpr uint32_t kSetActive = 0x1115F217;
inline constexpr uint32_t kSetInactive = 0xF5349B92;
inline constexpr uint32_t kRequestRecentre = 0x4541CDD2;
inline constexpr uint32_t kEndTransition = 0x260551C2;
inline constexpr uint32_t kAddUpdateListener = 0x685093FF;
inline constexpr uint32_t kRemoveUpdateListener = 0xFF438103;
inline constexpr uint32_t kPostUpdateActive = 0x676DF513;
// Lens properties (the manager's property module).
inline constexpr uint32_t kPropertySet = 0x320FB055;
inline constexpr uint32_t kPropertyClear = 0x0201BB48;
inline constexpr uint32_t kPropertyRestore = 0xA43C95E5;
inline constexpr uint32_t kPropertyRemoveLens = 0x3C0010AE;
inline constexpr uint32_t kPropertyDefaultFOV = 0x3F5D1C64;
inline constexpr uint32_t kPropertyGetValue = 0x48A5F78E;
inline constexpr uint32_t kUpdateAfterPhysic = 0x181D7E42;

// To the cameras.
inline constexpr uint32_t kMayRegister = 0xC0724323;
inline constexpr uint32_t kEvicted = 0x77E70D81;
inline constexpr uint32_t kSwitchPending = 0x4DEE7C61;
inline constexpr uint32_t kUpdateBeforeSwitch = 0xEA1A2572;
inline constexpr uint32_t kHandsOverOrientation = 0x28FEED0C;
inline constexpr uint32_t kTakeOrientation = 0xE2583761;
inline constexpr uint32_t kOutgoingTransitionKind = 0xD20A4BCD;
inline constexpr uint32_t kGetImposedBlendTime = 0x33DB7A79;
inline constexpr uint32_t kActivate = 0xE69840C4;
inline constexpr uint32_t kSetBlendTime = 0x86B90A00;
inline constexpr uint32_t kGetBlendTime = 0xF570EA82;
inline constexpr uint32_t kEnterTransition = 0x9B5C1CD8;
inline constexpr uint32_t kUpdateTransition = 0x602F857B;
inline constexpr uint32_t kExitTransition = 0xA6296F4D;
inline constexpr uint32_t kUpdateActive = 0xBB4FFB3E;
inline constexpr uint32_t kUpdateActiveOut = 0x10938345;
inline constexpr uint32_t kDeactivate = 0x62ED0E47;
inline constexpr uint32_t kRecentre = 0x12A549F0;
inline constexpr uint32_t kGetCameraInput = 0x83727AB9;
inline constexpr uint32_t kGetAnchor = 0xDFFF6CB4;
inline constexpr uint32_t kIsInTransition = 0xF69D4919;
inline constexpr uint32_t kIsUpdatingOut = 0x7722F8C1;
inline constexpr uint32_t kGetPointOfInterest = 0xD591A039;
inline constexpr uint32_t kGetAnchorPosOri = 0x71C8D049;
inline constexpr uint32_t kEnableLooseness = 0xCE41DEC7;
inline constexpr uint32_t kSetLooseness = 0x611B9527;
inline constexpr uint32_t kSetTransitionAnchor = 0xD0E1BA37;
inline constexpr uint32_t kCreateTimeToLive = 0x3B1F7B4A;
inline constexpr uint32_t kSetCameraProperties = 0xA699A776;
inline constexpr uint32_t kApplyPlayAndMove = 0xBED06077;
inline constexpr uint32_t kRestartTimeToLiveOnInput = 0x24A44C8C;
// The time-to-live timer's firing, reposted by the camera to itself.
inline constexpr uint32_t kTimeToLiveFired = 0xBA62D7E5;
// Engine message: the object's data may have changed; a camera resets its
// looseness and, when it is the active camera, enters again.
inline constexpr uint32_t kRefresh = 18;

// To the holder, the hero and the update listeners.
inline constexpr uint32_t kHolderActivate = 0x705598E1;
inline constexpr uint32_t kHolderGetCameraObject = 0xCEB5F69B;
inline constexpr uint32_t kHeroGetStateFlags = 0x412CC4EC;
inline constexpr uint32_t kHeroGetCameraBone = 0x55CFE85E;
inline constexpr uint32_t kCameraUpdated = 0xABD2382C;

} // namespace CameraMsg
