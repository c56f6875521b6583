#include "dataprocess/parameter/RadarConfigNumbers_internal.h"

namespace {
locale_t CNumericLocale() {
    // Made once and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
}  // namespace

CRadarConfigCLocale::CRadarConfigCLocale() : mPrevious(static_cast<locale_t>(0)) {
    const locale_t c = CNumericLocale();
    if (c != static_cast<locale_t>(0)) mPrevious = uselocale(c);
}

CRadarConfigCLocale::~CRadarConfigCLocale() {
    if (mPrevious != static_cast<locale_t>(0)) uselocale(mPrevious);
}
