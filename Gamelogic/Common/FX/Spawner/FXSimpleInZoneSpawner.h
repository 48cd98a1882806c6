// Starts particle effects at random points of a zone around itself (along
// a spline, on a circle, on or in a sphere or a box): at random intervals
// one or more effects chosen by weight, keeping the last kRingSize and
// switching each off when its place is reused.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Owns the two tables and frees them itself; the ring and the spline are only handles to engine
// objects. Tables, count and total weight belong together and are rebuilt together by InitArgs.
class FXSimpleInZoneSpawner : public BaseLogic {
public:
    // Zero means no limit on events.
    static constexpr size_t kArgMostEvents = 16;
    static constexpr size_t kArgIntervalMin = 20;
    static constexpr size_t kArgIntervalMax = 24;
    // The box sizes are not stored in order: Z is at 28, X at 32 and Y at 40, with the radius
    // between.
    static constexpr size_t kArgBoxZ = 28;
    static constexpr size_t kArgBoxX = 32;
    static constexpr size_t kArgRadius = 36;
    static constexpr size_t kArgBoxY = 40;
    static constexpr size_t kArgSpline = 44;
    static constexpr size_t kArgEmitters = 48;
    static constexpr size_t kArgVariantMask = 52;
    static constexpr size_t kArgZoneKind = 56;
    // Read for spheres and boxes only; circle and spline zones ignore it.
    static constexpr size_t kArgSurfaceOnly = 60;
    static constexpr size_t kArgEffectsPerEvent = 64;
    static constexpr size_t kArgLifeMin = 68;
    // Zero turns the life limit off, whatever kArgLifeMin holds.
    static constexpr size_t kArgLifeMax = 72;
    static constexpr size_t kArgAttach = 76;
    static constexpr size_t kEntryEmitter = 12;
    static constexpr size_t kEntryWeight = 16;
    // The weight starts at 16 and takes 4 bytes, so an entry needs at least 20.
    static constexpr uint32_t kEntryMinSize = 20;

    enum ZoneKind_e : uint32_t { ZONE_SPLINE = 0, ZONE_CIRCLE = 1, ZONE_SPHERE = 2, ZONE_BOX = 3 };

    static constexpr uint32_t kRingSize = 16;
    static constexpr uint32_t kMsgSpawn = 0xC1429CBB;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgKillIfUnnamed = 0xC48EE08E;
    static constexpr uint32_t kMaskEffect = 0x2000;
    // Contains the kMaskEffect bit and adds one more, 0x8000000.
    static constexpr uint32_t kMaskEffectVariant = 0x8002000;
    // Serves as the default for a missing CRC, as the CRC of an unnamed object and as
    // ChooseEntry's result for no entry.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit FXSimpleInZoneSpawner(const BaseArgs* args);
    ~FXSimpleInZoneSpawner() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void SpawnEmitter();
    // A slot past the ring gives no handle instead of reading beyond the array.
    GameObjHandle GetRingEffect(uint32_t slot) const { return slot < kRingSize ? mahRing[slot] : kNoGameObjHandle; }
    uint32_t GetRingIndex() const { return muiRingIndex; }
    uint32_t GetEvents() const { return muiEvents; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void InitArgs();
    void FreeTables();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void OnActivate();
    void OnDeActivate();
    void Finish();
    void PostSpawn() const;
    BXVector3 GetNewEmitSpawnPos(const BXVector3& position, const BXVector3& right, const BXVector3& up,
                                 const BXVector3& at) const;
    // The entry the draw chooses; kNone when no weight is left.
    uint32_t ChooseEntry() const;
    bool IsNamed() const;

    GameObjHandle* mphEmitters = nullptr;
    // Runs parallel to mphEmitters: index i in both is entry i of the arguments, and both are null
    // when muiCount is zero.
    float* mpfWeights = nullptr;
    uint32_t muiCount = 0;
    GameObjHandle mahRing[kRingSize];
    // The slot the next start will use, kept from 0 to 15 by the modulo in SpawnEmitter; once the
    // ring is full it holds the oldest effect.
    uint32_t muiRingIndex = 0;
    GameObjHandle mhSpline = kNoGameObjHandle;
    float mfTotalWeight = 0.0f;
    uint32_t muiEvents = 0;
    float mfNextSpawn = 0.0f;
    float mfLife = 0.0f;
    bool mbActiveAtInit = false;
};

BaseObject* GLInstanciateFXSimpleInZoneSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second);
