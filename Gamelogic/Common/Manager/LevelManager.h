// Levels are packages of the package table. The level manager keeps one
// record per package the game asked for and steps each record, once a
// frame, from the state it is in towards the state last asked for: loaded,
// prepared (the streamed city data it depends on is ready), active,
// deactivated or none. It tells the requester and up to five listeners
// when a level has loaded, is prepared, has become active or is unloaded.
// The package system counts loads and activations itself; this manager
// only sequences them, and may hold one extra permanent load reference.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Main/Util/StaticArray.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

struct BaseArgs;

class LevelManager : public BaseObject {
public:
    enum LevelState_e : uint8_t {
        LEVELSTATE_NONE = 0,
        LEVELSTATE_UNLOADING = 1,
        LEVELSTATE_LOADING = 2,
        LEVELSTATE_LOADED = 3,
        LEVELSTATE_PREPARING = 4,
        LEVELSTATE_PREPARED = 5,
        LEVELSTATE_ACTIVE = 6,
        LEVELSTATE_DEACTIVATED = 7,
        LEVELSTATE_LOCKED = 8,
    };

    // Messages the manager answers.
    static constexpr uint32_t kMsgAddListener = 0xD471D89E;    // {GameObjHandle}
    static constexpr uint32_t kMsgRemoveListener = 0xB4B91449; // {GameObjHandle}
    static constexpr uint32_t kMsgIgnored = 0xA2A39F97;
    // Notices to the notify object and the listeners.
    static constexpr uint32_t kMsgLevelLoaded = 0x97BF009A;    // Level (posted: u32 package id)
    static constexpr uint32_t kMsgLevelPrepared = 0x9EB5A677;  // u32 package id, posted
    static constexpr uint32_t kMsgLevelActivated = 0x3651623C; // Level
    static constexpr uint32_t kMsgKillLevel = 0xDCB17C16;      // Level: the level is unloaded

    // Request flags.
    static constexpr uint32_t kRequestKeepRenderMask = 0x2;
    static constexpr uint32_t kRequestWaitDependencies = 0x4;

    static constexpr uint32_t kLevelCount = 700;
    // One record always stays unused: it ends the table.
    static constexpr uint32_t kMaxLevelsInUse = kLevelCount - 1;
    static constexpr uint32_t kMaxListeners = 5;
    static constexpr uint32_t kNoPackage = 0xFFFFFFFF;
    static constexpr uint32_t kTableMarker = 0xBEEFBEEF;
    // Packages from this id on are not paused with the game.
    static constexpr uint32_t kFirstUnpausedPackage = 4000;
    static constexpr uint32_t kPausedBit = 0x1;
    static constexpr uint32_t kRenderCamMaskAll = 15;
    // Activation completes on this frame of the activation step.
    static constexpr uint8_t kActivationFrames = 2;
    static constexpr uint8_t kDefaultPriority = 2;
    // City states of a package's streamed city data.
    static constexpr uint32_t kCityStateNotLoaded = 0;
    static constexpr uint32_t kCityStateStreaming = 1;
    static constexpr uint32_t kCityStateReady = 2;
    static constexpr uint32_t kCityStateNone = 3;
    static constexpr uint32_t kCityStateToPrepare = 4;
    static constexpr uint32_t kCityBuckets = 8;
    static constexpr uint32_t kMaxCities = 8;
    // Dependency trees deeper than this (a cycle in package data) are not
    // walked further.
    static constexpr uint32_t kMaxDependencyDepth = 16;

    struct Level {
        uint32_t muiPackageId;
        uint32_t muiLoadFlags;
        uint32_t muiRequestFlags;
        GameObjHandle mhNotify;
        uint8_t muiPriority;
        uint8_t muiActivationCounter;
        uint8_t muiCurrentState;
        uint8_t muiWantedState;
        uint8_t muiPermanentCount;
        // A load, prepare or activation asked for while the record was
        // unloading, started once the unload is over (none: 0).
        uint8_t muiPendingState;
    };

    struct LevelActivationData {
        GameObjHandle mhNotify;
        uint32_t muiFlags;
        uint8_t muiPriority;
    };

    struct LevelTable {
        uint32_t muiMarker;
        Level maLevels[kLevelCount];
    };

    using CityMap = StaticHashMap<unsigned int, kCityBuckets, kMaxCities>;

    explicit LevelManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The package's record; with create, a new one when there is none,
    // unless 699 are in use (null).
    static Level* FindLevel(uint32_t id, bool create);
    // 1 when a package load was started.
    static uint32_t LoadLevel(uint32_t id, const LevelActivationData* data);
    static uint32_t PrepareLevel(uint32_t id, const LevelActivationData* data);
    static uint32_t ActivateLevel(uint32_t id, const LevelActivationData* data);
    static uint32_t ActivateLevelInternal(uint32_t id, const LevelActivationData* data, bool load);
    static uint32_t DeactivateLevel(uint32_t id);
    static void KillLevel(uint32_t id, const LevelActivationData* data);
    static void AddReferenceToPermanentInGameLevel(uint32_t id);
    static void RemoveReferenceToPermanentInGameLevel(uint32_t id);
    static bool IsPackagePrepared(uint32_t id);
    static void GetCitiesInPackageDependencies(uint32_t id, CityMap& cities);
    static bool CheckNotLoadedRecursive(uint32_t id);

    // One step of every record in use, in table order.
    static void UpdateLevels();
    // Static start-up state: every record unused, no listener.
    static void ResetAll();

    static LevelTable smAllLevels;
    static inline uint32_t smuiCurrentLevelCount = 0;
    static StaticArray<GameObjHandle, kMaxListeners> smhObjToNotify;

private:
    void UpdateActive(float step);

    static void UpdateLevel(Level& level);
    static void CheckLoaded(Level& level);
    static void CheckPrepared(Level& level);
    static void StepActivation(Level& level);
    static void StartLoad(Level& level);
    // Records who to tell and how urgent the request is.
    static void TakeRequest(Level& level, const LevelActivationData& data);
    static void Send(const Level& level, uint32_t notice);
    static void Post(const Level& level, uint32_t notice);
    static bool IsSettled(uint32_t id, uint32_t depth);
    static void AddCities(uint32_t id, CityMap& cities, uint32_t depth);
};

BaseObject* GLInstanciateLevelManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
