// A level object owning a fixed pool of light projectiles: copies of one 3D
// object moved by the store in straight lines (no physics body), tested
// each frame against the hero and by a ray against the world, and answered
// by the data's action lists for each outcome. Nothing is allocated after
// start-up: a launch takes the first free entry and a full pool drops it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix4;
struct BaseArgs;

class ProjectileStore : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_UPD_PROJECTILES = 0, STATE_COUNT = 1 };
    enum EntryState_e : uint32_t { ENTRY_FREE = 0, ENTRY_FLYING = 1, ENTRY_ENDING = 2 };

    struct Projectile {
        BXVector3 mDirection;
        GameObjHandle mhObject = kNoGameObjHandle;
        float mfAge = 0.0f;
        float mfSpeed = 0.0f;
        uint32_t muiState = ENTRY_FREE;
    };

    // Argument record.
    static constexpr size_t kArgProjectileTemplate = 12;
    static constexpr size_t kArgHeroHitRadius = 16;
    static constexpr size_t kArgLifeTime = 20;
    static constexpr size_t kArgSpeed = 24;
    static constexpr size_t kArgHitDamage = 28;
    static constexpr size_t kArgOnLaunchActions = 32;
    static constexpr size_t kArgOnEndActions = 36;
    static constexpr size_t kArgOnSurface1Actions = 40;
    static constexpr size_t kArgOnSurface8Actions = 44;
    static constexpr size_t kArgOnFloorActions = 48;
    static constexpr size_t kArgOnWallActions = 52;
    static constexpr size_t kArgOnHeroHitActions = 56;
    static constexpr size_t kArgOnGroup39ObjectActions = 60;
    static constexpr size_t kArgOnObjectActions = 64;
    static constexpr size_t kArgProjectileCount = 68;
    static constexpr size_t kArgHeroTargetBone = 72;
    static constexpr size_t kRecordSize = 76;

    static constexpr uint32_t kMsgLaunchProjectile = 0x0DBC5C97; // BXMatrix4
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgGetSpeed = 0xA8FDC7E4;        // u32 out
    static constexpr uint32_t kMsgHeroHitsEnabled = 0xEEC4CC4C; // optional u8
    static constexpr uint32_t kLaunchPayloadSize = 64;

    // A pool larger than this is refused down to it: the count is data.
    static constexpr uint32_t kMaxProjectiles = 1024;
    static constexpr uint32_t kCopyFlags = 4;
    static constexpr uint32_t kRayObjectMask = 2;
    static constexpr uint32_t kRayEnvironmentMask = 1;
    static constexpr uint32_t kNoRenderCams = 0;
    static constexpr uint32_t kFlightRenderCams = 0xF;
    static constexpr uint32_t kSurfaceKindCount = 16;
    static constexpr uint32_t kSurfaceKind1 = 1;
    static constexpr uint32_t kSurfaceKind8 = 8;
    static constexpr uint32_t kSilentGroupId = 23;
    static constexpr uint32_t kOwnListGroupId = 39;
    // sin 30 degrees: a steeper surface is a wall.
    static constexpr float kfFloorMinUp = 0.5f;
    // Hits outside this box around the camera end silently.
    static constexpr float kfBehindCamera = -5.0f;
    static constexpr float kfAheadOfCamera = 200.0f;
    static constexpr float kfBesideCamera = 100.0f;
    static constexpr float kfTinyLength = 1e-6f;

    explicit ProjectileStore(const BaseArgs* args);
    ~ProjectileStore() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const Projectile* GetPool() const { return mpPool; }
    uint32_t GetCount() const { return muiCount; }
    bool AreHeroHitsEnabled() const { return mbHeroHitsEnabled; }

private:
    void UpdateUpdProjectiles(float dt);
    void Launch(const BXMatrix4& matrix);
    void StartEnding(Projectile& entry) const;
    void Free(Projectile& entry) const;
    bool CheckHitHero(Projectile& entry, const BXVector3& heroPoint, float dt) const;
    bool CheckCollision(const BXVector3& position, const BXVector3& step, GameObjHandle object) const;
    bool IsFarFromCamera(GameObjHandle object) const;
    BXVector3 HeroPoint() const;
    void SetTrails(GameObjHandle object, bool on) const;
    void Fire(size_t offset, GameObjHandle object) const;
    template <class T>
    T Arg(size_t offset, T fallback) const;

    Projectile* mpPool = nullptr;
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    uint32_t muiHeroBone = 0;
    bool mbHeroHitsEnabled = true;
};

BaseObject* GLInstanciateProjectileStore(const BaseArgs* args, uint32_t* first, uint32_t* second);
