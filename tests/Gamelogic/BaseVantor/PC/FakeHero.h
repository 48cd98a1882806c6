// A hero of a test: the real Vantor with its member modules registered
// under it, in the recorded world of FakeHeroWorld, whose main slot and
// module states the test sets as the runtime would.
#pragma once

#include <memory>

#include "FakeHeroWorld.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerDataStandIn.h"

class FakeHero {
public:
    static constexpr GameObjHandle kSelf = 0x80000001u;

    FakeHero() : mpHero(std::make_unique<Vantor>(nullptr))
    {
        mpHero->Init();
        HealthManagerStandIn::smhHealthManagerHandle = kHealthManager;
        PlayerDataStandIn::smuiHeroStateFlags = 0;
        PlayerDataStandIn::smHeroCombatStateFlags = kCombatActive;
        PlayerDataStandIn::smPlayerInfo.muiPlayerContext = 0;
        PlayerDataStandIn::smpHeightMapHelper = nullptr;
        PlayerDataStandIn::smPlayerInfo.mfGroundReference = 0.0f;
    }
    ~FakeHero() { PlayerDataStandIn::smPlayerInfo.muiPlayerContext = 0; }
    FakeHero(const FakeHero&) = delete;
    FakeHero& operator=(const FakeHero&) = delete;

    Vantor& operator*() { return *mpHero; }
    Vantor* operator->() { return mpHero.get(); }

    // The main slot runs the module, as after a switch.
    void Run(BaseObject* module) { mpHero->GetStateInfo(Vantor::kMainSlot)->mpCurrentModule = module; }
    // The module runs that state of its own.
    static void SetState(BaseObject& module, uint32_t state)
    {
        module.GetStateInfo(0)->muiCurrentState = static_cast<uint16_t>(state);
    }
    static void Enter(BaseObject& module, uint32_t state)
    {
        SetState(module, state);
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(state); entry != nullptr && entry->mEnter)
            (module.*(entry->mEnter))(BaseObject::kNoState);
    }
    static void Update(BaseObject& module, uint32_t state, float dt)
    {
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(state); entry != nullptr && entry->mUpdate)
            (module.*(entry->mUpdate))(dt);
    }
    BaseObject* NextMain() { return mpHero->GetNextModule(Vantor::kMainSlot); }

    static constexpr GameObjHandle kHealthManager = 0x4EA1;
    static constexpr uint32_t kCombatActive = 0x1;

private:
    std::unique_ptr<Vantor> mpHero;
};
