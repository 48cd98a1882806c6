// Makes its object's body massless and gives every collision primitive a
// fixed set of collision flags.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class TempObject : public BaseLogic {
public:
    static constexpr uint32_t kObjColFlags = 0x16;
    static constexpr uint32_t kEnvColFlags = 0x1;
    static constexpr uint32_t kPrimFlags = 0x1;

    explicit TempObject(const BaseArgs* args);

    void Init() override;
};

BaseObject* GLInstanciateTempObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
