// What the sample game's screen tests read of a run: a logic by its
// object's name, a screen's state as a word, and how many pixels of a
// dumped picture match a test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "PngPicture.h"

namespace samplescreens {

inline constexpr uint32_t kMainSlot = 0;
inline constexpr uint32_t kNoState = 0xFFFF;

template <class Logic = BaseObject>
const Logic* LogicNamed(uint32_t name)
{
    const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    GOGameObj* object = handle != kNoGameObjHandle ? GOGameObjMgr::ResolveHandle(handle, false) : nullptr;
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Logic*>(object->logicInstances->GetLogic());
}

// A screen's state: "gone" without its object (its package not loaded, or
// unloaded), "rest" without a state.
inline std::string StateOf(uint32_t name)
{
    const BaseObject* logic = LogicNamed(name);
    if (logic == nullptr)
        return "gone";
    const uint32_t state = logic->GetCurrentState(kMainSlot);
    return state == kNoState ? "rest" : std::to_string(state);
}

// Within the rows [top, bottom) only, when given.
inline uint32_t Count(const PngPicture& picture, bool (*match)(const uint8_t*), uint32_t top = 0,
                      uint32_t bottom = UINT32_MAX)
{
    const size_t row = size_t(picture.width) * PngPicture::kChannels;
    const size_t first = size_t(top) * row;
    const size_t end = std::min(picture.rgb.size(), bottom == UINT32_MAX ? picture.rgb.size() : size_t(bottom) * row);
    uint32_t count = 0;
    for (size_t p = first; p + 2 < end; p += PngPicture::kChannels)
        count += match(&picture.rgb[p]) ? 1 : 0;
    return count;
}

} // namespace samplescreens
