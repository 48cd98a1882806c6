// The records of a save slot, one per owner of saved state. Each is a plain
// in-memory struct with the values of a new slot as its defaults and its
// own field-by-field little-endian serialisation at the file's layout
// (kSize bytes). The Validate routines bring values read from a file into
// the ranges the game relies on; the owners call them when they restore.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/3ds/GEEngineMgrImp.h"

class SaveRecordReader;
class SaveRecordWriter;

// Date and time, as the console's clock gives it.
struct SysTimeRecord {
    static constexpr size_t kSize = 8;
    static void Write(SaveRecordWriter& out, const SysTime& time);
    static void Read(SaveRecordReader& in, SysTime& time);
};

// Options and story progress.
struct GameSaveData {
    static constexpr size_t kSize = 56;
    static constexpr float kDefaultVolume = 1.0f;
    static constexpr float kDefaultDisplayAdjustment = 0.0f;
    static constexpr float kMinDisplayAdjustment = -1.0f;
    static constexpr float kMaxDisplayAdjustment = 1.0f;
    static constexpr uint32_t kDefaultCheckpointLevel = 1;
    static constexpr uint32_t kDefaultCheckpointSection = 1;
    static constexpr uint32_t kDefaultDifficulty = 1;
    static constexpr uint32_t kMaxDifficulty = 2;
    static constexpr uint32_t kDefaultDungeon = 1;

    float mfVoiceVolume;
    float mfSoundVolume;
    float mfMusicVolume;
    float mfDisplayAdjustment;
    uint8_t mbSubtitles;
    uint8_t mbVibration;
    uint8_t mbCameraYAxisInverted;
    uint8_t mbCameraXAxisInverted;
    uint8_t mbMapRotating;
    uint8_t mbGyroEnabled;
    uint8_t muiRescueChoice;
    uint8_t muiControlPreset;
    uint32_t muiCheckpointLevel;
    uint32_t muiCheckpointSection;
    uint32_t muiCheckpointIndex;
    uint32_t muiDifficulty;
    uint32_t muiDungeonInProgress;
    uint32_t muiFlowType;
    uint64_t mTaskComplete;

