// Platform part of the text manager: the renderer's list of recently drawn
// text windows, from which texts not drawn for a while are dropped.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDTxtMgrBC.h"

// The list links a drawn text carries; the renderer adds and stamps it.
struct HUDDrawnTextLink {
    HUDDrawnTextLink* mpPrev = nullptr;
    HUDDrawnTextLink* mpNext = nullptr;
    uint32_t muiLastDrawnFrame = 0;
    bool mbInList = false;
};

class HUDTxtMgrImp : public HUDTxtMgrBC {
public:
    HUDTxtMgrImp() = default;
    ~HUDTxtMgrImp() override;

    // Appends a text at the end of the list (once) and stamps it with frame.
    void AddDrawnText(HUDDrawnTextLink* text, uint32_t frame);
    // Unlinks a text; nothing when it is not listed.
    void RemoveDrawnText(HUDDrawnTextLink* text);
    // Drops the texts last drawn more than 30 frames before the engine's frame.
    void RemoveInactiveHUDTexts();
    void RemoveInactiveHUDTexts(uint32_t frame);

    HUDDrawnTextLink* GetFirstDrawnText() const { return mpFirst; }
    uint32_t GetDrawnTextCount() const { return muiCount; }

private:
    HUDDrawnTextLink* mpFirst = nullptr;
    HUDDrawnTextLink* mpLast = nullptr;
    uint32_t muiCount = 0;
};

extern HUDTxtMgrImp* gpHUDTxtMgrPtr;
