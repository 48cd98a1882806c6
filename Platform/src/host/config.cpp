// Host options of the game binary and the configuration they fill.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <unistd.h>

#include "host/host.h"
#include "nn/fnd.h"

namespace host {

namespace {

// What a parser makes of an option's value: true when it was accepted.
using ValueParser = bool (*)(const std::string& value, HostConfig& config);
using FlagSetter = void (*)(HostConfig& config);

// ParseOptions tells the two kinds of row apart by parse alone. When parse is null it calls set
// without a null test, so a row needs exactly one of the two.
struct Option {
    const char* name;
    ValueParser parse; // null for a flag
    FlagSetter set;    // flags only
};

// Reads a whole decimal number between min and max, both included, and leaves value alone on
// failure. With limits 0 and 255, "255" is stored while "256", "12x" and "" are refused.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t& value)
{
    // strtoll would skip a leading space and accept a plus sign, so both are turned away first. An
    // empty text has to go here too: strtoll can return 0 for it with end on the terminator, which
    // looks like a number read to its end.
    if (text.empty() || text[0] == ' ' || text[0] == '+') {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

// Works like ParseInteger but for fractions, exponents such as "1e-3" included. A leading plus
// passes here. value is written only on success.
bool ParseReal(const std::string& text, double min, double max, double& value)
{
    if (text.empty() || text[0] == ' ') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // The range test is a negated "inside" so that "nan" is refused: strtod accepts it, and both
    // comparisons are then false.
    if (errno != 0 || *end != '\0' || !(parsed >= min && parsed <= max)) {
        return false;
    }
    value = parsed;
    return true;
}

// Narrows the number to the type of the field. The cast itself checks nothing, so the limits given
// by a table row are what keep a number from being cut, and they have to fit that type.
template <typename T>
bool StoreInteger(const std::string& text, int64_t min, int64_t max, T& field)
{
    int64_t value = 0;
    if (!ParseInteger(text, min, max, value)) {
        return false;
    }
    field = T(value);
    return true;
}

// An empty text is an error, so "--save=" is reported as an invalid value and the folder set
// before it stays.
bool StoreText(const std::string& text, std::string& field)
{
    if (text.empty()) {
        return false;
    }
    field = text;
    return true;
}

// Compares exactly, upper and lower case included. When no choice fits, field keeps its text.
bool StoreChoice(const std::string& text, std::initializer_list<const char*> choices, std::string& field)
{
    for (const char* choice : choices) {
        if (text == choice) {
            field = text;
            return true;
        }
    }
    return false;
}

// Other words leave the clock as it is. Giving "real" has an effect even if the clock is already
// real, because ParseOptions then does not switch to the virtual clock for --frames.
bool ParseClock(const std::string& text, HostConfig& config)
{
    if (text == "real") {
        config.clock = ClockMode::Real;
        return true;
    }
    if (text == "virtual") {
        config.clock = ClockMode::Virtual;
        return true;
    }
    return false;
}

// ParseDate is run only to test the text. The parsed fields are dropped and the text is kept, so
// code that needs the fields has to parse config.date again.
bool ParseDateOption(const std::string& text, HostConfig& config)
{
    nn::fnd::DateTimeParameters date{};
    if (!ParseDate(text, date)) {
        return false;
    }
    config.date = text;
    return true;
}

// Only the two exact words pass, so "1" or "On" is refused and field keeps its value. Past that
// test, whatever is not "on" must be "off".
bool ParseOnOff(const std::string& text, bool& field)
{
    if (text != "on" && text != "off") {
        return false;
    }
    field = text == "on";
    return true;
}

// Half of the signed 64-bit range: the sum of two accepted counts is at most INT64_MAX - 1 and
// cannot overflow.
constexpr int64_t kMaxCount = INT64_MAX / 2;

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Option. Limits are inclusive. A new row also needs its line in Usage, which is a separate text.
const Option kOptions[] = {
    {"--rom", [](const std::string& v, HostConfig& c) { return StoreText(v, c.romDir); }, nullptr},
    {"--save", [](const std::string& v, HostConfig& c) { return StoreText(v, c.saveDir); }, nullptr},
    {"--save-capacity",
     [](const std::string& v, HostConfig& c) { return StoreInteger(v, 1, kMaxCount, c.saveCapacity); }, nullptr},
    {"--save-unformatted", nullptr, [](HostConfig& c) { c.saveUnformatted = true; }},
    {"--strict-save-limits", nullptr, [](HostConfig& c) { c.strictSaveLimits = true; }},
    {"--strict-rom-limits", nullptr, [](HostConfig& c) { c.strictRomLimits = true; }},
    {"--sd", [](const std::string& v, HostConfig& c) { return StoreText(v, c.sdDir); }, nullptr},
    {"--sd-capacity", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, kMaxCount, c.sdCapacity); },
     nullptr},
    {"--album-max", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, INT32_MAX, c.albumMax); },
     nullptr},
    {"--system", [](const std::string& v, HostConfig& c) { return StoreText(v, c.systemDir); }, nullptr},
    {"--no-cec", nullptr, [](HostConfig& c) { c.noCec = true; }},
    {"--lang", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, 255, c.language); }, nullptr},
    {"--coins", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, UINT16_MAX, c.coins); }, nullptr},
    // The heap (application memory less 32 MiB of device memory) must fit
    // below the VRAM at 0x1F000000.
    {"--app-mem", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 33, 272, c.appMemMiB); }, nullptr},
    {"--frames", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, kMaxCount, c.frames); }, nullptr},
    {"--close-at-launch", nullptr, [](HostConfig& c) { c.closeAtLaunch = true; }},
    {"--clock", ParseClock, nullptr},
    {"--date", ParseDateOption, nullptr},
    {"--input", [](const std::string& v, HostConfig& c) { return StoreText(v, c.inputFile); }, nullptr},
    {"--gpu",
     [](const std::string& v, HostConfig& c) {
         return StoreChoice(v, {kGpuModeRecord, kGpuModeSoft}, c.gpuMode);
     },
     nullptr},
    {"--gpu-strict", nullptr, [](HostConfig& c) { c.gpuStrict = true; }},
    {"--dump-frames", [](const std::string& v, HostConfig& c) { return StoreText(v, c.dumpFramesDir); }, nullptr},
    {"--dump-every", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 1, INT32_MAX, c.dumpEvery); },
     nullptr},
    {"--dump-from", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, kMaxCount, c.dumpFrom); },
     nullptr},
    {"--dump-cmdlists", [](const std::string& v, HostConfig& c) { return StoreText(v, c.dumpCmdlistsDir); }, nullptr},
    {"--slider",
     [](const std::string& v, HostConfig& c) {
         // ParseReal writes to a local double, and slider is assigned only once the number has
         // passed, so "1.5" leaves the old setting in place.
         double value = 0.0;
         if (!ParseReal(v, 0.0, 1.0, value)) {
             return false;
         }
         c.slider = float(value);
         return true;
     },
     nullptr},
    {"--wav", [](const std::string& v, HostConfig& c) { return StoreText(v, c.wavFile); }, nullptr},
    {"--audio-pace",
     [](const std::string& v, HostConfig& c) {
         return StoreChoice(v, {"real", "virtual", "frames", "free", "manual"}, c.audioPace);
     },
     nullptr},
    {"--sound-mode", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 0, 2, c.soundMode); }, nullptr},
    {"--no-audio", nullptr, [](HostConfig& c) { c.audioDevice = false; }},
    {"--fx", [](const std::string& v, HostConfig& c) { return ParseOnOff(v, c.fx); }, nullptr},
    {"--movie-placeholder",
     [](const std::string& v, HostConfig& c) { return ParseReal(v, 0.001, 3600.0, c.moviePlaceholderSeconds); },
     nullptr},
    {"--y2r-async", nullptr, [](HostConfig& c) { c.y2rAsync = true; }},
    {"--fault",
     [](const std::string& v, HostConfig& c) {
         // Only emptiness is tested here. The rule is parsed when the fault registry loads it, and
         // a malformed one is then skipped with a warning instead of failing the command line.
         // Repeated rules add up, where other options with a value replace the earlier one.
         if (v.empty()) {
             return false;
         }
         c.faults.push_back(v);
         return true;
     },
     nullptr},
    {"--thread-stack-min",
     [](const std::string& v, HostConfig& c) { return StoreInteger(v, 16, 1024 * 1024, c.threadStackMinKiB); },
     nullptr},
    {"--log",
     [](const std::string& v, HostConfig& c) {
         // The accepted words come from kLogLevels, so a level added there is taken here without a
         // change to this row.
         for (const char* level : kLogLevels) {
             if (v == level)
                 return StoreText(v, c.logLevel);
         }
         return false;
     },
     nullptr},
    {"--log-file", [](const std::string& v, HostConfig& c) { return StoreText(v, c.logFile); }, nullptr},
    {"--window", nullptr, [](HostConfig& c) { c.window = WindowMode::On; }},
    {"--no-window", nullptr, [](HostConfig& c) { c.window = WindowMode::Off; }},
    {"--headless", nullptr, [](HostConfig& c) { c.window = WindowMode::Off; }},
    {"--scale", [](const std::string& v, HostConfig& c) { return StoreInteger(v, 1, kWindowScaleMax, c.windowScale); },
     nullptr},
    {"--help-keys", nullptr, [](HostConfig& c) { c.helpKeysRequested = true; }},
    {"--help", nullptr, [](HostConfig& c) { c.helpRequested = true; }},
};

