// While switched on, gives the navigation-mesh triangles behind the hero
// (outside a zone) another group, so that paths avoid what lies behind;
// switched off, every triangle gets its group back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class DynamicNavMeshGroupChange : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr size_t kGroupNameOffset = 12; // u32 group name hash
    static constexpr size_t kZoneNameOffset = 16;  // u32 zone name hash
    static constexpr uint32_t kActionSwitchOn = 0xC39FACB3;
    static constexpr uint32_t kActionSwitchOff = 0x8B4EFCCD;
    // The hero must move farther than this before the groups change again.
    static constexpr float skfCamMoveThreshold = 1.0f;
    // How far below and above the object the triangle under it is looked for.
    static constexpr float kfSearchDown = 20.0f;
    static constexpr float kfSearchUp = 2.0f;
    static constexpr uint32_t kAnyGroup = 0xFFFFFFFFu;

    // One triangle's group before the change, and whether the zone holds it.
    struct SavedGroup {
        uint32_t muiGroup;
        uint32_t muiInZone;
    };

    explicit DynamicNavMeshGroupChange(const BaseArgs* args);
    // A changer destroyed while active gives the triangles their groups back.
    ~DynamicNavMeshGroupChange() override;

    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetCount() const { return muiCount; }
    uint32_t GetNewGroup() const { return muiNewGroup; }

private:
    void Activate();
    void Deactivate();
    void RestoreGroups();
    void FreeGroups();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    BXVector3 HeroPos() const;

    NavMeshHandle mhNavMesh;
    uint32_t muiNewGroup = 0;
    BXVector3 mLastHeroPos;
    SavedGroup* mpSavedGroups = nullptr;
    uint32_t muiCount = 0;
};

BaseObject* GLInstanciateDynamicNavMeshGroupChange(const BaseArgs* args, uint32_t* first, uint32_t* second);
