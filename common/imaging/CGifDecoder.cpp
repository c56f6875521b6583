/*
 * Turns GIF bytes into successive 32-bit canvases. Loading copies the bytes, lets giflib parse the
 * screen header, counts the images in one pass over the records and allocates a canvas plus a
 * backup of the same size. Each decode call then reads records up to the next image, undoes the
 * previous frame as its disposal asks, and paints the new one. The record walk here and giflib's
 * own parsing share one read position, so each helper must leave it exactly at a record or
 * sub-block boundary.
 */
#include "common/imaging/CGifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// 2^24 pixels, for example 4096 x 4096, take 64 MiB at 4 bytes each, and the canvas and the backup
// both need that much.
constexpr int64_t kMaxScreenPixels = int64_t{1} << 24;
constexpr int kDefaultDelayMS = 100;
// Record introducers of the GIF stream.
constexpr unsigned char kExtension = '!', kImage = ',', kTrailer = ';';

// Takes the byte from the same buffer and position that giflib reads through, so direct reads and
// giflib calls can alternate. A failure is recorded in gif->Error as giflib itself would do.
bool ReadByte(GifFileType* gif, unsigned char* out) {
    if (Gif_ReadFromMemory(gif, out, 1) == 1) return true;
    gif->Error = D_GIF_ERR_READ_FAILED;
    return false;
}

// One sub-block: its length byte, then that many bytes into block. Length 0 is the terminator.
bool ReadSubBlock(GifFileType* gif, unsigned char* block, int* length) {
    unsigned char size;
    if (!ReadByte(gif, &size)) return false;
    *length = size;
    if (size == 0) return true;
    if (Gif_ReadFromMemory(gif, block, size) != size) {
        gif->Error = D_GIF_ERR_READ_FAILED;
        return false;
    }
    return true;
}

// The rest of an extension after its code byte. control receives a graphic control block
// (packed, delay low, delay high, transparent index) when the first sub-block has 4 bytes.
bool ReadExtension(GifFileType* gif, bool* isControl, unsigned char control[4]) {
    unsigned char code;
    // A sub-block length is one byte, so at most 255 bytes arrive and the array cannot overflow.
    unsigned char block[256];
    int length = 0;
    *isControl = false;
    if (!ReadByte(gif, &code) || !ReadSubBlock(gif, block, &length)) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && length == 4) {
        *isControl = true;
        // Copied out at once because the loop below reuses block for the remaining sub-blocks.
        std::memcpy(control, block, 4);
    }
    // Whatever the first block was, the extension ends at its terminator.
    while (length != 0)
        if (!ReadSubBlock(gif, block, &length)) return false;
    return true;
}

// giflib keeps a SavedImage per image descriptor until the handle closes; the decoder reads the
// file over and over, so drop them at once (the next entry is indexed by ImageCount).
void DropSavedImages(GifFileType* gif) {
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
}

// Expects DGifGetImageDesc to have just succeeded, which leaves the position at the first data
// sub-block. Blocks are fetched without decompressing, and giflib hands back a null block at the
// terminator, so the next byte is a record introducer.
bool SkipImageData(GifFileType* gif) {
    GifByteType* block = nullptr;
    do {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    } while (block != nullptr);
    return true;
}

// Alpha is always 255, so a painted pixel differs from the 0 of a cleared canvas even when it is
// black. Red 0x11, green 0x22, blue 0x33 gives 0xFF112233, or 0xFF332211 with swap.
uint32_t CanvasPixel(const GifColorType& c, bool swap) {
    const uint32_t r = c.Red, g = c.Green, b = c.Blue;
    return 0xFF000000u | (swap ? b << 16 | g << 8 | r : r << 16 | g << 8 | b);
}

// The sums are made in 64 bits so they cannot overflow. Touching the edge is allowed: left 10 and
// width 90 fit a screen 100 wide. Painting relies on this check for both its canvas and its row
// buffer indices.
bool InsideScreen(const GifFileType* gif, int left, int top, int width, int height) {
    return left >= 0 && top >= 0 && width >= 0 && height >= 0 && int64_t{left} + width <= gif->SWidth &&
           int64_t{top} + height <= gif->SHeight;
}

}  // namespace

