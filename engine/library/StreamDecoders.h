// Bounds on what decoding a file's streams may cost. libqpdf decodes the
// cross-reference and object streams of a file as it opens and reads it,
// sizing a predictor's rows from the stream's own parameters and keeping the
// decoded stream whole: a few hundred bytes could ask for gigabytes. The
// decoders registered here decode as libqpdf's own do, but refuse rows
// longer than kMaxRowBytes before anything is allocated, and stop each
// filter of a stream at a decoded size, and all the streams of a document
// at a budget, both in proportion to the file's size. libqpdf takes a
// stream they refuse as one it cannot decode, as it takes damaged stream
// data: it then rebuilds the cross-reference table, or reads the objects of
// that stream as null, and goes on. The document it then holds is not the
// file, so the budget notes the refusal and the engine refuses the file as
// damaged. Streams that are copied to the output are never decoded, so none
// of this touches them.
#pragma once

#include <cstddef>
#include <sys/types.h>

// A row of a predictor (columns x colors x bits per component): real
// images stay below a quarter of it, cross-reference rows are a few bytes.
constexpr size_t kMaxRowBytes = 1 << 20;

// What one filter of a stream may decode to outside any DecodeScope, and
// at least within one.
constexpr size_t kMinFilterDecodeLimit = 8 << 20;

// What the streams of one document may decode to: each filter of a stream
// (object streams, metadata; 16 times the file's size, at least
// kMinFilterDecodeLimit), far above any real object stream, whose offsets
// and objects libqpdf keeps at several times their size; and all of them
// together, over every reading of the document (32 times its size, at least
// 64 MiB), so that a file of many small bombs costs no more than one.
struct DecodeBudget
{
    size_t left;
    size_t filterLimit;
    // A decode was refused at a bound: what libqpdf read is not the file.
    bool exceeded = false;
};

DecodeBudget DocumentDecodeBudget(off_t fileSize);

// What one filter may decode to while a file of fileSize bytes is opened,
// when libqpdf reads its cross-reference streams: each of their entries
// names an object of the file, so a real one decodes to a few times the
// file's size at most, and libqpdf keeps each entry at many times its size
// (16 times the file's size, at least 512 KiB).
size_t OpeningDecodeLimit(off_t fileSize);

// Registers the decoders of /FlateDecode, /LZWDecode, /RunLengthDecode,
// /ASCIIHexDecode and /ASCII85Decode with libqpdf, once for the process.
// Every later decode of any QPDF object uses them.
void RegisterBoundedDecoders();

// While it lives, what the filters of a stream decode on this thread draws
// on budget, and each filter decodes to at most filterLimit bytes.
class DecodeScope final
{
public:
    explicit DecodeScope(DecodeBudget& budget);
    DecodeScope(DecodeBudget& budget, size_t filterLimit);
    ~DecodeScope();
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

private:
    DecodeBudget* m_previousBudget;
    size_t m_previousLimit;
};
