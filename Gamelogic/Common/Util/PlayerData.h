// The player's shared records: the handles of the player's main objects
// (hero, cameras, camera rig, camera manager, carried backpack), the
// hero's transform and state bits, the respawn point, the player context,
// combat flags, progression (experience, tech points, suit) and the hero's
// power state. Each entry has one kind of writer; everyone else reads it.
// Functions take a player index, and only player 0 exists.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

class HeightMapHelper;

// The camera object slots of a player: lens 0 is the camera the camera
// holder looks up at start; lens 1 a second camera a boss may put there.
enum PlayerDataCamLense_e : uint32_t {
    PLAYERDATA_CAMLENSE_DEFAULT = 0,
    PLAYERDATA_CAMLENSE_SECOND = 1,
    PLAYERDATA_CAMLENSE_COUNT = 2,
    PLAYERDATA_CAMLENSE_NONE = 0xFFFFFFFFu,
};

// A bit of PlayerData::smHeroCombatStateFlags (bit 0: combat allowed,
// cleared while a module holds combat off; bit 1: no hurt; bit 3, with bit
// 0: enemies may attack him).
enum VNCombatStateFlag_e : uint32_t {
    VNCOMBATSTATEFLAG_ACTIVE = 0,
    VNCOMBATSTATEFLAG_NOHURT = 1,
    VNCOMBATSTATEFLAG_ATTACKABLE = 3,
    VNCOMBATSTATEFLAG_COUNT = 8,
};

inline constexpr uint32_t kPlayerBoneIndexCount = 6;
inline constexpr uint8_t kPlayerNoBone = 255;

// The record of player 0. Handles start at -1, bytes and words at 0 unless
// said otherwise.
struct PlayerDataInfo {
    static constexpr uint32_t kStartPlayerContext = 3;
    static constexpr uint8_t kStartPowerState = 4;
    static constexpr uint32_t kNoSuit = 0xFFFFFFFFu;

    GameObjHandle mahCameras[PLAYERDATA_CAMLENSE_COUNT] = {kNoGameObjHandle, kNoGameObjHandle};
    // Skeleton indices of the hero: 1 view bone, 2 sight bone, 3 aim point,
    // 4 enemies' sight bone; 0 and 5 unused.
    uint8_t mauiBoneIndices[kPlayerBoneIndexCount] = {kPlayerNoBone, kPlayerNoBone, kPlayerNoBone,
                                                      kPlayerNoBone, kPlayerNoBone, kPlayerNoBone};
    GameObjHandle mhHero = kNoGameObjHandle;
    // The camera rig (the camera holder): the frame cameras attach to, the
    // receiver of camera shakes, and the object told when the hero activates.
    GameObjHandle mhCameraHolder = kNoGameObjHandle;
    GameObjHandle mhCameraManager = kNoGameObjHandle;
    // The current permanent checkpoint: position, right/up/front axes and
    // its respawn value (the hero's spawn state there).
    float mafRespawnPos[3] = {};
    float mafRespawnAxes[3][3] = {};
    uint32_t muiRespawnValue = 0;
    // The context of the streamed section the player is in.
    uint32_t muiPlayerContext = kStartPlayerContext;
    uint8_t mbBossFight = 0;
    uint8_t mabSightFlags[2] = {};
    // At least one enemy is in combat (written by the combat table).
    uint8_t mbInCombat = 0;
    uint8_t mbCombatStarted = 0;
    // The height the level's ground is measured from.
    float mfGroundReference = 0.0f;
    uint8_t mbBackPackOn = 0;
    GameObjHandle mhBackPack = kNoGameObjHandle;
    uint32_t muiExperiencePoints = 0;
    uint32_t muiTechPoints = 0;
    // Upgrades bought with experience, 0 to 28.
    uint32_t muiExperienceLevel = 0;
    uint32_t muiPurchases = 0;
    // The hero's power state (0 to 4).
    uint8_t muiPowerState = kStartPowerState;
    // The selected suit: the name hash of its resource (-1 none) and its
    // value in the suit table.
    uint32_t muiSuitHash = kNoSuit;
    uint32_t muiSuitValue = 0;

