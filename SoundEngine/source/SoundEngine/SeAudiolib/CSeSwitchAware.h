// The base of every object that follows a switch group or a state group:
// it subscribes to one group at a time and is told each new switch state
// (for one game object, or for all when the object is null).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;

enum SeGroupType : uint8_t {
    SeGroupType_Switch = 0,
    SeGroupType_State = 1,
};

class CSeSwitchAware {
public:
    virtual ~CSeSwitchAware() = default;
    virtual void SetSwitch(SeUniqueID switchID, CSeRegisteredObj* gameObj) = 0;

    // Leaves every group first; group 0 means none; SE_InvalidParameter for
    // another group type.
    SERESULT SubscribeSwitch(SeUniqueID groupID, SeGroupType groupType);
    void UnsubscribeSwitches();
    // The switch (or state) the object should use now; 0 for none.
    SeUniqueID GetSwitchToUse(CSeRegisteredObj* gameObj, SeUniqueID groupID, SeGroupType groupType);
};
