// A ledge of the level: a spline object whose logic lists it with the
// ledge-run manager while the object is active (at Init, on the engine's
// activation notice and on the activate/deactivate actions) and takes it
// off the list when it is switched off or destroyed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class LedgeRunSpline : public BaseLogic {
public:
    // The game-object group of ledge splines.
    static constexpr uint32_t kuiGroupId = 42;

    explicit LedgeRunSpline(const BaseArgs* args);
    ~LedgeRunSpline() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Posts the registration on a change to on (only for a spline object)
    // and the unregistration on a change to off; the flag follows `on`
    // either way.
    void Register(bool on);
    bool IsRegistered() const { return mbRegistered; }

private:
    GameObjHandle mhSelf;
    bool mbRegistered = false;
};

BaseObject* GLInstanciateLedgeRunSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
