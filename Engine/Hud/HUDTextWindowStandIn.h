// Stand-in: the text attribute of a HUD window until the text windows land.
// It keeps what the window chunk gives it (override bits, style, margins,
// string, fit limits, alignments and colour), resolves its string through
// the HUD manager's string map and its style through the text-style
// resources, and counts language refreshes; it lays nothing out. Its GPU data would outlive it by two frames, so it is handed
// to delayed deletion.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Resources/ResourceHandle.h"

struct HUDTextLoadRecordStandIn {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t uiOverrides = 0;
    uint32_t uiStyleCRC = kNone;
    float afMargins[4] = {};
    uint32_t uiStringCRC = kNone;
    uint32_t uiFitMaxLines = 0;
    float fFitMaxScale = 1.0f;
    float fFitMinScale = 1.0f;
    float fFitMaxWidthRatio = 1.0f;
    float fFitMaxHeightRatio = 1.0f;
    uint32_t uiHAlign = 0;
    uint32_t uiVAlign = 0;
    float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class HUDTextWindow : public GRDelayedDeletion {
public:
    HUDTextWindow() = default;
    explicit HUDTextWindow(const HUDTextLoadRecordStandIn& record) : mRecord(record) {}

    void SetWndParams(const HUDTextLoadRecordStandIn& record) { mRecord = record; }
    const HUDTextLoadRecordStandIn& GetRecord() const { return mRecord; }
    // The string's handle from the string map, none when the map lacks it;
    // the style's from the text-style resources, the default style when the
    // record names none, none when no style of that name is loaded.
    void ResolveCRC();
    StringHandle GetString() const { return mhString; }
    ResourceHandle GetStyle() const { return mhStyle; }
    void UpdateActiveLanguage() { ++muiLanguageUpdates; }
    unsigned GetLanguageUpdates() const { return muiLanguageUpdates; }
    // Delayed deletion while a graphics manager runs, else at once.
    void Release();

private:
    HUDTextLoadRecordStandIn mRecord;
    StringHandle mhString = HUDTextLoadRecordStandIn::kNone;
    ResourceHandle mhStyle = kNoResourceHandle;
    unsigned muiLanguageUpdates = 0;
};
