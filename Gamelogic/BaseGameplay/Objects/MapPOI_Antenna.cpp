/*
 * Winning the mini game sends the map one detect request centred on the icon's position, with the
 * radius taken from the point's record; without a record the radius is 0 and the request still
 * goes out.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_Antenna.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMapPOI_Antenna(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_Antenna>(args, first, second);
}

MapPOI_Antenna::MapPOI_Antenna(const BaseArgs* args) : MapPOI_MiniGame(args) {}

void MapPOI_Antenna::OnWin()
{
    const BaseArgs* args = GetArgs();
    MapPOIMessages::Detect_MsgData detect{mIcon.GetPos(),
                                          args != nullptr ? args->ReadField<float>(kArgRevealRadius, 0.0f) : 0.0f};
    SendToMap(MapPOIMessages::kMsgDetectAround, &detect);
}
