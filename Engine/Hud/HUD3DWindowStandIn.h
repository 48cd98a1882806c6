// Stand-in: the 3D attribute of a HUD window until the 3D windows land. It
// keeps its load record (object name, scale, field of view, projection
// centre) and the handle of the object it shows once resolved.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct HUD3dLoadRecordStandIn {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t uiObjectCRC = kNone;
    float afScale[3] = {1.0f, 1.0f, 1.0f};
    // Radians; 0 is an orthographic view.
    float fFov = 0.0f;
    float afCentre[2] = {0.5f, 0.5f};
};

class HUD3DWindow {
public:
    HUD3DWindow() = default;
    explicit HUD3DWindow(const HUD3dLoadRecordStandIn& record) : mRecord(record) {}

    void SetWndLoadParams(const HUD3dLoadRecordStandIn& record) { mRecord = record; }
    const HUD3dLoadRecordStandIn& GetRecord() const { return mRecord; }
    // The 3D object of that name, or none.
    void ResolveCRC();
    GameObjHandle GetObj() const { return mhObject; }
    void SetObj(GameObjHandle object) { mhObject = object; }
    float GetObjectScaling() const { return mfObjectScaling; }

private:
    HUD3dLoadRecordStandIn mRecord;
    GameObjHandle mhObject = kNoGameObjHandle;
    float mfObjectScaling = 1.0f;
};
