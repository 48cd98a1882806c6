// Stand-in: the checkpoint helpers the level flow calls (reset of the
// reached checkpoints, the checkpoint HUD, checkpoint lookup and the
// reached report), until the checkpoint code lands. Calls go to a test's
// hook.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class CheckpointUtilStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void Reset() {}
        virtual void EnableHud(bool) {}
        virtual GameObjHandle GetCheckpointByIndex(uint32_t) { return kNoGameObjHandle; }
        virtual void CheckpointReached(GameObjHandle) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void Reset()
    {
        if (spHooks != nullptr)
            spHooks->Reset();
    }
    static void EnableHud(bool on)
    {
        if (spHooks != nullptr)
            spHooks->EnableHud(on);
    }
    static GameObjHandle GetCheckpointByIndex(uint32_t index)
    {
        return spHooks != nullptr ? spHooks->GetCheckpointByIndex(index) : kNoGameObjHandle;
    }
    static void CheckpointReached(GameObjHandle checkpoint)
    {
        if (spHooks != nullptr)
            spHooks->CheckpointReached(checkpoint);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
