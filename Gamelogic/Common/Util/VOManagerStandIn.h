// Stand-in: the voice-over scheduler (a line for a speaker object with a
// priority), until game audio lands. Scheduled lines go to a test's hook.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;
struct GLActionArgs;
template <class T>
struct GLArgBlockArray;

class VOManagerStandIn {
public:
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    // The speaker's bone the line comes from and the object that listens,
    // when the caller names them.
    struct VO {
        uint32_t muiId;
        GameObjHandle mhSpeaker;
        uint32_t muiPriority;
        uint32_t muiBone = kNoBone;
        GameObjHandle mhListener = kNoGameObjHandle;
        // Actions fired when the line starts and ends, read inside mpActionRecord.
        const BaseArgs* mpActionRecord = nullptr;
        const GLArgBlockArray<GLActionArgs>* mpStartActions = nullptr;
        const GLArgBlockArray<GLActionArgs>* mpEndActions = nullptr;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void ScheduleVO(const VO&) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ScheduleVO(const VO& vo)
    {
        if (spHooks != nullptr)
            spHooks->ScheduleVO(vo);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
