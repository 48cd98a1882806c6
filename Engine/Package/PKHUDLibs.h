// A package's HUD windows (chunk 19) and HUD 3D objects (chunk 67): one
// record a sub-chunk after the count, each a resource header for the
// language filter and the object's data. Each record accepted gets the
// next handle (package index above, number below) and its name goes into
// the HUD's name table.
#pragma once

#include <cstdint>

class BUStream;
class HUD3DObj;
class HUDWindow;
class LDChunk;
class PKPackage;

class PKHUDLibs {
public:
    static constexpr unsigned int kHandleShift = 16;
    // The number in a handle has sixteen bits.
    static constexpr uint32_t kMaxEntries = 1u << kHandleShift;

    PKHUDLibs() = default;
    ~PKHUDLibs() { Clear(); }
    PKHUDLibs(const PKHUDLibs&) = delete;
    PKHUDLibs& operator=(const PKHUDLibs&) = delete;

    void LoadWindows(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex);
    void Load3DObjs(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex);
    void Clear();

    unsigned int GetWindowCount() const { return muiWindowsLoaded; }
    HUDWindow* GetWindow(unsigned int index) const;
    unsigned int Get3DObjCount() const { return mui3DObjsLoaded; }
    HUD3DObj* Get3DObj(unsigned int index) const;

private:
    void ClearWindows();
    void Clear3DObjs();
    static void LoadWindow(HUDWindow& window, LDChunk& record, LDChunk& data, BUStream& stream, uint32_t handle,
                           uint32_t nameCRC);

    HUDWindow** mppWindows = nullptr;
    unsigned int muiWindowCount = 0;
    unsigned int muiWindowsLoaded = 0;
    HUD3DObj** mpp3DObjs = nullptr;
    unsigned int mui3DObjCount = 0;
    unsigned int mui3DObjsLoaded = 0;
};
