// Break ends a looping or continuous playback of one element at the end of
// its current item; seek moves the play position of one element, of
// everything, or of everything but the exceptions.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionExcept.h"

class CSeActionBreak : public CSeAction {
public:
    static CSeActionBreak* Create(uint16_t type, SeUniqueID id);
    // The element's answer; waiting actions are broken only when it agreed.
    SERESULT Execute(SePendingAction* pending) override;
    CSeActionBreak(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
};

class CSeActionSeek : public CSeActionExcept {
public:
    static CSeActionSeek* Create(uint16_t type, SeUniqueID id);
    // Never touches waiting actions; the element scopes answer the node's
    // result (SE_IDNotFound when it is not in the index).
    SERESULT Execute(SePendingAction* pending) override;
    CSeActionSeek(uint16_t type, SeUniqueID id) : CSeActionExcept(type, id) {}

    // base + min + r / 32767 x (max - min), no draw when max equals min.
    float GetModValue() const;

    RANGED_PARAMETER_F32 m_position = {};
    bool m_bIsSeekRelativeToDuration = false;
    bool m_bSnapToNearestMarker = false;

protected:
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
