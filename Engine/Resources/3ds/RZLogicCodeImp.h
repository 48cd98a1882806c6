// Platform part of a logic-code resource: its class data is the class name.
#pragma once

#include "Engine/Resources/RZLogicCodeBC.h"

class RZLogicCodeImp : public RZLogicCodeBC {
public:
    // Reads the class name from the class-data chunk (at most its first
    // 60 bytes; a shorter chunk gives a shorter name).
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override {}

protected:
    explicit RZLogicCodeImp(unsigned int nameCRC, bool enter = false) : RZLogicCodeBC(nameCRC, enter) {}
};
