// The hero setting down the person carried on its back: detaches the
// carried object, asks it for the drop animation, plays it on the hero and,
// when it ends, clears the carry state and hands the hero back to ground
// movement. The hero stays still while the module runs.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class VantorBackpackDrop : public VantorModule {
public:
    enum States_e : uint32_t { STATE_DROP = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kModuleType = 24;
    // "DropBackpack", posted to the hero itself when the drop state starts.
    static constexpr uint32_t kMsgDropBackpack = 0xDAA5F512;
    // Posted to the hero when the drop animation ends.
    static constexpr uint32_t kMsgDropEnd = 0xBC6DED52;
    // To the carried object: {u32 out} the drop animation's name hash.
    static constexpr uint32_t kMsgGetDropAnim = 0x75D71D91;
    // To the carried object: it is set down.
    static constexpr uint32_t kMsgRelease = 0x137D770B;
    // "Land" {u8 0}, to the registered camera.
    static constexpr uint32_t kMsgCameraLand = 0x9E95386C;
    static constexpr uint32_t kPhysicContext = 6;
    // Enabled, the body's own vertical velocity kept, scaled along the
    // hero's own axes.
    static constexpr uint32_t kMoveByAnimFlags = 0x91;

    VantorBackpackDrop();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;

    // Sets the carried person down at once: it is told and the carry state
    // is cleared.
    void ClearBackpack();

    ResourceHandle GetDropAnim() const { return mhDropAnim; }
    uint32_t GetCamera() const { return muiCamera; }

private:
    void EnterDrop(uint32_t previous);
    void DropBackpack();
    void EndDrop();
    void SetUpMoveByAnimation();

    ResourceHandle mhDropAnim = kNoResourceHandle;
    uint32_t muiCamera = kNoGameObjHandle;
};
