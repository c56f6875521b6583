/*
 * Loads libcurl at run time into a table of function pointers and runs blocking HTTP requests
 * through it. InitSysLibCURL must succeed first; the module pointer it publishes is the ready flag
 * the other entry points test. One-shot GET and POST make and free a handle within the call, while
 * OpenHttpFile sends a HEAD and keeps its handle, with URL and size, in tagHTTPFILEINFO for later
 * body reads. Those reads set range, callbacks and time limit anew on that one handle, so two
 * threads must not use the same info at once. Their body bytes pass through TakeBody, which judges
 * the answer before the first byte reaches the caller's buffer or callback.
 */
#include "common/comm/HttpAccess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/base/DbgOutput.h"
#include "common/base/HexString.h"
#include "common/base/MSTime.h"
#include "common/comm/http_access_internal.h"
#include "common/comm/http_answer_internal.h"
#include "common/platform/curl_library.h"

namespace {

std::mutex gCurlMutex;  // serialises load and unload
// Written under gCurlMutex but read without it: readers rely on having seen gCurlModule set, which
// happens after the table is complete. Transfers must have ended and handles been released before
// the table is cleared again.
tagCURLFUNCTIONS gCurl{};
std::atomic<void*> gCurlModule{nullptr};

constexpr long kConnectTimeoutMs = 10000;
// Total time allowed for the HEAD and for a command. Body reads set the option to 0 instead, since
// a long body may rightly take longer.
constexpr long kRequestTimeoutMs = 10000;
constexpr uint64_t kCommandTimeoutMs = 30000;

bool CurlReady() {
    // The acquire load pairs with the release store in InitSysLibCURL, so a thread that sees the
    // module also sees the filled gCurl.
    if (gCurlModule.load(std::memory_order_acquire) != nullptr) return true;
    DbgOutputA(DBG_LEVEL_WARNING, "MUST Init LibCURL first!\r\n");
    return false;
}

// Typed option setters: curl_easy_setopt takes varargs, so each value goes through the type
// libcurl reads for that option.
void SetLong(CURL* curl, CURLoption option, long value) { gCurl.curl_easy_setopt(curl, option, value); }
void SetOffset(CURL* curl, CURLoption option, curl_off_t value) {
    gCurl.curl_easy_setopt(curl, option, value);
}
void SetText(CURL* curl, CURLoption option, const char* value) {
    gCurl.curl_easy_setopt(curl, option, value);
}
void SetPointer(CURL* curl, CURLoption option, void* value) { gCurl.curl_easy_setopt(curl, option, value); }
void SetWriteFunction(CURL* curl, curl_write_callback function) {
    gCurl.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, function);
}
void SetProgressFunction(CURL* curl, curl_xferinfo_callback function, void* data) {
    gCurl.curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, function);
    gCurl.curl_easy_setopt(curl, CURLOPT_XFERINFODATA, data);
    // libcurl leaves progress reporting off by default; without this line the callback would not
    // be called and neither stop flags nor deadlines would work.
    SetLong(curl, CURLOPT_NOPROGRESS, 0L);
}

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

// Borrowed strings, filled by position, so a change of member order must be repeated where it is
// initialised. The strings must stay valid until the request ends because url is also used in
// traces.
struct tagHTTPCONNECTION {
    const char* url;
    const char* token;
    long authType;
    const char* user;
    const char* password;
    int useProxy;
    long proxyType;
    const char* proxy;
    const char* proxyUser;
    const char* proxyPassword;
};

