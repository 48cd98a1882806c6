// The shared reference array of an owner that is not a resource (a game
// object, a HUD window). Users are the owners and pending requests: when
// they reach 0 everything referenced is released. Holds are the users plus
// every reference resolved to this owner: at 0 the record is freed.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Resources/RZRefResourceArray.h"

class RZRefResourceArrayRef {
public:
    // Null when no memory can be had.
    static RZRefResourceArrayRef* Create();

    void AddRef();
    void ReleaseRef();
    void AddHold() { miHolds.fetch_add(1); }
    // Drops a hold; the last frees the record.
    void ReleaseHold();

    int32_t GetUsers() const { return miUsers.load(); }
    int32_t GetHolds() const { return miHolds.load(); }
    RZRefResourceArray& GetArray() { return mArray; }

private:
    RZRefResourceArrayRef() = default;
    ~RZRefResourceArrayRef() = default;

    std::atomic<int32_t> miUsers{1};
    std::atomic<int32_t> miHolds{1};
    RZRefResourceArray mArray;
};
