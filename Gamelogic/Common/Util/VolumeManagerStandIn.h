// Stand-in: removing a sound status from the volume manager, until game
// audio lands. Goes to a test's hook.
#pragma once

#include <cstdint>

class VolumeManagerStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void TryRemoveSoundStatus(uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void TryRemoveSoundStatus(uint32_t id)
    {
        if (spHooks != nullptr)
            spHooks->TryRemoveSoundStatus(id);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
