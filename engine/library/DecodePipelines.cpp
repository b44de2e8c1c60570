/*
 * Decoders for the PDF filters and predictors that libqpdf keeps to itself, each a pipeline that
 * decodes the bytes written to it and passes the result to the next pipeline as soon as it has it.
 * The two predictors share RowDecoder, which collects whole rows and hands each to DecodeRow. LZW,
 * ASCIIHex and ASCII85 decode byte by byte and keep their partial state between writes. Each
 * decoder's finish handles what is still pending before it finishes the next pipeline. Malformed
 * data throws std::runtime_error in the middle of a write, so part of the output may already have
 * been passed on.
 */
#include "DecodePipelines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both ASCII decoders skip these characters wherever they appear, even inside a group of digits.
bool IsPdfWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\f' || c == '\v' || c == '\t' || c == '\r' || c == '\n';
}

// Gathers the incoming bytes into rows of a fixed size and decodes each row
// once it is whole; finish decodes a last short row, its rest zeros. A row
// may come back changed: every byte of the next is written before it is used.
class RowDecoder : public Pipeline
{
public:
    RowDecoder(const char* identifier, Pipeline* next, size_t rowSize)
        : Pipeline(identifier, next)
        , m_row(rowSize)
    {
    }

    void write(const unsigned char* data, size_t length) override
    {
        while (length > 0) {
            // A row can be spread over many writes, and one write can hold many rows; take never
            // goes past the end of the current row.
            const size_t take = std::min(length, m_row.size() - m_filled);
            std::memcpy(m_row.data() + m_filled, data, take);
            m_filled += take;
            data += take;
            length -= take;
            if (m_filled == m_row.size())
                NextRow();
        }
    }

    void finish() override
    {
        if (m_filled > 0) {
            // A short last row is padded with zeros. For example, 3 of 10 bytes filled leaves 7
            // zero bytes before the row is decoded.
            std::fill(m_row.begin() + static_cast<std::ptrdiff_t>(m_filled), m_row.end(), 0);
            NextRow();
        }
        getNext()->finish();
    }

protected:
    // Decodes row and writes the result to the next pipeline.
    virtual void DecodeRow(std::vector<unsigned char>& row) = 0;

private:
    void NextRow()
    {
        DecodeRow(m_row);
        // The count is reset only after DecodeRow, because DecodeRow may swap the row's storage
        // for another buffer of the same size.
        m_filled = 0;
    }

    std::vector<unsigned char> m_row;
    size_t m_filled = 0;
};

class PngPredictorDecoder final : public RowDecoder
{
public:
    // The row includes one extra byte at the front for the filter type. m_above starts as zeros,
    // so the first row decodes as if a row of zeros came before it.
    PngPredictorDecoder(Pipeline* next, size_t rowBytes, size_t pixelBytes)
        : RowDecoder("png predictor", next, rowBytes + 1)
        , m_pixelBytes(pixelBytes)
        , m_above(rowBytes + 1)
    {
    }

private:
    void DecodeRow(std::vector<unsigned char>& row) override
    {
        // bytes and above both skip the filter-type byte, so index i is the same column in both
        // rows.
        unsigned char* bytes = row.data() + 1;
        const unsigned char* above = m_above.data() + 1;
        const size_t size = row.size() - 1;
        const size_t bpp = m_pixelBytes;
        switch (row[0]) {
        case 1:
            // Sub filter: the first bpp bytes have no left neighbour and stay as they are.
            for (size_t i = bpp; i < size; ++i)
                bytes[i] += bytes[i - bpp];
            break;
        case 2:
            for (size_t i = 0; i < size; ++i)
                bytes[i] += above[i];
            break;
        case 3:
            for (size_t i = 0; i < size; ++i)
                bytes[i] += ((i >= bpp ? bytes[i - bpp] : 0) + above[i]) / 2;
            break;
        case 4:
            for (size_t i = 0; i < size; ++i)
                bytes[i] += Paeth(i >= bpp ? bytes[i - bpp] : 0, above[i], i >= bpp ? above[i - bpp] : 0);
            break;
        default:
            // Rows of no or an unknown filter type pass as they are.
            break;
        }
        // The filter-type byte is not passed on; only the decoded row bytes are.
        getNext()->write(bytes, size);
        // The decoded row becomes the next row's above. The old above buffer goes back to
        // RowDecoder, which overwrites every byte of it before it is used again.
        m_above.swap(row);
    }

