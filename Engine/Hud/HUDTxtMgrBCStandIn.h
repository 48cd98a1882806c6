// Stand-in: the HUD text manager's subtitle announcement for movies, until
// the HUD lands. It records the last announcement for tests.
#pragma once

#include "Engine/GEHashValueTypesStandIn.h"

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

    static const Announcement& GetLastAnnouncement() { return smLast; }
    static unsigned GetAnnouncementCount() { return smuiCount; }
    static void ResetAnnouncements();

private:
    static Announcement smLast;
    static unsigned smuiCount;
};