int Gif_ReadFromMemory(GifFileType* gif, unsigned char* buffer, int count) {
    if (gif == nullptr || gif->UserData == nullptr || buffer == nullptr || count <= 0) return 0;
    tagGIFREADBUFFER* in = static_cast<tagGIFREADBUFFER*>(gif->UserData);
    // With length 10, position 8 and count 5 this yields 2. The callers compare the result with
    // what they asked for, so a short read counts as failure.
    const int n = std::max(0, std::min(count, in->length - in->position));
    if (n > 0) std::memcpy(buffer, in->data + in->position, static_cast<size_t>(n));
    in->position += n;
    return n;
}

CGifDecoder::CGifDecoder()
    : mpGifFile(nullptr),
      mReadBuffer{nullptr, 0, 0},
      mFirstRecordPos(0),
      mHasTransparency(false),
      mFrameCount(0),
      mFrameIndex(0),
      mpCanvas(nullptr),
      mpBackup(nullptr),
      mPrevDisposal(0),
      mPrevLeft(0),
      mPrevTop(0),
      mPrevWidth(0),
      mPrevHeight(0),
      mDelayTimeMS(kDefaultDelayMS) {}

CGifDecoder::~CGifDecoder() { Unload(); }

bool CGifDecoder::LoadFromGifData(const unsigned char* data, int length) {
    Unload();
    if (data == nullptr || length <= 0) return false;
    // The decoder rereads the bytes on every loop of the animation, so it keeps its own copy and
    // the caller may release data after this call.
    unsigned char* copy = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (copy == nullptr) return false;
    std::memcpy(copy, data, static_cast<size_t>(length));
    mReadBuffer = {copy, length, 0};
    int error = 0;
    // giflib keeps the address of mReadBuffer as its user data, so the handle is tied to this
    // object. The buffer must be filled before this call, which already reads the header through
    // it.
    mpGifFile = DGifOpen(&mReadBuffer, Gif_ReadFromMemory, &error);
    if (mpGifFile == nullptr) {
        Unload();
        return false;
    }
    // A canvas is allocated and cleared per screen: refuse screens no picture needs.
    const int64_t pixels = int64_t{mpGifFile->SWidth} * mpGifFile->SHeight;
    if (mpGifFile->SWidth <= 0 || mpGifFile->SHeight <= 0 || pixels > kMaxScreenPixels) {
        Unload();
        return false;
    }
    // DGifOpen has consumed the screen descriptor and any global colour map, so this is the first
    // record, where ResetGifFrameIndex returns to.
    mFirstRecordPos = mReadBuffer.position;
    Gif_Statistics();
    mFrameIndex = 0;
    mpCanvas = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(pixels), 4));
    mpBackup = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(pixels), 4));
    if (mpCanvas == nullptr || mpBackup == nullptr) {
        Unload();
        return false;
    }
    mPrevDisposal = mPrevLeft = mPrevTop = mPrevWidth = mPrevHeight = 0;
    mDelayTimeMS = kDefaultDelayMS;
    return true;
}

// Also cleans up after a load that stopped halfway: delete[] and free accept null, and each field
// returns to its constructed state, so calling it repeatedly is harmless.
void CGifDecoder::Unload() {
    if (mpGifFile != nullptr) {
        int error = 0;
        DGifCloseFile(mpGifFile, &error);
    }
    delete[] mReadBuffer.data;
    std::free(mpCanvas);
    std::free(mpBackup);
    mpGifFile = nullptr;
    mReadBuffer = {nullptr, 0, 0};
    mFirstRecordPos = 0;
    mHasTransparency = false;
    mFrameCount = mFrameIndex = 0;
    mpCanvas = mpBackup = nullptr;
    mPrevDisposal = mPrevLeft = mPrevTop = mPrevWidth = mPrevHeight = 0;
    mDelayTimeMS = kDefaultDelayMS;
}

bool CGifDecoder::IsLoad() { return mpGifFile != nullptr; }

int CGifDecoder::GetGifWidth() { return mpGifFile != nullptr ? mpGifFile->SWidth : 0; }

int CGifDecoder::GetGifHeight() { return mpGifFile != nullptr ? mpGifFile->SHeight : 0; }

int CGifDecoder::GetFrameCount() { return mFrameCount; }

int CGifDecoder::GetCurFrameIndex() { return mFrameIndex; }

// Moving the position is enough to restart, because giflib sets up its decompressor afresh at each
// image descriptor.
void CGifDecoder::ResetGifFrameIndex() {
    mReadBuffer.position = mFirstRecordPos;
    mFrameIndex = 0;
}

unsigned char* CGifDecoder::GetGifFrameBuffer() { return mpCanvas; }

int CGifDecoder::GetDelayTimeMS() { return mDelayTimeMS; }