    // Fields the hero, cameras, enemies and screens share beyond the above.
    uint32_t muiSpawnState = 0;
    uint32_t muiModeWord = 0;
    // Forbids chained web rushes while set.
    uint8_t mbNoChain = 0;
    // Doubles the hold time before crawling onto a wall.
    uint8_t mbStickTime = 0;
    // The rush selector's slowdown then asks for a scale of 1.0.
    uint8_t mbTimeScale = 0;
    // Taps and holds do not select rush targets.
    uint8_t mbSelectionSuppress = 0;
    uint8_t mbWebRushFollowUp = 0;
    uint8_t mbInteractionForbid = 0;
    uint8_t mbThrownEnemyHoming = 0;
    uint8_t mbSelfDestruct = 0;
    uint8_t mbHeroBusy = 0;
    // How far the player has come through the combat tutorials: below 2
    // the enemies' counter prompts are those of the first fights.
    uint8_t muiProgression = 0;
    uint32_t muiSuitModelHash = 0;
    GameObjHandle mhViewObject = kNoGameObjHandle;
    GameObjHandle mhScreenFeedbackReceiver = kNoGameObjHandle;
    GameObjHandle mhSelectorReceiver = kNoGameObjHandle;
    // The object the hero rides on.
    GameObjHandle mhCarrier = kNoGameObjHandle;
};

class PlayerData {
public:
    static constexpr uint32_t kPlayerCount = 1;
    static constexpr uint32_t kBoneIndexCount = kPlayerBoneIndexCount;
    static constexpr uint8_t kNoBone = kPlayerNoBone;
    // To the hero: the player context changed; reload what depends on it.
    static constexpr uint32_t kMsgPlayerContextChanged = 0xF52E8358;

    using PlayerInfo = PlayerDataInfo;

    // The hero's ground animation state: none while ground movement does not
    // run, else idle, walk or run.
    static constexpr uint8_t kAnimStateNone = 0;
    static constexpr uint8_t kAnimStateIdle = 1;
    static constexpr uint8_t kAnimStateWalk = 2;
    static constexpr uint8_t kAnimStateRun = 3;

    static BXMatrix4 GetHeroPos() { return smHeroPos; }
    // The lens's camera, or lens 0's while the lens holds none.
    static GameObjHandle GetCameraLenseID(PlayerDataCamLense_e lens, uint32_t player);
    // Flags of 8 and above change nothing.
    static void SetHeroCombatFlagState(VNCombatStateFlag_e flag, bool on);
    // Records the backpack and moves the camera-velocity mask to it.
    static void SetHumanBackPackOn(bool on, GameObjHandle backpack, uint32_t player);
    // Tells the hero that the player context changed, at once or posted.
    static void NotifyPlayerContextHasChanged(uint32_t player, bool post);
    // Bones, sight flags and ground height back to their start values.
    static void ResetCharacterData();
    static void ResetAllData();

    static inline PlayerInfo smPlayerInfo;
    // Rows right, up, front, position; starts all 0 but the last word, 1.
    static inline BXMatrix4 smHeroPos;
    static inline uint32_t smuiHeroStateFlags = 0;
    static inline uint8_t smHeroCombatStateFlags = 0;
    static inline uint32_t smuiCombatAnimSet = 0;
    static inline uint8_t muiAnimState = kAnimStateNone;
    static inline bool mbIsWebRushSelectorActive = false;
    static inline GameObjHandle smhWebRushManager = kNoGameObjHandle;
    // The terrain height map of the current hunter area; null when none.
    static inline HeightMapHelper* smpHeightMapHelper = nullptr;
    static inline GameObjHandle smhDialogManager = kNoGameObjHandle;
    static inline GameObjHandle smhCityRespawnManager = kNoGameObjHandle;
};
