// The level-placed control present wherever the hero plays: installs the
// hero-side composite-object factory for its lifetime and applies the hero's
// resource-list groups. Its own object does nothing else and is deactivated.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Misc/BaseVantorCompositeObjectFactory.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BaseVantorControl : public BaseLogic {
public:
    static constexpr CompositeObjectFactoryID_e kFactorySlot = COMPOSITEOBJECTFACTORY_HERO;
    static constexpr uint32_t kResourceListGroupsBlock = 0xA8DC7211;

    explicit BaseVantorControl(const BaseArgs* args);

    const BaseVantorCompositeObjectFactory& GetFactory() const { return mFactory; }

private:
    void ApplyResourceListGroups();

    BaseVantorCompositeObjectFactory mFactory;
};
