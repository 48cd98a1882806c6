// A level object registered with the web-rush ghost manager as a possible
// target, and the per-package tables that hold them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct WebRushGhostParams;

struct WebRushInteractiveObject {
    // Flags: offered as a candidate; AnimOffset still to compute; the object
    // or a parent was found inactive; position computed at use time.
    static constexpr uint8_t kFlagEnabled = 0x1;
    static constexpr uint8_t kFlagOffsetPending = 0x2;
    static constexpr uint8_t kFlagFoundInactive = 0x4;
    static constexpr uint8_t kFlagPositionAtUse = 0x8;
    static constexpr uint8_t kInitialFlags = kFlagEnabled | kFlagOffsetPending | kFlagFoundInactive;

    WebRushInteractiveObject() { Reset(); }

    // Back to the empty entry.
    void Reset()
    {
        Object = kNoGameObjHandle;
        Params = nullptr;
        AnimOffset = BXVector3::sInvalid;
        Target = kNoGameObjHandle;
        Position = PositionHelper();
        Orientation = BXMatrix3();
        Flags = kInitialFlags;
    }

    GameObjHandle Object;
    const WebRushGhostParams* Params;
    BXVector3 AnimOffset;
    GameObjHandle Target;
    PositionHelper Position;
    BXMatrix3 Orientation;
    uint8_t Flags;
};

// One table: the manager's own (package kOwnPackage) or a loaded package's.
struct PackageInteractiveObject {
    static constexpr uint32_t kOwnPackage = 0xFFFF;

    uint32_t PackageId = kOwnPackage;
    uint32_t Count = 0;
    uint32_t Capacity = 0;
    WebRushInteractiveObject* Items = nullptr;
    // The manager that made the table: its destructor removes only its own.
    GameObjHandle Owner = kNoGameObjHandle;

    bool IsFull() const { return Count >= Capacity; }
};
