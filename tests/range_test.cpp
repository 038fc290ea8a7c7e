// Range selection: seconds to whole frames of the "data" body, the range cut
// to the end of the data, and the texts of a rejected or cut range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conv_record/conv_record.h"
#include "render/range.h"
#include "support/capture.h"
#include "support/cp932_expect.h"

namespace korvane {
namespace {

using testing::cp932;

// One row of the SelectRange table: the first six values after the label go into a ConvRecord, the
// rest are what selectRange must return, store and print. On a row with status -1, startByte and
// byteCount are not compared, so their zeros carry no meaning.
struct RangeCase {
    const char* what;
    std::uint32_t bytesPerSec;
    int bits;
    int channels;
    std::int32_t dataSize;
    float startSec;
    float lengthSec;
    int status;
    std::int32_t startByte;
    std::int32_t byteCount;
    std::string err;  // UTF-8
};

// A record holding what a range is decided from.
ConvRecord recordFor(std::uint32_t bytesPerSec, int bits, int channels, std::int32_t dataSize, float startSec,
                     float lengthSec) {
    // No sample bytes are attached: a range is worked out from the sizes and times alone, so
    // dataSize can be any number without a buffer behind it.
    ConvRecord r;
    r.bytesPerSec = bytesPerSec;
    r.bitsPerSample = static_cast<std::uint16_t>(bits);
    r.channels = static_cast<std::uint16_t>(channels);
    r.dataSize = dataSize;
    r.startSec = startSec;
    r.lengthSec = lengthSec;
    return r;
}

// The part of the notice that is the same for every cut range; each case appends the line with its
// own adjusted seconds. It is held as UTF-8 and goes through cp932() before the byte comparison,
// so spaces, full stops and line feeds all count.
const std::string kClampTexts = " 終了位置がファイルの大きさを超えています\n 長さをファイルの最後に調整しました.\n";

TEST(SelectRange, RoundsToFramesAndCutsToTheData) {
    // Start and length are multiplied by bytesPerSec, then brought down to whole frames. In the
    // 42-byte case, 8.0 s * 4 is byte 32 and 5.0 s * 4 is 20 bytes; 32 + 20 passes 42, so 10 bytes
    // remain, which is 2.5 s but not a multiple of the 4-byte frame. A start equal to dataSize is
    // accepted with a count of 0; only a larger one is rejected. For negative starts, -0.25 s * 4
    // is -1 byte, hence frame -1, while -0.2 s * 4 is -0.8, which truncates to 0.
    const RangeCase cases[] = {
        {"product 10 with 4-byte frames gives 8", 10, 16, 2, 100, 1.0f, 1.0f, 0, 8, 8, ""},
        {"1-byte frames use the product unchanged", 13, 8, 1, 100, 1.0f, 1.0f, 0, 13, 13, ""},
        {"product 13 with 6-byte frames gives 12", 13, 16, 3, 100, 1.0f, 1.0f, 0, 12, 12, ""},
        {"start at the end with a length prints the clamp texts", 4, 16, 2, 40, 10.0f, 1.0f, 0, 40, 0,
         kClampTexts + " 0.000000 秒間へ調整しました.\n"},
        {"start at the end with length 0 is silent", 4, 16, 2, 40, 10.0f, 0.0f, 0, 40, 0, ""},
        {"the clamped count is not rounded to frames", 4, 16, 2, 42, 8.0f, 5.0f, 0, 32, 10,
         kClampTexts + " 2.500000 秒間へ調整しました.\n"},
        {"negative length is reported before a start beyond", 4, 8, 1, 10, 100.0f, -1.0f, -1, 0, 0,
         " 長さが短すぎる.\n"},
        {"a length between -1 and 0 bytes truncates to 0", 4, 8, 1, 10, 0.0f, -0.2f, 0, 0, 0, ""},
        {"start beyond the data", 4, 8, 1, 10, 3.0f, 0.0f, -1, 0, 0,
         " 開始位置がファイルの大きさを超えています.\n"},
        {"negative start", 4, 8, 1, 10, -1.0f, 1.0f, -1, 0, 0, " 開始位置が負の値です.\n"},
        {"negative start rounds down to -1 frame", 4, 16, 1, 10, -0.25f, 1.0f, -1, 0, 0,
         " 開始位置が負の値です.\n"},
        {"negative start that truncates to 0", 4, 8, 1, 10, -0.2f, 1.0f, 0, 0, 4, ""},
        {"a huge start saturates and lies beyond", 44100, 16, 2, 1000, 1e30f, 1.0f, -1, 0, 0,
         " 開始位置がファイルの大きさを超えています.\n"},
        {"a huge length saturates and is cut", 44100, 16, 2, 1000, 0.0f, 1e30f, 0, 0, 1000,
         kClampTexts + " 0.022676 秒間へ調整しました.\n"},
        {"a huge negative length", 44100, 16, 2, 1000, 0.0f, -1e30f, -1, 0, 0, " 長さが短すぎる.\n"},
    };
    for (const RangeCase& k : cases) {
        SCOPED_TRACE(k.what);
        ConvRecord r = recordFor(k.bytesPerSec, k.bits, k.channels, k.dataSize, k.startSec, k.lengthSec);
        // No row expects -7, so a value left unwritten cannot pass for a result.
        std::int32_t startByte = -7;
        std::int32_t byteCount = -7;
        const testing::Captured selected =
            testing::captureStreams([&] { return selectRange(&r, &startByte, &byteCount); });
        EXPECT_EQ(selected.status, k.status);
        EXPECT_EQ(selected.err, cp932(k.err));
        EXPECT_EQ(selected.out, "");
        if (k.status == 0) {
            EXPECT_EQ(startByte, k.startByte);
            EXPECT_EQ(byteCount, k.byteCount);
        } else {
            EXPECT_EQ(startByte, -7);  // outputs untouched on failure
            EXPECT_EQ(byteCount, -7);
        }
    }
}

TEST(SelectRange, IsDecidedQuietlyAndReportedOncePerCall) {
    // A two-channel file draws two pictures from one decided range, and its
    // texts come before each of them: deciding prints nothing, each report
    // prints them all.
    ConvRecord r = recordFor(4, 16, 2, 42, 8.0f, 5.0f);
    ByteRange range;
    const testing::Captured decided = testing::captureStreams([&] {
        range = computeRange(&r);
        return 0;
    });
    // Joining both streams checks in one comparison that neither received a byte.
    EXPECT_EQ(decided.out + decided.err, "");
    // A cut is not a fault: it is flagged by clamped alone, which is why the reports below return
    // 0.
    EXPECT_EQ(range.fault, RangeFault::kNone);
    EXPECT_TRUE(range.clamped);
    EXPECT_EQ(range.startByte, 32);
    EXPECT_EQ(range.byteCount, 10);
    for (int picture = 0; picture < 2; ++picture) {
        const testing::Captured reported = testing::captureStreams([&] { return reportRange(&r, range); });
        EXPECT_EQ(reported.status, 0);
        EXPECT_EQ(reported.err, cp932(kClampTexts + " 2.500000 秒間へ調整しました.\n"));
        EXPECT_EQ(reported.out, "");
    }

    // 11.0 s * 4 is byte 44, past the 42 bytes of data; the length stays valid, so the start is
    // the only fault.
    r.startSec = 11.0f;  // beyond the data: one text, and the report fails
    range = computeRange(&r);
    EXPECT_EQ(range.fault, RangeFault::kStartBeyondData);
    const testing::Captured rejected = testing::captureStreams([&] { return reportRange(&r, range); });
    EXPECT_EQ(rejected.status, -1);
    EXPECT_EQ(rejected.err, cp932(" 開始位置がファイルの大きさを超えています.\n"));
}

}  // namespace
}  // namespace korvane
