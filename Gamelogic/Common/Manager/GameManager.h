// The game-wide state that outlives levels (current level and section, the
// restart point, difficulty, volumes and options, completed tasks, the
// hero's spawn status) and the sequences that change it: the hero's death,
// respawn, full respawn, level restart and the return to the front screen.
// Nearly everything is static; the one logic object (from the main package)
// answers the messages and actions and owns the timer of a delayed death.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct GameSaveData;

class GameManager : public BaseLogic {
public:
    enum SpawnStatus_e : uint8_t {
        SPAWNSTATUS_INPLAY = 0,
        SPAWNSTATUS_RESPAWNING = 1,
        SPAWNSTATUS_RESPAWNED = 2,
        SPAWNSTATUS_DESPAWNED = 3,
        SPAWNSTATUS_DYING = 4,
    };

    // Messages the manager answers.
    static constexpr uint32_t kMsgTransitionDone = 0x1758390F;
    static constexpr uint32_t kMsgTransitionScreenDone = 0xB334132F;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgReturnToFrontScreen = 0x314CD3C2;
    static constexpr uint32_t kMsgQuitToFrontScreen = 0x3B948D78;
    static constexpr uint32_t kMsgQuitWithoutSaving = 0x80125EF4;
    static constexpr uint32_t kMsgLeavePause = 0xECB1D4BC;
    static constexpr uint32_t kMsgApplyVoiceVolume = 0x1B40D2C1;
    static constexpr uint32_t kMsgApplySFXVolume = 0xA9AF8409;
    static constexpr uint32_t kMsgApplyMusicVolume = 0xEB5861CC;
    // Messages it sends.
    static constexpr uint32_t kMsgKillHero = 0x63C01209;
    static constexpr uint32_t kMsgDespawnHero = 0x39576594;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781;
    static constexpr uint32_t kMsgLevelControlDespawned = 0xDDE0896B;
    static constexpr uint32_t kMsgCityRespawn = 0xB3E8AD0B;
    static constexpr uint32_t kMsgGoToSection = 0xA6DDB01D;
    static constexpr uint32_t kMsgFrontScreen = 0x6032A398;
    static constexpr uint32_t kMsgDifficultyChanged = 0xD159D468;
    static constexpr uint32_t kMsgObjectiveClear = 0x12E533B6;
    static constexpr uint32_t kMsgTaskComplete = 0x33EF6B05;
    // Actions: the value at byte 12 of the action record.
    static constexpr uint32_t kActionSetRescueChoice = 0x0D19A1AB;
    static constexpr uint32_t kActionSetFlowType = 0x26731A8C;
    static constexpr uint32_t kActionSetTaskComplete = 0x3CCA57DD;
    // Groups (bits of the group mask) told of the sequences.
    static constexpr uint32_t kGroupFrontScreen = 0x40;
    static constexpr uint32_t kGroupDifficulty = 0x80;
    static constexpr uint32_t kGroupRespawnPreparation = 0x4000;
    static constexpr uint32_t kGroupPostRespawn = 0x8000;
    static constexpr uint32_t kGroupDeathTransition = 0x1000000;
    // Parameter blocks of the transitions.
    static constexpr uint32_t kDefaultTransitionParams = 0x4466EA9A;
    static constexpr uint32_t kRestartTransitionParams = 0xE5B7E0BC;
    static constexpr uint32_t kDungeonCollectibleBlock = 0x303A3461;
    static constexpr uint32_t kDeathTimerId = 911988;
    // Delayed posts of a respawn: their cancel group and frame offsets.
    static constexpr uint32_t kRespawnCancelGroup = 4;
    static constexpr uint32_t kRespawnPreparationFrames = 2;
    static constexpr uint32_t kRespawnFrames = 4;
    static constexpr uint32_t kPostRespawnFrames = 6;
    // Despawn flags that put the transition screen up (bit 1 also tells
    // the hero).
    static constexpr uint32_t kDespawnTellHero = 0x2;
    static constexpr uint32_t kDespawnTransition = 0x4;
    static constexpr uint32_t kTaskCount = 64;
    static constexpr uint32_t kDifficultyState = 1;
    static constexpr uint32_t kNoLevelControl = kNoGameObjHandle;
    static constexpr uint32_t kNoBusyFlag = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTransitionParams = 0xFFFFFFFFu;
    // Languages shown with subtitles unless the player turns them off.
    static constexpr uint32_t kSubtitledLanguages = 0x3FE1;
    static constexpr uint32_t kLanguageBits = 32;
    static constexpr uint32_t kStartLevel = 103;
    static constexpr uint32_t kStartSection = 1;
    static constexpr uint32_t kNoDungeon = 1;
    static constexpr uint32_t kDefaultDifficulty = 1;
    static constexpr uint32_t kStartLowestDifficulty = 2;
    // Debug property: subtitles stay off.
    static constexpr uint32_t kPropertyNoSubtitles = 0x85FA1CEF;

