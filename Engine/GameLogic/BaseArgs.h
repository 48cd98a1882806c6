// Header of an argument record from package data: u32 size of the whole
// record, u32 type id (game id of the layout's name), u32 third word
// (non-zero in every valid record), then the layout's fields. Records are
// used in place; arrays and nested records inside them are self-relative.
#pragma once

#include <cstdint>

struct BaseArgs {
    static constexpr uint32_t kHeaderSize = 12;

    uint32_t muiSize;
    uint32_t muiTypeId;
    uint32_t muiThirdWord;

    // A record whose third word is 0 counts as empty and is not copied.
    bool IsEmpty() const { return muiThirdWord == 0; }
};
static_assert(sizeof(BaseArgs) == BaseArgs::kHeaderSize);
