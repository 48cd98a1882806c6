// The context of fired actions, as a DOACTION message carries it: the
// firing object, the action being delivered (its own record, whose type id
// names the action) and the size of the properties that follow the context
// in memory. Each property is {u32 id, u32 length in bytes, a multiple of 4,
// then the data}:
//
//   struct { ActionContext context; uint32_t property[3]; } fired{{sender, 0}, {kId, 4, value}};
//   fired.context.muiPropertySize = sizeof(fired.property);
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

struct ActionContext {
    ActionContext(GameObjHandle sender, uint32_t saved);

    // The data of the first property with this id when its length is size
    // rounded up to 4 bytes; null otherwise or when no property has the id.
    const void* FindProperty(uint32_t id, uint32_t size) const;

    GameObjHandle mhSender;
    const BaseArgs* mpAction = nullptr;
    uint32_t muiPropertySize = 0;
    uint32_t muiSavedSize;
};
