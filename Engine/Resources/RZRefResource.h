// One reference of a reference array: a resource by (type, name CRC), or a
// game object by name CRC (types 265 and 42). The CRC is kept beside the
// resolved target, so an array can be resolved again after an unresolve.
#pragma once

#include <cstdint>

class RZRefResourceArray;
class RZRefResourceArrayRef;
class RZResource;

struct RZRefResource {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint16_t kTypeGameObj = 265;
    static constexpr uint16_t kTypeGameObjAlt = 42;

    // Flags.
    static constexpr uint16_t kFlagLoadCounted = 0x01;
    static constexpr uint16_t kFlagInCycle = 0x02;
    static constexpr uint16_t kFlagThroughCycle = 0x04;
    static constexpr uint16_t kFlagLoadDone = 0x08;
    static constexpr uint16_t kFlagResolved = 0x10;
    static constexpr uint16_t kFlagsCycle = kFlagInCycle | kFlagThroughCycle | kFlagLoadDone;

    bool IsGameObj() const { return muiType == kTypeGameObj || muiType == kTypeGameObjAlt; }
    RZResource* GetResource() const { return IsGameObj() ? nullptr : static_cast<RZResource*>(mpTarget); }
    RZRefResourceArrayRef* GetArrayRef() const
    {
        return IsGameObj() ? static_cast<RZRefResourceArrayRef*>(mpTarget) : nullptr;
    }
    // The array inside what the reference points to, or null.
    RZRefResourceArray* GetTargetArray() const;

    uint16_t muiType = 0xFFFF;
    uint16_t muiFlags = 0;
    uint32_t muiCRC = kNone;
    // After resolution: the RZResource, or the game object's RZRefResourceArrayRef.
    void* mpTarget = nullptr;
};
