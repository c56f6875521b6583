// The artwork the build draws beside the program, read back by PIL: lamps of flat, distinct
// centre colours (grey when off), lid animations of 8 to 12 frames with one delay whose last
// frames differ, and the embedded plot background in both languages.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/PeerRun.h"

namespace {
// Cuts the program path at its last slash. The slash itself is dropped, as os.path.join in the
// script adds one again.
std::string ProgramFolder() {
    const std::string program = zolt_test::TestPath("ZOLT_STTOOL_PROGRAM");
    return program.substr(0, program.rfind('/'));
}
}  // namespace

// The script prints a verdict for each check and the expectations search for the wanted words. The
// whole output goes with each failure, since it also holds the colours, frame counts and delays
// that were found.
TEST(ArtworkTest, PicturesBesideTheProgram) {
    // Nine points, up to 8 pixels from the middle, must share one colour; box[4] is the middle
    // itself. A missing or zero delay does not count as a delay.
    const std::string out = zolt_test::RunPythonPeer(R"(
import os
from PIL import Image, ImageSequence
d = os.path.join(r''')" + ProgramFolder() + R"(''', 'image')
centres = []
for i in range(4):
    im = Image.open(os.path.join(d, 'Light_Level%d.png' % i)).convert('RGBA')
    w, h = im.size
    box = [im.getpixel((w // 2 + dx, h // 2 + dy)) for dx in (-8, 0, 8) for dy in (-8, 0, 8)]
    print('flat' if len(set(box)) == 1 else 'uneven', i)
    centres.append(box[4][:3])
r, g, b = centres[0]
print('grey' if r == g == b else 'not grey', centres[0])
print('distinct' if len(set(centres)) == 4 else 'same', centres)
lasts = []
for name in ('open1', 'open2', 'close1', 'close2'):
    im = Image.open(os.path.join(d, name + '.gif'))
    frames = [f.convert('RGB').tobytes() for f in ImageSequence.Iterator(im)]
    delays = set()
    for f in ImageSequence.Iterator(im):
        delays.add(f.info.get('duration'))
    print(name, 'frames ok' if 8 <= len(frames) <= 12 else 'frames %d' % len(frames),
          'one delay' if len(delays) == 1 and None not in delays and 0 not in delays else delays)
    lasts.append(frames[-1])
print('lasts distinct' if len(set(lasts)) == 4 else 'lasts repeat')
Image.open(os.path.join(d, 'nobody.png')).verify()
print('nobody ok')
)", "artwork_check");
    for (int i = 0; i < 4; ++i) EXPECT_NE(out.find("flat " + std::to_string(i)), std::string::npos) << out;
    EXPECT_NE(out.find("grey"), std::string::npos) << out;
    // The failing verdict also contains the word grey, so its absence has to be checked
    // separately.
    EXPECT_EQ(out.find("not grey"), std::string::npos) << out;
    EXPECT_NE(out.find("distinct"), std::string::npos) << out;
    // Both verdicts stand on one line, so this text appears only if frame count and delay are
    // right together.
    for (const char* name : {"open1", "open2", "close1", "close2"})
        EXPECT_NE(out.find(std::string(name) + " frames ok one delay"), std::string::npos) << out;
    EXPECT_NE(out.find("lasts distinct"), std::string::npos) << out;
    // verify raises an exception on a damaged picture, so this line is printed only after it
    // passed.
    EXPECT_NE(out.find("nobody ok"), std::string::npos) << out;
}
