// Fault registry: parsing of --fault rules and the checks the
// services make.
#include "host/faults.h"

#include <cerrno>
#include <cstdlib>

#include "host/applet.h"
#include "host/host.h"
#include "nn/fs.h"
#include "warn.h"

namespace host {

namespace {

// Base 0 lets the prefix choose: "16" and "0x10" are both sixteen, "010" is eight. A leading minus
// is refused because strtoull would accept it and wrap the number around.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

bool IsWord(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Empty parts are kept, so "a::b" gives "a", "" and "b", and an empty text gives one empty part. A
// doubled separator thus reaches ParseFault as an empty part and is refused there.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The last part of the point may be the value: "desc=N", "code=N" or N.
bool ParseValue(const std::string& part, Fault& fault)
{
    // kind is set before the number is read, so a bad "desc=" or "code=" leaves it changed;
    // ParseFault gives up on the rule in that case. A description has to fit ten bits, a code
    // thirty-two.
    uint64_t number = 0;
    if (part.rfind("desc=", 0) == 0) {
        fault.kind = Fault::Value::Description;
        if (!ParseNumber(part.substr(5), 0x3FF, number)) {
            return false;
        }
    } else if (part.rfind("code=", 0) == 0) {
        fault.kind = Fault::Value::Code;
        if (!ParseNumber(part.substr(5), 0xFFFFFFFFu, number)) {
            return false;
        }
    } else if (ParseNumber(part, 0xFFFFFFFFu, number)) {
        fault.kind = Fault::Value::Number;
    } else {
        return false;
    }
    fault.value = static_cast<uint32_t>(number);
    return true;
}

// "times=0" is refused because Due takes a count of zero as used up, and such a fault could not
// fire. A refused option leaves fault as it was.
bool ParseOption(const std::string& option, Fault& fault)
{
    uint64_t number = 0;
    if (option.rfind("frame=", 0) == 0 && ParseNumber(option.substr(6), INT64_MAX, number)) {
        fault.fromFrame = static_cast<int64_t>(number);
        return true;
    }
    if (option.rfind("times=", 0) == 0 && ParseNumber(option.substr(6), INT32_MAX, number) && number > 0) {
        fault.remaining = static_cast<int32_t>(number);
        return true;
    }
    return false;
}

} // namespace

// A code stands for the whole result, and module is ignored. A description or bare number is
// joined with the caller's module and cut to ten bits, so 0x401 becomes 1. Without a value the
// caller's default applies.
nn::Result Fault::ResultFor(uint32_t module, uint32_t defaultDescription) const
{
    switch (kind) {
    case Value::Code:
        return nn::Result(value);
    case Value::Description:
    case Value::Number:
        return nn::Result::MakeFailure(module, value & 0x3FFu);
    case Value::None:
        break;
    }
    return nn::Result::MakeFailure(module, defaultDescription);
}

// A rule is a point, an optional value and options after '@'. "fs:open:12@frame=60,times=2" splits
// into fs, open and 12; 12 reads as a number and becomes the value, which leaves the point
// "fs:open", due from frame 60 for two hits.
bool ParseFault(const std::string& rule, Fault& fault, std::string& error)
{
    // The point is built by appending, so a fault that was used before has to be emptied first.
    fault = Fault();
    const size_t at = rule.find('@');
    const std::vector<std::string> parts = Split(rule.substr(0, at), ':');
    size_t pointParts = parts.size();
    // A last part that is not a plain word, such as "desc=5", can only be a value and must parse.
    // A plain word is tried as a number and otherwise stays in the point. A lone part is not
    // tried, so the rule "42" names a point.
    if (pointParts > 1 && !IsWord(parts.back())) {
        if (!ParseValue(parts.back(), fault)) {
            error = "bad value \"" + parts.back() + "\" in fault \"" + rule + "\"";
            return false;
        }
        --pointParts;
    } else if (pointParts > 1 && ParseValue(parts.back(), fault)) {
        --pointParts;
    }
    for (size_t i = 0; i < pointParts; ++i) {
        if (!IsWord(parts[i])) {
            error = "bad point in fault \"" + rule + "\"";
            return false;
        }
        fault.point += (i == 0 ? "" : ":") + parts[i];
    }
    if (at == std::string::npos) {
        return true;
    }
    // A rule that ends in '@' still yields one empty option here and is refused.
    for (const std::string& option : Split(rule.substr(at + 1), ',')) {
        if (!ParseOption(option, fault)) {
            error = "bad option \"" + option + "\" in fault \"" + rule + "\"";
            return false;
        }
    }
    return true;
}

bool FaultRegistry::Add(const std::string& rule, std::string& error)
{
    host::SystemAllocationScope system;
    Fault fault;
    if (!ParseFault(rule, fault, error)) {
        return false;
    }
    Arm(fault);
    return true;
}

void FaultRegistry::Arm(const Fault& fault)
{
    std::lock_guard lock(mMutex);
    mFaults.push_back(fault);
}

void FaultRegistry::Clear()
{
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

// Drops faults armed by other means and gives configured ones their full counts again. A bad rule
// costs a warning, and the others are still added.
void FaultRegistry::Reset()
{
    Clear();
    for (const std::string& rule : Config().faults) {
        std::string error;
        if (!Add(rule, error)) {
            detail::Warn("%s; ignored", error.c_str());
        }
    }
}

// The callers hold the lock, since Check changes the count read here. Check lowers only positive
// counts, so a negative one does not run out.
bool FaultRegistry::Due(const Fault& fault) const
{
    return fault.remaining != 0 && PresentedFrames() >= fault.fromFrame;
}

// Spends one hit of the first due fault for the point. With two rules on one point, the later
// takes over once the earlier has run out. fired receives a copy whose count is already lowered.
bool FaultRegistry::Check(const std::string& point, Fault* fired)
{
    std::lock_guard lock(mMutex);
    for (Fault& fault : mFaults) {
        if (fault.point != point || !Due(fault)) {
            continue;
        }
        if (fault.remaining > 0) {
            --fault.remaining;
        }
        if (fired != nullptr) {
            *fired = fault;
        }
        return true;
    }
    return false;
}

// Asks the same question as Check without spending a hit, so looking ahead does not change which
// later call fails.
bool FaultRegistry::IsArmed(const std::string& point)
{
    std::lock_guard lock(mMutex);
    for (const Fault& fault : mFaults) {
        if (fault.point == point && Due(fault)) {
            return true;
        }
    }
    return false;
}

nn::Result FaultRegistry::CheckFs(const std::string& point)
{
    Fault fault;
    if (!Check(point, &fault)) {
        return nn::ResultSuccess();
    }
    return fault.ResultFor(nn::fs::kModuleFs, nn::fs::kDescriptionNotAccessible);
}

// The first call loads the rules from Config(), so the options have to be parsed before it; rules
// added later wait for a Reset. The registry is not deleted, which keeps the reference valid while
// static objects are destroyed at exit.
FaultRegistry& Faults()
{
    host::SystemAllocationScope system;
    static FaultRegistry* registry = [] {
        auto* created = new FaultRegistry;
        created->Reset();
        return created;
    }();
    return *registry;
}

} // namespace host
