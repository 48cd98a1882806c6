// Stand-in: spawning an effect object attached to an owner, until the
// effects code lands. Spawns go to a test's hook.
#pragma once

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
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void SpawnObject(const SpawnObjectParams&, GameObjHandle) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void SpawnObject(const SpawnObjectParams& params, GameObjHandle owner)
    {
        if (spHooks != nullptr)
            spHooks->SpawnObject(params, owner);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
