// The logic of an object at a patrol node that patrolling enemies interact
// with: it grants the interaction to a limited number of enemies at a time,
// plays the interaction animation on itself and names the bone an enemy
// uses.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct BaseArgs;

class PatrolInteractionObj : public BaseLogic {
public:
    static constexpr size_t kArgMaxInteractions = 12;
    static constexpr size_t kArgInteractionBone = 16;
    static constexpr uint32_t kNoBoneName = 0xFFFFFFFFu;
    static constexpr uint32_t kGroupMask = 0x2000;

    static constexpr uint32_t kMsgRequest = 0x332A6997; // GameObjHandle of the asker
    static constexpr uint32_t kMsgGranted = 0xCBF33ADA; // to the asker
    static constexpr uint32_t kMsgRefused = 0x30C4BE3C; // to the asker
    static constexpr uint32_t kMsgEndInteraction = 0xB1A62F6C;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgPlayAnim = 0x9D5988B1; // u32 animation name
    static constexpr uint32_t kMsgGetBone = 0xB27705CC;  // u32 out
    static constexpr uint32_t kAnimTreeName = 0xAC0AE35E;
    static constexpr uint32_t kAnimCue = 0x5E26D394;
    static constexpr uint32_t kAnimFlags = 16;

    explicit PatrolInteractionObj(const BaseArgs* args);

    void Init() override;
    void PostInit() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t muiInteractionCount = 0;
    uint32_t muiMaxInteractions = 0;
    AnimTreeHelper mAnimHelper;

private:
    enum State_e : uint32_t {
        STATE_COUNT = 0,
    };

    void Request(GameObjHandle asker);
    void PlayAnim(uint32_t name);
};

BaseObject* GLInstanciatePatrolInteractionObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