// Walks the whole stream once to count images and to learn whether a graphic control block
// declares a transparent index, then puts the position back. Running out of bytes before the
// trailer, or meeting an unknown introducer, leaves the count at 0, and LoadFromGifData does not
// treat that as an error.
void CGifDecoder::Gif_Statistics() {
    GifFileType* gif = mpGifFile;
    mFrameCount = 0;
    mHasTransparency = false;
    const int start = mReadBuffer.position;
    for (;;) {
        unsigned char type;
        if (!ReadByte(gif, &type)) {
            mFrameCount = 0;
            break;
        }
        if (type == kExtension) {
            bool isControl;
            unsigned char control[4];
            if (!ReadExtension(gif, &isControl, control))
                mFrameCount = 0;
            else if (isControl && (control[0] & 1))
                mHasTransparency = true;
        } else if (type == kImage) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                mFrameCount = 0;
                continue;
            }
            DropSavedImages(gif);
            ++mFrameCount;
            SkipImageData(gif);
        } else if (type == kTrailer) {
            break;
        } else {
            gif->Error = D_GIF_ERR_WRONG_RECORD;
            mFrameCount = 0;
            break;
        }
    }
    mReadBuffer.position = start;
}

// Closes and parses again from byte 0, since DGifOpen expects the header there. The same bytes
// give the same screen size, so the existing canvases still fit, and their pixels are kept so the
// last frame can still be shown. If opening fails the handle stays null, and DecNextFrame then
// does nothing.
bool CGifDecoder::Reopen() {
    int error = 0;
    DGifCloseFile(mpGifFile, &error);
    mReadBuffer.position = 0;
    mpGifFile = DGifOpen(&mReadBuffer, Gif_ReadFromMemory, &error);
    mFirstRecordPos = mReadBuffer.position;
    mPrevDisposal = 0;
    return mpGifFile != nullptr;
}

void CGifDecoder::DecNextFrame(bool swapRedBlue) {
    if (mpGifFile == nullptr) return;
    const size_t bytes = static_cast<size_t>(mpGifFile->SWidth) * mpGifFile->SHeight * 4;
    // A new loop starts from a blank canvas and backup, with no earlier rectangle to dispose of.
    if (mFrameIndex == 0) {
        std::memset(mpCanvas, 0, bytes);
        std::memcpy(mpBackup, mpCanvas, bytes);
        mPrevDisposal = mPrevLeft = mPrevTop = mPrevWidth = mPrevHeight = 0;
    }
    Gif_DecFromImage(swapRedBlue);
    // With 3 frames the index runs 0, 1, 2, 0, and the wrap triggers the reopening. With a count
    // of 0 or 1 the index stays 0, so each call clears the canvas, decodes the first image and
    // reopens.
    if (mFrameCount > 0) mFrameIndex = (mFrameIndex + 1) % mFrameCount;
    if (mFrameIndex == 0) Reopen();
}

