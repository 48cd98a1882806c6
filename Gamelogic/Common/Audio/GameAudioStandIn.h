// Stand-in: the voice-over, dialogue and ambience managers' calls that the
// audio utilities make beyond scheduling one voice line (a line picked from
// variations, clearing voice-overs, clearing ambiances) and the dialogue
// manager's handle, until those managers land. Calls go to a test's hooks;
// without hooks they do nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;
struct GLActionArgs;
template <class T>
struct GLArgArray;
template <class T>
struct GLArgBlockArray;

class GameAudioStandIn {
public:
    // A voice line picked from the variations, read inside its record.
    struct VOVariations {
        const BaseArgs* mpRecord;
        const GLArgArray<uint32_t>* mpVariations;
        GameObjHandle mhSpeaker;
        uint32_t muiKey;
        GameObjHandle mhSecond;
        const GLArgBlockArray<GLActionArgs>* mpStartActions;
        const GLArgBlockArray<GLActionArgs>* mpEndActions;
    };
    struct ClearVOs {
        GameObjHandle mhOwner;
        uint32_t muiType;
        uint32_t muiClass;
        bool mbAllOwners;
        bool mbSameClassType;
        bool mbLowerPriority;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void ScheduleVOVariations(const VOVariations&) {}
        virtual void ClearVOs(const ClearVOs&) {}
        virtual void ClearAllVOs(bool) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ScheduleVOVariations(const VOVariations& vo)
    {
        if (spHooks != nullptr)
            spHooks->ScheduleVOVariations(vo);
    }
    static void ClearVOsOf(const ClearVOs& clear)
    {
        if (spHooks != nullptr)
            spHooks->ClearVOs(clear);
    }
    static void ClearAllVOs(bool all)
    {
        if (spHooks != nullptr)
            spHooks->ClearAllVOs(all);
    }

    // The dialogue manager object (its smhMyHandle); -1 while there is none.
    static inline GameObjHandle smhDialogManager = kNoGameObjHandle;

private:
    static inline Hooks* spHooks = nullptr;
};
