/*
 * Places one HUD window against another and sets the alpha of a whole window tree, working only
 * through the global HUD interface. Placement reads both rectangles, computes a new origin and
 * writes back the placed window alone. The alpha change walks children and siblings recursively
 * and replaces only the w component of colours it has first read, so tints survive. Nothing
 * happens without the interface or when the window to change is the no-window handle.
 */
#include "Gamelogic/Common/HUD/HUDUtil.h"

#include <algorithm>

#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Math/BUVector4.h"

namespace {

constexpr HUDWndHandle kNoWindow = 0xFFFFFFFFu;
constexpr float kHalf = 0.5f;
// Alternate text colour slots of a text window.
constexpr uint32_t kAlternateColours = 4;

float AlignShift(uint32_t align, float extent)
{
    if (align == HUDUtil::kAlignCentre)
        return extent * kHalf;
    if (align == HUDUtil::kAlignEnd)
        return extent;
    return 0.0f;
}

void SetOneAlpha(APIHUD* api, HUDWndHandle window, float alpha)
{
    bool has2D = false, has3D = false, hasText = false;
    if (!api->WndExists(window, &has2D, &has3D, &hasText) || has3D)
        return;
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    BUVector4 c[4] = {BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0)};
    api->WndGetColors(window, c[0], c[1], c[2], c[3]);
    for (BUVector4& corner : c)
        corner.w = clamped;
    api->WndSetColors(window, c[0], c[1], c[2], c[3]);
    if (!hasText)
        return;
    for (uint32_t slot = 0; slot < kAlternateColours; ++slot) {
        BUVector4 colour(0, 0, 0, 0);
        api->TextWndGetAlternateColor(window, slot, colour);
        colour.w = alpha;
        api->TextWndSetAlternateColor(window, slot, colour);
    }
}

void AlphaTree(APIHUD* api, HUDWndHandle window, float alpha)
{
    SetOneAlpha(api, window, alpha);
    // The children are visited even when SetOneAlpha has left their parent alone.
    for (HUDWndHandle child = api->WndGetChild(window); child != kNoWindow; child = api->WndGetSibling(child))
        AlphaTree(api, child, alpha);
}

} // namespace

namespace HUDUtil {

void SetPosRelative(HUDWndHandle window, HUDWndHandle reference, float relX, float relY, float offsetX, float offsetY,
                    uint32_t hAlign, uint32_t vAlign)
{
    APIHUD* api = gpAPIHUD;
    if (api == nullptr || window == kNoWindow)
        return;
    BURect ref(0, 0, 0, 0), own(0, 0, 0, 0);
    api->WndGetPos(reference, ref);
    api->WndGetPos(window, own);
    // With a reference at x 100 and 200 wide, relX 0.5, offset 10 and a centred window 40 wide,
    // this gives 100 + 10 + 100 - 20 = 190.
    own.mX = ref.mX + offsetX + relX * ref.mWidth - AlignShift(hAlign, own.mWidth);
    own.mY = ref.mY + offsetY + relY * ref.mHeight - AlignShift(vAlign, own.mHeight);
    api->WndSetPos(window, own);
}

void SetWindowAlphaRecursive(HUDWndHandle window, float alpha)
{
    if (gpAPIHUD == nullptr || window == kNoWindow)
        return;
    AlphaTree(gpAPIHUD, window, alpha);
}

} // namespace HUDUtil
