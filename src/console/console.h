// Every text korvane prints, and the one seam through which it prints them.
//
// The texts are written here in Japanese as UTF-8 so they can be read and
// reviewed; the compiler turns each one into Shift-JIS (code page 932) bytes,
// which is what the program writes whatever the console's locale. A text that
// holds a character the encoder does not know fails to compile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/cp932.h"

namespace korvane::text {

// Command line and run sequence.
inline constexpr auto kUsage = cp932(
    u8"wav ファイルをビットマップファイルへ変換します.\n\n"
    u8"引数に <入力ファイル名> <開始位置:秒> <長さ:秒> を指定してください.\n\n"
    u8"例 : korvane  foo.wav 10.1  1.1\n");
inline constexpr auto kConverted = cp932(u8"\n[%s] を変換しました.\n");
inline constexpr auto kBadPictureSize = cp932(u8"画像の大きさが正しくありません.\n");
inline constexpr auto kBadStartOrLength = cp932(u8" 開始位置または長さが正しくありません.\n");

// WAVE file reader.
inline constexpr auto kInputOpenFailed = cp932(u8" %sをオープンできません.\n");
inline constexpr auto kFileName = cp932(u8"\nファイル名[%s]\n");
inline constexpr auto kHeaderReadFailed = cp932(u8" %ld で読み込み失敗.\n");
inline constexpr auto kNoWave = cp932(u8"'WAVE' が無い.\n");
inline constexpr auto kNotRiff = cp932(u8"'RIFF' フォーマットでない.\n");
inline constexpr auto kFmtLength = cp932(u8" \"fmt \"の長さ: %ld [bytes]\n");
inline constexpr auto kDataLength = cp932(u8"\n \"data\" の長さ: %ld [bytes]\n");
inline constexpr auto kOtherLength = cp932(u8" \"%c%c%c%c\"の長さ: %ld [bytes]\n");
inline constexpr auto kNoMemory = cp932(u8"メモリが確保できません.\n");
inline constexpr auto kReadFailed = cp932(u8"読み込みに失敗しました.\n");
inline constexpr auto kDuration = cp932(u8"\n 時間=%.3f\n");
inline constexpr auto kNoFmtChunk = cp932(u8"'fmt ' チャンクが無い.\n");
inline constexpr auto kNoDataChunk = cp932(u8"'data' チャンクが無い.\n");

// The format block, one line per field.
inline constexpr auto kFormatTag = cp932(u8"             データ形式: %u (1 = PCM)\n");
inline constexpr auto kChannels = cp932(u8"           チャンネル数: %u\n");
inline constexpr auto kSampleRate = cp932(u8"     サンプリング周波数: %lu [Hz]\n");
inline constexpr auto kBytesPerSec = cp932(u8"          バイト数 / 秒: %lu [bytes/sec]\n");
inline constexpr auto kBlockAlign = cp932(u8" バイト数×チャンネル数: %u [bytes]\n");
inline constexpr auto kBitsPerSample = cp932(u8"    ビット数 / サンプル: %u [bits/sample]\n");
inline constexpr auto kPcmOnly = cp932(u8"\nこのプログラムは無圧縮PCMのみを対象とします.\n");
inline constexpr auto kFormatCode = cp932(u8"このwavファイルの形式は %04X です．\n");
inline constexpr auto kBitsOnly =
    cp932(u8"\nこのプログラムは8/16ビットサンプリングされたものを対象とします\n");
inline constexpr auto kBitsValue = cp932(u8"このwavファイルの bits/secは %d です．\n");
inline constexpr auto kNoChannels = cp932(u8"\nチャンネル数が 0 です.\n");
inline constexpr auto kNoByteRate = cp932(u8"\nバイト数 / 秒 が 0 です.\n");

// Range selection.
inline constexpr auto kLengthTooShort = cp932(u8" 長さが短すぎる.\n");
inline constexpr auto kNegativeStart = cp932(u8" 開始位置が負の値です.\n");
inline constexpr auto kStartBeyondData = cp932(u8" 開始位置がファイルの大きさを超えています.\n");
inline constexpr auto kEndBeyondData = cp932(u8" 終了位置がファイルの大きさを超えています\n");
inline constexpr auto kLengthAdjusted = cp932(u8" 長さをファイルの最後に調整しました.\n");
inline constexpr auto kAdjustedSeconds = cp932(u8" %f 秒間へ調整しました.\n");

// Bitmap writer.
inline constexpr auto kOutputOpenFailed = cp932(u8"%s をオープンできません.\n");

}  // namespace korvane::text

namespace korvane {

// Puts the standard streams into the state the program relies on: on Windows
// both are switched to binary mode so that each "\n" is one line feed byte.
void prepareConsole();

// Writes a printf-style format to a stream; the two functions below are the
// only callers.
void writeOut(const char* format, ...);
void writeErr(const char* format, ...);

// Prints one text on the standard output. Arguments follow the C rules of the
// text's placeholders (%ld takes a long, %lu an unsigned long, %u and %d an
// int). Everything a placeholder produces is written unchanged, a %c of a
// zero byte included.
template <typename... Args>
void sayOut(const Cp932Text& text, Args... args) {
    writeOut(text.bytes, args...);
}

// The same on the standard error stream. Standard output is flushed first, so
// that when both streams go to one pipe the texts keep the order in which the
// program produced them.
template <typename... Args>
void sayErr(const Cp932Text& text, Args... args) {
    writeErr(text.bytes, args...);
}

}  // namespace korvane
