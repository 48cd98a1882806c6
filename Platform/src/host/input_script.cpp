// The input script: parsing, the state it sets frame by frame, and the
// input source behind the readers.
#include "host/input_script.h"
#include "host/host.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "../applet/applet_internal.h"

namespace host {

namespace {

struct KeyName {
    const char* name;
    uint32_t bit;
};

// The names are in capitals because ParseKeys raises the script's word before it compares; an
// entry in lower case would not match.
constexpr KeyName kPadKeys[] = {
    {"A", PAD_A},   {"B", PAD_B},       {"X", PAD_X},           {"Y", PAD_Y},
    {"L", PAD_L},   {"R", PAD_R},       {"SELECT", PAD_SELECT}, {"START", PAD_START},
    {"UP", PAD_UP}, {"DOWN", PAD_DOWN}, {"LEFT", PAD_LEFT},     {"RIGHT", PAD_RIGHT},
};

// The debug pad has bits of its own and a different set of keys: ZL, ZR, PLUS, MINUS and HOME, but
// no SELECT or START.
constexpr KeyName kDebugPadKeys[] = {
    {"UP", DEBUG_PAD_UP},     {"DOWN", DEBUG_PAD_DOWN},   {"LEFT", DEBUG_PAD_LEFT}, {"RIGHT", DEBUG_PAD_RIGHT},
    {"A", DEBUG_PAD_A},       {"B", DEBUG_PAD_B},         {"X", DEBUG_PAD_X},       {"Y", DEBUG_PAD_Y},
    {"L", DEBUG_PAD_L},       {"R", DEBUG_PAD_R},         {"ZL", DEBUG_PAD_ZL},     {"ZR", DEBUG_PAD_ZR},
    {"PLUS", DEBUG_PAD_PLUS}, {"MINUS", DEBUG_PAD_MINUS}, {"HOME", DEBUG_PAD_HOME},
};

// What one line changes; unset fields keep the state they had.
struct LineEffects {
    int64_t frame = 0;
    // The optional tells a line that says nothing about keys from one that releases them: "keys -"
    // stores 0 here.
    std::optional<uint32_t> keys;
    std::optional<std::pair<float, float>> stick;
    std::optional<std::pair<uint16_t, uint16_t>> touch;
    // Ending a touch needs a flag of its own, because an empty touch already means that the line
    // does not mention it.
    bool untouch = false;
    std::optional<std::array<int16_t, 3>> accel;
    std::optional<std::array<float, 3>> gyroSpeed;
    std::optional<std::array<float, 3>> gyroAngle;
    std::optional<std::array<float, 9>> gyroDirection;
    // Set by the word debugpad even when no sub-item follows.
    bool debugPad = false;
    std::optional<uint32_t> debugKeys;
    std::optional<std::pair<float, float>> debugStickL;
    std::optional<std::pair<float, float>> debugStickR;
    // Unlike the fields above, events do not carry over into later frames; Parse lists them once
    // under the frame of their line.
    std::vector<AppletEvent> events;
};

// Changes only a to z, so the result does not depend on the locale.
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Each character of separators splits by itself. Empty parts are kept, so "1,,2" gives three parts
// and the callers can refuse the middle one.
std::vector<std::string> SplitOn(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (std::string(separators).find(c) != std::string::npos) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Needs exactly count numbers. out is filled along the way, so after false it can hold a few new
// numbers; the callers read it only on success.
bool ParseFloats(const std::string& token, float* out, size_t count)
{
    const std::vector<std::string> parts = SplitOn(token, ",");
    if (parts.size() != count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        out[i] = std::strtof(parts[i].c_str(), &end);
        // An empty part needs its own test, because strtof leaves end on the terminator just as
        // after a full read. "inf" and "nan" convert without an error and are stopped by isfinite.
        if (parts[i].empty() || *end != 0 || errno != 0 || !std::isfinite(out[i])) {
            return false;
        }
    }
    return true;
}

// min is shared while max is given for each number, which lets Touch allow 319 for X but 239 for
// Y.
bool ParseInts(const std::string& token, long* out, size_t count, long min, const long* max)
{
    const std::vector<std::string> parts = SplitOn(token, ",");
    if (parts.size() != count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        out[i] = std::strtol(parts[i].c_str(), &end, 10);
        if (parts[i].empty() || *end != 0 || errno != 0 || out[i] < min || out[i] > max[i]) {
            return false;
        }
    }
    return true;
}

// Joins the bits of the named keys, so "a+up" and "A,UP" both give PAD_A | PAD_UP and a repeated
// name changes nothing. "-" stands for no keys. An empty part, as in "A+", matches no name and
// fails.
template <size_t N>
bool ParseKeys(const std::string& token, const KeyName (&names)[N], uint32_t& keys)
{
    keys = 0;
    if (token == "-") {
        return true;
    }
    for (const std::string& part : SplitOn(token, "+,")) {
        const auto it = std::find_if(std::begin(names), std::end(names),
                                     [&](const KeyName& key) { return Upper(part) == key.name; });
        if (it == std::end(names)) {
            return false;
        }
        keys |= it->bit;
    }
    return true;
}

// Numbers out of range are limited, not refused: "1.5,-2" becomes 1 and -1.
std::pair<float, float> Clamped(const float* xy)
{
    return {std::clamp(xy[0], -1.0f, 1.0f), std::clamp(xy[1], -1.0f, 1.0f)};
}

// Reads the tokens of one line from i on; error names what is wrong.
class LineParser {
public:
    // Only references are kept, so the tokens and effects have to outlive the parser. ParseLine
    // uses it as a temporary within one statement.
    LineParser(const std::vector<std::string>& tokens, LineEffects& effects) : mTokens(tokens), mEffects(effects) {}

    bool Run(std::string& error)
    {
        while (mNext < mTokens.size()) {
            // The word is consumed before Item runs, so the item methods find their argument at
            // mNext.
            const std::string word = mTokens[mNext++];
            if (!Item(word)) {
                // Item fails in two ways: with mError set when a known item has a bad argument, or
                // with it empty when the word itself is not known.
                error = mError.empty() ? "unknown item \"" + word + "\"" : mError;
                return false;
            }
        }
        return true;
    }

private:
    // The fixed false lets a caller set the message and leave in one statement.
    bool Fail(const std::string& message)
    {
        mError = message;
        return false;
    }

    bool HasNext() const { return mNext < mTokens.size(); }
    // There is no bounds check, so HasNext has to be true first.
    const std::string& Peek() const { return mTokens[mNext]; }

    bool Argument(const std::string& item, std::string& out)
    {
        if (!HasNext()) {
            return Fail("\"" + item + "\" needs a value");
        }
        out = mTokens[mNext++];
        return true;
    }

    // A missing value already has its message from Argument, and that one is passed on. A value
    // that does not parse gets the X,Y message instead.
    bool Stick(const std::string& item, std::optional<std::pair<float, float>>& out)
    {
        std::string value;
        float xy[2];
        if (!Argument(item, value) || !ParseFloats(value, xy, 2)) {
            return Fail(mError.empty() ? "\"" + item + "\" needs X,Y" : mError);
        }
        out = Clamped(xy);
        return true;
    }

    // N comes from the type of the target, so gyroDirection asks for nine numbers and the other
    // two gyro fields for three. out is set only when the whole list is good.
    template <size_t N>
    bool Floats(const std::string& item, std::optional<std::array<float, N>>& out)
    {
        std::string value;
        std::array<float, N> numbers{};
        if (!Argument(item, value) || !ParseFloats(value, numbers.data(), N)) {
            return Fail("\"" + item + "\" needs " + std::to_string(N) + " numbers");
        }
        out = numbers;
        return true;
    }

    bool Keys(const std::string& item, std::optional<uint32_t>& out, bool debug)
    {
        std::string value;
        uint32_t keys = 0;
        if (!Argument(item, value)) {
            return false;
        }
        // The tables differ in length and so in type, which is why the choice is between two calls
        // and not between two tables.
        const bool ok = debug ? ParseKeys(value, kDebugPadKeys, keys) : ParseKeys(value, kPadKeys, keys);
        if (!ok) {
            return Fail("unknown key in \"" + value + "\"");
        }
        out = keys;
        return true;
    }

    bool Touch()
    {
        std::string value;
        if (!Argument("touch", value)) {
            return false;
        }
        // The last touch item of a line wins, so both branches also undo what the other one may
        // have set: "touch 5,5 touch -" ends as a release.
        if (value == "-") {
            mEffects.untouch = true;
            mEffects.touch.reset();
            return true;
        }
        long xy[2];
        const long max[2] = {319, 239};
        if (!ParseInts(value, xy, 2, 0, max)) {
            return Fail("\"touch\" needs X,Y within 0-319, 0-239, or -");
        }
        mEffects.untouch = false;
        mEffects.touch = std::make_pair(static_cast<uint16_t>(xy[0]), static_cast<uint16_t>(xy[1]));
        return true;
    }

    bool Accel()
    {
        std::string value;
        long xyz[3];
        // With -32768 as the lower limit these are the bounds of int16_t, so the casts below
        // cannot change a number.
        const long max[3] = {32767, 32767, 32767};
        if (!Argument("accel", value) || !ParseInts(value, xyz, 3, -32768, max)) {
            return Fail("\"accel\" needs X,Y,Z counts");
        }
        mEffects.accel = std::array<int16_t, 3>{static_cast<int16_t>(xyz[0]), static_cast<int16_t>(xyz[1]),
                                                static_cast<int16_t>(xyz[2])};
        return true;
    }

    // Takes its sub-items in any order and stops at the first other word, which stays in place for
    // Run. A bare "gyro" is accepted and changes nothing.
    bool Gyro()
    {
        while (HasNext()) {
            const std::string word = Peek();
            if (word != "speed" && word != "angle" && word != "direction") {
                break;
            }
            ++mNext;
            const bool ok = word == "speed"   ? Floats(word, mEffects.gyroSpeed)
                            : word == "angle" ? Floats(word, mEffects.gyroAngle)
                                              : Floats(word, mEffects.gyroDirection);
            if (!ok) {
                return false;
            }
        }
        return true;
    }

    // While this loop runs, keys and stick mean the debug pad. In "debugpad keys A touch 5,5 keys
    // B" the first keys go to the debug pad, touch ends the loop, and the second keys go to the
    // ordinary pad.
    bool DebugPad()
    {
        mEffects.debugPad = true;
        while (HasNext()) {
            const std::string word = Peek();
            if (word != "keys" && word != "stick" && word != "rstick") {
                break;
            }
            ++mNext;
            const bool ok = word == "keys"    ? Keys(word, mEffects.debugKeys, true)
                            : word == "stick" ? Stick(word, mEffects.debugStickL)
                                              : Stick(word, mEffects.debugStickR);
            if (!ok) {
                return false;
            }
        }
        return true;
    }

    bool Event(const std::string& word)
    {
        AppletEvent event;
        if (word == "home" || word == "power") {
            event.type = word == "home" ? AppletEventType::Home : AppletEventType::Power;
            // The optional word is looked at here and consumed only after close has been worked
            // out from it. "resume" is accepted after power alone and leaves close false.
            const bool hasOption = HasNext() && (Peek() == "close" || (word == "power" && Peek() == "resume"));
            event.close = hasOption && Peek() == "close";
            mNext += hasOption ? 1 : 0;
        } else if (word == "sleep") {
            event.type = AppletEventType::Sleep;
            long ms = 0;
            const long max[1] = {86400000};
            // The duration is optional. A word that is not a number from 0 to 86400000 stays in
            // place for Run, so "sleep touch -" is a sleep and then a release of the touch.
            if (HasNext() && ParseInts(Peek(), &ms, 1, 0, max)) {
                event.sleepMs = ms;
                ++mNext;
            }
        } else if (word == "wake-cancel" || word == "close") {
            event.type = word == "close" ? AppletEventType::Close : AppletEventType::WakeCancel;
        } else if (word == "cec") {
            event.type = AppletEventType::Cec;
            if (!Argument(word, event.file)) {
                return false;
            }
        } else if (word == "sd") {
            std::string value;
            if (!Argument(word, value) || (value != "remove" && value != "insert")) {
                return Fail("\"sd\" needs remove or insert");
            }
            event.type = value == "remove" ? AppletEventType::SdRemove : AppletEventType::SdInsert;
        } else {
            // No message is set, which makes Run report the word as an unknown item.
            return false;
        }
        mEffects.events.push_back(event);
        return true;
    }

    bool Item(const std::string& word)
    {
        if (word == "keys") {
            return Keys(word, mEffects.keys, false);
        }
        if (word == "stick") {
            return Stick(word, mEffects.stick);
        }
        if (word == "touch") {
            return Touch();
        }
        if (word == "accel") {
            return Accel();
        }
        if (word == "gyro") {
            return Gyro();
        }
        if (word == "debugpad") {
            return DebugPad();
        }
        return Event(word);
    }

    const std::vector<std::string>& mTokens;
    LineEffects& mEffects;
    size_t mNext = 0;
    std::string mError;
};

void Apply(const LineEffects& line, InputState& state)
{
    if (line.keys) {
        state.keys = *line.keys;
    }
    if (line.stick) {
        state.stickX = line.stick->first;
        state.stickY = line.stick->second;
    }
    // A release leaves the last coordinates in the state. The parser does not leave both untouch
    // and touch set, so only one of these two blocks runs for a line.
    if (line.untouch) {
        state.touched = false;
    }
    if (line.touch) {
        state.touched = true;
        state.touchX = line.touch->first;
        state.touchY = line.touch->second;
    }
    if (line.accel) {
        std::copy(line.accel->begin(), line.accel->end(), state.accel);
    }
    if (line.gyroSpeed) {
        std::copy(line.gyroSpeed->begin(), line.gyroSpeed->end(), state.gyroSpeed);
    }
    if (line.gyroAngle) {
        std::copy(line.gyroAngle->begin(), line.gyroAngle->end(), state.gyroAngle);
    }
    if (line.gyroDirection) {
        std::copy(line.gyroDirection->begin(), line.gyroDirection->end(), state.gyroDirection);
    }
    // Once a line has named the debug pad it stays present for the rest of the script; no item
    // takes it away.
    state.debugPadPresent = state.debugPadPresent || line.debugPad;
    if (line.debugKeys) {
        state.debugPadKeys = *line.debugKeys;
    }
    if (line.debugStickL) {
        state.debugStickL[0] = line.debugStickL->first;
        state.debugStickL[1] = line.debugStickL->second;
    }
    if (line.debugStickR) {
        state.debugStickR[0] = line.debugStickR->first;
        state.debugStickR[1] = line.debugStickR->second;
    }
}

// "F:" then the items; comments start with '#'.
bool ParseLine(const std::string& raw, LineEffects& effects, bool& empty, std::string& error)
{
    const std::string text = raw.substr(0, raw.find('#'));
    // The carriage return counts as blank, so an empty line of a text with CRLF endings is skipped
    // and not refused for its missing frame number.
    empty = text.find_first_not_of(" \t\r") == std::string::npos;
    if (empty) {
        return true;
    }
    const size_t colon = text.find(':');
    // Without a colon the head and then the number are empty, so the line is refused before colon
    // + 1 is used below.
    const std::string head = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const size_t first = head.find_first_not_of(" \t");
    const size_t last = head.find_last_not_of(" \t");
    const std::string number = first == std::string::npos ? std::string() : head.substr(first, last - first + 1);
    char* end = nullptr;
    errno = 0;
    const long long frame = std::strtoll(number.c_str(), &end, 10);
    // The first character has to be a digit, which rules out signs and keeps frames at 0 or more.
    // Blanks around the number were cut above, so "12 : keys A" is frame 12.
    if (number.empty() || number[0] < '0' || number[0] > '9' || *end != 0 || errno != 0) {
        error = "a line starts with its frame number and ':'";
        return false;
    }
    effects.frame = frame;
    std::istringstream rest(text.substr(colon + 1));
    std::vector<std::string> tokens;
    for (std::string word; rest >> word;) {
        tokens.push_back(word);
    }
    return LineParser(tokens, effects).Run(error);
}

// Guards SourceSlot. Input and SetInputSource both lock it before they touch the slot, and new
// code that uses the slot must do the same.
std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The slot starts with a StubInput and SetInputSource puts one in place of null, so CurrentInput
// can use the pointer without a test.
std::shared_ptr<InputSource>& SourceSlot()
{
    host::SystemAllocationScope system;
    static std::shared_ptr<InputSource> source = std::make_shared<StubInput>();
    return source;
}

} // namespace

// The state follows from the count of presented frames alone, so reads made between two frames
// agree.
InputState ScriptedInput::Current()
{
    return mScript.StateAt(PresentedFrames());
}

void StubInput::SetStick(float x, float y)
{
    mState.stickX = std::clamp(x, -1.0f, 1.0f);
    mState.stickY = std::clamp(y, -1.0f, 1.0f);
}

// The coordinates are stored as given, without the 319 and 239 limits that a script line has to
// meet.
void StubInput::SetTouch(bool touched, uint16_t x, uint16_t y)
{
    mState.touched = touched;
    mState.touchX = x;
    mState.touchY = y;
}

void StubInput::SetAccel(int16_t x, int16_t y, int16_t z)
{
    mState.accel[0] = x;
    mState.accel[1] = y;
    mState.accel[2] = z;
}

// Makes the pad present even when keys is 0.
void StubInput::SetDebugPad(uint32_t keys)
{
    mState.debugPadPresent = true;
    mState.debugPadKeys = keys;
}

// Keeps a full state for each line, so a lookup needs no replay. With "10: keys A" and "20: stick
// 1,0", the snapshot of frame 20 has A still held and the stick at 1,0. A bad line returns before
// the members are touched, so a script parsed earlier stays.
bool InputScript::Parse(const std::string& text, std::string& error)
{
    std::vector<LineEffects> lines;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        LineEffects effects;
        bool empty = false;
        std::string message;
        if (!ParseLine(raw, effects, empty, message)) {
            error = "line " + std::to_string(lineNumber) + ": " + message;
            return false;
        }
        if (!empty) {
            lines.push_back(std::move(effects));
        }
    }
    // Lines may stand in any order in the text. The sort has to be stable so that lines of one
    // frame apply in the order written, and StateAt needs rising frames for its binary search.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LineEffects& a, const LineEffects& b) { return a.frame < b.frame; });
    mSnapshots.clear();
    mEvents.clear();
    InputState state;
    for (const LineEffects& line : lines) {
        Apply(line, state);
        mSnapshots.push_back({line.frame, state});
        for (const AppletEvent& event : line.events) {
            mEvents.push_back({line.frame, event});
        }
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error)
{
    // A folder opens as a stream that reads nothing: it would pass as an
    // empty script.
    std::error_code status;
    // The form with an error code does not throw. A path that does not exist gives false here and
    // is reported by the open below.
    if (std::filesystem::is_directory(path, status)) {
        error = "input script \"" + path + "\" is a folder";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read input script \"" + path + "\"";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Finds the first snapshot after frame and steps back one. With snapshots at 10, 10 and 20, frame
// 15 gives the second one of frame 10, which includes the first. Before the first snapshot, or
// with an empty script, the default state is returned.
InputState InputScript::StateAt(int64_t frame) const
{
    const auto after = std::upper_bound(mSnapshots.begin(), mSnapshots.end(), frame,
                                        [](int64_t f, const Snapshot& snapshot) { return f < snapshot.frame; });
    return after == mSnapshots.begin() ? InputState() : std::prev(after)->state;
}

// Returns a shared copy of the pointer, so a source stays alive for its reader even if another one
// is installed meanwhile. The lock covers the copy, not what the caller then does with the source.
std::shared_ptr<InputSource> Input()
{
    std::lock_guard lock(SourceMutex());
    return SourceSlot();
}

void SetInputSource(std::shared_ptr<InputSource> source)
{
    host::SystemAllocationScope system;
    std::lock_guard lock(SourceMutex());
    // Null brings back a fresh StubInput with its default state.
    SourceSlot() = source ? std::move(source) : std::make_shared<StubInput>();
}

InputState CurrentInput()
{
    return Input()->Current();
}

// The source and the event list are replaced only after the script has loaded, so a failure leaves
// both as they were.
bool LoadInputScript(const std::string& path, std::string& error)
{
    host::SystemAllocationScope system;
    InputScript script;
    if (!script.Load(path, error)) {
        return false;
    }
    // The events have to be taken out first, because the next statement moves the script into the
    // new source.
    std::vector<ScriptEvent> events = script.Events();
    SetInputSource(std::make_shared<ScriptedInput>(std::move(script)));
    detail::SetScriptEvents(std::move(events));
    return true;
}

} // namespace host
