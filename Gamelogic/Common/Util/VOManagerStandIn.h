// Stand-in: the voice-over scheduler (a line for a speaker object with a
// priority), until game audio lands. Scheduled lines go to a test's hook;
// a test plays the scheduler's part afterwards by emitting the notices the
// line's listener gets when it starts, is skipped and ends. The choice of a
// variation from a list asks the speaker as the scheduler does.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GLActionArgs;
template <class T>
struct GLArgBlockArray;

class VOManagerStandIn {
public:
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    static constexpr uint32_t kNoVO = 0xFFFFFFFFu;

    // To the speaker: the index of the variation it wants (u32, 0 when it
    // does not answer).
    static constexpr uint32_t kMsgSelectVariation = 0x786EF041;
    // To the listener, with the line's id as the payload's first word.
    static constexpr uint32_t kMsgCueStarted = 0x17FFFAB8;
    static constexpr uint32_t kMsgCueSkipped = 0xA3E29FA3;
    static constexpr uint32_t kMsgCueEnded = ADSoundEnded_MsgData::kMsgSoundEnded;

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

    // The id the speaker chooses from the list inside record; -1 when its
    // index is past the list.
    static uint32_t SelectVariation(GameObjHandle speaker, const GLArgArray<uint32_t>& list, const BaseArgs& record)
    {
        uint32_t index = 0;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(speaker, nullptr, kMsgSelectVariation, &index);
        return index < list.GetCount(record) ? list.Get(index) : kNoVO;
    }

    // The notices of a scheduled line, posted to its listener.
    static void EmitCueStart(const VO& vo) { PostToListener(vo, kMsgCueStarted, &vo.muiId, sizeof(vo.muiId)); }
    static void EmitCueSkip(const VO& vo) { PostToListener(vo, kMsgCueSkipped, &vo.muiId, sizeof(vo.muiId)); }
    static void EmitCueEnd(const VO& vo, uint32_t audioHandle)
    {
        const ADSoundEnded_MsgData ended{vo.muiId, audioHandle, vo.mhSpeaker};
        PostToListener(vo, kMsgCueEnded, &ended, sizeof(ended));
    }

private:
    static void PostToListener(const VO& vo, uint32_t id, const void* data, uint32_t size)
    {
        if (gpAPILogic != nullptr && vo.mhListener != kNoGameObjHandle)
            gpAPILogic->PostMessage(vo.mhListener, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
    }

    static inline Hooks* spHooks = nullptr;
};
