/*
 * Checks that configuration text settles: after two rounds of loading and saving, a third round
 * must give the same bytes again. Corpus supplies the starting texts by running one record through
 * the default profiles and saving it after each, along with a record whose register lists are all
 * filled. One test feeds these texts in unchanged, the other damages them first with a generator
 * seeded from the loop counter, so a failing seed can be repeated. Both end in ExpectFixpoint,
 * where each round starts from a new record.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarDefaultProfile.h"
#include "radar_config_test_util.h"

namespace {

std::string SaveLoaded(const std::string& text) {
    auto p = NewRecord();
    Load(text, *p);
    return Save(*p);
}

// A 4-chip record with items in all 17 register lists.
std::string FourChipText() {
    auto p = NewRecord();
    p->chipConfigInfo.chipCount = 4;
    p->chipConfigInfo.TxChannelBit[3] = 7;
    // Each list gets three items that pack an address in the upper 32 bits and a value in the
    // lower 32. List 5, for example, holds address 0x60000005 three times with the values
    // 0xFFFFFFF0 to 0xFFFFFFF2, so the corpus has repeated addresses and values with the top bit
    // set.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        for (uint64_t i = 0; i < 3; ++i)
            p->registerInfo.GetList(k)->AddData(
                reinterpret_cast<const void*>((uint64_t(0x60000000 + k) << 32) | (i + 0xFFFFFFF0u)));
    for (int i = 0; i < 8; ++i)
        p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(i * 1.25));
    return Save(*p);
}

// One record passes through all the profile calls, so a field that a profile leaves alone keeps
// its value from the call before. Reordering the calls can therefore change the texts. The result
// has 37 entries: the new record, the four-chip one, 7 profiles for each of 3 chip counts, and 14
// single profiles.
std::vector<std::string> Corpus() {
    std::vector<std::string> corpus;
    auto p = NewRecord();
    corpus.push_back(Save(*p));
    corpus.push_back(FourChipText());
    auto add = [&] { corpus.push_back(Save(*p)); };
    for (int chips : {1, 2, 4}) {
        ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p.get(), 24000, 24250, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p.get(), 0, 0, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX(p.get(), 2, 0, 0, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(p.get(), 3, 0, 0, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(p.get(), 0, 0, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT(p.get(), 0, 0, chips);
        add();
        ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(p.get(), 0, 0, chips);
        add();
    }
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DPK2204_Ref(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05(p.get());
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro(p.get());
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S(p.get());
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBRT8(p.get());
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBLM04_Series(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT(p.get());
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_EVBRT8(p.get(), 1, 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p.get(), 0, 0);
    add();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletD_VO7020(p.get(), 0, 0);
    add();
    return corpus;
}

// Splits at CRLF only. A tail without a line ending is kept as the last line, and Join then gives
// it one. Text with bare line feeds comes back as one single line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// One seeded change: a line dropped or doubled, a value replaced by a random number or word,
// line feeds alone, a truncation, or numbers far out of range.
std::string Mutate(const std::string& text, std::mt19937& random) {
    static const char* const kValues[] = {"-1",
                                          "0",
                                          "9",
                                          "-3",
                                          "99999999999",
                                          "-99999999999",
                                          "1e999",
                                          "nan",
                                          "inf",
                                          "0x7FFFFFFF",
                                          "0xFFFFFFFF",
                                          "2147483647",
                                          "-2147483648",
                                          "has_rdm",
                                          "Sensor_VornIV",
                                          "Sensor_Sarvo",
                                          "Sensor_VornV",
                                          "Sensor_Trevis",
                                          "raw",
                                          "2dfft",
                                          "Rx_ALL",
                                          "TxOFF",
                                          "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19",
                                          ";;;",
                                          "abc def",
                                          "=",
                                          "Special",
                                          "4Chip"};
    std::vector<std::string> lines = Lines(text);
    // The distribution includes its upper bound, hence n - 1 for an index. Its algorithm is left
    // to the standard library, so a seed repeats the same change only with the same library.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    switch (pick(6)) {
        case 0:
            lines.erase(lines.begin() + static_cast<long>(pick(lines.size())));
            break;
        case 1: {
            const size_t i = pick(lines.size());
            lines.insert(lines.begin() + static_cast<long>(i), lines[i]);
            break;
        }
        case 2: {
            std::string out;
            for (char c : text)
                if (c != '\r') out += c;
            return out;
        }
        case 3:
            // The length is at most size - 1, so at least the last byte is lost, and the cut can
            // fall inside a number or between CR and LF.
            return text.substr(0, pick(text.size()));
        default:
            // Both 4 and 5 from pick(6) end here, which makes this change twice as likely as each
            // of the others. The four draws may hit one line more than once, and a line without an
            // equals sign stays as it is.
            for (int n = 0; n < 4; ++n) {
                std::string& line = lines[pick(lines.size())];
                const size_t equals = line.find('=');
                if (equals != std::string::npos)
                    line =
                        line.substr(0, equals + 1) + " " + kValues[pick(sizeof kValues / sizeof kValues[0])];
            }
            break;
    }
    return Join(lines);
}

// S1 = Save(Load(x)), S2 = Save(Load(S1)), S3 = Save(Load(S2)): S2 == S3.
void ExpectFixpoint(const std::string& x, const std::string& what) {
    const std::string s1 = SaveLoaded(x);
    const std::string s2 = SaveLoaded(s1);
    const std::string s3 = SaveLoaded(s2);
    // The first save is not compared: it comes from text the loader may have had to interpret, so
    // it may still differ from the second.
    EXPECT_EQ(s2, s3) << what;
}

TEST(RadarConfigFixpoint, CorpusSettles) {
    const std::vector<std::string> corpus = Corpus();
    for (size_t i = 0; i < corpus.size(); ++i) ExpectFixpoint(corpus[i], "corpus " + std::to_string(i));
}

TEST(RadarConfigFixpoint, MutationsSettle) {
    const std::vector<std::string> corpus = Corpus();
    TraceCapture quiet;  // the mutations trace a lot; keep them off the console
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        // With 37 entries, seed 1 takes entry 1 and seed 37 entry 0, and 400 seeds use each entry
        // at least ten times.
        const std::string& base = corpus[seed % corpus.size()];
        std::string x = Mutate(base, random);
        if (seed % 3 == 0) x = Mutate(x, random);
        ExpectFixpoint(x, "seed " + std::to_string(seed));
        if (HasFailure()) break;
    }
}

}  // namespace
