// The game's logic-class registry: maps a logic class name, as its
// logic-code resource spells it, to the factory GLInstanciate<Class> that
// builds an object of that class. The classes form one fixed list, which is
// the lookup order; each entry caches the hash of its name the first time a
// lookup reaches it. Classes not built yet carry no factory and are found
// like unknown names.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/GameLogic/GLLogicFactory.h"

// The factory of the class named (case-sensitive), or null: the game's list
// first, then the sample ROM's own classes. Installed as
// the runtime's gGetLogicFn at start-up.
GLInstanciateFn GLGetLogicFn(const char* className);

class GLLogicRegistry {
public:
    static constexpr uint32_t kClassCount = 389;
    static constexpr uint32_t kNotComputed = 0xFFFFFFFF;
    // Class names come from a 60-byte field: at most 59 characters count.
    static constexpr uint32_t kMaxNameLength = 59;

    // The entries in lookup order.
    static const char* GetClassName(uint32_t index);
    static GLInstanciateFn GetFactory(uint32_t index);
    // The hash of a class name, as the registry computes it.
    static uint32_t ComputeClassId(const char* className);

protected:
    // The hash cached for an entry, kNotComputed until a lookup reaches it.
    static std::atomic<uint32_t>& CachedId(uint32_t index);

private:
    friend GLInstanciateFn GLGetLogicFn(const char* className);
    static GLInstanciateFn FindListed(uint32_t id);
};
