// A query sphere as game code fills it: which bodies it looks for and what
// the shapes it touches are to answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct PSSphereCastIn {
    // flags: the touched shape fills the output with a contact point and normal.
    static constexpr uint32_t kFlagFillContact = 0x100;

    uint32_t tag;
    uint32_t size;
    GameObjHandle requester;
    BUVector3 centre;
    float radius;
    uint32_t flags;
    uint32_t objectMask;
    uint32_t unused;
    uint32_t disableMask;
    uint32_t exclusionMask;
    GameObjHandle ignoredObject;
    uint32_t userWord;
};

static_assert(sizeof(PSSphereCastIn) == 56);
static_assert(offsetof(PSSphereCastIn, centre) == 12);
static_assert(offsetof(PSSphereCastIn, flags) == 28);
static_assert(offsetof(PSSphereCastIn, userWord) == 52);
