#pragma once
// HTTP and HTTPS access over libcurl loaded at run time ("libcurl.so.4"): opening a resource
// (size, a kept connection), ranged and streamed body reads, one-shot GET and POST into byte
// buffers, and a published MD5 digest. Until InitSysLibCURL succeeds every function refuses
// with "MUST Init LibCURL first!\r\n" and its neutral result.
//
// Kept as other peers expect it: a token travels as the literal header
// "Authorization:Bearer {<token>}" together with an empty "Expect:", and TLS peers and host
// names are not verified (opened resources, GET and POST alike).
//
// Connection parameters, in this order wherever they appear: url, token (null or "" for
// none), authType (CURLAUTH bits, 0 = none), user, password, useProxy, proxyType (a CURLPROXY
// value), proxy, proxyUser, proxyPassword.
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseStringA.h"
#include "common/platform/zolt_common_export.h"

struct tagHTTPFILEINFO {
    void* handle;  // the kept easy handle; null when not open
    CBaseStringA url;
    int64_t fileSize;  // the announced length, 0 when none
    int sizeKnown;     // 1 when a length was announced (an empty resource has one)
    void* headers;     // the token's header list, alive as long as the handle uses it
};

class ZOLT_COMMON_API IHttpDataCallback {
public:
    virtual ~IHttpDataCallback();
    // Takes body bytes; fewer than length ends the transfer.
    virtual uint32_t OnHttpDataRecvCallback(const unsigned char* data, uint32_t length,
                                            uint64_t userData) = 0;
    // On every progress tick; non-zero aborts the transfer.
    virtual int OnHttpDataProgressCallback(uint64_t userData) = 0;
};

// 1 when libcurl is (already or now) loaded with its 21 entry points bound; thread-safe.
ZOLT_COMMON_API int InitSysLibCURL();
ZOLT_COMMON_API void DeInitSysLibCURL();
// A HEAD request: 1 when the resource answered below 400 and its length could be read.
ZOLT_COMMON_API int OpenHttpFile(tagHTTPFILEINFO* info, const char* url, const char* token, long authType,
                                 const char* user, const char* password, int useProxy, long proxyType,
                                 const char* proxy, const char* proxyUser, const char* proxyPassword);
ZOLT_COMMON_API void CloseHttpFile(tagHTTPFILEINFO* info);
// The bytes of [offset, offset + length) placed in buffer. An answer that is not those bytes of
// the opened resource places nothing: an error, a 206 whose Content-Range starts elsewhere, the
// whole body for an offset above 0, a length other than the one the open announced. *stop (read
// atomically) aborts at the next progress tick; *timedOut is 1 when timeoutMs ran out.
ZOLT_COMMON_API uint32_t ReadHttpBody(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length,
                                      uint64_t timeoutMs, int* stop, int* timedOut);
// The body from offset to its end, handed to the callback (from 0 with no Range header). An
// answer that is not those bytes of the opened resource hands over nothing and ends the transfer:
// an error, a 206 to the request from 0 or one whose Content-Range starts elsewhere, the whole
// body for an offset above 0, a length other than the one the open announced; a body that runs
// past its announced length ends the transfer there.
ZOLT_COMMON_API void ReadHttpBodyWithCustomCallback(tagHTTPFILEINFO* info, uint64_t offset,
                                                    IHttpDataCallback* callback, uint64_t userData);
ZOLT_COMMON_API double GetHttpDownloadSpeedBPS(void* handle);
// 1 when the body decoded to exactly 16 bytes, which then fill out; out is untouched otherwise.
ZOLT_COMMON_API int GetHttpFileMD5(const char* url, unsigned char out[16]);
// The body is appended to response; 1 on a status below 400.
ZOLT_COMMON_API int PerformHttpGetCommand(const char* url, const char* token, long authType, const char* user,
                                          const char* password, int useProxy, long proxyType,
                                          const char* proxy, const char* proxyUser, const char* proxyPassword,
                                          CBaseBuffer* response);
// An empty request sends an empty body.
ZOLT_COMMON_API int PerformHttpPostCommand(const char* url, const char* token, long authType,
                                           const char* user, const char* password, int useProxy,
                                           long proxyType, const char* proxy, const char* proxyUser,
                                           const char* proxyPassword, CBaseBuffer* request,
                                           CBaseBuffer* response);