    // The death request: bytes 0-11 belong to the hero.
    struct KillHeroData {
        BXVector3 mPosition;
        float mfDelay = 0.0f;
        uint32_t muiKind = 0;
        uint32_t muiTransitionParams = 0;
    };
    // Kinds of death that never wait for their delay.
    static constexpr uint32_t kKillKindImmediate = 0;
    static constexpr uint32_t kKillKindImmediate2 = 3;
    static constexpr float kMinKillDelay = 0.01f;

    // What a respawn hands to the main level control: its first word.
    struct RespawnInfo {
        uint32_t muiValue;
    };

    struct GoToSection_MsgData {
        uint32_t muiSection;
        uint32_t muiMode;
    };

    explicit GameManager(const BaseArgs* args);
    ~GameManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static void KillHero(KillHeroData* data);
    static void DeathTransition();
    static void Respawn(const RespawnInfo* info, bool keepHero);
    static void FullRespawn(const RespawnInfo* info, bool keepHero);
    static void RestartLevel();
    static void Despawn(unsigned int flags);
    static void ReturnToFrontScreen(bool quiet);
    static void NewGame();
    static void SetDifficulty(uint32_t difficulty);
    static void SetTaskComplete(uint32_t task);
    static void SetCheckpointSectionIndex(uint32_t section, uint32_t checkpoint);
    static bool GetSubtitlesEnabledByDefault();
    // 0 when the block, the level or the type is missing.
    static uint32_t GetDungeonCollectibleTotalCount(uint32_t level, uint32_t type);

    static uint32_t GetPersistentDataToSave(GameSaveData& data);
    static uint32_t GetProgressionDataToSave(GameSaveData& data);
    static void SetLoadedData(const GameSaveData& data);

    // Every static back to its start-up value, the busy flags it holds
    // lowered.
    static void ResetAll();

    static inline uint8_t smuiCurrentLanguage = 1;
    static inline bool smbSubtitles = false;
    static inline bool smbCameraYAxisInvertedDefault = false;
    static inline bool smbCameraYAxisInverted = false;
    static inline bool smbCameraXAxisInverted = false;
    static inline bool smbMapRotating = true;
    static inline bool smbGyroEnabled = true;
    static inline uint8_t smuiSpawnStatus = SPAWNSTATUS_INPLAY;
    static inline bool smbIsVNDying = false;
    static inline GameObjHandle smhMainLevelControl = kNoGameObjHandle;
    static inline GameObjHandle smhSectionLevelControl = kNoGameObjHandle;
    static inline uint32_t smuiCurrentLevel = kStartLevel;
    static inline uint32_t smuiCurrentLevelSection = kStartSection;
    static inline uint32_t smuiDungeonInProgress = kNoDungeon;
    static inline uint32_t smuiCheckpointLevel = kStartLevel;
    static inline uint32_t smuiCheckpointLevelSection = kStartSection;
    static inline uint32_t smuiCheckpointIndex = 0;
    static inline float smfBGMVolume = 1.0f;
    static inline float smfSFXVolume = 1.0f;
    static inline float smfVoiceVolume = 1.0f;
    static inline uint32_t smuiGameplayDifficulty = kDefaultDifficulty;
    static inline uint32_t smuiLowestGameplayDifficultyUsed = kStartLowestDifficulty;
    static inline uint32_t smuiDeathTransitionParamsCRC = kNoTransitionParams;
    static inline uint32_t smuiBusyFlagKillHero = kNoBusyFlag;
    static inline uint32_t smuiBusyFlagRestart = kNoBusyFlag;
    static inline uint32_t smuiBusyFlagRespawn = kNoBusyFlag;
    static inline uint32_t suiPauseFlagHandle = 0;
    static inline GameObjHandle smhMyId = kNoGameObjHandle;
    static inline uint32_t smRescueChoice = 0;
    static inline uint32_t smkFlowType = 0;
    static inline uint64_t smTaskComplete = 0;
    static inline bool smbFromDebugLevelSelect = false;
    static inline bool smVuderozevMode = false;
    static inline uint32_t smuiCheckpointIndexToOvewrite = 0;
    static BXMatrix4 smMatCheckpointOverwritePos;

    // Sends or posts to every object with a bit of the group mask.
    static void SendToGroup(uint32_t group, uint32_t id, void* data);
    static void PostToGroup(uint32_t group, uint32_t id, const void* data, uint32_t length);

private:
    static void SetMusicDeathState();
    // Queues the transition of the named parameter block on the transition screen.
    static void QueueTransition(uint32_t block);
    void ApplyVolume(uint32_t argOffset, float volume) const;
    void OnTransitionDone(bool post);
    // A restart section unknown to the level table is replaced by the first
    // streamed section of the restart level, or the new-game restart point.
    static void CheckRestartSection();

    static void LowerBusy(uint32_t& key);
    static void RaiseBusy(uint32_t& key, uint32_t kind);
    static void SendGoToSection(uint32_t section, uint32_t mode);
};

BaseObject* GLInstanciateGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