// URL, token header, proxy and authentication; the header list (null without a token) is
// returned for the caller to free once the handle no longer uses it.
curl_slist* SetupRequest(CURL* curl, const tagHTTPCONNECTION& c) {
    SetText(curl, CURLOPT_URL, c.url);
    curl_slist* headers = nullptr;
    if (HasText(c.token)) {
        char line[1024];
        // 22 characters stand before the token and one after it, so with the terminator a token of
        // up to 1000 characters fits whole; a longer one is cut along with its closing brace.
        std::snprintf(line, sizeof(line), "Authorization:Bearer {%s}", c.token);
        headers = gCurl.curl_slist_append(headers, line);
        // A header name with nothing after the colon makes libcurl leave that header out, so a
        // POST with a token does not wait for a "100 Continue" before sending its body.
        // curl_slist_append copies its text, so the local line may go out of scope.
        headers = gCurl.curl_slist_append(headers, "Expect:");
        SetPointer(curl, CURLOPT_HTTPHEADER, headers);
    }
    if (c.useProxy != 0) {
        SetLong(curl, CURLOPT_PROXYTYPE, c.proxyType);
        SetText(curl, CURLOPT_PROXY, c.proxy);
        if (c.proxyUser != nullptr) SetText(curl, CURLOPT_PROXYUSERNAME, c.proxyUser);
        if (c.proxyPassword != nullptr) SetText(curl, CURLOPT_PROXYPASSWORD, c.proxyPassword);
    }
    // With authType 0 the user and password are ignored, even when given.
    if (c.authType != 0) {
        SetLong(curl, CURLOPT_HTTPAUTH, c.authType);
        if (c.user != nullptr) SetText(curl, CURLOPT_USERNAME, c.user);
        if (c.password != nullptr) SetText(curl, CURLOPT_PASSWORD, c.password);
    }
    return headers;
}

long ResponseCode(CURL* curl) {
    long status = 0;
    // A failed query counts as 200, so by itself it does not turn a finished transfer into an
    // error.
    if (gCurl.curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 200;
    return status;
}

uint32_t ElapsedMs(uint64_t since) {
    // The subtraction is taken modulo 2^32, so it stays right when the low 32 bits of the clock
    // wrap: from 4294967000 to 204 gives 500 ms.
    return static_cast<uint32_t>(MS_GetTime() - static_cast<uint32_t>(since));
}

// The judgement of one body read's answer, made at its first body bytes.
struct tagHTTPBODYCHECK {
    CURL* curl = nullptr;  // null: a command, whose answer is taken as it comes
    const char* url = nullptr;
    // Start offset, whether a range was asked for, and the size announced at opening, with -1 for
    // unknown.
    tagHTTPASKED asked{0, 0, -1};
    // Filled by NoteHeader while the headers arrive, which is before the first body byte and so
    // before AcceptAnswer reads it.
    tagHTTPANSWER answer;
    int acceptedStatus = 0;  // 0: not judged yet; 1: the body may be taken; -1: refused
    int64_t bodyLimit = -1;  // the most body bytes the accepted answer may bring; -1: no limit
    // Bytes let through so far. TakeBody keeps this at or below bodyLimit when there is a limit.
    int64_t bodyBytes = 0;
};

// What the two built-in callbacks receive.
struct tagHTTPTRANSFER {
    CBaseBuffer* buffer = nullptr;
    // Non-zero lets the buffer grow with the body (commands); 0 fills the room of a fixed buffer
    // and then ends the transfer (ranged reads).
    int grow = 0;
    const int* stop = nullptr;  // the caller's flag, read atomically
    const std::atomic<int>* stopFlag = nullptr;
    uint64_t startTime = 0;
    uint64_t lastRecvTime = 0;
    // Deadline enforced by curl_progress_func, counted from startTime; 0 means none.
    uint64_t timeoutMs = 0;
    tagHTTPBODYCHECK check;
    // Set when the deadline ended the transfer. libcurl reports the same code for a stop request,
    // so the code alone cannot tell the two apart.
    int timeoutFired = 0;
};

// Callers supply the flag either as a plain int or as a std::atomic, so both forms are looked at.
// Commands set neither and can be ended by time limits but not by a flag.
bool StopRequested(const tagHTTPTRANSFER* t) {
    if (t->stop != nullptr && __atomic_load_n(t->stop, __ATOMIC_ACQUIRE) != 0) return true;
    return t->stopFlag != nullptr && t->stopFlag->load() != 0;
}

// libcurl hands over one header line per call and fails the transfer if the returned count differs
// from the one offered. As redirects are followed, lines of the redirecting answers arrive here
// too, ahead of the final answer's.
size_t NoteHeader(char* data, size_t size, size_t count, void* context) {
    NoteHttpAnswerHeader(static_cast<tagHTTPANSWER*>(context), data, size * count);
    return size * count;
}

// A body that is not the asked bytes of the opened resource (an error page, a range the server
// shifted or ignored, a length other than the HEAD's) must not reach the caller. 1 when the
// answer's body is, -1 when not (traced with the url).
int AcceptAnswer(tagHTTPBODYCHECK* c) {
    const long status = ResponseCode(c->curl);
    // Stricter than OpenHttpFile, which refuses from 400 up: a body read needs a 2xx status, so a
    // 304 or a 404 page is refused here.
    if (status < 200 || status >= 300) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> response: %ld\r\n", c->url, status);
        return -1;
    }
    // CheckHttpAnswer returns the reason for a refusal, or null when the answer fits the request,
    // and sets the body limit that TakeBody then applies.
    if (const char* why = CheckHttpAnswer(status, c->answer, c->asked, &c->bodyLimit)) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> answer %ld refused: %s\r\n", c->url, status, why);
        return -1;
    }
    return 1;
}

