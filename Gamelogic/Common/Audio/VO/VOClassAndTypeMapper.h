// Maps mixing buses to voice-over priority classes and types: a line's
// class and type are those of its event's destination bus.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Audio/VO/VO.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

class VOClassAndTypeMapper {
public:
    static constexpr uint32_t kMaxMappings = 35;
    static constexpr uint32_t kBucketCount = 40;
    static constexpr uint32_t kNoBus = 0xFFFFFFFFu;

    struct ClassAndType {
        Enums::VOPriorityClass_e meClass;
        Enums::VOPriorityType_e meType;
    };

    // Ignored when the map is full or the bus is -1; a mapped bus keeps its
    // first mapping.
    static void AddBusClassAndTypeMapping(Enums::VOPriorityClass_e priorityClass, Enums::VOPriorityType_e type,
                                          uint32_t bus);
    // Both 0 for an invalid event or an unmapped bus.
    static void GetVOClassAndType(ResourceHandle event, Enums::VOPriorityClass_e& priorityClass,
                                  Enums::VOPriorityType_e& type);
    static void Clear() { mVOs.Clear(); }

    static inline StaticHashMap<ClassAndType, kBucketCount, kMaxMappings> mVOs;
};
