// One 50 ms display tick of the test tool's main dialog (Release, all its controls), painted the
// way the screen paints it. A sensor on a pseudo-terminal reports before every tick: a new range
// each time (argument 1: the read-out changes on every tick, within zone 2, so the lamps and the
// lid stay), or always the same (argument 0: only the chart moves). The tick feeds
// the chart and prints the range; then every self-drawn window under an invalidated area, parents
// first, puts its pixels onto a frame of the dialog's size, clipped to the invalidated areas, as
// GTK does with the windows it redraws.
//   BM_DisplayTick: windows keep what they drew and draw again only when invalidated (the tool).
//   BM_DisplayTickRedrawingAll: every window under the areas draws itself again into a frame
//     buffer made for the paint, as each paint did before the windows kept their pixels (the
//     controls' own drawing being today's).
//   BM_FrameBlit: the baseline, one blit of a frame of the dialog's size.
// Goal: BM_DisplayTick within 2 ms, and no allocation per tick after the first. The counters
// give the C++ allocations (operator new) and the C library's (malloc, calloc, realloc: cairo's
// and pango's) made on the interface thread per tick, and the largest of the latter in bytes.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "common/base/MSTime.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/ui/FakeBackend.h"
#include "sttool/ui/LayerPixels.h"
#include "sttool/ui/SysColors.h"
#include "sttool/ui/UiLanguage.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace {

thread_local bool tCounting = false;
std::atomic<uint64_t> gNews{0}, gMallocs{0};
std::atomic<size_t> gLargestMalloc{0};

void CountMalloc(size_t size) {
    if (!tCounting) return;
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    size_t largest = gLargestMalloc.load(std::memory_order_relaxed);
    while (size > largest && !gLargestMalloc.compare_exchange_weak(largest, size)) {
    }
}

void* CountedNew(std::size_t size) {
    if (tCounting) gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (tCounting) gNews.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (tCounting) gNews.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// The C library's allocator seen through the program's own entry points (glibc keeps its
// implementation under the __libc_ names).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    CountMalloc(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    CountMalloc(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    CountMalloc(size);
    return __libc_realloc(p, size);
}
}

namespace {

class Counting {
public:
    Counting() { tCounting = true; }
    ~Counting() { tCounting = false; }
};

// Windows the screen backend draws from the layer (the rest are the toolkit's own controls).
bool SelfDrawn(ui::Window* w) {
    switch (w->GetKind()) {
        case ui::WINDOW_EDIT:
        case ui::WINDOW_BUTTON:
        case ui::WINDOW_COMBOBOX: return false;
        case ui::WINDOW_STATIC: return typeid(*w) != typeid(ui::Window);
        default: return true;
    }
}

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The screen's side of the paints: the dialog's client area as a frame of 32-bit pixels.
class Screen {
public:
    Screen(ui::FakeBackend& backend, ui::Dialog& dialog, bool retained) : mBackend(backend), mRetained(retained) {
        mWindows.push_back(&dialog);
        for (ui::Window* child : dialog.GetChildren())
            if (SelfDrawn(child)) mWindows.push_back(child);
        for (ui::Window* w : mWindows) mPixels[w] = std::make_unique<ui::LayerPixels>();
        const RECT client = dialog.GetClientRect();
        mFrame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.right, client.bottom);
        mCairo = cairo_create(mFrame);
        const COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
        mFill = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    }
    ~Screen() {
        cairo_destroy(mCairo);
        cairo_surface_destroy(mFrame);
    }

    // Paints what was invalidated since the last call; the windows' own drawing is counted.
    void Paint() {
        RECT damage[16];
        int areas = 0;
        for (ui::Window* w : mWindows) {
            const int count = mBackend.InvalidateCount(w);
            if (count == mSeen[w]) continue;
            mSeen[w] = count;
            mPixels[w]->MarkDirty();
            if (areas < 16) damage[areas++] = Place(w);
        }
        for (ui::Window* w : mWindows) {
            const RECT at = Place(w);
            if (std::none_of(damage, damage + areas, [&](const RECT& d) { return Meets(d, at); })) continue;
            if (mRetained) {
                ui::LayerPixels& pixels = *mPixels[w];
                {
                    Counting counting;
                    if (!pixels.Render(w, mFill)) continue;
                }
                Blit(pixels.GetSurface(), at, damage, areas);
            } else {
                // A frame buffer of its own, drawn from nothing, as each paint did before.
                cairo_surface_t* own;
                std::vector<uint32_t> buffer;
                {
                    Counting counting;
                    const int width = at.right - at.left, height = at.bottom - at.top;
                    buffer.assign(static_cast<size_t>(width) * height, mFill);
                    ui::DC dc(buffer.data(), width, height, width * 4);
                    w->OnPaint(dc);
                    own = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.data()),
                                                              CAIRO_FORMAT_RGB24, width, height, width * 4);
                }
                Blit(own, at, damage, areas);
                cairo_surface_destroy(own);
            }
        }
    }
    uint32_t Probe() const { return cairo_image_surface_get_data(mFrame)[0]; }

