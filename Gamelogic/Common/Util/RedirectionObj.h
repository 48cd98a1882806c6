// Forwards the messages it receives to another object, wrapped with its own
// handle and the original id: to the primary target, else the secondary,
// else the third.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class RedirectionObj : public BaseLogic {
public:
    static constexpr uint32_t kMsgSetPrimary = 0xBC29ED09;
    static constexpr uint32_t kMsgRedirected = 0xBB9510F7;
    static constexpr GameObjectTypes_e kTargetObjectType = GAMEOBJ_ALL;
    // Argument fields: name ids of the primary and secondary targets, then
    // the third target's handle.
    static constexpr size_t kArgPrimaryName = 12;
    static constexpr size_t kArgSecondaryName = 16;
    static constexpr size_t kArgThirdTarget = 20;

    struct Redirected {
        GameObjHandle mhSender;
        uint32_t muiId;
        void* mpData;
    };

    explicit RedirectionObj(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    GameObjHandle FindTarget(size_t nameField) const;

    GameObjHandle mhPrimary;
    GameObjHandle mhSecondary;
    GameObjHandle mhSelf;
    GameObjHandle mhThird;
};
