// Sets up and adjusts the physics body of the object that runs the calling
// logic: its physics modules, its body settings by physics type from the
// shared settings block, the collision flags of its primitives, damping
// against given object groups, and use counts of its physics contexts.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectPhysicParamsArgs.h"

struct PSDamper_Update_MsgData;

class CompositeObjectPhysicHelper {
public:
    static constexpr uint8_t kFlagHasCollision = 0x1;
    static constexpr uint8_t kFlagDynamicObstacle = 0x2;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    // Context counters, one per context bit 1 << k.
    static constexpr uint32_t kContextCount = 4;
    static constexpr uint32_t kAvoidanceContext = 1;
    static constexpr uint32_t kDamperContext = 2;
    // Mask bits of the physics modules a module asks for.
    static constexpr uint32_t kNeedRedirector = 0x1;
    static constexpr uint32_t kNeedMoveByAnimation = 0x2;
    static constexpr uint32_t kNeedFollowPosition = 0x4;
    // The shared physics settings: a parameter-block resource.
    static constexpr uint32_t kSettingsResource = 0x25C21F80;

    CompositeObjectPhysicHelper() = default;
    virtual ~CompositeObjectPhysicHelper();
    CompositeObjectPhysicHelper(const CompositeObjectPhysicHelper&) = delete;
    CompositeObjectPhysicHelper& operator=(const CompositeObjectPhysicHelper&) = delete;

    void InitializeModules(const ParamDescBlocks::CompositeObjectPhysicParamsArgs& params, unsigned int mask);
    void LoadParams(Enums::ObjectPhysicType_e type);
    void SetDefaultParams();
    void ActivateCollisionsByParams(const ParamDescBlocks::CompositeObjectPhysicParamsArgs& params);
    void ActivateAllCollisions(unsigned int envFlags, unsigned int objFlags);
    void DeactivateAllCollisions();
    void SetDisableFlagOnAllCollision(unsigned int flag);
    void HandleDamper(PSDamper_Update_MsgData& msg);

    // Clears the body's contexts and their counters, then takes again the
    // damper's context and, with an avoidance agent, the agent's.
    void ResetContexts(bool hasAvoidanceAgent);
    // Counts one more user of context bit 1 << counter and sets the bit.
    void UseContext(uint32_t counter);
    // Counts one user less; the last one clears the bit.
    void ReleaseContext(uint32_t counter);

    bool IsDamperEnabled() const { return mpDamperTable != nullptr && mpDamperTable->muiEnabled != 0; }
    uint8_t GetFlags() const { return muiFlags; }
    void SetDynamicObstacle(bool registered);
    const ParamDescBlocks::CompositeObjectPhysicSettingsArgs* GetSettings() const { return mpSettings; }
    uint32_t GetModuleId(uint32_t index) const { return index < kModuleCount ? mauiModules[index] : kNone; }
    uint32_t GetNamedPrimitiveIndex() const { return muiNamedPrimitiveIndex; }
    uint32_t GetKeyPrimitiveCRC() const { return muiKeyPrimitiveCRC; }
    uint32_t GetContextCount(uint32_t counter) const { return counter < kContextCount ? mauiContexts[counter] : 0; }

    // Indices of the module ids.
    static constexpr uint32_t kRedirectorModule = 0;
    static constexpr uint32_t kMoveByAnimationModule = 1;
    static constexpr uint32_t kDamperModule = 2;
    static constexpr uint32_t kFollowPositionModule = 3;
    static constexpr uint32_t kModuleCount = 4;

private:
    uint32_t CreateModule(uint32_t slot, uint32_t type, uint32_t context);

    const ParamDescBlocks::CompositeObjectPhysicSettingsArgs* mpSettings = nullptr;
    const ParamDescBlocks::CompositeObjectDamperTableArgs* mpDamperTable = nullptr;
    uint8_t muiFlags = 0;
    uint32_t mauiModules[kModuleCount] = {kNone, kNone, kNone, kNone};
    uint32_t muiNamedPrimitiveIndex = kNone;
    uint32_t muiKeyPrimitiveCRC = kNone;
    uint32_t mauiContexts[kContextCount] = {};
};
