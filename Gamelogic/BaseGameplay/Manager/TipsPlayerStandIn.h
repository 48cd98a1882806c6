// Stand-in: the level's tips player objects as the tips manager reaches
// them, until the tips player lands. A test registers its own players in
// TipsManager::smPlayerData.
#pragma once

#include "Engine/GameLogic/BaseArgs.h"

class TipsPlayerStandIn {
public:
    virtual ~TipsPlayerStandIn() = default;
    virtual void DisableTips(const BaseArgs*) {}
    virtual void IncrementTipsCount(const BaseArgs*) {}
    virtual void SetTipsCannotBeShown(const BaseArgs*) {}
    virtual void SetTipsCanBeShown(const BaseArgs*) {}
    virtual void Reset() {}
};
