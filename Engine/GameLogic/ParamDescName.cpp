/*
 * Creates and frees name entries that each own a heap copy of their text.
 */
#include "Engine/GameLogic/ParamDescName.h"

#include <cstring>
#include <new>

ParamDescName* ParamDescName::Create(const char* text, uint32_t length)
{
    const size_t kept = strnlen(text, length);
    char* name = new (std::nothrow) char[kept + 1];
    if (name == nullptr)
        return nullptr;
    std::memcpy(name, text, kept);
    name[kept] = '\0';
    ParamDescName* entry = new (std::nothrow) ParamDescName(name);
    // The failed entry never took ownership, so the copy is freed here.
    if (entry == nullptr)
        delete[] name;
    return entry;
}

ParamDescName::~ParamDescName()
{
    delete[] mpszName;
}