private:
    static RECT Place(ui::Window* w) {
        // The dialog's children sit in its client area; the dialog itself covers all of it.
        return w->GetParent() == nullptr ? w->GetClientRect() : w->GetWindowRect();
    }
    void Blit(cairo_surface_t* source, const RECT& at, const RECT* damage, int areas) {
        cairo_save(mCairo);
        for (int i = 0; i < areas; ++i)
            cairo_rectangle(mCairo, damage[i].left, damage[i].top, damage[i].right - damage[i].left,
                            damage[i].bottom - damage[i].top);
        cairo_clip(mCairo);
        cairo_set_operator(mCairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(mCairo, source, at.left, at.top);
        cairo_rectangle(mCairo, at.left, at.top, at.right - at.left, at.bottom - at.top);
        cairo_fill(mCairo);
        cairo_restore(mCairo);
    }

    ui::FakeBackend& mBackend;
    bool mRetained;
    std::vector<ui::Window*> mWindows;
    std::map<ui::Window*, std::unique_ptr<ui::LayerPixels>> mPixels;
    std::map<ui::Window*, int> mSeen;
    cairo_surface_t* mFrame;
    cairo_t* mCairo;
    uint32_t mFill;
};

std::vector<unsigned char> Frame(int range) {
    return {0xAA, static_cast<unsigned char>(range & 0xFF), static_cast<unsigned char>((range >> 8) & 0xFF), 0, 0x55};
}

void RunTicks(benchmark::State& state, bool retained) {
    const bool changing = state.range(0) != 0;
    ui::FakeBackend backend;
    ui::SetBackend(&backend);
    ui::SetInterfaceLanguage(ui::kLanguageEnglish);
    {
        TempFolder folder;
        LoadAppConfig((folder / "appConfig.xml").c_str());
        const std::filesystem::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
        std::filesystem::copy(program.parent_path() / "image", folder / "image",
                              std::filesystem::copy_options::recursive);
        zolt_test::PtyPair sensor(true);
        zolt_test::SerialLinkFolder links;
        links.Link("COM7", sensor.SlavePath());
        CZOLT_ZyphK207_STToolDlg dialog(folder.path().c_str());
        if (!dialog.Create() || !dialog.SelectPort("COM7")) {
            state.SkipWithError("the dialog or its port did not come up");
            ui::SetBackend(nullptr);
            return;
        }
        Screen screen(backend, dialog, retained);
        screen.Paint();
        dialog.OnCommand(IDC_BUTTON_START, ui::BN_CLICKED);
        // Zone 2 throughout: the lamps stay.
        auto report = [&](int range) {
            const std::vector<unsigned char> frame = Frame(range);
            sensor.WriteMaster(frame.data(), frame.size());
            for (int waited = 0; dialog.GetLatestRange() != range && waited < 5000; ++waited) MS_Sleep(1);
        };
        int tick = 0;
        report(70);
        backend.Advance(CZOLT_ZyphK207_STToolDlg::kDisplayPeriodMs);
        screen.Paint();
        gNews = 0;
        gMallocs = 0;
        gLargestMalloc = 0;
        for (auto _ : state) {
            state.PauseTiming();
            report(changing ? 70 + (++tick % 50) : 70);
            state.ResumeTiming();
            {
                Counting counting;
                backend.Advance(CZOLT_ZyphK207_STToolDlg::kDisplayPeriodMs);
            }
            screen.Paint();
            benchmark::DoNotOptimize(screen.Probe());
        }
        state.counters["news_per_tick"] = benchmark::Counter(static_cast<double>(gNews.load()) / state.iterations());
        state.counters["mallocs_per_tick"] =
            benchmark::Counter(static_cast<double>(gMallocs.load()) / state.iterations());
        state.counters["largest_malloc"] = benchmark::Counter(static_cast<double>(gLargestMalloc.load()));
        dialog.OnCommand(IDC_BUTTON_START, ui::BN_CLICKED);
        dialog.DestroyWindow();
    }
    ui::SetBackend(nullptr);
}

void BM_DisplayTick(benchmark::State& state) { RunTicks(state, true); }
BENCHMARK(BM_DisplayTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_DisplayTickRedrawingAll(benchmark::State& state) { RunTicks(state, false); }
BENCHMARK(BM_DisplayTickRedrawingAll)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_FrameBlit(benchmark::State& state) {
    const RECT client = ui::MapDialogRect(GetSTToolDlgTemplate().dialogUnits);
    const int width = client.right - client.left, height = client.bottom - client.top;
    cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(to);
    for (auto _ : state) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(to);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(to)[0]);
    }
    state.counters["pixels"] = width * height;
    cairo_destroy(cr);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
}
BENCHMARK(BM_FrameBlit)->Unit(benchmark::kMicrosecond);

}  // namespace
