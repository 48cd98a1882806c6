// The Emitter family of the engine API (36 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIEmitter_SLOTS(S)
GLAPI_DECLARE_TABLE(APIEmitter, APIEmitter_SLOTS)

inline constexpr char APIEmitterName[] = "Emitter";

class GLAPIEmitter : public GLBaseAPI_t<APIEmitter, APIEmitterName> {
public:
    static constexpr unsigned kPlatformSlotCount = 36;

    void InitAPI() override;
};

extern APIEmitter* gpAPIEmitter;
