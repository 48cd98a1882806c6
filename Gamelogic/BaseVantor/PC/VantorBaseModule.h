// The base of every hero module: a logic module owned by the hero that
// reports its module type. Destroying a module that is still owned first
// switches it off (message 129) and takes it out of its owner.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class Vantor;

class VantorBaseModule : public BaseModule {
public:
    VantorBaseModule(uint32_t stateCount, uint32_t slotCount);
    ~VantorBaseModule() override;

    // The module's Vantor::VNModuleType_e.
    virtual uint32_t GetModuleType() const = 0;
    // A type no module reports: "no module".
    static constexpr uint32_t kNoModuleType = 0xFFFFFFFFu;

    // The hero that owns this module; null while unowned.
    Vantor* GetVantor() const;

    // Raised while a module being destroyed switches itself off.
    static inline bool smbDestroyingModule = false;
};