    GameSaveData() { Reset(true); }
    // Story progress always; the options and the difficulty only when full.
    void Reset(bool full);
    // Volumes 0..1 (1 when not a number), display adjustment -1..1 (0 when
    // not a number), options 0 or 1, preset below the count, difficulty 0..2.
    void Validate(uint32_t controlPresetCount);

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// The hero's photo counter.
struct VantorPhotoSaveData {
    static constexpr size_t kSize = 4;
    uint32_t muiPhotoCount = 0;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct PhotoChallengeSaveData {
    static constexpr uint32_t kChallengeCount = 80;
    static constexpr size_t kSize = 320;

    struct PackedPhotoChallengeDesc {
        static constexpr uint8_t kFlagActivated = 0x1;
        static constexpr uint8_t kFlagMessageReceived = 0x2;
        static constexpr uint8_t kFlagCompleted = 0x4;
        // 0: entry unused.
        uint16_t muiId = 0;
        uint8_t muiFlags = 0;
    };

    PackedPhotoChallengeDesc mChallenges[kChallengeCount];

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct CollectibleSaveData {
    static constexpr uint32_t kCollectibleCount = 200;
    static constexpr size_t kSize = 1600;
    static constexpr uint32_t kFreeEntry = 0xFFFFFFFF;

    struct Entry {
        uint32_t muiNameHash = kFreeEntry;
        uint8_t muiLevel = 0;
        uint8_t muiType = 0;
    };

    Entry mEntries[kCollectibleCount];

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// The persistence manager's committed block: record count and arena.
struct PersistanceSaveData {
    static constexpr size_t kArenaSize = 3072;
    static constexpr size_t kSize = 3076;

    uint32_t muiRecordCount = 0;
    uint8_t maArena[kArenaSize] = {};

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// Upgrade bit sets: unlocked, then blocked, of combat, web rush, web tech.
struct UpgradeManagerSaveData {
    static constexpr uint32_t kSetCount = 6;
    static constexpr size_t kSize = 24;
    static constexpr uint32_t kNewCombatBlocked = 0x1000;
    static constexpr uint32_t kNewWebRushBlocked = 0xD4;
    static constexpr uint32_t kNewWebTechBlocked = 0xAA;

    uint32_t muiSets[kSetCount] = {0, 0, 0, kNewCombatBlocked, kNewWebRushBlocked, kNewWebTechBlocked};

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// One registered checkpoint; the handle is a run-time value, matched by id.
struct CheckpointRef {
    static constexpr size_t kSize = 20;
    static constexpr uint32_t kNoHandle = 0xFFFFFFFF;
    static constexpr uint32_t kDefaultSection = 1;

    uint32_t mhCheckpoint = kNoHandle;
    uint32_t muiRespawnValue = 0;
    uint32_t muiLevelSection = kDefaultSection;
    uint32_t muiCheckpointId = 0;
    uint8_t mbReached = 0;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct CheckpointUtilSaveData {
    static constexpr uint32_t kCheckpointCount = 400;
    static constexpr uint32_t kAxisCount = 3;
    static constexpr size_t kSize = 8056;
    static constexpr uint32_t kDefaultDungeon = 1;

    uint32_t muiLastDungeon = kDefaultDungeon;
    uint32_t muiCurrentId = 0;
    float mfPosition[kAxisCount] = {};
    float mfRight[kAxisCount] = {};
    float mfUp[kAxisCount] = {};
    float mfFront[kAxisCount] = {};
    CheckpointRef mCheckpoints[kCheckpointCount];

    // False when a component of the stored transform is not a finite
    // number: such a transform is not restored.
    bool HasFiniteTransform() const;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct LevelStreamingManagerSaveData {
    static constexpr size_t kSize = 4;
    static constexpr uint32_t kDefaultSection = 1;
    uint32_t muiSection = kDefaultSection;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct GlobalLevelControllerSaveData {
    static constexpr size_t kSize = 4;
    static constexpr uint32_t kNoSection = 0xFFFFFFFF;
    uint32_t muiLastSectionReady = kNoSection;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// Unlocked and viewed items: set t covers unlockable type t, item n is bit
// n % 8 of byte n / 8.
struct UnlockablesManagerSaveData {
    static constexpr uint32_t kTypeCount = 8;
    static constexpr uint32_t kSetBytes = 13;
    static constexpr uint32_t kSuitType = 2;
    static constexpr size_t kSize = 208;

    uint8_t maUnlocked[kTypeCount][kSetBytes] = {};
    uint8_t maViewed[kTypeCount][kSetBytes] = {};

    // A new slot has the first suit unlocked and viewed.
    UnlockablesManagerSaveData();

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct PlayerDataSaveData {
    static constexpr size_t kSize = 20;
    static constexpr uint8_t kMaxPowerState = 4;

    uint8_t muiPowerState = kMaxPowerState;
    uint32_t muiSuitId = 0;
    uint32_t muiTechPoints = 0;
    uint32_t muiExperience = 0;
    uint32_t muiExperienceLevel = 0;

    // Power state at most 4.
    void Validate();

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct VigilanteSaveData {
    static constexpr size_t kSize = 42;
    static constexpr uint32_t kLootKindCount = 6;
    static constexpr uint32_t kMissionBytes = 16;
    static constexpr uint8_t kMinLevel = 1;
    static constexpr uint8_t kMaxTrackPoints = 15;
    static constexpr uint16_t kMaxStreakDays = 5;
    static constexpr uint16_t kNewActionPoints = 10;

    uint8_t muiLevel;
    uint8_t muiExperienceTrack;
    uint8_t muiActionPointTrack;
    uint8_t muiLoot[kLootKindCount];
    uint16_t muiStreakDays;
    uint16_t muiAreaRewardPoints;
    uint16_t muiActionPoints;
    uint16_t muiExperience;
    SysTime mLastSave;
    uint8_t maMissions[kMissionBytes];

    VigilanteSaveData();
    // Every field but the loot count of the last kind.
    void Reset();
    // Level at least 1, skill tracks at most 15, a streak above 5 restarts.
    void Validate();

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct FileManagerSaveData {
    static constexpr uint32_t kFileCount = 30;
    static constexpr uint32_t kNameSize = 260;
    static constexpr size_t kSize = 7801;

    uint8_t muiCount = 0;
    // NUL-terminated names; an empty one is a free entry.
    char maNames[kFileCount][kNameSize] = {};

    // Every name terminated within its entry, the count that of the
    // non-empty entries.
    void Validate();

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct PhotoManagerSaveData {
    static constexpr uint32_t kPhotoCount = 30;
    static constexpr size_t kSize = 241;
    static constexpr uint32_t kNewLevel = 1;

    struct PhotoInfo {
        uint32_t muiPicture = 0;
        uint32_t muiLevel = kNewLevel;
    };

    PhotoInfo mPhotos[kPhotoCount];
    uint8_t muiCount = 0;

    // The count at most 30.
    void Validate();

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// Completed petty crimes: crime n is bit n % 8 of byte n / 8.
struct PettyCrimeManagerMidSaveData {
    static constexpr size_t kSize = 6;
    uint8_t maCompleted[kSize] = {};

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

// Everything a slot keeps after its header: what the save data manager
// hands to the owners.
struct AllGameSaveData {
    static constexpr size_t kSize = 21472;
    static constexpr uint32_t kGuardWord = 0xBEEFBEEF;

    GameSaveData mGameSaveData;
    VantorPhotoSaveData mVantorPhotoSaveData;
    PhotoChallengeSaveData mPhotoChallengeSaveData;
    CollectibleSaveData mCollectibleSaveData;
    PersistanceSaveData mPersistanceSaveData;
    // Written at every progression commit, never checked.
    uint32_t muiGuard = 0;
    UpgradeManagerSaveData mUpgradeManagerSaveData;
    CheckpointUtilSaveData mCheckpointUtilSaveData;
    LevelStreamingManagerSaveData mLevelStreamingManagerSaveData;
    GlobalLevelControllerSaveData mGlobalLevelControllerSaveData;
    UnlockablesManagerSaveData mUnlockablesManagerSaveData;
    PlayerDataSaveData mPlayerDataSaveData;
    VigilanteSaveData mVigilanteSaveData;
    FileManagerSaveData mFileManagerSaveData;
    PhotoManagerSaveData mPhotoManagerSaveData;
    PettyCrimeManagerMidSaveData mPettyCrimeManagerMidSaveData;

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};