// Judges the answer at its first body bytes and counts them against what it announced: how many
// of the n offered bytes may be taken. Fewer than n refuse the answer for the rest of the
// transfer; the bytes up to its announced end still count, so that a reader sees the body reach
// that end and then fail.
size_t TakeBody(tagHTTPBODYCHECK* c, size_t n) {
    if (c->acceptedStatus == 0) c->acceptedStatus = AcceptAnswer(c);
    if (c->acceptedStatus < 0) return 0;
    size_t allowed = n;
    // A body that ends exactly at the limit passes. With a limit of 100, 90 bytes counted and 20
    // offered, 10 are allowed and the status turns to -1, so a further call gets 0. The difference
    // cannot go negative because the count stays within the limit.
    if (c->bodyLimit >= 0 && c->bodyBytes + static_cast<int64_t>(n) > c->bodyLimit) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> answer refused: a body longer than %lld bytes\r\n", c->url,
                   static_cast<long long>(c->bodyLimit));
        c->acceptedStatus = -1;
        allowed = static_cast<size_t>(c->bodyLimit - c->bodyBytes);
    }
    c->bodyBytes += static_cast<int64_t>(allowed);
    return allowed;
}

// A body read on the opened resource's handle: its answer's headers are noted for the check.
void StartBodyCheck(tagHTTPBODYCHECK* c, tagHTTPFILEINFO* info, uint64_t offset, int ranged) {
    c->curl = static_cast<CURL*>(info->handle);
    c->url = info->url.GetString();
    // sizeKnown keeps an empty resource (size 0) apart from one without an announced length (-1);
    // fileSize is 0 for both.
    c->asked = tagHTTPASKED{offset, ranged, info->sizeKnown != 0 ? info->fileSize : -1};
    gCurl.curl_easy_setopt(c->curl, CURLOPT_HEADERFUNCTION, NoteHeader);
    // The handle keeps this pointer into the caller's stack frame after the read returns. Each
    // read must therefore set its own header and write targets before it performs the transfer.
    SetPointer(c->curl, CURLOPT_HEADERDATA, &c->answer);
}

