// Fires a list once its object has spawned (after every object of its
// package has initialised, or once the hero has spawned when asked to wait)
// and another when it is destroyed after that.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class OnSpawnTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kSpawnListOffset = 12;   // action list
    static constexpr size_t kDestroyListOffset = 16; // action list, only after a spawn
    static constexpr size_t kWaitForHeroOffset = 20; // u32

    explicit OnSpawnTrigger(const BaseArgs* args);
    ~OnSpawnTrigger() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool HasSpawned() const { return mbSpawned; }

private:
    bool mbSpawned = false;
};

BaseObject* GLInstanciateOnSpawnTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
