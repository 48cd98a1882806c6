// The MoveRecognition family of the engine API: absent on this platform. Its 42 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIMoveRecognition : GLAbsentAPITable<42> {};

inline constexpr char APIMoveRecognitionName[] = "MoveRecognition";

class GLAPIMoveRecognition : public GLBaseAPI_t<APIMoveRecognition, APIMoveRecognitionName> {
public:
    static constexpr unsigned kPlatformSlotCount = 42;

    void InitAPI() override;
};

extern APIMoveRecognition* gpAPIMoveRecognition;
