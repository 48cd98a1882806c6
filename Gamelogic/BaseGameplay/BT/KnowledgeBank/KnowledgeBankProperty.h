// One exposed variable of a knowledge bank: its type and where it lives.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTEnums.h"

struct KnowledgeBankProperty {
    Enums::KnowledgeBankPropertyType_e muiType = Enums::KNOWLEDGEBANKPROPERTYTYPE_INT;
    // A 32-bit int or float inside the bank.
    void* mpAddress = nullptr;
};
