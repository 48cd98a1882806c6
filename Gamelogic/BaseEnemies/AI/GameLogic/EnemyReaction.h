// The scream reaction (event 8): an enemy that hears a friend scream stops,
// turns towards the hero and plays its reaction. Thrown without a scream,
// the event ends at once.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class BaseEnemy;

class EnemyReaction : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateHearFriendlyScream = 0;
    static constexpr uint32_t kAnimKind = 90;
    static constexpr float kfMinSpeed = 0.75f;
    static constexpr float kfMaxSpeed = 1.25f;

    EnemyReaction();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void EnterHearFriendlyScream(uint32_t previous);
    void UpdateHearFriendlyScream(float dt);

    ResourceHandle mhScreamReactionAnim = kNoResourceHandle;
    // Set until a friend's scream throws the event.
    bool mbNotFromScream = true;

private:
    BaseEnemy& Enemy() const;

    MoveHelper mLook;
};