// Matches the whole name, dashes included, so the abbreviation "--dump" finds nothing. The result
// points into the static table and stays valid for the whole run; null means the name is unknown.
const Option* FindOption(std::string_view name)
{
    for (const Option& option : kOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

// Built with its defaults on the first call and shared from then on. The reference is to the live
// object, so later readers see a change made through it. The language guards the construction
// against racing threads, but not later writes.
HostConfig& Config()
{
    static HostConfig config;
    return config;
}

// This is a reference into the shared configuration, not a copy, so its text changes when saveDir
// is set again.
const std::string& SaveFolder()
{
    return Config().saveDir;
}

// The name is asked for once and kept in a static string, which is why the pointer stays valid
// after the call. If gethostname fails, the text is empty, not null.
const char* HostName()
{
    static const std::string name = [] {
        char buffer[256] = {};
        // One byte is held back so that the zeroed last byte still ends the text when a long name
        // is cut without a terminator.
        return gethostname(buffer, sizeof buffer - 1) == 0 ? std::string(buffer) : std::string();
    }();
    return name.c_str();
}

// Goes from left to right and writes to config on the way. It stops at the first bad argument with
// error set, and what came before stays applied, so config can be partly filled after false.
// Defaults that depend on several options are settled after the loop, so their order on the
// command line does not matter.
bool ParseOptions(int argc, char** argv, HostConfig& config, std::string& error)
{
    bool clockGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // "--name=value" and "--name value" are both accepted.
        const size_t equals = argument.find('=');
        // Cuts at the first equals sign only: "--rom=a=b" gives the name "--rom" and the value
        // "a=b". Without one, equals is npos and the whole argument is the name.
        const std::string name = argument.substr(0, equals);
        // Only arguments with two leading dashes are looked up. "-x" ends in the unknown option
        // message and "file.txt" in the unexpected argument one.
        const Option* option = argument.rfind("--", 0) == 0 ? FindOption(name) : nullptr;
        if (option == nullptr) {
            error = argument.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                                : "unexpected argument '" + argument + "'";
            return false;
        }
        if (option->parse == nullptr) {
            // The test is for the equals sign, not for text after it, so "--window=" is refused as
            // well.
            if (equals != std::string::npos) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            option->set(config);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            // Moves i past the value so that the loop does not read it as an option. The argument
            // is taken as it stands, even with leading dashes, which is how "--frames -1" reaches
            // its parser and is refused for its range.
            value = argv[++i];
        } else {
            error = "option '" + name + "' needs a value";
            return false;
        }
        if (!option->parse(value, config)) {
            error = "invalid value '" + value + "' for option '" + name + "'";
            return false;
        }
        clockGiven = clockGiven || name == "--clock";
    }
    // "--frames 60" alone runs on the virtual clock, while "--clock real" with it stays on the
    // real one. A count of 0 also qualifies.
    if (!clockGiven && config.frames >= 0) {
        config.clock = ClockMode::Virtual;
    }
    // Only Auto is decided here, so an explicit --window survives "--frames 60". Without a frame
    // count or a dump folder, Auto is passed on undecided.
    if (config.window == WindowMode::Auto && (config.frames >= 0 || !config.dumpFramesDir.empty())) {
        config.window = WindowMode::Off;
    }
    return true;
}

// The limits and defaults in this text are typed by hand, so a change to a table row or to a
// default of HostConfig has to be repeated here.
const char* Usage()
{
    return "usage: game [options]\n"
           "  --rom DIR                 game card root \"ROM:\" (default: the sample ROM)\n"
           "  --save DIR                save archive \"data:\" (default ./save)\n"
           "  --save-capacity BYTES     save archive capacity (default 4 MiB)\n"
           "  --save-unformatted        start with an unformatted save archive\n"
           "  --strict-save-limits      enforce the save archive's file and folder limits\n"
           "  --strict-rom-limits       refuse more than 16 open ROM files\n"
           "  --sd DIR                  SD card folder (default: no card)\n"
           "  --sd-capacity BYTES       SD card capacity\n"
           "  --album-max N             picture album capacity (0: no limit)\n"
           "  --system DIR              pass-by message store and play coins (default ./system)\n"
           "  --no-cec                  no pass-by message service\n"
           "  --lang N                  system language code (default 1)\n"
           "  --coins N                 initial play coins (default 10)\n"
           "  --app-mem MIB             application memory, 33-272 (default 128)\n"
           "  --frames N                order to close after the N-th presented frame\n"
           "  --close-at-launch         order to close before the game starts\n"
           "  --clock real|virtual      time source (default: virtual with --frames, else real)\n"
           "  --date YYYY-MM-DD[THH:MM:SS]  start date under the virtual clock\n"
           "  --input FILE              scripted input and system events\n"
           "  --gpu record|soft         GPU: check and record draws, or also draw them (default soft)\n"
           "  --gpu-strict              GPU validation errors are fatal\n"
           "  --dump-frames DIR         write presented frames as PNG\n"
           "  --dump-every K            dump every K-th frame (default 1)\n"
           "  --dump-from N             first frame to dump (default 0)\n"
           "  --dump-cmdlists DIR       write executed GPU requests per frame\n"
           "  --slider F                3D slider, 0-1 (default 0)\n"
           "  --wav FILE                write the mixed sound output\n"
           "  --audio-pace real|virtual|frames|free|manual  sound pacing (default: follows --clock)\n"
           "  --sound-mode 0|1|2        sound output: 0 mono, 1 stereo, 2 surround (default 1)\n"
           "  --no-audio                no sound on the audio device (a window plays it by default)\n"
           "  --fx on|off               sound effects (default on)\n"
           "  --movie-placeholder S     length of placeholder movies in seconds (default 1.0)\n"
           "  --y2r-async               asynchronous colour conversion\n"
           "  --fault RULE              inject a failure (repeatable)\n"
           "  --thread-stack-min KIB    smallest host thread stack (default 256)\n"
           "  --log off|error|warn|info|debug  host log level (default warn)\n"
           "  --log-file FILE           host log file\n"
           "  --window                  show the two screens in a window (default when a display is\n"
           "                            available and neither --frames nor --dump-frames is given)\n"
           "  --no-window, --headless   no window\n"
           "  --scale N                 window scale, 1-8 (default 2)\n"
           "  --help-keys               print the keys and controller buttons of the window\n"
           "  --help                    print this text\n";
}

} // namespace host
