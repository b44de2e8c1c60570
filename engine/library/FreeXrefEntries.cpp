/*
 * Before a file opens, follows its last startxref and then each /Prev to find its chain of
 * cross-reference streams, and records the /W widths of each stream by the offset where its data
 * starts. During the opening, FreeRowBypass cuts each decoded stream into rows and routes them by
 * their type field. The one FreeXrefEntries of an opening links the two: Claim matches the input's
 * last absolute seek against the recorded offsets, and TakeOne spends an allowance that all
 * streams share.
 */
#include "FreeXrefEntries.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libqpdf looks for startxref this far from the end.
constexpr qpdf_offset_t kStartxrefWindow = 1054;
// libqpdf's widest field: a file offset.
constexpr int kMaxFieldWidth = 8;

// "startxref" followed by a number, as libqpdf takes it: the last such in the window.
class StartxrefFinder final : public InputSource::Finder
{
public:
    StartxrefFinder(const std::shared_ptr<InputSource>& input, QPDFTokenizer& tokenizer)
        : m_input(input)
        , m_tokenizer(tokenizer)
    {
    }

    bool check() override
    {
        // The tokenizer reads from where findLast left the input; returning false rejects this
        // occurrence.
        if (!m_tokenizer.readToken(m_input, "", true).isWord("startxref"))
            return false;
        const QPDFTokenizer::Token offset = m_tokenizer.readToken(m_input, "", true);
        if (!offset.isInteger())
            return false;
        // The value may be negative; the walk in ChainedXrefStreams stops at any offset of zero or
        // less.
        m_offset = QUtil::string_to_ll(offset.getValue().c_str());
        return true;
    }

    qpdf_offset_t Offset() const { return m_offset; }

private:
    std::shared_ptr<InputSource> m_input;
    QPDFTokenizer& m_tokenizer;
    qpdf_offset_t m_offset = 0;
};

// Whether a table, not a stream, starts at offset, as libqpdf tells them apart.
bool TableAt(InputSource& input, qpdf_offset_t offset)
{
    input.seek(offset, SEEK_SET);
    char c = 0;
    // Whitespace is skipped and the first other byte becomes word[0]: "\n xref\n" gives "xref\n"
    // and a match, while an input that ends in whitespace fails the read of four more.
    while (input.read(&c, 1) == 1 && QUtil::is_space(c)) {
    }
    char word[5] = {c};
    return input.read(word + 1, 4) == 4 && std::memcmp(word, "xref", 4) == 0 && QUtil::is_space(word[4]);
}

// Past the end of line after the stream keyword, where libqpdf takes the data to start.
void SkipStreamLineEnd(InputSource& input)
{
    // A line feed ends the line and so does a carriage return, with one line feed after it taken
    // too; a byte that is not whitespace is put back so the data starts on it.
    for (char c = 0; input.read(&c, 1) == 1;) {
        if (c == '\n')
            return;
        if (c == '\r') {
            if (input.read(&c, 1) == 1 && c != '\n')
                input.unreadCh(c);
            return;
        }
        if (!QUtil::is_space(c)) {
            input.unreadCh(c);
            return;
        }
    }
}

// The widths of /W, where libqpdf would read entries by them and each has a type field.
std::optional<XrefWidths> WidthsOf(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle w = dictionary.getKey("/W");
    if (!w.isArray() || w.getArrayNItems() < 3)
        return std::nullopt;
    XrefWidths widths{};
    for (int i = 0; i < 3; ++i) {
        QPDFObjectHandle width = w.getArrayItem(i);
        // Negative widths, or widths over eight bytes, leave the stream unrecorded, so its rows
        // all count against the limit.
        if (!width.isInteger() || width.getIntValue() < 0 || width.getIntValue() > kMaxFieldWidth)
            return std::nullopt;
        widths[size_t(i)] = width.getIntValueAsInt();
    }
    if (widths[0] == 0) // every entry is in use
        return std::nullopt;
    return widths;
}

size_t RowSize(const XrefWidths& widths)
{
    // For example, /W [1 3 1] gives rows of five bytes.
    return size_t(widths[0] + widths[1] + widths[2]);
}

class FreeRowBypass final : public Pipeline
{
public:
    FreeRowBypass(Pipeline* limited, Pipeline* next, FreeXrefEntries& entries)
        : Pipeline("free cross-reference entries", limited)
        , m_next(next)
        , m_entries(entries)
    {
    }

    void write(const unsigned char* data, size_t length) override
    {
        // Only at the first decoded bytes is the input's last absolute seek taken as the start of
        // this stream's data.
        if (!m_started) {
            m_started = true;
            m_widths = m_entries.Claim();
        }
        // The stream is not a recorded cross-reference stream, or it was claimed already: every
        // byte goes through the limit.
        if (!m_widths) {
            getNext()->write(data, length);
            return;
        }
        const size_t rowSize = RowSize(*m_widths);
        // A row split between writes is completed first. With rows of five bytes, two held and a
        // write of twelve, three complete the row, five more are routed and the last four are
        // held.
        if (!m_partial.empty()) {
            const size_t take = std::min(length, rowSize - m_partial.size());
            m_partial.insert(m_partial.end(), data, data + take);
            data += take;
            length -= take;
            if (m_partial.size() < rowSize)
                return;
            Route(m_partial.data(), rowSize);
            m_partial.clear();
        }
        const size_t whole = length - length % rowSize;
        Route(data, whole);
        m_partial.assign(data + whole, data + length);
    }

