// The hold a boss puts on the hero while it carries him through a scripted
// moment: a hero module that the boss side owns as a member and hands to the
// hero. On activation the hero is frozen (no gravity, no velocity, his body
// no longer answers the collisions it had) and his web-rush selector loses
// its camera; on deactivation the collisions and the selector come back.
// The module then waits until the boss side writes the hero module that is
// to follow, and switches the hero to it. A hold destroyed with its boss
// leaves every slot of the hero that still names it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class BaseModule;
class Vantor;
class BXMatrix3;
class BXVector3;
struct AnimCueEnd_MsgData;
struct AnimCuePlayParams;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_BossHold : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_WAIT = 0,
        STATE_COUNT = 1,
    };
    // The hero's module type and state flags of a boss hold.
    static constexpr uint32_t kModuleType = 46;
    static constexpr uint32_t kStateFlag = 0x400;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;

    Vantor_BossHold();
    ~Vantor_BossHold() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // Hands this module to the hero, who ignores it while he runs or awaits
    // it already, and while he is dying.
    void HandToHero();
    // The boss side names the hero module that ends the hold; the next Wait
    // update switches the hero to it. A request made while the hold is not
    // running is dropped when the hold starts.
    void SetRequest(BaseModule* next) { mpRequest = next; }
    BaseModule* GetRequest() const { return mpRequest; }
    // Plays on the held hero's tree, carried to the place, and hands the
    // place to the active camera when it follows that tree; on the hero
    // object's own tree while no hero holds this module.
    void PlayHeroAndMove(uint32_t layer, const AnimCuePlayParams& play, const BXVector3& pos, const BXMatrix3& ori);
    GameObjHandle GetBossHandle() const { return mhBoss; }
    // The hero who last took the hold no longer names it in any slot; a
    // hold he runs is switched off first. A hero whose object went first
    // is not touched.
    void LeaveHero();
    uint32_t GetSavedColFlags() const { return muiSavedColFlags; }

protected:
    void SetBossHandle(GameObjHandle boss) { mhBoss = boss; }
    // The hero stops falling and moving and his collision primitive no
    // longer responds to what it collides with; the selector drops its
    // camera permission.
    void Freeze();
    // The mirror of Freeze; gravity is left to the hero's next module.
    void Release();

private:
    void EnterWait(uint32_t previous);
    void UpdateWait(float dt);

    GameObjHandle mhBoss = kNoGameObjHandle;
    // The hero who took the hold, kept after it ends: his slots may still
    // name it.
    Vantor* mpHeldHero = nullptr;
    GameObjHandle mhHeldHero = kNoGameObjHandle;
    uint32_t muiSavedColFlags = 0;
    BaseModule* mpRequest = nullptr;
};
