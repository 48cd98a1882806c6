// Damaging level surfaces: owners register collision surfaces of their
// environments, and every contact an object reports with a registered
// surface keeps one damage-over-time entry alive on it until the contacts
// have stopped for the surface's leave delay.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceDamage.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

// One registered surface; owner -1 marks a free slot.
struct DamageSurfaceData {
    GameObjHandle mhOwner = kNoGameObjHandle;
    // The collision surface's id within its environment.
    uint32_t muiSurfaceId = 0;
    EnvironmentHandle mhEnvironment = 0;
    DamageSurfaceDamage mDamage;
};

// One object being damaged; object -1 marks a free slot.
struct DamagedObjectData {
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiSurfaceIndex = 0;
    // Seconds before the object counts as having left the surface.
    float mfLeaveTime = 0.0f;
};

class DamageSurfaceManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgRegister = 0xF07C5F5C;      // Registration_MsgData
    static constexpr uint32_t kMsgUnregisterAll = 0x1A515036; // owner handle (the manager's own: all)
    static constexpr uint32_t kMsgStartEffect = 0x305B06E5;   // StartEffect_MsgData
    // To a surface's owner: the object that starts taking damage.
    static constexpr uint32_t kMsgObjectDamaged = 0x058FB179;
    static constexpr uint32_t kMaxSurfaces = 5;
    static constexpr uint32_t kMaxDamagedObjects = 5;
    // Hits of damaging surfaces carry this flag word and an 8-bit code.
    static constexpr uint32_t kHitFlags = HitData::kFlagDamageSurface;
    static constexpr uint32_t kHitCodeMask = 0xFF;
    // A tick interval at or below this tracks contacts but deals no damage.
    static constexpr float kfMinTickInterval = 0.05f;

    enum State_e : uint32_t { STATE_RUN = 0, STATE_COUNT };

    struct Registration_MsgData {
        GameObjHandle mhOwner;
        uint32_t muiSurfaceId;
        EnvironmentHandle mhEnvironment;
        DamageSurfaceDamage mDamage;
    };

    struct StartEffect_MsgData {
        uint8_t muiEffectId;
        // 1 starts the effect.
        uint8_t muiPlay;
        GameObjHandle mhObject;
        BXVector3 mPosition;
    };

    explicit DamageSurfaceManager(const BaseArgs* args);
    ~DamageSurfaceManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Sent at once in the single-threaded part of the frame, posted when
    // called in a constructor, an initialisation or on another thread.
    static void RegisterSurface(GameObjHandle owner, EnvironmentHandle environment, unsigned int surfaceId,
                                const DamageSurfaceDamage* damage);
    static void UnregisterAllSurfaces(GameObjHandle owner);
    // One contact of the object with an environment surface.
    static void ApplySurfaceDamage(GameObjHandle object, EnvironmentHandle environment, unsigned int surfaceId,
                                   BXVector3& contactPoint);

    static inline DamageSurfaceData smpSurfaces[kMaxSurfaces];
    static inline DamagedObjectData smpDamagedObjects[kMaxDamagedObjects];
    static inline GameObjHandle smhMgrHandle = kNoGameObjHandle;

private:
    // Every surface and damaged-object slot free.
    static void ClearTables();
    static void Register(const Registration_MsgData& registration);
    static void UnregisterOwner(GameObjHandle owner);
    // Ends the object's damage over time and frees its slot.
    static void RemoveDamage(DamagedObjectData& damaged);
    static void StartEffect(const StartEffect_MsgData& effect);
    void Update(float dt);

    // This manager's handle, taken in Init: the tables are its own while
    // smhMgrHandle names it.
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateDamageSurfaceManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
