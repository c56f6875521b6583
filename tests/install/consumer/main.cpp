// A host program built against an installed copy of the libraries. It walks the path a radar
// host takes: a default board profile, its register lists, the configuration file, and one FFT
// of a frame; it prints what each step did. Argument: the folder for the configuration file.
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

static int gLines = 0;
static void CountLine(void*, int, const char*, int) { ++gLines; }

static int Fail(const char* what) {
    std::printf("consumer: %s\n", what);
    return 1;
}

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";

    // The common library: text and the trace channel.
    CBaseStringA text;
    text.Format("%d-%s", 42, "ok");
    DbgOutputSetDisplayType(2);
    DbgOutputAddCallback(CountLine, nullptr);
    DbgOutputA(DBG_LEVEL_INFO, "consumer %s\r\n", text.GetString());
    DbgOutputDelAllCallback();
    if (std::strcmp(text.GetString(), "42-ok") != 0 || gLines != 1) return Fail("trace channel not as expected");
    std::printf("common: formatted \"%s\", traced %d line\n", text.GetString(), gLines);

    // A development board with one chip, its derived timing and register lists.
    auto record = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(record.get(), 0, 0, 1);
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(record.get());
    double startHz = 0.0, stopHz = 0.0;
    ZOLT_Interface_RadarParameter_UpdateRegister(record.get(), &startHz, &stopHz);
    const tagRADAR_CHIPCONFIG_INFO& chip = record->chipConfigInfo;
    int registers = 0;
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) registers += record->registerInfo.GetList(k)->GetCount();
    if (registers == 0) return Fail("the profile generated no registers");
    std::printf("profile DEVKX: chip type %d, %d chirps of %d samples per frame, %.3f-%.3f GHz, %d registers\n",
                chip.chipType, chip.chirpsPerFrame, chip.samplesPerChirp, startHz / 1e9, stopHz / 1e9, registers);

    // The gain tables hand out rows the host may write.
    tagTXGAINCONFIG* tx = GetTxGainConfig(0, 1);
    tagRXGAINCONFIG* rx = GetRxGainConfig(0, 0);
    if (tx == nullptr || rx == nullptr) return Fail("the gain tables gave no row");
    const double power = tx->POutdBm;
    tx->POutdBm = power + 1.0;
    tx->POutdBm = power;
    std::printf("gain tables: Tx row 1 %.1f dBm, Rx row 0 %.2f dB\n", tx->POutdBm, rx->GaindB);

    // The configuration file, written and read back.
    const std::string path = folder + "/consumer_radar.cfg";
    ZOLT_Interface_RadarParameter_SaveToFile(path.c_str(), record.get());
    auto reloaded = std::make_unique<tagRADARPARAMETER>();
    const int versioned = ZOLT_Interface_RadarParameter_LoadFromFile(path.c_str(), reloaded.get());
    CBaseStringA saved, again;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&saved, record.get());
    ZOLT_Interface_RadarParameter_SaveToBuffer(&again, reloaded.get());
    if (versioned != 1 || std::strcmp(saved.GetString(), again.GetString()) != 0) {
        return Fail("the configuration file did not load back to the same text");
    }
    std::printf("configuration: %d bytes saved to %s and loaded back unchanged\n", saved.GetLength(), path.c_str());

    // One row FFT of a frame holding a tone in bin 5 of every chirp.
    const int rows = chip.chirpsPerFrame > 0 ? chip.chirpsPerFrame : 1;
    const int cols = 64;
    CComplexMat frame(rows, cols);
    CComplexMat spectrum(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) frame.SetOneValue(r, c, std::cos(2.0 * M_PI * 5 * c / cols), 0.0);
    CFFTW3Matrix fft;
    fft.InitRowPlan(frame, spectrum, -1, 64 /* FFTW_ESTIMATE */);
    fft.ExecuteRowPlan();
    const tagComplex peak = spectrum.GetOneValue(0, 5);
    if (std::fabs(peak.re - cols / 2.0) > 1e-6) return Fail("the FFT did not find the tone");
    std::printf("fft: %d x %d frame, |bin 5| of row 0 = %.1f\n", rows, cols, std::hypot(peak.re, peak.im));
    std::printf("consumer: ok\n");
    return 0;
}
