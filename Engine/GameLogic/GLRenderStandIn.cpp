/*
 * Gives fixed answers: no render record and an empty camera mask.
 */
#include "Engine/GameLogic/GLRenderStandIn.h"

const GLRenderStandIn::RenderRecord* GLRenderStandIn::GetRenderRecord(const GOGameObj&)
{
    return nullptr;
}

uint32_t GLRenderStandIn::GetActiveCameraMask()
{
    return 0;
}