    static int Paeth(int left, int up, int upperLeft)
    {
        // Example: left 10, up 20, upper-left 15 gives p 15 and distances 5, 5 and 0, so
        // upper-left wins. When distances tie, left is preferred over up, and up over upper-left.
        const int p = left + up - upperLeft;
        const int toLeft = std::abs(p - left);
        const int toUp = std::abs(p - up);
        const int toUpperLeft = std::abs(p - upperLeft);
        if (toLeft <= toUp && toLeft <= toUpperLeft)
            return left;
        return toUp <= toUpperLeft ? up : upperLeft;
    }

    size_t m_pixelBytes;
    std::vector<unsigned char> m_above;
};

// Reads width bits starting at bit offset, most significant bit first. For example, offset 10 and
// width 4 reads bits 2 to 5 of data[1], counting from its high bit.
uint32_t ReadBits(const unsigned char* data, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t end = offset + width; offset < end; ++offset)
        value = (value << 1) | ((data[offset / 8] >> (7 - offset % 8)) & 1U);
    return value;
}

// Sets the low width bits of value at offset, where out holds zeros.
void WriteBits(unsigned char* out, size_t offset, size_t width, uint32_t value)
{
    // Walks value from its highest bit down while offset moves forward, matching the order
    // ReadBits uses.
    for (size_t bit = width; bit-- > 0; ++offset) {
        if ((value >> bit) & 1U)
            out[offset / 8] |= static_cast<unsigned char>(0x80U >> (offset % 8));
    }
}

class TiffPredictorDecoder final : public RowDecoder
{
public:
    // A row has columns*colors samples of bitsPerComponent bits, rounded up to whole bytes. For
    // example, 5 columns, 1 color and 4 bits give 20 bits, so 3 bytes.
    TiffPredictorDecoder(Pipeline* next, size_t columns, size_t colors, size_t bitsPerComponent)
        : RowDecoder("tiff predictor", next, (columns * colors * bitsPerComponent + 7) / 8)
        , m_samples(columns * colors)
        , m_colors(colors)
        , m_bits(bitsPerComponent)
        , m_out((columns * colors * bitsPerComponent + 7) / 8)
    {
    }

private:
    void DecodeRow(std::vector<unsigned char>& row) override
    {
        // libqpdf reads at most 32 bits at a time, and fails on wider components.
        if (m_bits > 32)
            throw std::runtime_error("TIFF predictor: components of more than 32 bits");
        std::vector<unsigned char>& out = m_out;
        // The row is cleared before decoding because WriteBits only sets bits.
        std::fill(out.begin(), out.end(), 0);
        if (m_bits == 8) {
            for (size_t i = 0; i < m_samples; ++i)
                out[i] = static_cast<unsigned char>(row[i] + (i >= m_colors ? out[i - m_colors] : 0));
        } else {
            for (size_t i = 0; i < m_samples; ++i) {
                uint32_t sample = ReadBits(row.data(), i * m_bits, m_bits);
                if (i >= m_colors)
                    sample += ReadBits(out.data(), (i - m_colors) * m_bits, m_bits);
                WriteBits(out.data(), i * m_bits, m_bits, sample);
            }
        }
        getNext()->write(out.data(), out.size());
    }

    size_t m_samples;
    size_t m_colors;
    size_t m_bits;
    std::vector<unsigned char> m_out; // the decoded row, written bit by bit over zeros
};

class LzwDecoder final : public Pipeline
{
public:
    LzwDecoder(Pipeline* next, bool earlyChange)
        : Pipeline("lzw decoder", next)
        , m_earlyChange(earlyChange ? 1 : 0)
    {
    }

