// The blackboard of an AI object: maps property ids (the CRC of the name as
// written) to variables of the bank, so tree nodes read and write named
// values without knowing the bank's class. A missing property, or one asked
// for with the other type, reads as 0 and swallows writes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/KnowledgeBankProperty.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

class BaseKnowledgeBank {
public:
    static constexpr uint32_t kBucketCount = 31;
    static constexpr uint32_t kMaxProperties = 30;

    explicit BaseKnowledgeBank(Enums::KnowledgeBankType_e type) : muiType(type) {}
    virtual ~BaseKnowledgeBank() = default;
    BaseKnowledgeBank(const BaseKnowledgeBank&) = delete;
    BaseKnowledgeBank& operator=(const BaseKnowledgeBank&) = delete;

    virtual void Reset() {}

    // Adds the property; exposing an id again points it at the newer
    // variable. False when the table is full.
    bool ExposeProperty(uint32_t id, const KnowledgeBankProperty& property);
    // Null when missing or of the other type.
    const KnowledgeBankProperty* GetProperty(uint32_t id, Enums::KnowledgeBankPropertyType_e type) const;
    int GetInteger(uint32_t id) const;
    void SetInteger(uint32_t id, int value);
    float GetFloat(uint32_t id) const;
    void SetFloat(uint32_t id, float value);

    uint32_t GetType() const { return muiType; }
    uint32_t GetPropertyCount() const { return mProperties.GetCount(); }

    GameObjHandle mhOwner = kNoGameObjHandle;

private:
    uint32_t muiType;
    // Mutable: lookups walk the map's iterators, which only a non-const map gives.
    mutable StaticHashMap<KnowledgeBankProperty, kBucketCount, kMaxProperties> mProperties;
};
