/*
 * Parses dotted IPv4 text by hand and resolves host names. ParseSocketAddrV4 does the reading:
 * IsValidSocketAddrV4 keeps just its verdict, and TakeFirstValid, the callback given to the
 * platform's resolver, uses that verdict on each address it is handed. A ResolveResult on
 * ResolveHostname's stack carries the answer back, so calls share no state here.
 */
#include "common/comm/SocketAddress.h"

#include <cstdio>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "common/comm/socket_address_internal.h"
#include "common/platform/host_resolve.h"

bool ParseSocketAddrV4(const char* text, unsigned char parts[4], bool* hasEmptyPart) {
    if (text == nullptr) return false;
    *hasEmptyPart = false;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        // The fourth part runs to the end, so a further dot there is not a digit.
        const char end = part < 3 ? '.' : '\0';
        unsigned value = 0;
        const char* start = p;
        for (; *p != end; ++p) {
            // An early end of the text fails here too, as the zero byte is no digit: "1.2" is
            // refused in its second part without reading on.
            if (*p < '0' || *p > '9') return false;
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 255) return false;  // saturates: no long part can wrap back into range
        }
        // Noted, not refused: "1..2.3" gives 1, 0, 2, 3 with the flag set, and the caller decides.
        if (p == start) *hasEmptyPart = true;
        // An empty first part has the value 0 as well, so ".1.2.3" ends here.
        if (part == 0 && value == 0) return false;
        parts[part] = static_cast<unsigned char>(value);
        if (part < 3) ++p;
    }
    // "1.2.3." has a trailing dot and no fourth part.
    return p[-1] != '.';
}

int IsValidSocketAddrV4(const char* text) {
    unsigned char parts[4];
    bool empty;
    return ParseSocketAddrV4(text, parts, &empty) ? 1 : 0;
}

namespace {
struct ResolveResult {
    char text[16];
    bool found;
};
}  // namespace

static bool TakeFirstValid(const unsigned char address[4], void* context) {
    auto* result = static_cast<ResolveResult*>(context);
    std::snprintf(result->text, sizeof(result->text), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    result->found = IsValidSocketAddrV4(result->text) != 0;
    return result->found;
}

int ResolveHostname(const char* host, CBaseStringA* ipOut) {
    if (host == nullptr) return 0;
    ResolveResult result{};
    if (!PlatformResolveHostV4(host, TakeFirstValid, &result) || !result.found) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "resolve hostname:%s, ip:%s\r\n", host, result.text);
    if (ipOut != nullptr) ipOut->Set(result.text);
    return 1;
}
