// A logic class with no behaviour of its own: level data places it where a
// time-scale request is described.
#pragma once

#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class TimeScaleRequest : public BaseObject {
public:
    explicit TimeScaleRequest(const BaseArgs* args) : BaseObject(0, args, false, 1) {}
};

BaseObject* GLInstanciateTimeScaleRequest(const BaseArgs* args, uint32_t* first, uint32_t* second);
