// The older name of the game audio utilities, kept while callers move to
// AudioUtil: each call here forwards to AudioUtil with the same meaning (the
// third argument of a named trigger is the audio-object key). A test may
// still install hooks that take the calls instead, to watch them without an
// audio layer.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Audio/AudioActionArgs.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"

class AudioUtilStandIn {
public:
    static constexpr uint32_t kNoAudioHandle = AudioUtil::kNoAudioHandle;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void TriggerAudioEvent(const BaseArgs*, GameObjHandle) {}
        virtual void PlayVO(const BaseArgs*, GameObjHandle) {}
        virtual uint32_t TriggerNamedAudioEvent(uint32_t, GameObjHandle, uint32_t) { return kNoAudioHandle; }
        virtual void SetAudioVariable(uint32_t, float, float, uint32_t, GameObjHandle, uint32_t) {}
        virtual void StopSound(uint32_t, float, uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // The record is the event's TriggerAudioEventActionArgs.
    static void TriggerAudioEvent(const BaseArgs* record, GameObjHandle object)
    {
        if (spHooks != nullptr)
            spHooks->TriggerAudioEvent(record, object);
        else if (record != nullptr)
            AudioUtil::TriggerAudioEvent(*reinterpret_cast<const TriggerAudioEventActionArgs*>(record), object);
    }
    // The record is the line's PlayVOActionArgs.
    static void PlayVO(const BaseArgs* record, GameObjHandle object)
    {
        if (spHooks != nullptr)
            spHooks->PlayVO(record, object);
        else if (record != nullptr)
            AudioUtil::PlayVO(*reinterpret_cast<const PlayVOActionArgs*>(record), object);
    }

    // Plays the event of that name on the object with the key; the sound's
    // handle.
    static uint32_t TriggerAudioEvent(uint32_t eventName, GameObjHandle object, uint32_t key)
    {
        if (spHooks != nullptr)
            return spHooks->TriggerNamedAudioEvent(eventName, object, key);
        return AudioUtil::TriggerAudioEventByName(eventName, object, key);
    }
    static void SetAudioVariable(uint32_t id, float value, float time, uint32_t curve, GameObjHandle object,
                                 uint32_t key)
    {
        if (spHooks != nullptr)
            spHooks->SetAudioVariable(id, value, time, curve, object, key);
        else
            AudioUtil::SetAudioVariable(id, value, time, AudioUtil::FindCurveInterpolationType(curve), object, key);
    }
    // Stops the sound with the fade along the curve.
    static void StopSound(uint32_t sound, float fade, uint32_t curve)
    {
        if (spHooks != nullptr)
            spHooks->StopSound(sound, fade, curve);
        else if (gpAPIAudio2 != nullptr)
            gpAPIAudio2->StopHandle(static_cast<ADAPIStopHandleType>(kStop), sound, fade, ADMapCurve(curve));
    }

private:
    static constexpr uint32_t kStop = 1;
    static inline Hooks* spHooks = nullptr;
};
