/*
 * Gives access to a bank's variables by id. ExposeProperty records a variable's type and address,
 * GetProperty finds that record and checks the type, and the accessors use it before touching
 * memory. The map holds addresses rather than values, so a write changes the variable itself,
 * which must live as long as its entry is used.
 */
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

#include <cstring>

bool BaseKnowledgeBank::ExposeProperty(uint32_t id, const KnowledgeBankProperty& property)
{
    auto entry = mProperties.Insert(id);
    if (entry == mProperties.end())
        return false;
    entry->mValue = property;
    return true;
}

const KnowledgeBankProperty* BaseKnowledgeBank::GetProperty(uint32_t id, Enums::KnowledgeBankPropertyType_e type) const
{
    auto entry = mProperties.Find(id);
    // Without the type test an accessor would reinterpret the bits: a float of 1.0 would read as
    // the integer 1065353216.
    if (entry == mProperties.end() || entry->mValue.muiType != type)
        return nullptr;
    return &entry->mValue;
}

int BaseKnowledgeBank::GetInteger(uint32_t id) const
{
    const KnowledgeBankProperty* property = GetProperty(id, Enums::KNOWLEDGEBANKPROPERTYTYPE_INT);
    // A caller cannot tell a missing property from one whose value is 0.
    return property != nullptr ? *static_cast<const int*>(property->mpAddress) : 0;
}

void BaseKnowledgeBank::SetInteger(uint32_t id, int value)
{
    const KnowledgeBankProperty* property = GetProperty(id, Enums::KNOWLEDGEBANKPROPERTYTYPE_INT);
    if (property != nullptr)
        *static_cast<int*>(property->mpAddress) = value;
}

float BaseKnowledgeBank::GetFloat(uint32_t id) const
{
    const KnowledgeBankProperty* property = GetProperty(id, Enums::KNOWLEDGEBANKPROPERTYTYPE_FLOAT);
    return property != nullptr ? *static_cast<const float*>(property->mpAddress) : 0.0f;
}

void BaseKnowledgeBank::SetFloat(uint32_t id, float value)
{
    const KnowledgeBankProperty* property = GetProperty(id, Enums::KNOWLEDGEBANKPROPERTYTYPE_FLOAT);
    if (property != nullptr)
        *static_cast<float*>(property->mpAddress) = value;
}
