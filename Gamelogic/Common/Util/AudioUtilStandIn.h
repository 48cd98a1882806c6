// Stand-in: the game-audio calls of animation events (a sound event and a
// voice line played on an object from the event's parameter record), of
// the hero's modules (an event by name on an object, a sound variable, a
// stop) and of the section controllers (the reverb zones' collision
// flags), and the audio manager's object, which sounds started during a
// streaming load ask (none here), until game audio lands. The calls do
// nothing and play nothing (handle -1) unless a test installs hooks.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

class AudioUtilStandIn {
public:
    static constexpr uint32_t kNoAudioHandle = 0xFFFFFFFFu;

    static inline GameObjHandle smhAudioManager = kNoGameObjHandle;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void TriggerAudioEvent(const BaseArgs*, GameObjHandle) {}
        virtual void PlayVO(const BaseArgs*, GameObjHandle) {}
        virtual uint32_t TriggerNamedAudioEvent(uint32_t, GameObjHandle, uint32_t) { return kNoAudioHandle; }
        virtual void SetAudioVariable(uint32_t, float, float, uint32_t, GameObjHandle, uint32_t) {}
        virtual void StopSound(uint32_t, float, uint32_t) {}
        virtual void SetReverbCollisionFlags(unsigned int) {}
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

    // Plays the event of that name on the object; the sound's handle.
    static uint32_t TriggerAudioEvent(uint32_t eventName, GameObjHandle object, uint32_t priority)
    {
        return spHooks != nullptr ? spHooks->TriggerNamedAudioEvent(eventName, object, priority) : kNoAudioHandle;
    }
    static void SetAudioVariable(uint32_t id, float value, float time, uint32_t curve, GameObjHandle object,
                                 uint32_t priority)
    {
        if (spHooks != nullptr)
            spHooks->SetAudioVariable(id, value, time, curve, object, priority);
    }
    static void StopSound(uint32_t sound, float fade, uint32_t curve)
    {
        if (spHooks != nullptr)
            spHooks->StopSound(sound, fade, curve);
    }

    static void SetReverbCollisionFlags(unsigned int flags)
    {
        if (spHooks != nullptr)
            spHooks->SetReverbCollisionFlags(flags);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