    void write(const unsigned char* data, size_t length) override
    {
        for (size_t i = 0; i < length; ++i) {
            // m_bits holds only the bits not yet used, always fewer than the code size. Adding 8
            // more keeps it within 20 bits.
            m_bits = (m_bits << 8) | data[i];
            m_bitCount += 8;
            // A byte completes at most one code: codes are 9 to 12 bits.
            if (m_bitCount >= m_codeSize) {
                m_bitCount -= m_codeSize;
                // Codes are read high bit first; the bits left over stay in m_bits for the next
                // code.
                const unsigned code = (m_bits >> m_bitCount) & ((1U << m_codeSize) - 1);
                m_bits &= (1U << m_bitCount) - 1;
                HandleCode(code);
            }
        }
    }

    void finish() override { getNext()->finish(); }

private:
    static constexpr unsigned kClear = 256;
    static constexpr unsigned kEnd = 257;
    static constexpr unsigned kFirstEntry = 258;

    void HandleCode(unsigned code)
    {
        // After the end code, later codes are still read from the input but ignored.
        if (m_ended)
            return;
        if (code == kClear) {
            m_table.clear();
            m_codeSize = 9;
        } else if (code == kEnd) {
            m_ended = true;
        } else {
            if (m_last != kClear)
                AddEntry(code);
            if (code < 256) {
                const unsigned char byte = static_cast<unsigned char>(code);
                getNext()->write(&byte, 1);
            } else {
                const std::string& entry = Entry(code);
                getNext()->write(reinterpret_cast<const unsigned char*>(entry.data()), entry.size());
            }
        }
        m_last = code;
    }

    // The entry the encoder made with the last code: the last code's bytes
    // and the first byte of this one's, which may be that very entry.
    void AddEntry(unsigned code)
    {
        const size_t size = m_table.size();
        unsigned char next = 0;
        if (code < 256) {
            next = static_cast<unsigned char>(code);
        } else if (code > kEnd) {
            // index equal to the table size is the code the encoder is creating right now (KwKwK).
            // Its first byte then comes from the previous code's string.
            const size_t index = code - kFirstEntry;
            if (index > size)
                throw std::runtime_error("LZW: a code past the table");
            next = FirstByte(index == size ? m_last : code);
        }
        if (kFirstEntry + size == 4096)
            throw std::runtime_error("LZW: the table is full");
        // An entry is the previous code's string plus next. Codes below 256 stand for their own
        // single byte.
        std::string entry = m_last < 256 ? std::string(1, static_cast<char>(m_last)) : Entry(m_last);
        entry += static_cast<char>(next);
        m_table.push_back(std::move(entry));
        // With early change, the code size grows one entry sooner. Without it, the entry 511
        // raises the size to 10 bits for the next code. With it, the entry 510 does.
        const size_t change = kFirstEntry + size + m_earlyChange;
        if (change == 511 || change == 1023 || change == 2047)
            ++m_codeSize;
    }

    const std::string& Entry(unsigned code) const
    {
        // Codes 256 and 257, and codes the table does not hold yet, throw.
        if (code < kFirstEntry || code - kFirstEntry >= m_table.size())
            throw std::runtime_error("LZW: a code past the table");
        return m_table[code - kFirstEntry];
    }

    unsigned char FirstByte(unsigned code) const
    {
        return code < 256 ? static_cast<unsigned char>(code) : static_cast<unsigned char>(Entry(code)[0]);
    }

    unsigned m_earlyChange;
    unsigned m_codeSize = 9;
    uint32_t m_bits = 0;
    unsigned m_bitCount = 0;
    unsigned m_last = kClear;
    bool m_ended = false;
    std::vector<std::string> m_table;
};

class AsciiHexDecoder final : public Pipeline
{
public:
    explicit AsciiHexDecoder(Pipeline* next)
        : Pipeline("ascii hex decoder", next)
    {
    }

    void write(const unsigned char* data, size_t length) override
    {
        // Characters after '>' are ignored, both in this write and in any later write.
        for (size_t i = 0; i < length && !m_ended; ++i) {
            const unsigned char c = data[i];
            if (IsPdfWhiteSpace(c))
                continue;
            if (c == '>') {
                m_ended = true;
                Flush();
            } else {
                // Digit throws on any character that is neither whitespace, '>' nor a hexadecimal
                // digit. For example, "A1 B>" gives 0xA1 and then 0xB0.
                m_digits[m_count++] = Digit(c);
                if (m_count == 2)
                    Flush();
            }
        }
    }

