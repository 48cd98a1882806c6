/*
 * Prints a block of GPU command words as text, one line per command unit with its byte offset,
 * register, mask and data words.
 */
#include "gpu/listing.h"

#include "gpu/regs.h"

namespace gpu {

void WriteCommandListing(std::FILE* out, const uint32_t* words, uint32_t count, uint32_t baseOffset)
{
    uint32_t at = 0;
    while (at + kCommandUnitWords <= count) {
        const CommandHeader h = DecodeHeader(words[at + 1]);
        const uint32_t used = kCommandUnitWords + h.extra;
        const uint32_t padded = (used + 1) & ~1u;
        std::fprintf(out, "%06X  %03X %-24s mask %X%s  %08X", baseOffset + at * 4, h.reg, RegisterName(h.reg),
                     h.byteMask, h.consecutive ? " seq" : "    ", words[at]);
        // A unit cut short by the block's end still prints the words it has; at then passes count,
        // so no left-over line follows.
        for (uint32_t i = 1; i <= h.extra && at + 1 + i < count; ++i)
            std::fprintf(out, " %08X", words[at + 1 + i]);
        std::fputc('\n', out);
        at += padded;
    }
    if (at < count)
        std::fprintf(out, "%06X  (%u words left over)\n", baseOffset + at * 4, count - at);
}

} // namespace gpu
