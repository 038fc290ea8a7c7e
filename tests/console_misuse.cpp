// Calls of the console seam, one chosen by KORVANE_MISUSE: case 0 is right
// and must compile; every other case passes a text something its
// placeholders do not show, or makes a text whose placeholders and types
// disagree, and must not compile. CTest compiles each case with
// -fsyntax-only and checks that it fails with the message of the check it
// breaks (tests/CMakeLists.txt, compile_case.cmake); nothing here is linked
// or run.
#include "console/console.h"

namespace korvane {

void misuse() {
    const char* name = "in.wav";
    const std::int64_t position = 11;
    const std::uint32_t size = 16;
#if KORVANE_MISUSE == 0
    sayOut(text::kFileName, shownName(name));
    sayErr(text::kOutputOpenFailed, name);
    sayErr(text::kHeaderReadFailed, static_cast<std::int32_t>(position));
    sayErr(text::kFmtLength, asWritten(size));
    sayOut(text::kChannels, std::uint8_t{2});  // a narrower integer of the same sign
    sayErr(text::kHeaderReadFailed, std::uint16_t{11});  // a narrower unsigned one into a signed number
    sayOut(text::kDuration, 0.5);
    sayErr(text::kNoWave);
#elif KORVANE_MISUSE == 1
    sayOut(text::kFileName, 5);  // a number for a name
#elif KORVANE_MISUSE == 2
    sayErr(text::kFmtLength, name);  // a name for a number
#elif KORVANE_MISUSE == 3
    sayErr(text::kFmtLength, 1.5);  // a fraction for a count
#elif KORVANE_MISUSE == 4
    sayOut(text::kDuration, size);  // a count for a fraction
#elif KORVANE_MISUSE == 5
    sayErr(text::kHeaderReadFailed);  // an argument missing
#elif KORVANE_MISUSE == 6
    sayErr(text::kNoWave, position);  // an argument too many
#elif KORVANE_MISUSE == 7
    constexpr auto wrongType = makeText<double>(u8" %ld\n");  // placeholder and type differ
    sayOut(wrongType, 1.0);
#elif KORVANE_MISUSE == 8
    constexpr auto missingType = makeText<>(u8" %s\n");  // a placeholder without a type
    sayOut(missingType);
#elif KORVANE_MISUSE == 9
    sayOut(text::kFileName, name);  // the input's name as given, not as it is shown
#elif KORVANE_MISUSE == 10
    constexpr auto extraType = makeText<double>(u8" 時間\n");  // a type without a placeholder
    sayOut(extraType, 1.0);
#elif KORVANE_MISUSE == 11
    constexpr auto unknown = makeText<double>(u8" %g\n");  // a conversion the seam does not know
    sayOut(unknown, 1.0);
#elif KORVANE_MISUSE == 12
    constexpr auto cutShort = makeText<>(u8" 100%");  // a placeholder cut off by the end
    sayOut(cutShort);
#elif KORVANE_MISUSE == 13
    sayErr(text::kHeaderReadFailed, position);  // a 64-bit position into a 32-bit number
#elif KORVANE_MISUSE == 14
    sayErr(text::kFmtLength, size);  // an unsigned size shown signed, not as written
#endif
    (void)name;
    (void)position;
    (void)size;
}

}  // namespace korvane
