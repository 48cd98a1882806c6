// The hero held by the exo-suit boss through its web-rush struggle: the
// boss answers the hero's web rush onto its ghost with this module, which
// freezes the hero, puts the fight camera on and then waits while the boss
// plays the three characters' linked animations. It ends when the boss side
// names the hero module that follows.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/WebRushModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class BaseModule;
class ExoDorrik;
class Vantor;
struct AnimCueEnd_MsgData;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_ExoDorrikWebRush : public WebRushModule<ExoDorrik> {
public:
    enum States_e : uint32_t {
        STATE_WAIT = 0,
        STATE_COUNT = 1,
    };
    static constexpr uint32_t kModuleType = Vantor::VNMODULE_EXOSUITWEBRUSH;
    static constexpr uint32_t kStateFlag = 0x400;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;
    // The hero's bone-table entry of his reference bone, and its name for a
    // hero object that no hero runs.
    static constexpr uint32_t kHeroReferenceBone = 1;
    static constexpr uint32_t kHeroReferenceBoneName = 0x0FEA0ACF;
    // To the hero on release, {priority, layer}: he asks the camera manager
    // to drop the camera registered there.
    static constexpr uint32_t kMsgUnregisterCameraSlot = 0x92D24996;

    struct UnregisterCameraSlot_MsgData {
        uint32_t muiPriority;
        uint32_t muiLayer;
    };
    static_assert(sizeof(UnregisterCameraSlot_MsgData) == 8);

    Vantor_ExoDorrikWebRush();

    // Called by the boss before it hands the module over.
    void Init(GameObjHandle boss, ExoDorrik* owner);

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // The boss side names the hero module that ends the hold; the next Wait
    // update switches the hero to it. A request made while the module is
    // not running is dropped when it starts.
    void SetRequest(BaseModule* next) { mpRequest = next; }
    BaseModule* GetRequest() const { return mpRequest; }
    // The hero goes back to walking; nothing while no hero runs the module.
    void RequestGroundMove();
    // The boss is going while the hero it was handed to may still name the
    // module (a level's end exits the hero's modules without a switch, then
    // deletes the boss before him): it leaves every slot of his that names
    // it, releases him when it still holds him, and unregisters from his
    // object, so that nothing of his points at it once the boss is gone.
    // Nothing when that hero's object has gone first.
    void LeaveHero();

    // What the boss plays on and reads of the hero: the hero's own tree
    // helper, or one on the hero object while no hero runs the module.
    AnimTreeHelper HeroAnims() const;
    uint32_t HeroReferenceBone() const;

    GameObjHandle GetCamera() const { return mhCamera; }
    uint32_t GetSavedColFlags() const { return muiSavedColFlags; }

private:
    void EnterWait(uint32_t previous);
    void UpdateWait(float dt);
    void KeepCamera();

    GameObjHandle mhCamera = kNoGameObjHandle;
    uint32_t muiSavedColFlags = 0;
    BaseModule* mpRequest = nullptr;
    // The hero it was last handed to, and his object.
    Vantor* mpHeldHero = nullptr;
    GameObjHandle mhHeldHero = kNoGameObjHandle;
};
