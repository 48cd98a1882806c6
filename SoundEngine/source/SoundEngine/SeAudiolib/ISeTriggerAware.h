// What listens to triggers: one-shot signals, global or from one game object.
#pragma once

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;

class ISeTriggerAware {
public:
    virtual ~ISeTriggerAware() = default;
    virtual void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj) = 0;
};
