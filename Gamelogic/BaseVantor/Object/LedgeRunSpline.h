// A ledge of the level: a spline object whose logic lists it with the
// ledge-run manager while the object is active (at Init, on the engine's
// activation notice and on the activate/deactivate actions) and takes it
// off the list when it is switched off or destroyed.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Object/ManagerListedLogic.h"

struct BaseArgs;
class BaseObject;

class LedgeRunSpline : public ManagerListedLogic {
public:
    // The game-object group of ledge splines.
    static constexpr uint32_t kuiGroupId = 42;

    explicit LedgeRunSpline(const BaseArgs* args);

    void Init() override;

protected:
    // Only a spline object is a ledge.
    bool MayRegister() const override;
};

BaseObject* GLInstanciateLedgeRunSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
