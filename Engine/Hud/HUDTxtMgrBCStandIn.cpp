#include "Engine/Hud/HUDTxtMgrBCStandIn.h"

HUDTxtMgrBC::Announcement HUDTxtMgrBC::smLast{};
unsigned HUDTxtMgrBC::smuiCount = 0;

void HUDTxtMgrBC::CheckForSubtitleInMovie(StringHandle string, unsigned int param, float duration)
{
    smLast = {string, param, duration};
    ++smuiCount;
}

void HUDTxtMgrBC::ResetAnnouncements()
{
    smLast = {};
    smuiCount = 0;
}
