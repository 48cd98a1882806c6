// A level object that applies environment actions: packages and
// environments shown or hidden, environments activated, materials enabled,
// collision flags of a collision material replaced, forced unloading of a
// city environment.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class EnvironmentManager : public BaseLogic {
public:
    static constexpr uint32_t kActionShowPackage = 0x2B985BDC;
    static constexpr uint32_t kActionHidePackage = 0x7174DE66;
    static constexpr uint32_t kActionSetEnvironmentMask = 0x8BEA5540;
    static constexpr uint32_t kActionActivate = 0xF00938CF;
    static constexpr uint32_t kActionActivateToo = 0x4025175F;
    static constexpr uint32_t kActionDeactivate = 0x73F153BE;
    static constexpr uint32_t kActionDeactivateToo = 0x7921DC59;
    static constexpr uint32_t kActionEnableMaterial = 0xD227B676;
    static constexpr uint32_t kActionDisableMaterial = 0xEDF2EC61;
    static constexpr uint32_t kActionCollisionFlags = 0x59006F28;
    static constexpr uint32_t kActionForcedUnload = 0xD43B1086;

    // Record fields.
    static constexpr size_t kArgFirst = 12;  // package index, environment name or forced-unload value
    static constexpr size_t kArgSecond = 16; // mask, material or environment name
    static constexpr size_t kArgFlagList = 20;

    static constexpr uint32_t kShownMask = 0xF;
    static constexpr uint32_t kHiddenMask = 0;
    static constexpr uint32_t kActivateAll = 127;
    static constexpr uint32_t kMaxCollisionFlags = 32;
    static constexpr uint32_t kForcedUnloadOn = 1;

    explicit EnvironmentManager(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;

    // The mask of the list's first 32 entries: bit i set for a non-zero entry.
    static uint32_t CollisionMask(const BaseArgs& args);

private:
    static void SetCollisionFlags(const BaseArgs& args);
};

BaseObject* GLInstanciateEnvironmentManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
