// A cross-reference stream lists every object number below its /Size, and
// a writer that keeps high object numbers lists each one it does not use as
// a free entry: a file of a few kilobytes can list a million. libqpdf holds
// a free entry only while it reads the cross-references (a number in a set,
// some 40 bytes), where it holds an entry in use as long as the document
// (some 80 bytes) and, when it writes, reads what the entry names (hundreds
// of bytes where that is nothing). So while a file opens, the rows of free
// entries pass the decode bounds, up to kMaxFreeXrefEntries of them, and
// every other byte counts as before. libqpdf's decoders see only bytes, not
// the stream whose data they decode: each of the file's cross-reference
// streams is found first, as libqpdf will find it (from startxref, then
// along /Prev), and known by where its data starts.
#pragma once

#include "FileInput.h"

#include <qpdf/Pipeline.hh>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>

// The fuzz build lets fewer pass: under its sanitizers a million take
// longer than its timeout, which stands for a cost without bound.
#ifndef VARNELO_MAX_FREE_XREF_ENTRIES
// A million and more: at most 75 MB and under a second while the file
// opens (as qpdf takes them), and gone once it is open.
#define VARNELO_MAX_FREE_XREF_ENTRIES (1 << 20)
#endif
constexpr size_t kMaxFreeXrefEntries = VARNELO_MAX_FREE_XREF_ENTRIES;

// The byte widths of the three fields of a stream's entries (its /W).
using XrefWidths = std::array<int, 3>;

// The cross-reference streams that a file's startxref and /Prev lead to,
// where their entries have a type field, by the offset of their data.
// Tables and what a table's trailer names are not followed.
std::map<qpdf_offset_t, XrefWidths> ChainedXrefStreams(const std::shared_ptr<InputSource>& input);

// The free entries of one opening of a file: which of its streams are
// cross-reference streams, and how many free entries may still pass.
class FreeXrefEntries final
{
public:
    FreeXrefEntries(const FileInput& input, const std::map<qpdf_offset_t, XrefWidths>& streams);
    FreeXrefEntries(const FreeXrefEntries&) = delete;
    FreeXrefEntries& operator=(const FreeXrefEntries&) = delete;

    // A pipeline for what a filter decodes: the rows of free entries of a
    // cross-reference stream go straight to next, the rest through limited,
    // which leads to next.
    std::unique_ptr<Pipeline> Bypass(Pipeline* limited, Pipeline* next);

    // The widths of the stream whose data is being read, once for each
    // stream: libqpdf reads a cross-reference stream once as it opens a
    // file, and a second reading is something else's.
    std::optional<XrefWidths> Claim();
    // Whether one more free entry may pass.
    bool TakeOne();

private:
    const FileInput& m_input;
    const std::map<qpdf_offset_t, XrefWidths>& m_streams;
    std::set<qpdf_offset_t> m_claimed;
    size_t m_left = kMaxFreeXrefEntries;
};
