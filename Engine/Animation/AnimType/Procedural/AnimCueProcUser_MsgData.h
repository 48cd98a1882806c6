// The payload of message 131, which a user procedural sends the animated
// object every evaluation so its logic can read and write bones: the phase,
// the step, the message id (the long form only) and the procedural to hand
// back to the animation API.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"

class ANProceduralUser;

struct AnimCueProcUser_MsgData {
    static constexpr unsigned int kMessage = 131;
    // Phases.
    static constexpr uint32_t kPhaseTree = 0;
    static constexpr uint32_t kPhasePost = 1;
    static constexpr uint32_t kPhasePre = 2;

    AnimRecordHeader mHeader{ANRecordTag::kProcUserMsg, sizeof(AnimCueProcUser_MsgData)};
    uint32_t muiPhase = kPhaseTree;
    float mfStep = 0.0f;
    uint32_t muiId = 0;
    ANProceduralUser* mpProcedural = nullptr;
};

// The short form, sent when the procedural's message id is -1.
struct AnimCueProcUserShort_MsgData {
    AnimRecordHeader mHeader{ANRecordTag::kProcUserMsg, sizeof(AnimCueProcUserShort_MsgData)};
    uint32_t muiPhase = AnimCueProcUser_MsgData::kPhaseTree;
    float mfStep = 0.0f;
    ANProceduralUser* mpProcedural = nullptr;
};

static_assert(offsetof(AnimCueProcUser_MsgData, muiId) == 16 && offsetof(AnimCueProcUser_MsgData, mpProcedural) == 24);
static_assert(offsetof(AnimCueProcUserShort_MsgData, mpProcedural) == 16);
