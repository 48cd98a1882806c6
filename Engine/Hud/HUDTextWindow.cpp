/*
 * Ends a heap-allocated text window, so callers drop their pointer afterwards.
 */
#include "Engine/Hud/HUDTextWindow.h"

#include "Engine/Graphics/GRGraphicsMgr.h"

void HUDTextWindow::Release()
{
    if (gpGraphicsMgrPtr != nullptr)
        RequestDelayedDeletion();
    else
        delete this;
}
