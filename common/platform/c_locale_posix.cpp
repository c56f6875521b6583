/*
 * Applies one shared "C" locale object to the calling thread, or to a single strtod_l call,
 * without touching other threads.
 */
#include "common/platform/c_locale_posix.h"

#include <locale.h>

#include <cstdlib>

namespace {
locale_t CLocale() {
    // Made once and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
}  // namespace

PlatformCLocaleScope::PlatformCLocaleScope() : mPrevious(nullptr) {
    const locale_t c = CLocale();
    if (c != static_cast<locale_t>(0)) mPrevious = uselocale(c);
}

PlatformCLocaleScope::~PlatformCLocaleScope() {
    // Must run on the thread that constructed the scope, since uselocale affects only its caller.
    if (mPrevious != nullptr) uselocale(static_cast<locale_t>(mPrevious));
}

double PlatformStrtodC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }
