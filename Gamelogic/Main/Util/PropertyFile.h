// A few named values read from a developer's text file at boot, so a build's
// settings can change without rebuilding it. Lines are name=value; names are
// keyed by their game id (case-insensitive); "#" starts a comment line.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Util/StaticHashMap.h"

class PropertyFile {
public:
    static constexpr unsigned int kuiBucketCount = 15;
    static constexpr unsigned int kuiMaxProperties = 16;
    static constexpr unsigned int kuiMaxNameLength = 63;
    static constexpr unsigned int kuiTextSize = 32;
    // Larger files are refused: the file holds a handful of short lines and
    // is read whole into the thread's work buffer.
    static constexpr unsigned int kuiMaxFileSize = 64 * 1024;

    // Keys the game reads (ids of names that are not part of the program).
    static constexpr unsigned int kuiSubtitlesOffKey = 0x85FA1CEF;
    static constexpr unsigned int kuiWebRushMatSwapOffKey = 0x1CB77B28;
    static constexpr unsigned int kuiBootFloatKey = 0x331712C1;

    struct Property {
        int miValue = 0;
        float mfValue = 0.0f;
        char mszText[kuiTextSize] = {};
    };

    static PropertyFile sGlobalFile;

    // True when the file was opened and read (an empty file included; a read
    // cut short keeps the lines that arrived); false, leaving the values as
    // they were, when it could not be opened or was refused (too large).
    bool Init(const char* path);
    // Reads the line at pos and stores its property; the position of the
    // next line, or end when reading is over.
    unsigned int ReadProperty(const char* text, unsigned int pos, unsigned int end);
    // The value's integer is not 0; `fallback` when the key is absent.
    bool GetBool(unsigned int key, bool fallback);
    float GetFloat(unsigned int key, float fallback);
    // The property's entry, or null when absent.
    const Property* Find(unsigned int key);
    unsigned int GetCount() const { return mMap.GetCount(); }
    void Clear() { mMap.Clear(); }

private:
    bool Parse(const char* path, unsigned int size, uint32_t file);
    void Store(const char* name, const char* value);
    void ConvertValues();

    StaticHashMap<Property, kuiBucketCount, kuiMaxProperties> mMap;
};
