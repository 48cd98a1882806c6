// Stand-in: the effect starts of the hero's modules, the enemies' and the
// projectiles' effects, until those callers move to AnimEventFXUtil. They
// do nothing unless a test installs hooks.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

class AnimEventFXUtilStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void StartFxEventThreadSafe(const AnimEventFXUtil::FXUtilStartFXParams&) {}
        virtual GameObjHandle StartFxEvent(const AnimEventFXUtil::FXUtilStartFXParams&) { return kNoGameObjHandle; }
        virtual GameObjHandle StartFxEventPosInWorld(GameObjHandle, const BXVector3*, const BXVector3*,
                                                     const BXVector3*)
        {
            return kNoGameObjHandle;
        }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // Starts an effect object at the record's offset with its up and front.
    static void StartFxEventThreadSafe(const AnimEventFXUtil::FXUtilStartFXParams& params)
    {
        if (spHooks != nullptr)
            spHooks->StartFxEventThreadSafe(params);
    }

    // Starts the effect at once; its handle, -1 when none started.
    static GameObjHandle StartFxEvent(const AnimEventFXUtil::FXUtilStartFXParams& params)
    {
        return spHooks != nullptr ? spHooks->StartFxEvent(params) : kNoGameObjHandle;
    }

    // A copy of the effect template placed at the position (up and front
    // when both are given); its handle, -1 when none started.
    static GameObjHandle StartFxEventPosInWorld(GameObjHandle effect, const BXVector3* position, const BXVector3* up,
                                                const BXVector3* front)
    {
        return spHooks != nullptr ? spHooks->StartFxEventPosInWorld(effect, position, up, front) : kNoGameObjHandle;
    }

private:
    static inline Hooks* spHooks = nullptr;
};
