// The text manager's formatting: localised strings fetched, their
// placeholders printed from a typed argument list, their tags replaced.
#include <cstdio>

#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Hud/HUDTxtMgrBC.h"

namespace {

using namespace HUDTxtChars;

// Scratch of the printer: a printed number, and a narrow string widened.
constexpr unsigned kNumberChars = 1024;
constexpr unsigned kWidenedChars = 1024;
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kWidthShift = 8;
constexpr char16_t kErrorText[] = u"ERROR";

// Writes characters into out while it has room below its limit.
class Sink {
public:
    // The limit leaves out the terminator: Terminate writes at index muiCount, which can equal the
    // limit, so out must hold limit + 1 units.
    Sink(char16_t* out, unsigned limit) : mpOut(out), muiLimit(limit) {}

    bool Full() const { return muiCount >= muiLimit; }
    unsigned Room() const { return muiLimit - muiCount; }
    unsigned Count() const { return muiCount; }
    void Put(char16_t c)
    {
        if (!Full())
            mpOut[muiCount++] = c;
    }
    // A string goes in whole or not at all.
    void PutWhole(const char16_t* text, unsigned length)
    {
        // With a limit of 10 and 7 characters written, a string of 4 is dropped, yet a later one
        // of 3 still goes in.
        if (length > Room())
            return;
        for (unsigned i = 0; i < length; ++i)
            mpOut[muiCount++] = text[i];
    }
    void PutNarrow(const char* text)
    {
        // The cast keeps a byte above 0x7F from being sign-extended where char is signed: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        for (; *text != 0 && !Full(); ++text)
            Put(static_cast<unsigned char>(*text));
    }
    void Terminate() { mpOut[muiCount] = 0; }

private:
    char16_t* mpOut;
    unsigned muiLimit;
    unsigned muiCount = 0;
};

unsigned WideLength(const char16_t* text)
{
    unsigned n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// A narrow string widened into out (at most kWidenedChars - 1 characters).
unsigned Widen(const char* text, char16_t* out)
{
    unsigned n = 0;
    // The + 1 keeps the last unit for the terminator, so a longer string is cut rather than
    // refused.
    while (n + 1 < kWidenedChars && text[n] != 0) {
        out[n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    out[n] = 0;
    return n;
}

// "%[0][width][.precision]d|f" for snprintf; a width or precision of 0 is left out.
void Directive(char* out, unsigned size, bool zero, unsigned width, unsigned precision, char letter)
{
    char widthText[16] = "";
    char precisionText[16] = "";
    if (width != 0)
        std::snprintf(widthText, sizeof widthText, "%u", width);
    if (precision != 0)
        std::snprintf(precisionText, sizeof precisionText, ".%u", precision);
    // Zero, width 5 and 'd' give "%05d"; width 6, precision 2 and 'f' give "%6.2f". A part left
    // out is an empty string here, so it adds nothing to the directive.
    std::snprintf(out, size, "%%%s%s%s%c", zero ? "0" : "", widthText, precisionText, letter);
}

bool IsIntegerPlaceholder(char16_t c)
{
    return c == kPlaceInt || c == kPlaceZeroInt || c == kPlaceWidthInt;
}

void PrintNumber(Sink& sink, char16_t placeholder, char16_t parameter, const HudFmtArg& arg, char* number)
{
    char directive[48];
    if (IsIntegerPlaceholder(placeholder)) {
        if (arg.meKind != HudFmtArg::kInteger)
            return;
        // An integer's width sits in the parameter's low byte, whereas a real keeps its precision
        // there and its width in the high byte: 0x0602 prints a real with "%6.2f".
        const unsigned width = placeholder == kPlaceInt ? 0 : parameter & kByteMask;
        Directive(directive, sizeof directive, placeholder == kPlaceZeroInt, width, 0, 'd');
        std::snprintf(number, kNumberChars, directive, static_cast<int>(arg.miInteger));
    } else {
        if (arg.meKind != HudFmtArg::kReal)
            return;
        double value = arg.mdReal;
        unsigned width = 0;
        unsigned precision = 0;
        if (placeholder == kPlaceFloat) {
            // The value is rounded to float precision before printing, so 16777217.0 prints as
            // 16777216.000000.
            value = static_cast<float>(value);
        } else {
            width = parameter >> kWidthShift;
            precision = parameter & kByteMask;
        }
        Directive(directive, sizeof directive, placeholder == kPlaceZeroFloat, width, precision, 'f');
        // The largest double has 309 digits before the point; with a sign, the point and the
        // highest precision of 255 it takes 566 characters, which fits in number.
        std::snprintf(number, kNumberChars, directive, value);
    }
    // Unlike a string argument, a number that does not fit is cut at the limit.
    sink.PutNarrow(number);
}

void PrintChar(Sink& sink, const HudFmtArg& arg, bool narrowArgs)
{
    if (arg.meKind != HudFmtArg::kInteger)
        return;
    // In narrow mode only the low byte counts, so a char that was sign-extended to -23 comes out
    // as 0xE9.
    const unsigned mask = narrowArgs ? kByteMask : 0xFFFF;
    const char16_t c = static_cast<char16_t>(arg.miInteger & mask);
    // A zero would end the text early for whoever reads it up to the terminator, so it becomes a
    // space, as does a code of the private range.
    sink.Put(c == 0 || (c >= kPrivateFirst && c <= kPrivateLast) ? kSpace : c);
}

void PrintStringArg(Sink& sink, const HudFmtArg& arg, char16_t* widened)
{
    if (arg.meKind == HudFmtArg::kWide) {
        const char16_t* text = arg.mpWide != nullptr ? arg.mpWide : kErrorText;
        sink.PutWhole(text, WideLength(text));
    } else if (arg.meKind == HudFmtArg::kNarrow) {
        // The scratch buffer is shared by all string arguments of one call; that works because the
        // sink copies it before the next argument is widened.
        const unsigned length = Widen(arg.mpNarrow != nullptr ? arg.mpNarrow : "ERROR", widened);
        sink.PutWhole(widened, length);
    }
}

} // namespace

// A placeholder without an argument left, or whose argument is of another
// kind, prints nothing; with noArgs none takes an argument.
unsigned HUDTxtMgrBC::locStringPrintf(char16_t* out, unsigned maxChars, const char16_t* format, bool narrowArgs,
                                      bool noArgs, HudFmtArgs& args, bool* usedArgs)
{
    if (out == nullptr)
        return 0;
    Sink sink(out, maxChars);
    if (format == nullptr) {
        sink.Terminate();
        return 0;
    }
    HUDTxtWork<char> number(kNumberChars);
    HUDTxtWork<char16_t> widened(kWidenedChars);
    if (number.Get() == nullptr || widened.Get() == nullptr) {
        sink.Terminate();
        return 0;
    }
    // Printing also stops when the sink is full. The placeholders behind that point take no
    // arguments, so args, passed by reference, stays where printing ended.
    for (unsigned i = 0; !sink.Full() && format[i] != 0;) {
        const char16_t c = format[i++];
        if (!IsPlaceholder(c)) {
            sink.Put(c);
            continue;
        }
        char16_t parameter = 0;
        // A format that ends right after its placeholder leaves the parameter 0, and i stays on
        // the terminator so that the loop ends.
        if (TakesParameter(c) && format[i] != 0)
            parameter = format[i++];
        // The argument is taken before its kind is looked at, so a mismatch prints nothing but
        // still uses up its argument, and the later placeholders stay in step.
        const HudFmtArg* arg = noArgs ? nullptr : args.Next();
        bool used = true;
        if (c == kPlaceStringHandle) {
            const char16_t* text =
                arg != nullptr && arg->meKind == HudFmtArg::kInteger
                    ? GetLocalizedString(static_cast<StringHandle>(arg->miInteger), 0)
                    : nullptr;
            if (text != nullptr)
                sink.PutWhole(text, WideLength(text));
            // Only an integer argument whose handle yields no text counts as not used; a missing
            // argument or one of another kind still counts.
            used = text != nullptr || arg == nullptr || arg->meKind != HudFmtArg::kInteger;
        } else if (arg == nullptr) {
            // Nothing to print.
        } else if (c == kPlaceChar) {
            PrintChar(sink, *arg, narrowArgs);
        } else if (c == kPlaceString || c == kPlaceNarrowString) {
            PrintStringArg(sink, *arg, widened.Get());
        } else {
            PrintNumber(sink, c, parameter, *arg, number.Get());
        }
        // The flag is only ever raised here, so the caller has to clear it first, as FormatTextID
        // does.
        if (used && usedArgs != nullptr)
            *usedArgs = true;
    }
    sink.Terminate();
    return sink.Count();
}

unsigned HUDTxtMgrBC::FormatTextID(char16_t* out, unsigned capacity, StringHandle handle, unsigned subString,
                                   bool narrowArgs, bool noArgs, HudFmtArgs args, bool* usedArgs)
{
    if (usedArgs != nullptr)
        *usedArgs = false;
    if (out == nullptr || capacity == 0)
        return 0;
    // From here on each early return leaves the caller an empty string.
    out[0] = 0;
    const char16_t* source = GetLocalizedString(handle, subString);
    if (source == nullptr)
        return 0;
    HUDTxtWork<char16_t> work(kFormatBufferChars);
    if (work.Get() == nullptr)
        return 0;
    // The terminator comes after up to kMaxFormattedChars characters, so kFormatBufferChars must
    // be larger than that by at least one.
    const unsigned printed = locStringPrintf(work.Get(), kMaxFormattedChars, source, narrowArgs, noArgs, args, usedArgs);
    if (printed == 0)
        return 0;
    return ReplaceTagInString(out, capacity, work.Get(), printed, usedArgs);
}

unsigned HUDTxtMgrBC::FormatStrings(char16_t* out, unsigned capacity, const char* format, va_list args)
{
    if (out == nullptr || capacity == 0)
        return 0;
    out[0] = 0;
    if (format == nullptr)
        return 0;
    HUDTxtWork<char> narrow(kMaxFormattedChars);
    HUDTxtWork<char16_t> wide(kFormatBufferChars);
    if (narrow.Get() == nullptr || wide.Get() == nullptr)
        return 0;
    va_list copy;
    // Printing from a copy leaves the caller's list unread.
    va_copy(copy, args);
    const int printed = std::vsnprintf(narrow.Get(), kMaxFormattedChars, format, copy);
    va_end(copy);
    // A negative result is a printing error and 0 is empty text; out is already an empty string
    // for both.
    if (printed <= 0)
        return 0;
    // When the text is cut, vsnprintf returns the length it would have had, so the length is
    // counted from the buffer instead of taken from printed.
    unsigned length = 0;
    for (; narrow.Get()[length] != 0; ++length)
        wide.Get()[length] = static_cast<unsigned char>(narrow.Get()[length]);
    wide.Get()[length] = 0;
    return ReplaceTagInString(out, capacity, wide.Get(), length, nullptr);
}
