// A hero of a test: the real Vantor with its member modules registered
// under it, in the recorded world of FakeHeroWorld, whose main slot and
// module states the test sets as the runtime would.
#pragma once

#include <memory>

#include "FakeHeroWorld.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"

class FakeHero {
public:
    static constexpr GameObjHandle kSelf = 0x80000001u;

    FakeHero() : mpHero(std::make_unique<Vantor>(nullptr))
    {
        mpHero->Init();
        HealthManager::smhHealthManagerHandle = kHealthManager;
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::smHeroCombatStateFlags = kCombatActive;
        PlayerData::smPlayerInfo.mbInCombat = 0;
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        PlayerData::smpHeightMapHelper = nullptr;
        PlayerData::smPlayerInfo.mfGroundReference = 0.0f;
    }
    ~FakeHero() { PlayerData::smPlayerInfo.muiPlayerContext = 0; }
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
    // Magnetism takes a perch 1 m under a body resting at the origin as its
    // current target: the hero has a landing target.
    bool GiveLandingTarget()
    {
        MagnetismHelper& magnetism = mpHero->GetMagnetism();
        magnetism.AddTarget(
            MagnetTargetInfo(PositionHelper(BXVector3(0.0f, -1.0f, 0.0f)), MAGNET_TARGET_PERCH, kLandingTargetObject));
        return magnetism.UpdateMagnetism(kfLandingTargetStep, BXVector3::sZero, 0.0f) &&
               magnetism.GetCurrentTarget().HasPosition();
    }
    bool HasLandingTarget() { return mpHero->GetMagnetism().GetCurrentTarget().HasPosition(); }

    static constexpr GameObjHandle kHealthManager = 0x4EA1;
    static constexpr GameObjHandle kLandingTargetObject = 0x1A7D;
    static constexpr float kfLandingTargetStep = 1.0f / 60.0f;
    static constexpr uint32_t kCombatActive = 0x1;

private:
    std::unique_ptr<Vantor> mpHero;
};
