// A development tool that level data may place to edit the game's time
// scale. This program does not provide it: the object removes itself as
// soon as it is created.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObject.h"

class DebugTimeScaler : public BaseObject {
public:
    static constexpr float kDefaultScale = 1.0f;
    static constexpr uint32_t kNoTimer = 0;

    explicit DebugTimeScaler(const BaseArgs* args);
    ~DebugTimeScaler() override;

    void Init() override;

    float GetTimeScale() const { return mfTimeScale; }

private:
    float mfTimeScale = kDefaultScale;
    float mfEditedValue = kDefaultScale;
    unsigned int muiTimer = kNoTimer;
};

BaseObject* GLInstanciateDebugTimeScaler(const BaseArgs* args, uint32_t* first, uint32_t* second);
