// The play action: plays its element (a sound object) on the pending
// action's game object, unless its probability says no.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SePlayHistory.h"

class CSeActionPlay : public CSeAction {
public:
    static CSeActionPlay* Create(uint16_t type, SeUniqueID id);

    SERESULT Execute(SePendingAction* pending) override;
    virtual void GetHistArray(SeCntrHistArray& out) const;

    uint32_t FileID() const { return m_fileID; }

    CSeActionPlay(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}

protected:
    // Fade curve byte, then the bank file of the target.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
    // False when the probability skips this play; draws only when the
    // property is present and not 0.
    bool PassesProbability() const;

    uint32_t m_fileID = SE_INVALID_FILE_ID;
};
