// Stand-in: the session with the colour-conversion service (port "y2r:u"),
// until movie decoding and its platform service land. It only keeps count.
#pragma once

namespace MVColourConversionStandIn {

void OpenSession();
void CloseSession();
bool IsSessionOpen();
unsigned GetOpenCount();
unsigned GetCloseCount();
void Reset();

} // namespace MVColourConversionStandIn
