// Stand-in: the visual-effect actions of animation events (the effect
// router's own message check, emitters on objects, motion trails, killing
// parented objects, spawning objects) and the effect starts of the hero's
// modules and the projectiles' effects, until the effects code lands. They
// do nothing and handle nothing unless a test installs hooks.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

struct AnimEvent_MsgData;
struct BaseArgs;
struct GetObjParams;

class AnimEventFXUtilStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual uint32_t CheckAnimEventForFxAndSound(GameObjHandle, GetObjParams*, uint32_t, void*) { return 0; }
        virtual void ActivateFXEmitterOnObject(GameObjHandle, const BaseArgs*, ResourceHandle) {}
        virtual void StartFXEnableMotionTrail(GameObjHandle, GetObjParams*, AnimEvent_MsgData*) {}
        virtual void KillParentedObj(const BaseArgs*, GameObjHandle) {}
        virtual void SpawnGameObject(const BaseArgs*, GameObjHandle, uint32_t, ResourceHandle) {}
        virtual void StartFxEventThreadSafe(const AnimEventFXUtil::FXUtilStartFXParams&) {}
        virtual GameObjHandle StartFxEvent(const AnimEventFXUtil::FXUtilStartFXParams&) { return kNoGameObjHandle; }
        virtual GameObjHandle StartFxEventPosInWorld(GameObjHandle, const BXVector3*, const BXVector3*,
                                                     const BXVector3*)
        {
            return kNoGameObjHandle;
        }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static uint32_t CheckAnimEventForFxAndSound(GameObjHandle object, GetObjParams* params, uint32_t message,
                                                void* data)
    {
        return spHooks != nullptr ? spHooks->CheckAnimEventForFxAndSound(object, params, message, data) : 0;
    }
    static void ActivateFXEmitterOnObject(GameObjHandle object, const BaseArgs* record, ResourceHandle anim)
    {
        if (spHooks != nullptr)
            spHooks->ActivateFXEmitterOnObject(object, record, anim);
    }
    static void StartFXEnableMotionTrail(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event)
    {
        if (spHooks != nullptr)
            spHooks->StartFXEnableMotionTrail(object, params, event);
    }
    static void KillParentedObj(const BaseArgs* record, GameObjHandle object)
    {
        if (spHooks != nullptr)
            spHooks->KillParentedObj(record, object);
    }
    static void SpawnGameObject(const BaseArgs* record, GameObjHandle object, uint32_t flags, ResourceHandle anim)
    {
        if (spHooks != nullptr)
            spHooks->SpawnGameObject(record, object, flags, anim);
    }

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
