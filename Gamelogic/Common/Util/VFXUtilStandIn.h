// Stand-in: spawning an effect object attached to an owner, until the
// effects code lands. Spawns go to a test's hook.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VFXUtilStandIn {
public:
    // The spawn's effect object and its placement on the owner.
    struct SpawnObjectParams {
        GameObjHandle mhEffect = kNoGameObjHandle;
        GameObjHandle mhAttachTo = kNoGameObjHandle;
        BXVector3 mUp{0.0f, 1.0f, 0.0f};
        BXVector3 mFront{0.0f, 0.0f, 1.0f};
        BXVector3 mOffset;
        // Skeleton index on the owner; 255: the owner's origin.
        uint32_t muiBone = 255;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void SpawnObject(const SpawnObjectParams&, GameObjHandle) {}
        // The same for a caller that keeps the effect object; -1 when none.
        virtual GameObjHandle SpawnEffect(const SpawnObjectParams& params, GameObjHandle owner)
        {
            SpawnObject(params, owner);
            return kNoGameObjHandle;
        }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void SpawnObject(const SpawnObjectParams& params, GameObjHandle owner)
    {
        if (spHooks != nullptr)
            spHooks->SpawnObject(params, owner);
    }

    static GameObjHandle SpawnEffect(const SpawnObjectParams& params, GameObjHandle owner)
    {
        return spHooks != nullptr ? spHooks->SpawnEffect(params, owner) : kNoGameObjHandle;
    }

private:
    static inline Hooks* spHooks = nullptr;
};
