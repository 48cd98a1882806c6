// Stand-in: see SGMessageStandIn.h.
#include "Engine/SaveGame/SGMessageStandIn.h"

unsigned SGMessageStandIn::smuiCount = 0;
SGMessageStandIn::Sent SGMessageStandIn::smLast{};

void SGMessageStandIn::Send(GameObjHandle receiver, unsigned id, const SGSaveGameResultInfo* payload)
{
    ++smuiCount;
    // The copy keeps the values even if the sender later changes its payload; without a payload it
    // is value-initialized, and mpPayload is null.
    smLast = {receiver, id, payload, payload != nullptr ? *payload : SGSaveGameResultInfo{}};
}

void SGMessageStandIn::Reset()
{
    smuiCount = 0;
    smLast = {};
}