// Returning a count other than size * count makes libcurl end the transfer with a write error; the
// refusals below rely on that.
size_t curl_write_cbuffer_func(char* data, size_t size, size_t count, void* context) {
    size_t n = size * count;
    tagHTTPTRANSFER* t = static_cast<tagHTTPTRANSFER*>(context);
    if (t == nullptr) return n;
    t->lastRecvTime = MS_GetTime();
    // Commands leave check.curl null and skip the judgement, so the text of an error page still
    // lands in the response buffer.
    if (t->check.curl != nullptr) {
        // Placing the allowed part and then ending the transfer reads the same as a full buffer.
        const size_t allowed = TakeBody(&t->check, n);
        if (allowed == 0) return 0;
        n = allowed;
    }
    if (t->buffer == nullptr) return n;
    if (t->grow != 0) {
        const uint64_t held = t->buffer->GetAvailSize();
        t->buffer->AppendBuffer(data, static_cast<uint32_t>(n));
        // The growth of the available size shows whether the append succeeded; a shortfall means
        // the bytes were not stored.
        if (t->buffer->GetAvailSize() == held + n) return n;
        // Bytes the buffer could not take end the transfer as failed, not as a shorter body.
        DbgOutputA(DBG_LEVEL_ERROR, "%s: no memory for %llu bytes of body\r\n", "curl_write_cbuffer_func",
                   static_cast<unsigned long long>(held + n));
        return 0;
    }
    const uint32_t room = t->buffer->GetBufSize() - t->buffer->GetAvailSize();
    // With 100 bytes of room and 300 offered, 100 are stored and 100 is returned, which stops
    // libcurl. This is how a server that sends more than the requested length is cut off; ReadBody
    // still counts the stored bytes.
    const size_t taken = std::min<size_t>(n, room);
    t->buffer->AppendBuffer(data, static_cast<uint32_t>(taken));
    if (taken < n) {
        DbgOutputA(
            DBG_LEVEL_INFO, "%s: recv data len %lu, write data len %lu, buffer left=%lu, need stop=%s\r\n",
            "curl_write_cbuffer_func", static_cast<unsigned long>(n), static_cast<unsigned long>(taken),
            static_cast<unsigned long>(room - taken), StopRequested(t) ? "TRUE" : "FALSE");
    }
    return taken;
}

// libcurl calls this during the transfer and also while no data flows, so a stalled connection can
// still be stopped or timed out. A non-zero result aborts the transfer.
int curl_progress_func(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    tagHTTPTRANSFER* t = static_cast<tagHTTPTRANSFER*>(context);
    if (t == nullptr) return 0;
    // Tested before the deadline, so a requested stop is not reported as a timeout.
    if (StopRequested(t)) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: stop transfer....\r\n", "curl_progress_func");
        return 1;
    }
    if (t->timeoutMs == 0) return 0;
    if (ElapsedMs(t->startTime) > t->timeoutMs) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: transer timeout, startTime is %lld, last recv time is %lld....\r\n",
                   "curl_progress_func", static_cast<long long>(t->startTime),
                   static_cast<long long>(t->lastRecvTime));
        t->timeoutFired = 1;
        return 1;
    }
    return 0;
}

struct tagHTTPCALLBACKDATA {
    IHttpDataCallback* callback = nullptr;
    uint64_t userData = 0;
    tagHTTPBODYCHECK check;
};

// Streamed counterpart of curl_write_cbuffer_func. StartBodyCheck has always set check.curl on
// this path, so the judgement is made without testing for it. A null callback discards the
// accepted bytes.
size_t CallbackWriteAdapter(char* data, size_t size, size_t count, void* context) {
    const size_t n = size * count;
    tagHTTPCALLBACKDATA* d = static_cast<tagHTTPCALLBACKDATA*>(context);
    if (d == nullptr) return n;
    // Fewer bytes than offered end the transfer.
    const size_t allowed = TakeBody(&d->check, n);
    if (allowed == 0) return 0;
    const size_t taken = d->callback == nullptr ? allowed
                                                : d->callback->OnHttpDataRecvCallback(
                                                      reinterpret_cast<const unsigned char*>(data),
                                                      static_cast<uint32_t>(allowed), d->userData);
    // When the body overruns its limit the callback has received the allowed part, but 0 is
    // returned whatever it answered, because a result that happened to equal n would let the
    // transfer go on. Otherwise the callback's own count decides.
    return allowed < n ? 0 : taken;
}

// Applies no deadline of its own: once connected, a streamed read runs until the body ends, the
// connection fails or the callback asks to stop.
int CallbackProgressAdapter(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    tagHTTPCALLBACKDATA* d = static_cast<tagHTTPCALLBACKDATA*>(context);
    if (d == nullptr || d->callback == nullptr) return 0;
    return d->callback->OnHttpDataProgressCallback(d->userData);
}

void TraceVersion(const char* text) { DbgOutputA(DBG_LEVEL_INFO, "curl_version = (%s)\r\n", text); }

