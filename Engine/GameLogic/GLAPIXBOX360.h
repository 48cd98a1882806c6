// The XBOX360 family of the engine API: absent on this platform. Its 14 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIXBOX360 : GLAbsentAPITable<14> {};

inline constexpr char APIXBOX360Name[] = "XBOX360";

class GLAPIXBOX360 : public GLBaseAPI_t<APIXBOX360, APIXBOX360Name> {
public:
    static constexpr unsigned kPlatformSlotCount = 14;

    void InitAPI() override;
};

extern APIXBOX360* gpAPIXBOX360;
