// The part shared by every node that owns playing instances directly: it
// passes the hierarchy's notifications on to its own instances (those in its
// activity chunk's list), lets them play to their end, and draws the loop
// count a new instance starts with.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

class CSeSoundBase : public CSeParameterNode {
public:
    explicit CSeSoundBase(SeUniqueID id) : CSeParameterNode(id) {}

    void ForAllPBI(PBICallback callback, CSeRegisteredObj* gameObj, void* cookie) override;

    // SE_Fail when nodeID is not a known node.
    SERESULT PlayToEnd(CSeRegisteredObj* gameObj, SeUniqueID nodeID, SePlayingID playingID) override;

    void ParamNotification(const NotifParams& params) override;
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) override;
    void MuteNotification(float ratio, CSeRegisteredObj* gameObj, const SeMutedMapItem& item,
                          bool prioritizeObjectItems) override;
    void PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* gameObj,
                                       const SeRTPCExceptions* exceptions) override;
    // Selects the instances as the other notifications do; nothing changes on them.
    void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj,
                      const SeRTPCExceptions* exceptions) override;
    void RecalcNotification() override;
    void UpdateFx(uint32_t) override {}

    // The loop property (1 when absent) plus, with a range, a point of the
    // range drawn once; 0 loops forever.
    int16_t Loop();

    // The head of the instance list (null when none).
    CSePBI* FirstPBI() const;
    // An instance leaving may leave the node idle.
    using CSeParameterNodeBase::DeleteActivityChunkIfIdle;

protected:
    // An instance a notification for the object, minus the exceptions, reaches.
    static bool IsReached(const CSePBI* pbi, const CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions);
};
