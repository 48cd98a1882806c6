// Stop, pause and resume: what plays (and what still waits to play) of one
// element, of everything, or of everything but the exceptions, on one game
// object or on all of them.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionExcept.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

class CSeRegisteredObj;

class CSeActionActive : public CSeActionExcept {
public:
    bool m_bIsMasterResume = false;

protected:
    CSeActionActive(uint16_t type, SeUniqueID id) : CSeActionExcept(type, id) {}

    // Fade curve, the class's own flags, then the exceptions.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
    // The request the element (or the master bus) receives.
    ActionParams MakeParams(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID) const;
    // The element's request: SE_IDNotFound when it is not in the index.
    SERESULT Exec(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID);
    // Every dynamic sequence, then the master bus.
    void AllExec(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID);
    // The master bus, leaving the exceptions alone.
    void AllExecExcept(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID);
    // Runs the request by scope; the pending-list filter is the class's.
    SERESULT ExecuteScoped(ActionParamType type, SePendingAction* pending);
    // The waiting actions the request reaches, by scope (all: the element
    // id as it is, 0 meaning every one).
    virtual void FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID) = 0;
};

class CSeActionStop : public CSeActionActive {
public:
    static CSeActionStop* Create(uint16_t type, SeUniqueID id);
    SERESULT Execute(SePendingAction* pending) override;
    CSeActionStop(uint16_t type, SeUniqueID id) : CSeActionActive(type, id) {}

protected:
    void FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID) override;
};

class CSeActionPause : public CSeActionActive {
public:
    static CSeActionPause* Create(uint16_t type, SeUniqueID id);
    SERESULT Execute(SePendingAction* pending) override;
    CSeActionPause(uint16_t type, SeUniqueID id) : CSeActionActive(type, id) {}

    // Waiting resume actions are paused too.
    bool m_bPausePendingResume = true;

protected:
    SERESULT SetActionSpecificParams(CSeBodyReader& reader) override;
    void FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID) override;
};

class CSeActionResume : public CSeActionActive {
public:
    static CSeActionResume* Create(uint16_t type, SeUniqueID id);
    SERESULT Execute(SePendingAction* pending) override;
    CSeActionResume(uint16_t type, SeUniqueID id) : CSeActionActive(type, id) {}

protected:
    SERESULT SetActionSpecificParams(CSeBodyReader& reader) override;
    void FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID) override;
};
