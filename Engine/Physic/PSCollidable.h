// Stand-in: the part of a body or primitive group that physics simulates,
// until physics lands: its owning object, its entity flags and whether the
// physics manager holds it.
#pragma once

#include <cstdint>

class GOGameObj;

class PSCollidable {
public:
    // Entity flag of a collidable switched off by distance.
    static constexpr uint32_t kEntityDeactivated = 0x10000000;

    PSCollidable() = default;
    virtual ~PSCollidable() = default;
    PSCollidable(const PSCollidable&) = delete;
    PSCollidable& operator=(const PSCollidable&) = delete;

    void SetOwner(GOGameObj* owner) { mpOwner = owner; }
    GOGameObj* GetOwner() const { return mpOwner; }
    void AddEntityFlags(uint32_t bits) { muiEntityFlags |= bits; }
    void RemoveEntityFlags(uint32_t bits) { muiEntityFlags &= ~bits; }
    uint32_t GetEntityFlags() const { return muiEntityFlags; }

    // Set and cleared by the physics manager.
    bool mbRegistered = false;

private:
    GOGameObj* mpOwner = nullptr;
    uint32_t muiEntityFlags = 0;
};
