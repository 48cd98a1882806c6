// The body every GLInstanciate<Class> factory shares: allocate the object
// through the logic allocation hook, clear it, write the two scratch words
// and construct it from its argument record. A failed allocation gives null,
// which the logic instance treats like a class without logic.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "Engine/GameLogic/GLLogicNewFn.h"

class BaseObject;
struct BaseArgs;

template <class Class>
BaseObject* GLInstanciate(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    *first = 10;
    *second = 9;
    void* memory = gNewFn ? gNewFn(static_cast<uint32_t>(sizeof(Class))) : nullptr;
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(Class));
    return new (memory) Class(args);
}
