// Stand-in: the 2D attribute of a HUD window until the 2D windows land. It
// keeps what the window chunk gives it: texture, sprite and mask names,
// texture and mask coordinates and option bits.
#pragma once

#include <cstdint>

struct HUD2dLoadRecordStandIn {
    static constexpr unsigned kCorners = 4;

    uint32_t uiTextureCRC = 0;
    // (u, v) of the corners top-left, top-right, bottom-right, bottom-left.
    float afUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    float afMaskUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    uint32_t uiSpriteTextureCRC = 0;
    uint32_t uiMaskTextureCRC = 0;
    uint32_t uiOptions = 0;
};

class HUD2DWindow {
public:
    HUD2DWindow() = default;
    explicit HUD2DWindow(const HUD2dLoadRecordStandIn& record) : mRecord(record) {}

    void SetWndParams(const HUD2dLoadRecordStandIn& record) { mRecord = record; }
    const HUD2dLoadRecordStandIn& GetRecord() const { return mRecord; }

private:
    HUD2dLoadRecordStandIn mRecord;
};
