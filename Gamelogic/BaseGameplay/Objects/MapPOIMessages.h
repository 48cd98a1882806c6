// The messages between the city map screen and its points of interest, and
// their payloads, shared by both sides so that senders and readers agree on
// every field.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"

class MapPOI;

namespace MapPOIMessages {

// Point -> map: register (posted), unregister (sent from the point's
// destructor), a map game or mini game has started (MapPoi_MsgData, or none).
constexpr uint32_t kMsgRegister = 0xFF2DD7DBu;
constexpr uint32_t kMsgUnregister = 0x57A59333u;
constexpr uint32_t kMsgGameStarted = 0x369049F8u;
constexpr uint32_t kMsgEndMiniGame = 0xF8D5D4CFu;
// Point -> map: detect the points within a circle (Detect_MsgData).
constexpr uint32_t kMsgDetectAround = 0x30746015u;
// Map game -> map: scroll so that the hero marker is at a position, or
// web-rush the hero marker there (MoveRequest_MsgData).
constexpr uint32_t kMsgMoveMapSoHeroIsAtPos = 0x998E4455u;
constexpr uint32_t kMsgWebRush = 0xE45A74F6u;
// Map -> map game: the move or the rush has arrived (u8 1; the receiver may
// clear it to send the map to Idle).
constexpr uint32_t kMsgMapArrived = 0xE471E931u;
constexpr uint32_t kMsgRushArrived = 0xE8472778u;
// Anyone -> point: register now.
constexpr uint32_t kMsgRegisterRequest = 0x99CADC58u;

// The registered pointer travels whole, never cut to 32 bits.
struct MapPoi_MsgData {
    MapPOI* mpPoi;
};

struct Detect_MsgData {
    BXVector2 mvCentre;
    float mfRadius;
};

struct MoveRequest_MsgData {
    BXVector2 mvTarget;
    float mfSpeedFactor;
    GameObjHandle mhReplyTo;
};

constexpr uint8_t kReplyStayActive = 1;

} // namespace MapPOIMessages
