// Stand-in: the game manager's hero death entry (the kill request that
// starts the death transition and respawn, and the dying flag), the camera
// options (inverted axes, gyroscope) and the option defaults of a new save
// slot, until the game flow lands. Kill requests go to a test's hook.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class GameManagerStandIn {
public:
    struct KillHeroData {
        BXVector3 mPosition;
        float mfDelay = 0.0f;
        uint32_t muiKind = 0;
        uint32_t muiTransitionParams = 0;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void KillHero(const KillHeroData&) {}
        // The level flow's calls into the game manager.
        virtual void Respawn() {}
        virtual void FullRespawn() {}
        virtual void Despawn() {}
        virtual void RestartLevel() {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void KillHero(KillHeroData* data)
    {
        if (spHooks != nullptr)
            spHooks->KillHero(*data);
    }

    static inline bool smbIsVNDying = false;
    // Options: the camera stick's axes inverted.
    static inline bool smbCameraXAxisInverted = false;
    static inline bool smbCameraYAxisInverted = false;
    static inline bool smbCameraYAxisInvertedDefault = false;
    // The active language, read when the game manager starts.
    static inline uint8_t smuiCurrentLanguage = 1;
    // Languages shown with subtitles unless the player turns them off.
    static constexpr uint32_t kSubtitledLanguages = 0x3FE1;
    static constexpr uint32_t kLanguageBits = 32;

    static bool GetSubtitlesEnabledByDefault()
    {
        return smuiCurrentLanguage < kLanguageBits && ((kSubtitledLanguages >> smuiCurrentLanguage) & 1u) != 0;
    }
    // Option: the gyroscope may turn the camera.
    static inline bool smbGyroEnabled = false;

    // The level flow's restart point and level statics.
    static constexpr uint32_t kNoCheckpoint = 0xFFFFFFFF;
    static constexpr uint32_t kNoDungeon = 1;
    static constexpr uint32_t kNoGameLevel = 103;
    static inline uint32_t smuiCheckpointSectionIndex = 0;
    static inline uint32_t smuiCheckpointIndex = 0;
    static inline uint32_t smuiCheckpointIndexToOvewrite = kNoCheckpoint;
    static inline BXMatrix4 smMatCheckpointOverwritePos;
    // 1 when no interior level is in progress.
    static inline uint32_t smuiDungeonInProgress = kNoDungeon;
    static inline uint32_t smuiCurrentGameLevel = kNoGameLevel;
    static inline GameObjHandle smhMainLevelControl = kNoGameObjHandle;
    static inline GameObjHandle smhSectionLevelControl = kNoGameObjHandle;

    static void SetCheckpointSectionIndex(uint32_t section, uint32_t checkpoint)
    {
        smuiCheckpointSectionIndex = section;
        smuiCheckpointIndex = checkpoint;
    }
    static void Respawn()
    {
        if (spHooks != nullptr)
            spHooks->Respawn();
    }
    static void FullRespawn()
    {
        if (spHooks != nullptr)
            spHooks->FullRespawn();
    }
    static void RestartLevel()
    {
        if (spHooks != nullptr)
            spHooks->RestartLevel();
    }
    static void Despawn()
    {
        if (spHooks != nullptr)
            spHooks->Despawn();
    }
    // Static start-up values of the level flow's statics.
    static void ResetLevelFlow()
    {
        smuiCheckpointSectionIndex = 0;
        smuiCheckpointIndex = 0;
        smuiCheckpointIndexToOvewrite = kNoCheckpoint;
        smMatCheckpointOverwritePos = BXMatrix4();
        smuiDungeonInProgress = kNoDungeon;
        smuiCurrentGameLevel = kNoGameLevel;
        smhMainLevelControl = kNoGameObjHandle;
        smhSectionLevelControl = kNoGameObjHandle;
    }

private:
    static inline Hooks* spHooks = nullptr;
};
