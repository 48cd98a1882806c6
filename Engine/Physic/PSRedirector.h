// Redirector module: forwards each phase of the step to the logic of its
// body's owner as a message (pre 100, update 101, post 102, final 109), so
// that game code runs inside the physics step.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSModule.h"

struct PSRedirectorParams {
    uint32_t tag = 0;
    uint32_t size = sizeof(PSRedirectorParams);
    uint32_t activeFlags = PSModule::kActivePre | PSModule::kActiveUpdate | PSModule::kActivePost |
                           PSModule::kActiveFinal;
};

class PSRedirector : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    static constexpr unsigned kMsgPreUpdate = 100;
    static constexpr unsigned kMsgUpdate = 101;
    static constexpr unsigned kMsgPostUpdate = 102;
    static constexpr unsigned kMsgFinalUpdate = 109;

    PSRedirector() : PSModule(PSMODULE_REDIRECTOR, kCreationMask) {}
    // Takes the active flags and rebuilds the owner's phase lists.
    void SetParams(const void* params) override;
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return mParams.activeFlags; }
    void PreUpdate(float step) override { SendPhase(kMsgPreUpdate, step); }
    void PostUpdate(float step) override { SendPhase(kMsgPostUpdate, step); }
    void FinalUpdate(float step) override { SendPhase(kMsgFinalUpdate, step); }
    // The handler's result byte; the friction and restitution it leaves
    // are written back into the manifold's points.
    int Update(PSManifold* manifold, float step, unsigned& flags) override;

private:
    void SendPhase(unsigned id, float step) const;

    PSRedirectorParams mParams;
};
