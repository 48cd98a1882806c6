// Stand-in: the game-audio calls of animation events (a sound event and a
// voice line played on an object from the event's parameter record), until
// game audio lands. They do nothing unless a test installs hooks.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

class AudioUtilStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void TriggerAudioEvent(const BaseArgs*, GameObjHandle) {}
        virtual void PlayVO(const BaseArgs*, GameObjHandle) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void TriggerAudioEvent(const BaseArgs* record, GameObjHandle object)
    {
        if (spHooks != nullptr)
            spHooks->TriggerAudioEvent(record, object);
    }
    static void PlayVO(const BaseArgs* record, GameObjHandle object)
    {
        if (spHooks != nullptr)
            spHooks->PlayVO(record, object);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
