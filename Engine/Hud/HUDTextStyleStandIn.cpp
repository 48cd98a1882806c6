/*
 * Chooses between a style's own character spacing and space width and its font's; without a font,
 * the style's own values apply.
 */
#include "Engine/Hud/HUDTextStyleStandIn.h"

#include "Engine/Hud/HUDFontStandIn.h"

float HUDTextStyleStandIn::GetCharSpacing() const
{
    if ((muiFlags & kOwnSpacing) != 0 || mpFont == nullptr)
        return mfCharSpacing;
    return mpFont->mfCharSpacing;
}

float HUDTextStyleStandIn::GetSpaceWidth() const
{
    if ((muiFlags & kOwnSpaceWidth) != 0 || mpFont == nullptr)
        return mfSpaceWidth;
    return mpFont->mfSpaceWidth;
}