    void finish() override
    {
        // Data that ends without '>' still gets a lone last digit flushed here.
        Flush();
        getNext()->finish();
    }

private:
    static unsigned char Digit(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw std::runtime_error("ASCIIHex: a character that is no hexadecimal digit");
    }

    // A lone last digit stands for its byte's high half.
    void Flush()
    {
        if (m_count == 0)
            return;
        const unsigned char byte = static_cast<unsigned char>((m_digits[0] << 4) | (m_count == 2 ? m_digits[1] : 0));
        m_count = 0;
        getNext()->write(&byte, 1);
    }

    unsigned char m_digits[2] = {};
    size_t m_count = 0;
    bool m_ended = false;
};

class Ascii85Decoder final : public Pipeline
{
public:
    explicit Ascii85Decoder(Pipeline* next)
        : Pipeline("ascii85 decoder", next)
    {
    }

    void write(const unsigned char* data, size_t length) override
    {
        for (size_t i = 0; i < length && m_state != State::Ended; ++i) {
            const unsigned char c = data[i];
            if (m_state == State::Tilde) {
                // The '>' must come right after '~'. Whitespace between them throws, because this
                // branch is checked before the whitespace check.
                if (c != '>')
                    throw std::runtime_error("ASCII85: a broken end-of-data mark");
                Flush();
                m_state = State::Ended;
            } else if (IsPdfWhiteSpace(c)) {
                continue;
            } else if (c == '~') {
                m_state = State::Tilde;
            } else if (c == 'z') {
                // 'z' stands for four zero bytes, but only between groups.
                if (m_count != 0)
                    throw std::runtime_error("ASCII85: z inside a group");
                static const unsigned char zeros[4] = {};
                getNext()->write(zeros, 4);
            } else {
                if (c < '!' || c > 'u')
                    throw std::runtime_error("ASCII85: a character out of range");
                m_group[m_count++] = c;
                if (m_count == 5)
                    Flush();
            }
        }
    }

    void finish() override
    {
        Flush();
        getNext()->finish();
    }

private:
    enum class State { Data, Tilde, Ended };

    // A short last group is filled up with 'u' and gives one byte less than it has characters.
    void Flush()
    {
        if (m_count == 0)
            return;
        uint64_t value = 0;
        for (size_t i = 0; i < 5; ++i)
            value = value * 85 + ((i < m_count ? m_group[i] : 'u') - '!');
        const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        // A full group of 5 characters gives 4 bytes.
        const size_t count = m_count - 1;
        m_count = 0;
        getNext()->write(bytes, count);
    }

    unsigned char m_group[5] = {};
    size_t m_count = 0;
    State m_state = State::Data;
};

} // namespace

std::unique_ptr<Pipeline> MakePngPredictorDecoder(Pipeline* next, size_t columns, size_t colors,
                                                  size_t bitsPerComponent)
{
    // pixelBytes is rounded up to at least 1 byte. For example, 5 columns, 1 color and 2 bits give
    // rowBytes 2 and pixelBytes 1.
    return std::make_unique<PngPredictorDecoder>(next, (columns * colors * bitsPerComponent + 7) / 8,
                                                 (colors * bitsPerComponent + 7) / 8);
}

std::unique_ptr<Pipeline> MakeTiffPredictorDecoder(Pipeline* next, size_t columns, size_t colors,
                                                   size_t bitsPerComponent)
{
    return std::make_unique<TiffPredictorDecoder>(next, columns, colors, bitsPerComponent);
}

std::unique_ptr<Pipeline> MakeLzwDecoder(Pipeline* next, bool earlyChange)
{
    return std::make_unique<LzwDecoder>(next, earlyChange);
}

std::unique_ptr<Pipeline> MakeAsciiHexDecoder(Pipeline* next)
{
    return std::make_unique<AsciiHexDecoder>(next);
}

std::unique_ptr<Pipeline> MakeAscii85Decoder(Pipeline* next)
{
    return std::make_unique<Ascii85Decoder>(next);
}
