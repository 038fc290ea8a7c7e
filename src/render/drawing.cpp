#include "render/drawing.h"

#include <algorithm>

#include "console/console.h"
#include "render/samples.h"
#include "render/scale.h"
#include "render/trace.h"

namespace korvane {
namespace {

// A range of the body read a piece at a time: `frames` frames of
// `frameSize` bytes from `startByte`, at most `perPiece` of them at a time
// (one at least), so that a run holds at most a piece of what it only
// passes through.
struct Pieces {
    std::int64_t startByte = 0;
    std::int64_t frameSize = 1;
    std::int64_t frames = 0;
    std::int64_t perPiece = 1;
};

Pieces piecesOf(std::int64_t startByte, std::int64_t frames, std::int64_t frameSize, std::int64_t pieceBytes) {
    return {startByte, frameSize, frames, std::max<std::int64_t>(1, pieceBytes / frameSize)};
}

// The frames of the piece that starts `done` frames into the range.
std::int64_t pieceFrames(const Pieces& pieces, std::int64_t done) {
    return std::min(pieces.perPiece, pieces.frames - done);
}

// Reads the piece that starts `done` frames into the range into `out`.
int readPiece(SampleSource* source, const Pieces& pieces, std::int64_t done, std::uint8_t* out) {
    return readSamples(source, pieces.startByte + done * pieces.frameSize, out,
                       static_cast<std::size_t>(pieceFrames(pieces, done) * pieces.frameSize));
}

// Reads the whole range into `out`, a piece at a time.
int readPieces(SampleSource* source, const Pieces& pieces, std::uint8_t* out) {
    for (std::int64_t done = 0; done < pieces.frames; done += pieceFrames(pieces, done)) {
        if (readPiece(source, pieces, done, out + done * pieces.frameSize) != 0) return -1;
    }
    return 0;
}

// The reference tracer's samples: the whole "data" body in memory, read as
// a range of one-byte frames.
int holdWholeBody(ConvRecord* record, SampleSource* source, std::int64_t pieceBytes) {
    record->samples = allocateBytes(source->size);
    if (record->samples == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    return readPieces(source, piecesOf(0, source->size, 1, pieceBytes), record->samples.get());
}

// Whether summing the range's frames into columns pays: it does while the
// summaries take at most half the bytes of the frames they sum. Below that
// the columns hold a few frames each, and drawing the frames' segments is
// about as fast.
bool columnsPay(const ConvRecord* record, std::int64_t frames, int channelCount) {
    const SampleLayout layout = sampleLayoutOf(record);
    const std::int64_t columns = columnCountOf(frames, xStepFor(record->width, frames));
    const auto summaryBytes = static_cast<double>(columns) * channelCount * static_cast<double>(sizeof(ColumnSummary));
    return 2.0 * summaryBytes <= static_cast<double>(frames) * layout.frameSize;
}

// Feeds the frames of the range to the scan, a piece at a time.
int scanFrames(SampleSource* source, std::int64_t startByte, std::int64_t pieceBytes, ColumnScan* scan) {
    const Pieces pieces = piecesOf(startByte, scan->frames, scan->layout.frameSize, pieceBytes);
    HeapArray<std::uint8_t> piece = allocateBytes(pieceFrames(pieces, 0) * pieces.frameSize);
    if (piece == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    for (std::int64_t done = 0; done < pieces.frames; done += pieceFrames(pieces, done)) {
        if (readPiece(source, pieces, done, piece.get()) != 0) return -1;
        feedColumnScan(scan, piece.get(), pieceFrames(pieces, done));
    }
    return 0;
}

// The range's frames, read into memory a piece at a time.
int holdFrames(SampleSource* source, std::int64_t startByte, std::int64_t frames, std::int64_t frameSize,
               std::int64_t pieceBytes, Drawing* drawing) {
    drawing->frames = allocateBytes(frames * frameSize);
    if (drawing->frames == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    if (readPieces(source, piecesOf(startByte, frames, frameSize, pieceBytes), drawing->frames.get()) != 0) return -1;
    drawing->frameCount = frames;
    return 0;
}

// The column renderer's samples. Nothing is read for a range that will be
// rejected (its texts come when the picture is drawn) or for a picture
// without pixels.
int gatherRange(ConvRecord* record, SampleSource* source, std::int64_t pieceBytes, Drawing* drawing) {
    drawing->range = computeRange(record);
    const bool drawable = drawing->range.fault == RangeFault::kNone && record->width > 0 && record->height > 0;
    const std::int64_t frames = drawable ? frameCountOf(record, drawing->range) : 0;
    const SampleLayout layout = sampleLayoutOf(record);
    const int channelCount = record->channels == 2 ? 2 : 1;
    if (frames > 0 && !columnsPay(record, frames, channelCount)) {
        drawing->kind = DrawingKind::kFrames;
        return holdFrames(source, drawing->range.startByte, frames, layout.frameSize, pieceBytes, drawing);
    }
    drawing->kind = DrawingKind::kColumns;
    if (beginColumnScan(&drawing->scan, layout, frames, record->width, channelCount) != 0) return -1;
    return frames == 0 ? 0 : scanFrames(source, drawing->range.startByte, pieceBytes, &drawing->scan);
}

}  // namespace

int gatherDrawing(ConvRecord* record, Renderer renderer, SampleSource* source, std::int64_t pieceBytes,
                  Drawing* drawing) {
    *drawing = Drawing{};
    if (renderer == Renderer::kReference) {
        drawing->kind = DrawingKind::kWholeBody;
        return holdWholeBody(record, source, pieceBytes);
    }
    return gatherRange(record, source, pieceBytes, drawing);
}

int drawChannel(ConvRecord* record, const Drawing& drawing, int channel, std::int32_t colour) {
    switch (drawing.kind) {
        case DrawingKind::kWholeBody:
            return record->bitsPerSample == 8 ? traceChannel8(record, channel, colour)
                                              : traceChannel16(record, channel, colour);
        case DrawingKind::kColumns:
            if (reportRange(record, drawing.range) != 0) return -1;
            traceColumns(record, drawing.scan, channel, colour);
            return 0;
        case DrawingKind::kFrames:
            if (reportRange(record, drawing.range) != 0) return -1;
            traceFrames(record, sampleLayoutOf(record), drawing.frames.get(), drawing.frameCount, channel, colour);
            return 0;
    }
    return 0;
}

}  // namespace korvane
