// Writes sound banks for the tests: BKHD first, then the chunks in the
// order added. Options write wrong versions, extra header bytes and counts
// that do not match their chunk, for the fault tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"

class SeBankBuilder {
public:
    static constexpr uint32_t kVersion = 65;

    explicit SeBankBuilder(uint32_t bankID, uint32_t version = kVersion, uint32_t extraHeader = 0)
    {
        SeTestBytes header;
        header.U32(version).U32(bankID).U32(0).U32(0);
        header.Raw(std::vector<uint8_t>(extraHeader, 0));
        m_bank.Chunk("BKHD", header.Take());
    }

    SeBankBuilder& Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        m_bank.Chunk(tag, payload);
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
        SeTestBytes h;
        h.U32(count == UINT32_MAX ? static_cast<uint32_t>(objects.size()) : count);
        for (const auto& [type, body] : objects)
            h.U8(type).U32(static_cast<uint32_t>(body.size())).Raw(body);
        return Chunk("HIRC", h.Take());
    }

    // Media {id, bytes}, laid out one after the other in DATA.
    SeBankBuilder& Media(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& media)
    {
        SeTestBytes index;
        SeTestBytes data;
        for (const auto& [id, bytes] : media) {
            index.U32(id).U32(static_cast<uint32_t>(data.Size())).U32(static_cast<uint32_t>(bytes.size()));
            data.Raw(bytes);
        }
        return Chunk("DIDX", index.Take()).Chunk("DATA", data.Take());
    }

    // One string table of {bank id, name}.
    SeBankBuilder& Stid(const std::vector<std::pair<uint32_t, std::string>>& names)
    {
        SeTestBytes s;
        s.U32(1).U32(static_cast<uint32_t>(names.size()));
        for (const auto& [id, name] : names)
            s.U32(id).U8(static_cast<uint8_t>(name.size())).Raw(name.data(), name.size());
        return Chunk("STID", s.Take());
    }

    std::vector<uint8_t> Build() const { return m_bank.Bytes(); }

    // Bodies of the objects the loader knows.
    static std::vector<uint8_t> Object(uint32_t id) { return SeTestBytes().U32(id).Take(); }
    static std::vector<uint8_t> State(uint32_t id) { return SeTestBytes().U32(id).U8(0).Take(); }
    // A property of an action record: its id and the 4 bytes of its value.
    struct Prop {
        uint8_t id;
        uint32_t bits;
    };
    struct Range {
        uint8_t id;
        uint32_t min;
        uint32_t max;
    };
    static uint32_t Bits(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // An action record: element, properties, ranges, then the type's own
    // part as given.
    static std::vector<uint8_t> ActionRecord(uint32_t id, uint16_t type, uint32_t element,
                                             const std::vector<Prop>& props, const std::vector<Range>& ranges,
                                             const std::vector<uint8_t>& specific)
    {
        SeTestBytes bytes;
        bytes.U32(id).U16(type).U32(element).U8(static_cast<uint8_t>(props.size()));
        for (const Prop& prop : props)
            bytes.U8(prop.id);
        for (const Prop& prop : props)
            bytes.U32(prop.bits);
        bytes.U8(static_cast<uint8_t>(ranges.size()));
        for (const Range& range : ranges)
            bytes.U8(range.id);
        for (const Range& range : ranges)
            bytes.U32(range.min).U32(range.max);
        return bytes.Raw(specific).Take();
    }
    // A play action: linear fade curve, no bank file.
    static std::vector<uint8_t> PlayAction(uint32_t id, uint32_t element, const std::vector<Prop>& props = {},
                                           const std::vector<Range>& ranges = {})
    {
        return ActionRecord(id, kPlayActionType, element, props, ranges,
                            SeTestBytes().U8(kLinearCurve).U32(kNoFileID).Take());
    }
    // An action record without properties or ranges; a play action ends
    // with its fade curve and bank file, a stop with its curve and no
    // exceptions, a pause or resume with its curve, a clear flag and no
    // exceptions.
    static std::vector<uint8_t> Action(uint32_t id, uint16_t type, uint32_t element = 0)
    {
        if (type == kPlayActionType)
            return PlayAction(id, element);
        const uint16_t family = type >> 8;
        if (family == kStopFamily)
            return ActionRecord(id, type, element, {}, {}, SeTestBytes().U8(kLinearCurve).U32(0).Take());
        if (family == kPauseFamily || family == kResumeFamily)
            return ActionRecord(id, type, element, {}, {}, SeTestBytes().U8(kLinearCurve).U8(0).U32(0).Take());
        return ActionRecord(id, type, element, {}, {}, {});
    }
    static constexpr uint16_t kStopFamily = 0x01;
    static constexpr uint16_t kPauseFamily = 0x02;
    static constexpr uint16_t kResumeFamily = 0x03;
    // An event listing its actions in order.
    static std::vector<uint8_t> Event(uint32_t id, const std::vector<uint32_t>& actions)
    {
        SeTestBytes bytes;
        bytes.U32(id).U32(static_cast<uint32_t>(actions.size()));
        for (uint32_t action : actions)
            bytes.U32(action);
        return bytes.Take();
    }
    static constexpr uint16_t kPlayActionType = 0x0403;
    static constexpr uint8_t kLinearCurve = 4;
    static constexpr uint32_t kNoFileID = 0xFFFFFFFFu;
    // A sound: id, an in-memory codec source (its media at offset in the
    // file, none by default), then an empty node parameter block.
    static std::vector<uint8_t> Sound(uint32_t id, uint32_t sourceID, uint32_t fileID = 0, uint32_t offset = 0,
                                      uint32_t size = 0)
    {
        return SeTestBytes()
            .U32(id)
            .U32(0x10001)
            .U32(0)
            .U32(sourceID)
            .U32(fileID)
            .U32(offset)
            .U32(size)
            .U8(0)
            .Raw(SeNodeBlock().Bytes())
            .Take();
    }
    // A play action whose target lies in the bank with that file id.
    static std::vector<uint8_t> PlayActionIn(uint32_t id, uint32_t element, uint32_t fileID)
    {
        return ActionRecord(id, kPlayActionType, element, {}, {}, SeTestBytes().U8(kLinearCurve).U32(fileID).Take());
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
        constexpr uint8_t kEventType = 4;
        std::set<uint32_t> listed;
        for (const auto& [type, body] : objects) {
            if (type != kEventType || body.size() < 8)
                continue;
            const uint32_t count = U32At(body, 4);
            for (size_t i = 0; i < count && 8 + 4 * i + 4 <= body.size(); ++i) {
                const uint32_t action = U32At(body, 8 + 4 * i);
                if (action != 0 && !listed.insert(action).second)
                    ADD_FAILURE() << "action " << action << " is listed twice by the bank's events";
            }
        }
    }

    SeTestBytes m_bank;
};
