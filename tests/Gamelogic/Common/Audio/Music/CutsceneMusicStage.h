// A level's music manager as cinematics meet it: one cutscene music state on
// a layer of its own, and a manager handle that receives the update posts.
// Declared in a test, it sets the manager's statics; going, it clears them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"

class CutsceneMusicStage {
public:
    static constexpr uint32_t kState = 0xC075C3E0;
    static constexpr uint32_t kLayer = 2;

    explicit CutsceneMusicStage(GameObjHandle manager)
    {
        Clear();
        MusicManager::mMusicStates.PushBack({kState, kLayer, 0.0f});
        MusicManager::smuiCutsceneState = kState;
        MusicManager::smhMyHandle = manager;
    }
    ~CutsceneMusicStage() { Clear(); }
    CutsceneMusicStage(const CutsceneMusicStage&) = delete;
    CutsceneMusicStage& operator=(const CutsceneMusicStage&) = delete;

    // True for the post with which the manager hears of a switch.
    static bool IsSwitch(GameObjHandle target, uint32_t id)
    {
        return target != kNoGameObjHandle && target == MusicManager::smhMyHandle && id == MusicManager::kMsgUpdateState;
    }
    static bool IsOn() { return MusicManager::mActivatedMusicStates[kLayer].muiState == kState; }

private:
    static void Clear()
    {
        MusicManager::mMusicStates.Clear();
        for (MusicManager::ActiveState& layer : MusicManager::mActivatedMusicStates)
            layer = MusicManager::ActiveState{};
        MusicManager::smuiCutsceneState = MusicManager::kNoState;
        MusicManager::smhMyHandle = kNoGameObjHandle;
    }
};
