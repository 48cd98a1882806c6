// Stand-in: the HUD text manager's subtitle announcement for movies and the
// texts of 3D-object materials, until the HUD lands. It records the last
// announcement for tests, keeps texts unformatted and lays nothing out.
// FormatTextID stands in for the text formatting of the HUD work.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"

class GRMaterial;
struct GROctreeMaterialRecord;

// The text a material draws: four colours, then the manager's text state.
struct Text3DInfo {
    static constexpr unsigned kColours = 4;
    static constexpr unsigned kMaxChars = 63;

    Text3DInfo();

    // At most max - 1 characters of the text and a terminating zero;
    // nothing for max 0.
    void CopyText(char16_t* out, unsigned max) const;

    float colours[kColours][4];
    char16_t text[kMaxChars + 1] = {};
    // Characters with the terminating zero.
    uint32_t storedLength = 1;
    // Links in the graphics manager's list of environment texts.
    Text3DInfo* mpPrevEnv = nullptr;
    Text3DInfo* mpNextEnv = nullptr;
    // The environment material whose text this is; null for an object's.
    GROctreeMaterialRecord* mpEnvRecord = nullptr;
};

class HUDTxtMgrBC {
public:
    struct Announcement {
        StringHandle mhString;
        unsigned int muiParam;
        float mfDuration;
    };

    // Tells the subtitle object the line count and timings of the string
    // for a movie of that many seconds.
    static void CheckForSubtitleInMovie(StringHandle string, unsigned int param, float duration);

    // The string-table string, its arguments left unformatted.
    static void SetTextInfo(Text3DInfo* info, StringHandle string, bool unused, va_list arguments);
    // A finished string; the record is created when the pointer is null.
    static void SetFormatedTextInfo(Text3DInfo*& info, const char16_t* text);
    // Callers give FormatTextID a buffer of this many bytes.
    static constexpr unsigned kFormatBufferBytes = 32768;
    // The sub-string of the localised string into out (its arguments left
    // unformatted, at most kFormatBufferBytes with the terminating zero);
    // the length written, 0 and an empty out when the string is unknown.
    static unsigned FormatTextID(char16_t* out, StringHandle string, unsigned subString, bool narrowArgs, bool noArgs,
                                 va_list arguments, bool* usedArgs);
    // Lays the text out as the material would draw it: the line count, the
    // laid-out size and the text scales. Nothing is laid out here: no line.
    static unsigned ComputeText(const GRMaterial& material, const Text3DInfo& info, const char16_t* text, float& width,
                                float& height, float& scaleX, float& scaleY);

    static const Announcement& GetLastAnnouncement() { return smLast; }
    static unsigned GetAnnouncementCount() { return smuiCount; }
    static void ResetAnnouncements();

private:
    static Announcement smLast;
    static unsigned smuiCount;
};
