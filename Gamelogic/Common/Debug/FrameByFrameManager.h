// A development tool that level data may place to step the game one frame
// at a time. This program does not provide it: the object removes itself
// as soon as it is created.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObject.h"

class FrameByFrameManager : public BaseObject {
public:
    static constexpr unsigned int kNoInputMask = 0xFFFFFFFFu;
    static constexpr unsigned int kAllPausable = 0xFFFFFFFFu;

    explicit FrameByFrameManager(const BaseArgs* args);

    unsigned int GetInputMaskKey() const { return muiInputMaskKey; }

private:
    unsigned int muiInputMaskKey = kNoInputMask;
    unsigned int muiPlayerPausableMask = kAllPausable;
    bool mbStepping = false;
};

BaseObject* GLInstanciateFrameByFrameManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
