// A test action of any type code: it keeps the common record and records
// each execution in the trace, so that tests of the audio manager see when,
// for which object and with which frame offset an action ran.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"

class SeRecordingAction : public CSeAction {
public:
    // Indexed in the actions table when id is not 0; delay in sample
    // frames; null without memory.
    static SeRecordingAction* Make(SeUniqueID id, uint16_t type, SeUniqueID elementID, uint32_t delay)
    {
        auto* action = static_cast<SeRecordingAction*>(Indexed(SeNew<SeRecordingAction>(g_DefaultPoolId, type, id)));
        if (!action)
            return nullptr;
        action->SetElementID(elementID);
        if (delay != 0 && action->SetSeProp(SePropID_DelayTime, static_cast<int32_t>(delay), 0, 0) != SE_Success) {
            action->Release();
            return nullptr;
        }
        return action;
    }

    SERESULT Execute(SePendingAction* pending) override
    {
        const CSeRegisteredObj* obj = pending ? pending->pGameObj : nullptr;
        SeCallTrace::Record("exec action=%u type=0x%04x obj=%u pid=%u offset=%u", ID(), ActionType(),
                               obj ? obj->ID() : SE_ALL_GAME_OBJECTS, pending ? pending->UserParam.PlayingID : 0,
                               pending ? pending->LaunchFrameOffset : 0);
        return SE_Success;
    }

    SeRecordingAction(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
};
