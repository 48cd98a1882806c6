// Stand-in: delivers the save-game manager's messages to the game object of
// a table handle, until the game-object manager resolves handles (any type)
// and game objects take messages. It only records what it is given.
#pragma once

#include "Engine/GEHashValueTypesStandIn.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"

class SGMessageStandIn {
public:
    struct Sent {
        GameObjHandle mReceiver;
        unsigned muiId;
        const SGSaveGameResultInfo* mpPayload;
        // The payload as it was when the message was sent.
        SGSaveGameResultInfo mPayloadCopy;
    };

    static void Send(GameObjHandle receiver, unsigned id, const SGSaveGameResultInfo* payload);
    static unsigned GetCount() { return smuiCount; }
    static const Sent& GetLast() { return smLast; }
    static void Reset();

private:
    static unsigned smuiCount;
    static Sent smLast;
};
