// One request of game code to the sound engine, queued by the Audio2 family
// of the engine API and executed by the audio manager in its frame update.
// Records come from a pool with its own lock, so any thread may fill and
// submit them; the pool grows rather than refuse while memory lasts.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/Resources/ResourceHandle.h"

// The kinds of request, each with its own body.
enum APIAudio2Kinds_e : uint8_t {
    AUDIO2_POST_EVENT = 0,
    AUDIO2_SET_POS = 1,
    AUDIO2_SET_RTPC = 2,
    AUDIO2_SET_SWITCH = 3,
    AUDIO2_SET_STATE = 4,
    AUDIO2_STOP_HANDLE = 5,
    AUDIO2_STOP_OBJECT = 6,
    AUDIO2_STOP_ALL = 7,
    AUDIO2_BREAK_HANDLE = 8,
    AUDIO2_BREAK_OBJECT = 9,
    AUDIO2_PAUSE_HANDLE = 10,
    AUDIO2_PAUSE_OBJECT = 11,
    AUDIO2_RESUME_HANDLE = 12,
    AUDIO2_RESUME_OBJECT = 13,
    AUDIO2_KIND_COUNT = 14,
};

// The target of a request that names every object or none.
inline constexpr uint32_t kAudio2AllTargets = 0xFFFFFFFFu;

// The body of a set-position request.
struct ADSetPos {
    float position[3];
    float orientation[3];
    // Also take the position as the reference position.
    uint8_t setReference;
};

struct APIAudio2PostEvent {
    AudioObjectHandle object;
    uint32_t eventFlags;
    ResourceHandle event;
    uint32_t eventId;
    uint32_t requestFlags;
};

struct APIAudio2SetRTPC {
    uint32_t parameterId;
    float value;
    float fadeTime;
    uint8_t curve;
};

// Switches (group, state) and game states alike.
struct APIAudio2SetSwitch {
    uint32_t group;
    uint32_t state;
};

// Stop, break, pause and resume.
struct APIAudio2Action {
    float fadeTime;
    uint8_t curve;
};

class APIAudio2Parameters {
    BU_DECLARE_POOL(APIAudio2Parameters, 16)

public:
    // Seven 32-bit words, laid out per kind.
    static constexpr unsigned kBodyWords = 7;

    uint8_t kind = 0;
    uint32_t target = kAudio2AllTargets;
    union {
        uint32_t words[kBodyWords];
        APIAudio2PostEvent post;
        ADSetPos setPos;
        APIAudio2SetRTPC rtpc;
        APIAudio2SetSwitch setSwitch;
        APIAudio2Action action;
    } body{};
    APIAudio2Parameters* next = nullptr;
};

static_assert(sizeof(ADSetPos) <= APIAudio2Parameters::kBodyWords * sizeof(uint32_t));

// A fade of exactly 0.0 means no curve, and the no-fade curve means no time.
void ADNormaliseCurve(float& fadeTime, ADAPICurveInterpolation& curve);
