// Messages a test's logic hook received, kept as bytes so a payload can be
// read back as its record after the sender's copy is gone.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class GLLogicInstance;

struct RecordedMessages {
    struct Received {
        GLLogicInstance* to;
        unsigned id;
        std::vector<uint8_t> payload;
    };

    void Record(GLLogicInstance* to, unsigned id, const void* payload, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        mReceived.push_back({to, id, std::vector<uint8_t>(bytes, bytes + size)});
    }

    // The payloads of every message with this id, in the order received.
    template <class T>
    std::vector<T> Of(unsigned id) const
    {
        std::vector<T> out;
        for (const Received& r : mReceived) {
            if (r.id != id)
                continue;
            T value;
            std::memcpy(static_cast<void*>(&value), r.payload.data(), sizeof value);
            out.push_back(value);
        }
        return out;
    }

    std::vector<Received> mReceived;
};
