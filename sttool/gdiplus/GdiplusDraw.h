#pragma once
// Image helpers: drawing on the caller's graphics object (nothing happens for a null one);
// failures are kept in the graphics object.
#include "common/platform/win_types.h"
#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/Graphics.h"

// Nothing for null or empty text; anti-aliased text in the layout rectangle. Format and font may be null.
ZOLT_STTOOL_API void Gdiplus_DrawText(Gdiplus::Graphics* graphics, const wchar_t* text, const Gdiplus::RectF* layout,
                                      const Gdiplus::Color* color, const Gdiplus::StringFormat* format,
                                      const Gdiplus::Font* font);
// Modes: 0 centre crop, 1 fit, 2 tile, 3 centre unscaled, others stretch; source null: the whole bitmap.
ZOLT_STTOOL_API void Gdiplus_DrawBitmap(Gdiplus::Graphics* graphics, const RECT* dest, Gdiplus::Bitmap* bitmap,
                                        const RECT* source, int mode);
// Constant opacity (alpha & 0xFF) / 256; stretched over the destination, or unscaled at its centre.
ZOLT_STTOOL_API void Gdiplus_DrawAlphaBitmap(Gdiplus::Graphics* graphics, const RECT* dest, Gdiplus::Bitmap* bitmap,
                                             const RECT* source, int stretch, unsigned alpha);
ZOLT_STTOOL_API void Gdiplus_FillRect(Gdiplus::Graphics* graphics, const RECT* rect, const Gdiplus::Brush* brush);
// Alternate fill mode.
ZOLT_STTOOL_API void Gdiplus_FillPolygon(Gdiplus::Graphics* graphics, const Gdiplus::Point* points, int count,
                                         const Gdiplus::Brush* brush);
// A pen of the colour and width; the outline at (left, top) sized (right - left - pen, bottom - top - pen).
ZOLT_STTOOL_API void Gdiplus_DrawRect(Gdiplus::Graphics* graphics, const RECT* rect, Gdiplus::ARGB color,
                                      float penWidth);
// 1 (the right-to-left flag) for Arabic (1025) and Hebrew (1037), else 0.
ZOLT_STTOOL_API int Gdiplus_GetStringFormat(int languageId);