// GET or POST on a handle of its own; request null for a GET.
int PerformCommand(const tagHTTPCONNECTION& c, CBaseBuffer* request, CBaseBuffer* response) {
    if (!CurlReady()) return 0;
    if (!HasText(c.url) || response == nullptr) return 0;
    const bool post = request != nullptr;
    CURL* curl = gCurl.curl_easy_init();
    if (curl == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, post ? "curl_easy_init failed\r\n" : "gfnCurlEasyInit failed\r\n");
        return 0;
    }
    curl_slist* headers = SetupRequest(curl, c);
    if (post) SetLong(curl, CURLOPT_POST, 1L);
    SetLong(curl, CURLOPT_FOLLOWLOCATION, 1L);
    SetText(curl, CURLOPT_USERAGENT, "TEST-0001");
    SetLong(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    SetLong(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // Without this libcurl may use signals to time out name lookups, which does not suit a process
    // with several threads.
    SetLong(curl, CURLOPT_NOSIGNAL, 1L);
    if (post) {
        // Without a body of its own, libcurl would read the process's standard input.
        const uint32_t length = request->GetAvailSize();
        // libcurl does not copy POSTFIELDS, unlike its other string options, so the request buffer
        // must stay unchanged until the transfer has ended. The explicit size below lets the body
        // contain zero bytes.
        SetText(curl, CURLOPT_POSTFIELDS,
                length > 0 ? reinterpret_cast<const char*>(request->GetBuffer()) : "");
        SetLong(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
    }
    tagHTTPTRANSFER transfer;
    transfer.buffer = response;
    transfer.grow = 1;
    transfer.startTime = MS_GetTime();
    transfer.timeoutMs = kCommandTimeoutMs;
    SetWriteFunction(curl, curl_write_cbuffer_func);
    SetPointer(curl, CURLOPT_WRITEDATA, &transfer);
    SetProgressFunction(curl, curl_progress_func, &transfer);
    SetLong(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    SetLong(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    const CURLcode code = gCurl.curl_easy_perform(curl);
    int result = 0;
    if (code != CURLE_OK) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> open failed: %s\r\n", c.url, gCurl.curl_easy_strerror(code));
    } else {
        const long status = ResponseCode(curl);
        // Reaching this point means the exchange itself worked; the status decides whether it
        // counts as success. Redirects have been followed by then, so this is the last answer's
        // status.
        if (status >= 400) {
            DbgOutputA(DBG_LEVEL_INFO, "<%s> response: %ld\r\n", c.url, status);
        } else {
            result = 1;
        }
    }
    // The handle goes first because it refers to the header list until it is cleaned up. A null
    // list, as left without a token, is fine for curl_slist_free_all.
    gCurl.curl_easy_cleanup(curl);
    gCurl.curl_slist_free_all(headers);
    return result;
}

// Binds the caller's memory as a fixed buffer, asks for the exact byte range and returns how many
// bytes were stored. A connection lost midway yields a short count rather than 0, so callers must
// compare the result with length.
uint32_t ReadBody(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length, uint64_t timeoutMs,
                  const int* stop, const std::atomic<int>* stopFlag, int* timedOut) {
    if (timedOut != nullptr) *timedOut = 0;
    if (!CurlReady()) return 0;
    if (info == nullptr || info->handle == nullptr || buffer == nullptr || length == 0) return 0;
    CURL* curl = static_cast<CURL*>(info->handle);
    CBaseBuffer target;
    target.BindBuffer(buffer, length);
    // With no bytes marked as available, the whole length counts as room in
    // curl_write_cbuffer_func.
    target.SetAvailSize(0);
    tagHTTPTRANSFER transfer;
    transfer.buffer = &target;
    transfer.stop = stop;
    transfer.stopFlag = stopFlag;
    transfer.startTime = MS_GetTime();
    transfer.timeoutMs = timeoutMs;
    StartBodyCheck(&transfer.check, info, offset, 1);
    char range[64];
    // HTTP ranges include their last byte: offset 4096 with length 4096 gives "4096-8191". The
    // test for length 0 above keeps the end from falling before the start.
    std::snprintf(range, sizeof(range), "%llu-%llu", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset + length - 1));
    // Clears the resume offset that an earlier ReadHttpBodyStream may have left on the handle, as
    // it would compete with the range set next.
    SetOffset(curl, CURLOPT_RESUME_FROM_LARGE, 0);
    SetText(curl, CURLOPT_RANGE, range);
    SetWriteFunction(curl, curl_write_cbuffer_func);
    SetPointer(curl, CURLOPT_WRITEDATA, &transfer);
    // Lifts the total limit left by OpenHttpFile; from here timeoutMs governs, through
    // curl_progress_func.
    SetLong(curl, CURLOPT_TIMEOUT_MS, 0L);
    SetProgressFunction(curl, curl_progress_func, &transfer);
    const CURLcode code = gCurl.curl_easy_perform(curl);
    const uint32_t placed = target.GetAvailSize();
    if (code != CURLE_OK) {
        DbgOutputA(DBG_LEVEL_INFO, "readfile failed, read count=%ld: %s\r\n", static_cast<long>(placed),
                   gCurl.curl_easy_strerror(code));
        // Two sources count as a timeout: libcurl's own, such as the connect limit, and the
        // deadline noted by the progress callback.
        if (timedOut != nullptr && (code == CURLE_OPERATION_TIMEDOUT || transfer.timeoutFired != 0))
            *timedOut = 1;
    }
    // The bound buffer is the caller's memory: only unbind it.
    target.BindBuffer(nullptr, 0);
    // The transfer code is not consulted, since a full buffer also ends as a write error. A
    // refused answer gives 0, even if an overlong body had already put bytes into the buffer.
    return transfer.check.acceptedStatus == 1 ? placed : 0;
}

}  // namespace

IHttpDataCallback::~IHttpDataCallback() = default;

// Loading is not counted: repeated calls return 1 without further effect, and a single
// DeInitSysLibCURL undoes them all.
int InitSysLibCURL() {
    std::lock_guard<std::mutex> lock(gCurlMutex);
    if (gCurlModule.load() != nullptr) return 1;
    const char* missing = nullptr;
    void* module = PlatformCurlLoad(&gCurl, &missing, TraceVersion);
    if (module == nullptr) {
        if (missing != nullptr) DbgOutputA(DBG_LEVEL_ERROR, "get function %s failed\r\n", missing);
        // A failed load may have filled part of the table, so it is emptied before the next
        // attempt.
        gCurl = tagCURLFUNCTIONS{};
        return 0;
    }
    gCurl.curl_global_init(CURL_GLOBAL_ALL);
    // Stored last: once the module is visible, other threads call through gCurl without the lock,
    // so the table and libcurl's global state must be ready.
    gCurlModule.store(module, std::memory_order_release);
    return 1;
}

void DeInitSysLibCURL() {
    std::lock_guard<std::mutex> lock(gCurlMutex);
    // Taking the pointer out first makes new calls fail in CurlReady before the library goes away.
    // It does not wait for running transfers; callers must have finished those and closed their
    // handles.
    void* module = gCurlModule.exchange(nullptr);
    if (module == nullptr) return;
    if (gCurl.curl_global_cleanup != nullptr) gCurl.curl_global_cleanup();
    PlatformCurlUnload(module);
    gCurl = tagCURLFUNCTIONS{};
}

void ReleaseHttpFileInfo(tagHTTPFILEINFO* info) {
    if (info == nullptr) return;
    // Once the library is unloaded its free functions cannot be called, so the pointers are just
    // dropped.
    if (gCurlModule.load() != nullptr) {
        if (info->handle != nullptr) gCurl.curl_easy_cleanup(static_cast<CURL*>(info->handle));
        if (info->headers != nullptr) gCurl.curl_slist_free_all(static_cast<curl_slist*>(info->headers));
    }
    info->handle = nullptr;
    info->headers = nullptr;
    info->url.Set("");
    info->fileSize = 0;
    info->sizeKnown = 0;
}

// Whatever info already holds is released on the way, so handle and headers must be null or valid
// on entry. A failed request also drops the previous resource and leaves just the new url, whereas
// a missing library or a failed curl_easy_init leaves info untouched.
int OpenHttpFile(tagHTTPFILEINFO* info, const char* url, const char* token, long authType, const char* user,
                 const char* password, int useProxy, long proxyType, const char* proxy, const char* proxyUser,
                 const char* proxyPassword) {
    if (!CurlReady() || info == nullptr) return 0;
    CURL* curl = gCurl.curl_easy_init();
    if (curl == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "gfnCurlEasyInit failed\r\n");
        return 0;
    }
    // A null url becomes an empty string because it is also printed in the traces and stored in
    // info.
    const tagHTTPCONNECTION c{url != nullptr ? url : "",
                              token,
                              authType,
                              user,
                              password,
                              useProxy,
                              proxyType,
                              proxy,
                              proxyUser,
                              proxyPassword};
    curl_slist* headers = SetupRequest(curl, c);
    SetLong(curl, CURLOPT_FOLLOWLOCATION, 1L);
    SetLong(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    SetLong(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    SetLong(curl, CURLOPT_NOSIGNAL, 1L);
    // Asks for headers alone, so the size is learnt without fetching the body.
    SetLong(curl, CURLOPT_NOBODY, 1L);
    SetLong(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    SetLong(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    const CURLcode code = gCurl.curl_easy_perform(curl);
    int result = 0;
    // libcurl also reports -1 when the server announces no length; that is not an error and the
    // open still succeeds.
    curl_off_t length = -1;
    if (code != CURLE_OK) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> open failed: %s\r\n", c.url, gCurl.curl_easy_strerror(code));
    } else if (const long status = ResponseCode(curl); status >= 400) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> response: %ld\r\n", c.url, status);
    } else if (const CURLcode info_code =
                   gCurl.curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
               info_code != CURLE_OK) {
        DbgOutputA(DBG_LEVEL_INFO, "GetFileSize failed: %s\r\n", gCurl.curl_easy_strerror(info_code));
    } else {
        result = 1;
    }
    ReleaseHttpFileInfo(info);
    // Copied after the release, which empties info->url, so the url argument must not point into
    // that string.
    info->url.Set(c.url);
    if (result == 1) {
        // Body reads on the kept handle: a GET again, with keep-alive probes.
        SetLong(curl, CURLOPT_NOBODY, 0L);
        SetLong(curl, CURLOPT_HTTPGET, 1L);
        SetLong(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        SetLong(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
        SetLong(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        SetLong(curl, CURLOPT_TCP_KEEPIDLE, 120L);
        SetLong(curl, CURLOPT_TCP_KEEPINTVL, 60L);
        info->handle = curl;
        info->headers = headers;  // the handle still refers to it
        // A length of 5000 gives sizeKnown 1 and fileSize 5000, a length of 0 gives 1 and 0, and
        // an unknown length (-1) gives 0 and 0.
        info->sizeKnown = length >= 0 ? 1 : 0;
        info->fileSize = length > 0 ? static_cast<int64_t>(length) : 0;
    } else {
        gCurl.curl_easy_cleanup(curl);
        gCurl.curl_slist_free_all(headers);
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s: %lld\r\n", "OpenHttpFile", static_cast<long long>(info->fileSize));
    return result;
}

void CloseHttpFile(tagHTTPFILEINFO* info) {
    if (!CurlReady() || info == nullptr) return;
    ReleaseHttpFileInfo(info);
}

uint32_t ReadHttpBody(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length,
                      uint64_t timeoutMs, int* stop, int* timedOut) {
    return ReadBody(info, offset, buffer, length, timeoutMs, stop, nullptr, timedOut);
}

// Does not report a timeout: a short count may mean the deadline, a stop or a failed transfer.
uint32_t ReadHttpBodyUntil(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length,
                           uint64_t timeoutMs, const std::atomic<int>* stop) {
    return ReadBody(info, offset, buffer, length, timeoutMs, nullptr, stop, nullptr);
}

// Drops the result; a caller that must know whether the body arrived completely uses
// ReadHttpBodyStream.
void ReadHttpBodyWithCustomCallback(tagHTTPFILEINFO* info, uint64_t offset, IHttpDataCallback* callback,
                                    uint64_t userData) {
    ReadHttpBodyStream(info, offset, callback, userData);
}

// Returns 1 when the transfer finished without error and its answer was accepted. Bytes already
// given to the callback are not taken back on 0, so the receiver must treat them as incomplete.
int ReadHttpBodyStream(tagHTTPFILEINFO* info, uint64_t offset, IHttpDataCallback* callback,
                       uint64_t userData) {
    if (!CurlReady() || info == nullptr || info->handle == nullptr) return 0;
    CURL* curl = static_cast<CURL*>(info->handle);
    tagHTTPCALLBACKDATA data;
    data.callback = callback;
    data.userData = userData;
    // From 0 no Range header goes out: the whole body is asked for.
    StartBodyCheck(&data.check, info, offset, offset > 0 ? 1 : 0);
    // A range left by a ranged read would cut the stream short.
    SetText(curl, CURLOPT_RANGE, nullptr);
    // An offset above 0 asks for everything from there to the end; 0 also clears the offset of an
    // earlier stream.
    SetOffset(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    SetWriteFunction(curl, CallbackWriteAdapter);
    SetPointer(curl, CURLOPT_WRITEDATA, &data);
    SetLong(curl, CURLOPT_TIMEOUT_MS, 0L);
    SetProgressFunction(curl, CallbackProgressAdapter, &data);
    const CURLcode code = gCurl.curl_easy_perform(curl);
    // An abort by the progress callback is deliberate and not traced as a failure, yet it still
    // returns 0 below.
    if (code != CURLE_OK && code != CURLE_ABORTED_BY_CALLBACK) {
        DbgOutputA(DBG_LEVEL_INFO, "ReadHttpBodyWithCustomCallback failed, res=%ld: %s\r\n",
                   static_cast<long>(code), gCurl.curl_easy_strerror(code));
    }
    if (code != CURLE_OK) return 0;
    // An answer without body bytes was never judged.
    if (data.check.acceptedStatus == 0) data.check.acceptedStatus = AcceptAnswer(&data.check);
    return data.check.acceptedStatus == 1 ? 1 : 0;
}

// Takes the easy handle itself, as kept in tagHTTPFILEINFO, and gives libcurl's average for its
// latest transfer in bytes per second. 0.0 also stands for a failed query.
double GetHttpDownloadSpeedBPS(void* handle) {
    if (!CurlReady() || handle == nullptr) return 0.0;
    curl_off_t speed = 0;
    if (gCurl.curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_SPEED_DOWNLOAD_T, &speed) != CURLE_OK)
        return 0.0;
    return static_cast<double>(speed);
}

// Expects the digest as hexadecimal text, 32 digits for 16 bytes, fetched without token,
// authentication or explicit proxy.
int GetHttpFileMD5(const char* url, unsigned char out[16]) {
    if (!CurlReady()) return 0;
    CBaseBuffer body;
    if (PerformHttpGetCommand(url, nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, &body) == 0)
        return 0;
    // Decoded apart from out: a short or long body must not fill part of it.
    CBaseBuffer digest;
    HexStringToBufferA(reinterpret_cast<const char*>(body.GetBuffer()), static_cast<int>(body.GetAvailSize()),
                       &digest);
    if (digest.GetAvailSize() != 16 || out == nullptr) return 0;
    std::memcpy(out, digest.GetBuffer(), 16);
    return 1;
}

int PerformHttpGetCommand(const char* url, const char* token, long authType, const char* user,
                          const char* password, int useProxy, long proxyType, const char* proxy,
                          const char* proxyUser, const char* proxyPassword, CBaseBuffer* response) {
    const tagHTTPCONNECTION c{url,      token,     authType, user,      password,
                              useProxy, proxyType, proxy,    proxyUser, proxyPassword};
    return PerformCommand(c, nullptr, response);
}

int PerformHttpPostCommand(const char* url, const char* token, long authType, const char* user,
                           const char* password, int useProxy, long proxyType, const char* proxy,
                           const char* proxyUser, const char* proxyPassword, CBaseBuffer* request,
                           CBaseBuffer* response) {
    // PerformCommand takes a null request to mean GET, so a POST without a request buffer is
    // turned away here instead of going out as a GET.
    if (request == nullptr) {
        CurlReady();  // the library check comes first, with its warning
        return 0;
    }
    const tagHTTPCONNECTION c{url,      token,     authType, user,      password,
                              useProxy, proxyType, proxy,    proxyUser, proxyPassword};
    return PerformCommand(c, request, response);
}
