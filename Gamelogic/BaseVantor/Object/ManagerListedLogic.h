// A level object's logic that lists its object with a manager while the
// object is active: registered and unregistered by posted message on the
// engine's activation notice and on the activate/deactivate actions, and
// unregistered when it goes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class ManagerListedLogic : public BaseLogic {
public:
    ~ManagerListedLogic() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Posts the registration on a change to on (when the object may be
    // listed) and the unregistration on a change to off; the flag follows
    // `on` either way.
    void Register(bool on);
    bool IsRegistered() const { return mbRegistered; }

protected:
    // The manager's slot in the managers' table and its two messages.
    struct Listing {
        uint32_t managerSlot;
        uint32_t registerMsg;
        uint32_t unregisterMsg;
    };

    ManagerListedLogic(uint32_t stateCount, const BaseArgs* args, const Listing& listing);

    // Whether the object is of a kind the manager lists.
    virtual bool MayRegister() const { return true; }

    GameObjHandle mhSelf;

private:
    void PostToManager(uint32_t id) const;

    Listing mListing;
    bool mbRegistered = false;
};
