// Parameter records of animation events built in memory: the argument
// header (size, type id, a non-zero third word) followed by the given
// 32-bit fields, held in parameter blocks as animations hold them.
#pragma once

#include <cstring>
#include <deque>
#include <vector>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlock.h"

class EventRecords {
public:
    // A block holding the record; it lives as long as this object.
    const GLParamBlock* Block(const std::vector<uint32_t>& fields, uint32_t typeId = 0x5EC0)
    {
        std::vector<uint32_t> words = {static_cast<uint32_t>((3 + fields.size()) * 4), typeId, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        GLParamBlock& block = mBlocks.emplace_back();
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(words.data()));
        return &block;
    }

    AnimEvent_MsgData Event(uint32_t type, const std::vector<uint32_t>& fields, float time = 0.0f,
                            uint32_t anim = 0x00030001)
    {
        return AnimEvent_MsgData{anim, type, 0, Block(fields), time};
    }

    static uint32_t F(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

private:
    std::deque<GLParamBlock> mBlocks;
};