void CGifDecoder::Gif_DecFromImage(bool swapRedBlue) {
    GifFileType* gif = mpGifFile;
    const int sw = gif->SWidth;
    // One screen row of colour indices. Lines are decoded at offset left, so the index of a pixel
    // sits at its screen x.
    std::unique_ptr<GifByteType[]> row(new (std::nothrow) GifByteType[static_cast<size_t>(sw)]);
    if (!row) return;
    int disposal = 0, transparent = -1;
    int left = 0, top = 0, width = 0, height = 0;
    bool haveImage = false;
    while (!haveImage) {
        unsigned char type;
        if (!ReadByte(gif, &type)) break;
        if (type == kExtension) {
            bool isControl;
            unsigned char control[4];
            if (ReadExtension(gif, &isControl, control) && isControl) {
                // Disposal is bits 2 to 4 of the packed byte and bit 0 marks a transparent index:
                // 0x09 means disposal 2 with transparency. These values belong to the next image,
                // and a later control block before it replaces them.
                disposal = (control[0] >> 2) & 7;
                // The delay is little-endian in hundredths of a second: bytes 0x2C, 0x01 give 300,
                // so 3000 ms. A frame without a control block keeps the previous delay.
                mDelayTimeMS = (control[1] + 256 * control[2]) * 10;
                transparent = (control[0] & 1) ? control[3] : -1;
            }
        } else if (type == kImage) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            DropSavedImages(gif);
            haveImage = true;
        } else if (type != kTrailer) {
            gif->Error = D_GIF_ERR_WRONG_RECORD;
            break;
        }
    }
    if (haveImage) {
        // gif->Image has its own colour map, separate from the SavedImage copy just dropped, so it
        // may still be read here.
        const GifImageDesc& d = gif->Image;
        left = d.Left, top = d.Top, width = d.Width, height = d.Height;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        uint32_t* canvas = reinterpret_cast<uint32_t*>(mpCanvas);
        if (!InsideScreen(gif, left, top, width, height)) {
            // Not drawn, but its data is read past so the next record is found.
            SkipImageData(gif);
        } else {
            // Disposal waits until the next image arrives, so between calls the canvas shows the
            // finished frame. The rectangle is checked again because it is remembered even for a
            // frame that was not drawn.
            if (InsideScreen(gif, mPrevLeft, mPrevTop, mPrevWidth, mPrevHeight)) {
                if (mPrevDisposal == 3) {
                    Gif_DecCopyBuf(mpBackup, sw, mPrevLeft, mPrevTop, mpCanvas, sw, mPrevLeft, mPrevTop,
                                   mPrevWidth, mPrevHeight);
                } else if (mPrevDisposal == 2) {
                    const ColorMapObject* global = gif->SColorMap;
                    // Where some frame uses transparency the area is cleared to fully transparent;
                    // otherwise it gets the global background colour if that index exists.
                    uint32_t value = 0;
                    if (!mHasTransparency && global != nullptr && gif->SBackGroundColor < global->ColorCount)
                        value = CanvasPixel(global->Colors[gif->SBackGroundColor], swapRedBlue);
                    Gif_DecSetColor(mPrevLeft, mPrevTop, mPrevWidth, mPrevHeight, value);
                }
            }
            if (map == nullptr || width == 0 || height == 0) {
                SkipImageData(gif);  // nothing to colour the indices with
            } else {
                // Interlaced rows arrive in four passes. For height 10 they are 0 and 8, then 4,
                // then 2 and 6, then 1, 3, 5, 7 and 9.
                static const int kOffsets[4] = {0, 4, 2, 1}, kSteps[4] = {8, 8, 4, 2};
                const int passes = d.Interlace ? 4 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    const int step = d.Interlace ? kSteps[pass] : 1;
                    bool failed = false;
                    for (int y = d.Interlace ? kOffsets[pass] : 0; y < height; y += step) {
                        if (DGifGetLine(gif, row.get() + left, width) == GIF_ERROR) {
                            failed = true;
                            break;
                        }
                        uint32_t* out = canvas + static_cast<size_t>(top + y) * sw;
                        for (int x = left; x < left + width; ++x) {
                            const int index = row[x];
                            // Indices beyond the map stay transparent like the transparent one.
                            if (index == transparent || index >= map->ColorCount) continue;
                            out[x] = CanvasPixel(map->Colors[index], swapRedBlue);
                        }
                    }
                    if (failed && !d.Interlace) break;
                }
            }
            // Only frames with disposal 1 reach the backup, which is what a later frame with
            // disposal 3 is restored from.
            if (disposal == 1)
                Gif_DecCopyBuf(mpCanvas, sw, left, top, mpBackup, sw, left, top, width, height);
        }
    }
    mPrevLeft = left;
    mPrevTop = top;
    mPrevWidth = width;
    mPrevHeight = height;
    mPrevDisposal = disposal;
}

// Coordinates and row lengths are in pixels and are scaled by 4 here. Nothing is clipped, so
// callers must pass rectangles already checked with InsideScreen.
void CGifDecoder::Gif_DecCopyBuf(const unsigned char* source, int sourceRow, int sx, int sy,
                                 unsigned char* dest, int destRow, int dx, int dy, int width, int height) {
    if (source == nullptr || dest == nullptr || width <= 0) return;
    for (int k = 0; k < height; ++k)
        std::memcpy(dest + (static_cast<size_t>(dy + k) * destRow + dx) * 4,
                    source + (static_cast<size_t>(sy + k) * sourceRow + sx) * 4,
                    static_cast<size_t>(width) * 4);
}

void CGifDecoder::Gif_DecSetColor(int x, int y, int width, int height, unsigned value) {
    if (mpGifFile == nullptr || mpCanvas == nullptr || !InsideScreen(mpGifFile, x, y, width, height)) return;
    uint32_t* canvas = reinterpret_cast<uint32_t*>(mpCanvas);
    for (int k = 0; k < height; ++k)
        std::fill_n(canvas + static_cast<size_t>(y + k) * mpGifFile->SWidth + x, width, value);
}
