// An animated door, gate or shutter placed in a level. Actions open, close,
// lock, unlock and reset it; opening and closing play an animation on its
// own tree and the end pose is held by replaying the animation at its end.
// It switches its own primitives' and environment materials' collision
// between an open and a closed set, turns two sets of lights on and off,
// registers with the object-primitive cache while closed, and keeps its
// state across checkpoints. A request made while the door moves the other
// way is carried out when the movement ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct BaseArgs;

class Door : public BaseLogic {
public:
    enum DoorStates_e : uint32_t {
        STATE_OPEN = 0,
        STATE_OPENED = 1,
        STATE_OPENING = 2,
        STATE_CLOSE = 3,
        STATE_CLOSING = 4,
        STATE_CLOSED = 5,
        STATE_COUNT = 6,
    };
    enum Request_e : uint8_t { REQUEST_OPEN = 2, REQUEST_CLOSE = 4, REQUEST_NONE = 6 };
    enum InitialState_e : uint32_t { INITIAL_OPEN = 0, INITIAL_CLOSED = 1, INITIAL_LOCKED = 2 };

    // Argument record.
    static constexpr size_t kCloseAnimNameOffset = 12;       // u32 name hash
    static constexpr size_t kOpenAnimNameOffset = 16;        // u32 name hash
    static constexpr size_t kCloseObjCollisionsOffset = 20;  // object-collision elements
    static constexpr size_t kOpenObjCollisionsOffset = 24;   // object-collision elements
    static constexpr size_t kOnOpenedOffset = 28;            // action list
    static constexpr size_t kOnClosedOffset = 32;            // action list
    static constexpr size_t kOnLockedOffset = 36;            // action list
    static constexpr size_t kOnUnlockedOffset = 40;          // action list
    static constexpr size_t kOnOpeningOffset = 44;           // action list
    static constexpr size_t kOnClosingOffset = 48;           // action list
    static constexpr size_t kInitialStateOffset = 52;        // u32
    static constexpr size_t kClosedEnvCollisionsOffset = 56; // environment elements
    static constexpr size_t kCloseEnvCollisionsOffset = 60;  // environment elements
    static constexpr size_t kUsePrimCacheOffset = 64;        // u32 bool
    static constexpr size_t kOpenLightsOffset = 68;          // u32 name list
    static constexpr size_t kClosedLightsOffset = 72;        // u32 name list
    static constexpr size_t kOnOpenOffset = 76;              // action list
    static constexpr size_t kOnCloseOffset = 80;             // action list
    // An object-collision element: the primitive's name hash and its list
    // of collision bit numbers.
    static constexpr size_t kObjColPrimOffset = 12;
    static constexpr size_t kObjColBitsOffset = 16;
    // An environment element: the environment's name hash (-1 ends the
    // list), the collision material's and the list of bit numbers.
    static constexpr size_t kEnvColEnvironmentOffset = 12;
    static constexpr size_t kEnvColMaterialOffset = 16;
    static constexpr size_t kEnvColBitsOffset = 20;

    static constexpr uint32_t kActionOpen = 0x379956DC;
    static constexpr uint32_t kActionClose = 0xC565A494;
    static constexpr uint32_t kActionLock = 0x46E5094A;
    static constexpr uint32_t kActionUnlock = 0xEE6D4DA2;
    static constexpr uint32_t kActionReset = 0xC39FACB3;
    static constexpr uint32_t kMsgAnimEnd = 0;
    // {byte}: register with the object-primitive cache (non-zero) or not.
    static constexpr uint32_t kMsgPrimCache = 86;

    static constexpr uint32_t kCue = 0x5E26D394;
    // Flags of a collision element whose bit list is empty, and the default
    // environment flags of the two sets.
    static constexpr uint32_t kDefaultObjColFlags = 6;
    static constexpr uint32_t kClosedEnvFlags = 0x80007;
    static constexpr uint32_t kCloseEnvFlags = 0x80003;
    static constexpr uint32_t kPrimCacheKind = 4;
    static constexpr uint32_t kPhysicFlagStatic = 8;
    static constexpr uint32_t kGroupMask = 0x108000;
    // Saved at checkpoints: {next state, this word when locked else 0}.
    static constexpr uint32_t kSaveSize = 8;
    static constexpr uint32_t kSavedLocked = 0xFFFFFFFFu;

    explicit Door(const BaseArgs* args);
    ~Door() override = default;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Enters the saved (unless ignoreSave) or initial state directly and
    // silently.
    void Reset(bool ignoreSave);

    bool IsLocked() const { return mbLocked; }
    uint8_t GetPendingRequest() const { return mucPendingRequest; }
    bool IsInPrimCache() const { return mbInPrimCache; }
    bool UsesPrimCache() const { return mbUsesPrimCache; }

private:
    void EnterOpen(uint32_t previous);
    void ExitOpen(uint32_t next);
    void EnterOpening(uint32_t previous);
    void EnterOpened(uint32_t previous);
    void EnterClose(uint32_t previous);
    void ExitClose(uint32_t next);
    void EnterClosing(uint32_t previous);
    void EnterClosed(uint32_t previous);
    void ExitClosed(uint32_t next);

    void SetLocked(bool lock);
    // The parent of the state the door is heading for.
    uint32_t NextParent() const;
    void PlayAnim(ResourceHandle anim, uint32_t flags, float startTime);
    // Replays the animation at its end so that its last pose holds.
    void HoldPose(ResourceHandle anim);
    void ActivateObjCols(bool enable, size_t listOffset);
    void ActivateEnvCols(bool enable, size_t listOffset, uint32_t defaultFlags);
    void ApplyFX(uint32_t state);
    void SetPrimCache(bool on);
    void Fire(size_t offset) const;
    void Save() const;

    AnimTreeHelper mTree;
    ResourceHandle muiOpenAnim = kNoResourceHandle;
    ResourceHandle muiCloseAnim = kNoResourceHandle;
    const uint8_t* mpSaveRecord = nullptr;
    uint8_t mucPendingRequest = REQUEST_NONE;
    bool mbLocked = false;
    bool mbSilent = false;
    bool mbUsesPrimCache = true;
    bool mbInPrimCache = false;
};

BaseObject* GLInstanciateDoor(const BaseArgs* args, uint32_t* first, uint32_t* second);
