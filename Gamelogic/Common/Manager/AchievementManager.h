// The hook for platform achievements. This platform has none: a manager
// placed in a level removes itself once its package is set up, and the
// actions and checks aimed at it do nothing.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class AchievementManager : public BaseLogic {
public:
    explicit AchievementManager(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleAction(const ActionContext* context) override;

    static void CheckWebEnemiesAchievement(uint32_t) {}
};

BaseObject* GLInstanciateAchievementManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
