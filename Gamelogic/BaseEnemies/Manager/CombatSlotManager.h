// Spreads the enemies fighting the hero around him: four concentric rings
// of slots that follow the hero, each ring turned so that its first slot
// faces that slot's occupant, and twenty secondary slots for enemies whose
// target is not the hero. Occupants are swapped towards nearer slots,
// moved out of slots the nav mesh cannot reach from the hero, and queued
// enemies are promoted into the ring they asked for when a slot there
// frees up. The work is spread over a nine-frame cycle. Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
struct PSRayIntersectionOut;
class EnemyKnowledgeBank;

struct CombatSlotManagerRow {
    float mfFormationAngle = 0.0f;
    // -sin, cos, cos, sin of the formation angle.
    float mafRotation[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    CombatSlot* mpSlots = nullptr;
};

class CombatSlotManager : public BaseLogic {
public:
    static constexpr uint32_t kRingCount = 4;
    static constexpr uint32_t kMaxSlotsPerRing = 24;
    static constexpr uint32_t kSecondarySlotCount = 20;
    static constexpr uint32_t kMaxWanted = 18;

    static constexpr uint32_t kMsgRegisterEnemy = 0x549138F7;      // RegisterInfo
    static constexpr uint32_t kMsgUnregisterEnemy = 0xBB0A855A;    // EnemyKnowledgeBank*
    static constexpr uint32_t kMsgNotifyTargetSwitch = 0x7F67215D; // TargetSwitchInfo
    static constexpr uint32_t kMsgIsHeroReachable = 0x043B5843;    // u8 out
    static constexpr uint32_t kMsgGetCirclesRadius = 0x66F8DC1B;   // CombatCircleRadius
    // A ray answer handled on a later flush.
    static constexpr uint32_t kMsgDelayedRayAnswer = 0x5C96EE72;

    // Level data: the ring list, each ring its slot count and a nested
    // list whose first element holds two radii (the ring radius is their
    // mean).
    static constexpr size_t kArgRings = 12;
    static constexpr size_t kRingArgSlotCount = 12;
    static constexpr size_t kRingArgRadii = 16;
    static constexpr size_t kRadiiArgFirst = 12;
    static constexpr size_t kRadiiArgSecond = 16;

    struct RegisterInfo {
        EnemyKnowledgeBank* mpBank;
        uint32_t muiWantedRing;
    };

    struct TargetSwitchInfo {
        GameObjHandle mhEnemy;
        GameObjHandle mhTarget;
        EnemyKnowledgeBank* mpBank;
    };

    struct CombatCircleRadius {
        uint32_t muiRing;
        float mfRadius;
    };

    explicit CombatSlotManager(const BaseArgs* args);
    ~CombatSlotManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Requests to the level's manager, made on the main thread only.
    static void RegisterEnemy(EnemyKnowledgeBank& bank, unsigned int wantedRing);
    static void UnregisterEnemy(EnemyKnowledgeBank& bank);
    static void NotifyTargetSwitch(TargetSwitchInfo& info);
    // True without a manager.
    static bool IsHeroReachable();
    static void GetCirclesRadius(CombatCircleRadius& radius);

    void Reset();

    const CombatSlotManagerRow& GetRow(uint32_t ring) const { return maRows[ring]; }
    const CombatSecondarySlot& GetSecondarySlot(uint32_t i) const { return maSecondarySlots[i]; }
    const StaticArray<RegisterInfo, kMaxWanted>& GetWanted() const { return maWanted; }
    float GetRingRadius(uint32_t ring) const { return ring < kRingCount ? mafRadius[ring] : 0.0f; }
    uint32_t GetHeroTriangle() const { return muiHeroTri; }
    bool GetHeroReachable() const { return muiHeroReachable != 0; }

    static inline GameObjHandle smhCombatSlotManager = kNoGameObjHandle;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    enum Phase_e : uint32_t {
        PHASE_HERO = 0,
        PHASE_RINGS = 1,
        PHASE_OWNERS = 2,
        PHASE_FORMATION = 3,
        PHASE_SECONDARY = 4,
        PHASE_REACHABLE = 5,
    };

    void ReadLevelData();
    void UpdateActive(float dt);
    void UpdateHeroTriangle();
    void UpdateRing(uint32_t ring);
    void CalculateSlotWorldPos(const CombatSlotManagerRow& row, CombatSlot& slot, float radius) const;
    bool IsSlotReachable(const CombatSlot& slot) const;
    void ProcessRegister(const RegisterInfo& info, GameObjHandle target);
    void ProcessUnregister(EnemyKnowledgeBank& bank);
    void ProcessTargetSwitch(const TargetSwitchInfo& info);
    void UpdateWantedRows(uint32_t ring, CombatSlot& freed);
    void SwapSlotWithAny(CombatSlot& slot);
    void UpdateCombatSlotsOwners();
    void UpdateFormationAngle(float dt, const BXVector3& hero);
    void UpdateSecondaryRow();
    void UpdateHeroReachable();
    void CalculateSecondarySlotPosition(GameObjHandle target, const EnemyKnowledgeBank& enemy, BXVector3& out) const;
    void HandleRayAnswer(const PSRayIntersectionOut& answer);
    void HandleLosCheck(uint32_t ring, uint32_t index, bool hit);

    void AddWanted(EnemyKnowledgeBank& bank, uint32_t wantedRing);
    void RemoveWanted(GameObjHandle enemy);
    bool IsWanted(GameObjHandle enemy) const;
    CombatSecondarySlot* FindSecondary(GameObjHandle enemy);
    CombatSecondarySlot* FirstFreeSecondary();
    CombatSlot* FindRingSlot(GameObjHandle enemy);
    static void MoveOwner(CombatSlot& from, CombatSlot& to);

    CombatSlotManagerRow maRows[kRingCount];
    CombatSecondarySlot maSecondarySlots[kSecondarySlotCount];
    StaticArray<RegisterInfo, kMaxWanted> maWanted;
    BXVector3 mvHeroPos;
    uint32_t muiPhase = PHASE_HERO;
    uint32_t muiRingCursor = 0;
    float mfFormationTime = 0.0f;
    NavMeshHandle mHeroNavMesh;
    uint32_t muiHeroTri = NavMeshHandle::kNoNavMesh;
    uint8_t muiHeroReachable = 0;

    // From the level data.
    uint32_t muiLevelRingCount = 0;
    uint32_t mauiSlotCount[kRingCount] = {};
    float mafRadius[kRingCount] = {};
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateCombatSlotManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
