#pragma once
// Plays an animated GIF held in memory: each DecNextFrame composes the next frame onto a
// 32-bit canvas of the logical screen (previous frame's disposal, transparency), and after the
// last frame the data is reopened so the animation loops. giflib parses and decompresses.
#include "common/platform/zolt_common_export.h"

struct GifFileType;

// The user data giflib's input function reads from: the decoder's private copy of the bytes.
struct tagGIFREADBUFFER {
    const unsigned char* data;
    int length;
    int position;
};

// giflib input function: copies min(count, length - position) bytes and advances the position.
ZOLT_COMMON_API int Gif_ReadFromMemory(GifFileType* gif, unsigned char* buffer, int count);

class ZOLT_COMMON_API CGifDecoder {
public:
    CGifDecoder();
    virtual ~CGifDecoder();
    CGifDecoder(const CGifDecoder&) = delete;
    CGifDecoder& operator=(const CGifDecoder&) = delete;

    // False for no data, a refused file, a screen of zero area or above 2^24 pixels, or short memory.
    bool LoadFromGifData(const unsigned char* data, int length);
    void Unload();
    bool IsLoad();
    int GetGifWidth();
    int GetGifHeight();
    int GetFrameCount();
    // The frame the next DecNextFrame draws.
    int GetCurFrameIndex();
    // Back to frame 0 without reopening; the next DecNextFrame clears the canvas.
    void ResetGifFrameIndex();
    // SWidth x SHeight pixels 0xFF << 24 | R << 16 | G << 8 | B (R and B exchanged with swap); owned
    // by the decoder, valid until the next load or unload.
    unsigned char* GetGifFrameBuffer();
    void DecNextFrame(bool swapRedBlue);
    int GetDelayTimeMS();

private:
    void Gif_Statistics();
    void Gif_DecFromImage(bool swapRedBlue);
    // Row lengths in pixels; nothing when a pointer is null.
    void Gif_DecCopyBuf(const unsigned char* source, int sourceRow, int sx, int sy, unsigned char* dest,
                        int destRow, int dx, int dy, int width, int height);
    void Gif_DecSetColor(int x, int y, int width, int height, unsigned value);
    bool Reopen();

    GifFileType* mpGifFile;
    tagGIFREADBUFFER mReadBuffer;
    int mFirstRecordPos;
    bool mHasTransparency;
    int mFrameCount;
    int mFrameIndex;
    unsigned char* mpCanvas;
    unsigned char* mpBackup;
    int mPrevDisposal;
    int mPrevLeft;
    int mPrevTop;
    int mPrevWidth;
    int mPrevHeight;
    int mDelayTimeMS;
};
