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

    unsigned int GetWindowCount() const { return mWindows.loaded; }
    HUDWindow* GetWindow(unsigned int index) const { return mWindows.Get(index); }
    unsigned int Get3DObjCount() const { return m3DObjs.loaded; }
    HUD3DObj* Get3DObj(unsigned int index) const { return m3DObjs.Get(index); }

private:
    // An array of count slots, the first loaded of them filled.
    template <class T>
    struct Slots {
        // Reads the count and makes its empty slots; false for none.
        bool Prepare(LDChunk& chunk, BUStream& stream);
        void Clear();
        T* Get(unsigned int index) const { return index < loaded ? slots[index] : nullptr; }

        T** slots = nullptr;
        unsigned int count = 0;
        unsigned int loaded = 0;
    };

    // The package's windows go as the HUD manager destroys a package's:
    // those without a parent with what belongs to them, then those of the
    // package still under a root.
    void DestroyWindows();
    static void LoadWindow(HUDWindow& window, LDChunk& record, LDChunk& data, BUStream& stream, uint32_t handle,
                           uint32_t nameCRC);

    Slots<HUDWindow> mWindows;
    Slots<HUD3DObj> m3DObjs;
    unsigned int muiPackage = 0;
};
