// Material-animation chaining on the materials of a level environment: a
// level object that plays each listed material's intro, weighted loops and
// outro when started and stopped by messages or actions.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimChain.h"

class FXEnvMatAnimChaining : public BaseLogic {
public:
    static constexpr size_t kArgEnvironment = 12;
    static constexpr size_t kArgEntries = 16;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    explicit FXEnvMatAnimChaining(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Reset();
    const FXMatAnimChain& GetChain() const { return mChain; }

private:
    enum State_e : uint32_t { STATE_IDLE = 0, STATE_COUNT = 1 };

    FXMatAnimChain mChain;
};

BaseObject* GLInstanciateFXEnvMatAnimChaining(const BaseArgs* args, uint32_t* first, uint32_t* second);
