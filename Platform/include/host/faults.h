// Fault injection: the services consult named points before they act, and
// an armed point makes the operation fail with the result it carries.
//
// Grammar of --fault RULE (repeatable):
//
//   RULE   := POINT [":" VALUE] ["@" OPTION {"," OPTION}]
//   POINT  := WORD {":" WORD}          WORD: letters, digits, '-', '_'
//   VALUE  := "desc=" N                description (module of the area, 17 for fs)
//           | "code=" N                whole result word
//           | N                        area-specific value
//   OPTION := "frame=" N               armed once N frames have been presented
//           | "times=" N               fires N times, then disarms (default: always)
//   N      := decimal or 0x-prefixed hexadecimal
//
// Examples: fs:save:write:desc=210   fs:save:mount:desc=395@times=1
//           cec:open:code=0xC8810BEF imgdb:save:10   pl:use   sd:remove@frame=300
//
// Points consulted by this layer:
//   fs:rom:mount fs:rom:open fs:rom:read
//   fs:save:mount fs:save:format fs:save:open fs:save:read fs:save:write
//   fs:save:flush fs:save:delete fs:save:rename fs:save:dir fs:save:free
//   (fs without a value: description 150, not accessible)
//   sd:remove (the card is out while armed)   pl:get pl:use (the call fails)
//   imgdb:mount imgdb:save imgdb:load imgdb:delete (the number is the
//   picture database's result; without one, its general failure)
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "nn/result.h"

namespace host {

struct Fault {
    enum class Value : uint8_t { None, Description, Code, Number };

    std::string point;
    Value kind = Value::None;
    uint32_t value = 0;
    int64_t fromFrame = 0;
    int32_t remaining = -1; // -1: unlimited

    // The result this fault injects for a service of the given module.
    nn::Result ResultFor(uint32_t module, uint32_t defaultDescription) const;
};

// Parses one RULE; false and a message on a malformed one.
bool ParseFault(const std::string& rule, Fault& fault, std::string& error);

class FaultRegistry {
public:
    bool Add(const std::string& rule, std::string& error);
    void Arm(const Fault& fault);
    // Disarms everything, then arms the --fault options of the configuration.
    void Reset();
    void Clear();

    // True when an armed fault fires for the point now; it uses up one of
    // its times and its record goes to fired.
    bool Check(const std::string& point, Fault* fired = nullptr);
    // Whether a fault is armed for the point now, without using it.
    bool IsArmed(const std::string& point);
    // Shorthand for the file-system points: the injected result, or success.
    nn::Result CheckFs(const std::string& point);

private:
    bool Due(const Fault& fault) const;

    std::mutex mMutex;
    std::vector<Fault> mFaults;
};

// The process's registry; armed from the configuration on first use.
FaultRegistry& Faults();

} // namespace host
