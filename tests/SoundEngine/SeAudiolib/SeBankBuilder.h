// Writes sound banks for the tests through the shared bank writer: BKHD
// first, then the chunks in the order added. Options write wrong versions,
// extra header bytes and counts that do not match their chunk, for the
// fault tests; Hirc also checks that no action is listed by two events.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "support/writer/SoundBankWriter.h"

class SeBankBuilder : public romwriter::SoundBankWriter {
public:
    using romwriter::SoundBankWriter::SoundBankWriter;

    SeBankBuilder& Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        SoundBankWriter::Chunk(tag, payload);
        return *this;
    }

    // Hierarchy objects {type, body}; count overrides the object count. An
    // action belongs to one event's list: a bank listing one twice is a
    // fixture fault.
    SeBankBuilder& Hirc(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& objects,
                        uint32_t count = UINT32_MAX)
    {
        CheckActionsListedOnce(objects);
        return HircUnchecked(objects, count);
    }

    // The same without the check, for the tests of banks that break it.
    SeBankBuilder& HircUnchecked(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& objects,
                                 uint32_t count = UINT32_MAX)
    {
        SoundBankWriter::Hirc(objects, count);
        return *this;
    }

    SeBankBuilder& Media(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& media)
    {
        SoundBankWriter::Media(media);
        return *this;
    }

    SeBankBuilder& Stid(const std::vector<std::pair<uint32_t, std::string>>& names)
    {
        SoundBankWriter::Stid(names);
        return *this;
    }

private:
    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
        return value;
    }

    static void CheckActionsListedOnce(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& objects)
    {
        std::set<uint32_t> listed;
        for (const auto& [type, body] : objects) {
            if (type != romwriter::kHircEvent || body.size() < 8)
                continue;
            const uint32_t count = U32At(body, 4);
            for (size_t i = 0; i < count && 8 + 4 * i + 4 <= body.size(); ++i) {
                const uint32_t action = U32At(body, 8 + 4 * i);
                if (action != 0 && !listed.insert(action).second)
                    ADD_FAILURE() << "action " << action << " is listed twice by the bank's events";
            }
        }
    }
};
