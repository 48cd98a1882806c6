// Stand-ins: the hero's member modules whose own work has not landed yet.
// Each reports its module type; its transition checks return false and its
// operations do nothing (or only record that they were called). Each class
// moves out into its own header/source pair when its work lands.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

// Stand-in until its own work lands.
class VantorPhoto : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 10;

    VantorPhoto() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
    bool CheckPhoto1st(float dt);
    void PostInit() override {}
    void SetPhotoEnabled(bool on) { mbPhotoEnabled = on ? 1 : 0; }
    bool IsPhotoEnabled() const { return mbPhotoEnabled != 0; }

    // Stand-in checks pass when told to (making this the next main module)
    // and count their calls.
    void SetCheckResult(bool pass) { mbCheckResult = pass; }
    uint32_t GetCheckCalls() const { return muiCheckCalls; }

private:
    bool Passed();

    bool mbCheckResult = false;
    uint32_t muiCheckCalls = 0;
    uint8_t mbPhotoEnabled = 0;
};
