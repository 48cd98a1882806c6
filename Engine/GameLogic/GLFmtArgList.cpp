/*
 * Turns a C variable argument list into typed entries by walking the format text, whose
 * placeholders tell which type to pull next. Read looks the text up by handle and passes it to
 * ReadFor. Reading stops at kMaxArgs entries or the end of the text.
 */
#include "Engine/GameLogic/GLFmtArgList.h"

#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Hud/HUDTxtMgrBC.h"

void GLFmtArgList::Read(StringHandle handle, unsigned subString, bool narrowArgs, va_list args)
{
    ReadFor(HUDTxtMgrBC::GetLocalizedString(handle, subString), narrowArgs, args);
}

void GLFmtArgList::ReadFor(const char16_t* format, bool narrowArgs, va_list args)
{
    using namespace HUDTxtChars;
    muiCount = 0;
    if (format == nullptr)
        return;
    va_list list;
    // Reading from a copy leaves the caller's list where it was.
    va_copy(list, args);
    for (unsigned i = 0; format[i] != 0 && muiCount < kMaxArgs;) {
        const char16_t c = format[i++];
        if (!IsPlaceholder(c))
            continue;
        // Skips the parameter so it is not taken for a placeholder; the zero test keeps i from
        // passing the terminator.
        if (TakesParameter(c) && format[i] != 0)
            ++i;
        HudFmtArg& arg = maArgs[muiCount++];
        switch (c) {
        case kPlaceString:
            if (narrowArgs)
                arg = HudFmtArg(va_arg(list, const char*));
            else
                arg = HudFmtArg(va_arg(list, const char16_t*));
            break;
        case kPlaceNarrowString:
            arg = HudFmtArg(va_arg(list, const char*));
            break;
        case kPlaceFloat:
        case kPlaceFloatWidth:
        case kPlaceZeroFloat:
            // A float passed through variable arguments arrives as a double.
            arg = HudFmtArg(va_arg(list, double));
            break;
        case kPlaceStringHandle:
            arg = HudFmtArg(va_arg(list, unsigned));
            break;
        default:
            arg = HudFmtArg(va_arg(list, int));
            break;
        }
    }
    va_end(list);
}
