// What reacts when a game sync of its group is prepared or unprepared (it
// loads or drops the media that game sync needs).
#pragma once

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePreparationAware {
public:
    virtual ~CSePreparationAware() = default;
    virtual SERESULT ModifyActiveState(SeUniqueID gameSyncID, bool isActive) = 0;
};