    void finish() override
    {
        // A tail shorter than a row cannot be judged, so it goes through the limit.
        if (!m_partial.empty())
            getNext()->write(m_partial.data(), m_partial.size());
        m_partial.clear();
        getNext()->finish();
    }

private:
    // Whole rows, each run of them to where it goes.
    void Route(const unsigned char* rows, size_t length)
    {
        const size_t rowSize = RowSize(*m_widths);
        const size_t typeSize = size_t((*m_widths)[0]);
        const unsigned char* run = rows;
        bool runFree = false;
        for (const unsigned char* row = rows; row < rows + length; row += rowSize) {
            // TakeOne is called only for rows whose type bytes are zero; once the allowance is
            // spent, free rows count against the limit like any other.
            const bool free = std::all_of(row, row + typeSize, [](unsigned char c) { return c == 0; })
                && m_entries.TakeOne();
            // Rows of the same kind go out in one write: free, free, in use sends the first two to
            // next and the third through the limit. The first row never flushes, because row
            // equals run.
            if (free != runFree && row > run) {
                (runFree ? m_next : getNext())->write(run, size_t(row - run));
                run = row;
            }
            runFree = free;
        }
        if (rows + length > run)
            (runFree ? m_next : getNext())->write(run, size_t(rows + length - run));
    }

    Pipeline* m_next;
    FreeXrefEntries& m_entries;
    bool m_started = false;
    std::optional<XrefWidths> m_widths;
    std::vector<unsigned char> m_partial;
};

} // namespace

std::map<qpdf_offset_t, XrefWidths> ChainedXrefStreams(const std::shared_ptr<InputSource>& input)
{
    std::map<qpdf_offset_t, XrefWidths> streams;
    try {
        QPDFTokenizer tokenizer;
        // Seeking to the end makes tell give the size, so the search covers the last
        // kStartxrefWindow bytes.
        input->seek(0, SEEK_END);
        StartxrefFinder finder(input, tokenizer);
        if (!input->findLast("startxref", std::max<qpdf_offset_t>(input->tell() - kStartxrefWindow, 0), 0, finder))
            return streams;
        // Objects that the dictionaries refer to are named, never read.
        QPDF names;
        names.setSuppressWarnings(true);
        std::set<qpdf_offset_t> visited;
        // The visited set ends a /Prev loop, and a missing /Prev gives 0, which also ends the
        // walk.
        for (qpdf_offset_t offset = finder.Offset(); offset > 0 && visited.insert(offset).second;) {
            if (TableAt(*input, offset))
                break;
            input->seek(offset, SEEK_SET);
            // A cross-reference stream starts with "number number obj".
            if (!tokenizer.readToken(input, "", true).isInteger() || !tokenizer.readToken(input, "", true).isInteger()
                || !tokenizer.readToken(input, "", true).isWord("obj"))
                break;
            bool empty = false;
            QPDFObjectHandle dictionary = QPDFObjectHandle::parse(input, "xref stream", tokenizer, empty, nullptr, &names);
            if (!dictionary.isDictionaryOfType("/XRef") || !tokenizer.readToken(input, "", true).isWord("stream"))
                break;
            SkipStreamLineEnd(*input);
            // A stream without usable widths is still followed along /Prev but is not recorded.
            if (const std::optional<XrefWidths> widths = WidthsOf(dictionary))
                streams.emplace(input->tell(), *widths);
            QPDFObjectHandle previous = dictionary.getKey("/Prev");
            offset = previous.isInteger() ? previous.getIntValue() : 0;
        }
    } catch (const std::exception&) {
        // The streams found so far stand; libqpdf finds the rest damaged.
    }
    return streams;
}

// Only references are kept: input and streams must outlive this object.
FreeXrefEntries::FreeXrefEntries(const FileInput& input, const std::map<qpdf_offset_t, XrefWidths>& streams)
    : m_input(input)
    , m_streams(streams)
{
}

std::unique_ptr<Pipeline> FreeXrefEntries::Bypass(Pipeline* limited, Pipeline* next)
{
    return std::make_unique<FreeRowBypass>(limited, next, *this);
}

std::optional<XrefWidths> FreeXrefEntries::Claim()
{
    const qpdf_offset_t data = m_input.LastSeekTarget();
    const auto found = m_streams.find(data);
    // m_claimed sends a repeat read of the same data wholly through the limit.
    if (found == m_streams.end() || !m_claimed.insert(data).second)
        return std::nullopt;
    return found->second;
}

bool FreeXrefEntries::TakeOne()
{
    // The count starts at kMaxFreeXrefEntries and is shared by all the streams of one opening.
    if (m_left == 0)
        return false;
    --m_left;
    return true;
}
