// The enemy hides: it plays its hiding animation, stops being a target for
// the hero's web shots and watches. It ends its behaviour when one of its
// visions sees the hero (telling the hero it was spotted) or when the watch
// time has run out.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class Hide : public AttackModule {
public:
    enum State_e : uint32_t {
        kStateRecovering = 0,
        kStateWatchingRoom = 1,
        kStateCount = 2,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Leaf block.
    static constexpr uint32_t kLeafHideAnimId = 0x10;
    static constexpr uint32_t kLeafWatchTime = 0x14;
    static constexpr uint32_t kLeafRecoverTime = 0x18;
    static constexpr uint32_t kLeafWatchStartActions = 0x20;
    static constexpr uint32_t kLeafRecoverEndActions = 0x24;
    static constexpr uint32_t kLeafHeroSpottedActions = 0x28;
    static constexpr uint32_t kLeafWatchEndActions = 0x2C;
    // The hiding animation's block: its animation cue.
    static constexpr uint32_t kAnimBlockCue = 0x0C;
    // Visions 0 to 7 of the detection module: the whole seen mask.
    static constexpr uint8_t kSeenVisions = 0xFF;
    // To the hero: an enemy has spotted it.
    static constexpr uint32_t kMsgHeroSpotted = 0xDDEFD44E;

    explicit Hide(Enums::EnemyCombatModule_e kind);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override { return false; }
    bool HandleAnimEnd(AnimCueEnd_MsgData*) override { return false; }
    bool HandleAnimEvent(AnimEvent_MsgData*) override { return false; }

    void UpdateRecovering(float dt);
    void UpdateWatchingRoom(float dt);

    const BaseArgs* GetLeaf() const { return mpLeaf; }
    ResourceHandle GetHideAnim() const { return mhHideAnim; }
    float GetWatchTimer() const { return mfWatchTimer; }
    float GetRecoveryTimer() const { return mfRecoveryTimer; }

private:
    void FireLeafList(uint32_t list) const;
    bool HeroSeen(uint8_t visions) const;
    // The behaviour is over: the tree takes over again.
    void Finish();

    const BaseArgs* mpLeaf = nullptr;
    float mfRecoveryTimer = 0.0f;
    float mfWatchTimer = 0.0f;
    ResourceHandle mhHideAnim = kNoResourceHandle;
};
