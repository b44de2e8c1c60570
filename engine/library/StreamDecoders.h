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

class FreeXrefEntries;

// A row of a predictor (columns x colors x bits per component): real
// images stay below a quarter of it, cross-reference rows are a few bytes.
constexpr size_t kMaxRowBytes = 1 << 20;

// What one filter of a stream may decode to outside any DecodeScope, and
// at least within one.
constexpr size_t kMinFilterDecodeLimit = 8 << 20;

// What the streams of one document may decode to, over every reading of it:
// 96 times the file's size, at least 64 MiB; and each filter of a stream the
// same, at least kMinFilterDecodeLimit. Some writers put every compressible
// object in one object stream, and objects that repeat themselves (check
// boxes, links to one address, pages from one template, structure elements)
// compress 15 to 50 times; an object stream may decode to 64 times its file,
// one or many of them, and the document takes 16 times more for an XMP
// packet that a decrypted work copy writes plain, and 16 for the
// cross-reference streams (see OpeningDecodeLimit).
//
// What that costs: libqpdf keeps the objects it parses at 30 to 40 bytes for
// each decoded byte of a real object stream (a file of 17,000 template pages,
// 170 KB decoding to 51 times its size, takes 310 MB, as qpdf takes it), and
// at up to 160 for the densest objects there are ("[][][]..."). So a
// megabyte of file may cost up to 96 MB decoded, which is at worst some 15 GB
// and a minute of parsing (a 98 KB file of empty arrays at 95 times: 1.5 GB
// and 7 s, where qpdf takes 1.5 GB and 10 s), and some 3 GB for a real file
// at the bound. A file under 700 KB may decode 64 MiB, 8 MiB a stream: at
// worst some 10 GB, as before; a file of a few hundred bytes that asks for
// more is stopped at those.
struct DecodeBudget
{
    size_t left;
    size_t filterLimit;
    // A decode was refused at a bound: what libqpdf read is not the file.
    bool exceeded = false;
};

DecodeBudget DocumentDecodeBudget(off_t fileSize);

// What one filter may decode to while a file of fileSize bytes is opened,
// when libqpdf reads its cross-reference streams: each entry in use names an
// object of the file, so a real stream decodes to a few times the file's
// size at most, and libqpdf keeps each at many times its size (16 times the
// file's size, at least 512 KiB: at 2 bytes an entry, at worst 8 million
// entries a megabyte, some 80 bytes each while the document is open and up
// to several hundred more when it is written). Free entries pass, up to a
// million and more (FreeXrefEntries.h).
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
    // While a file opens: the free entries of its cross-reference streams
    // pass the bounds, as many as freeEntries lets.
    DecodeScope(DecodeBudget& budget, size_t filterLimit, FreeXrefEntries* freeEntries = nullptr);
    ~DecodeScope();
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

private:
    DecodeBudget* m_previousBudget;
    size_t m_previousLimit;
    FreeXrefEntries* m_previousFreeEntries;
};
