// The level's interactive music: one state group of the sound engine per
// level takes the state of the lowest of 8 layers that holds one. States are
// enabled and disabled by actions, messages and other objects; a state may
// last a fixed time. While the hero is dead the group takes the death state,
// and at respawn the respawn (or intro) state comes back with an optional
// event. The data lives in static members; the object receives the update
// requests, the respawn and the timed states' timer.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class MusicManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxMusicStates = 40;
    static constexpr uint32_t kLayerCount = 8;
    static constexpr uint32_t kNoState = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

    // Re-evaluate the level state group.
    static constexpr uint32_t kMsgUpdateState = 0x7B832123;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // The id of a timed state's single-shot timer.
    static constexpr uint32_t kTimerStateEnd = 0x9B40DAB1;

    static constexpr uint32_t kFlagHeroDead = 0x1;
    static constexpr uint32_t kFlagCleared = 0x2;

    static constexpr uint32_t kPackagePausableMask = 2;
    static constexpr uint32_t kGroupMask = 8192;

    // Argument record: u32 level state group, block array of music state
    // records, u32 cutscene, death, respawn and intro states, u32 respawn
    // event name hash.
    static constexpr uint32_t kArgStateGroup = 12;
    static constexpr uint32_t kArgMusicStates = 16;
    static constexpr uint32_t kArgCutsceneState = 20;
    static constexpr uint32_t kArgDeathState = 24;
    static constexpr uint32_t kArgRespawnState = 28;
    static constexpr uint32_t kArgIntroState = 32;
    static constexpr uint32_t kArgRespawnEvent = 36;
    // A music state record after its header: state, layer, f32 duration.
    static constexpr uint32_t kStateRecordState = 12;
    static constexpr uint32_t kStateRecordLayer = 16;
    static constexpr uint32_t kStateRecordDuration = 20;

    struct MusicState {
        uint32_t muiState;
        uint32_t muiLayer;
        float mfDuration; // seconds, 0 unlimited
    };
    struct ActiveState {
        uint32_t muiState = kNoState;
        float mfDuration = 0.0f;
    };

    explicit MusicManager(const BaseArgs* args);
    ~MusicManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Unknown states are ignored.
    static void EnableMusic(uint32_t state);
    static void DisableMusic(uint32_t state);
    static void ClearMusics();
    static void UpdateLevelSndStateGroup();
    static void HandleRespawn();

    static inline StaticArray<MusicState, kMaxMusicStates> mMusicStates;
    // Defined after the class, which their type needs complete.
    static ActiveState mActivatedMusicStates[kLayerCount];
    static inline uint32_t smuiCurrentStateCRC = kNoState;
    static inline uint32_t smhMyTimer = kNoTimer;
    static inline AudioHandle smhPlayEvent = kInvalidAudioHandle;
    static inline uint32_t smuiMyFlags = 0;
    static inline uint32_t muiLevelStateGroup = kNoState;
    static inline uint32_t smuiCutsceneState = kNoState;
    static inline uint32_t smuiDeathState = kNoState;
    static inline uint32_t smuiRespawnState = kNoState;
    static inline uint32_t smuiIntroState = kNoState;
    static inline uint32_t smuiRespawnEvent = kNoState;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    static const MusicState* FindState(uint32_t state);
    static void PostUpdate();
    static void KillTimer();
    static void SetGroupState(uint32_t state);
    static void ReadMusicStates(const BaseArgs& args);

    GameObjHandle mhSelf = kNoGameObjHandle;
};

inline MusicManager::ActiveState MusicManager::mActivatedMusicStates[MusicManager::kLayerCount];

BaseObject* GLInstanciateMusicManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
