// Test double for the callers of the voice-over manager: it holds the real
// manager so that every scheduled line waits (each class and type has a
// property record that clears nothing and lets lines wait for ever, and a
// retain keeps them from starting), so a test reads back the lines a caller
// scheduled. It also posts the notices a line's second object gets when the
// manager starts, skips or ends the line. Every static of the manager is
// cleared on install and on removal.
#pragma once

#include <vector>

#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Audio/VO/VOClassAndTypeMapper.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"

class VOManagerDouble {
public:
    static constexpr float kForever = 1e30f;

    // Empties every list, count and table of the manager.
    static void ResetManager()
    {
        VOManager::smPlayingVOs.Clear();
        VOManager::smWaitingVOs.Clear();
        for (uint32_t i = 0; i < VOManager::kMaxCombinations; ++i) {
            VOManager::smCombinationsProperties[i] = nullptr;
            VOManager::smNbrPlayingVOsForClassType[i] = 0;
        }
        VOManager::smbPauseAllLife = false;
        VOManager::smiRetainCount = 0;
        VOManager::smhMyHandle = kNoGameObjHandle;
        VOClassAndTypeMapper::Clear();
    }

    void Install()
    {
        ResetManager();
        for (uint32_t i = 0; i < VOManager::kMaxCombinations; ++i) {
            mRecords[i] = {
                i % Enums::VOPRIORITYTYPE_COUNT, 0.0f, i / Enums::VOPRIORITYTYPE_COUNT, kForever, 1, 0, 0, 0};
            VOManager::smCombinationsProperties[i] = &mRecords[i];
        }
        VOManager::smiRetainCount = 1;
    }

    void Remove()
    {
        ResetManager();
        mScheduled.clear();
    }

    // The waiting lines, speaker by speaker in the order each was scheduled;
    // the lists are emptied.
    static std::vector<VO> TakeLines()
    {
        std::vector<VO> lines;
        for (const auto& entry : VOManager::smWaitingVOs) {
            for (const VO& vo : entry.mValue)
                lines.push_back(vo);
        }
        VOManager::smWaitingVOs.Clear();
        return lines;
    }

    // Every line scheduled since install, in the order taken.
    std::vector<VO>& Scheduled()
    {
        for (const VO& vo : TakeLines())
            mScheduled.push_back(vo);
        return mScheduled;
    }

    // The notices the manager posts to a line's second object.
    static void EmitStart(const VO& vo) { Post(vo, VO::kMsgStarted, &vo.muiEvent, sizeof(vo.muiEvent)); }
    static void EmitSkip(const VO& vo) { Post(vo, VO::kMsgSkipped, &vo.muiEvent, sizeof(vo.muiEvent)); }
    static void EmitEnd(const VO& vo, AudioHandle sound)
    {
        const ADSoundEnded_MsgData ended{vo.muiEvent, sound, vo.mhSpeaker};
        Post(vo, ADSoundEnded_MsgData::kMsgSoundEnded, &ended, sizeof(ended));
    }

private:
    static void Post(const VO& vo, uint32_t id, const void* data, uint32_t size)
    {
        if (gpAPILogic != nullptr && vo.mhSecond != kNoGameObjHandle)
            gpAPILogic->PostMessage(vo.mhSecond, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
    }

    VOManager::VOProperties mRecords[VOManager::kMaxCombinations] = {};
    std::vector<VO> mScheduled;
};
