// Reads the fields of a boss's construction record: every word, linked
// record and array element is checked against the record's end, and what
// lies outside reads as missing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/ResourceHandle.h"

struct BaseArgs;

class BossArgsReader {
public:
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    explicit BossArgsReader(const BaseArgs* args) : mpArgs(args) {}

    uint32_t U32(size_t offset, uint32_t fallback) const;
    float F32(size_t offset) const;
    // The object a name field names; none for a missing name.
    GameObjHandle Object(size_t offset, GameObjectTypes_e type) const;
    ResourceHandle Animation(size_t offset) const;
    uint32_t Bone(size_t offset, GameObjHandle object) const;
    // The record a u16 self-relative reference points at; null when it is
    // shorter than minSize or leaves the arguments.
    const BaseArgs* Record(size_t offset, size_t minSize) const;
    // The words of a u32 array that lie inside the arguments.
    uint32_t ArrayCount(size_t offset) const;
    uint32_t ArrayWord(size_t offset, uint32_t i) const;
    // A difficulty triple; fallback when it leaves the arguments.
    float Difficulty(size_t offset, float fallback) const;
    int DifficultyInt(size_t offset, int fallback) const;

private:
    const BaseArgs* mpArgs;
};
