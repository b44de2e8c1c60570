/*
 * Converts among UTF-16, UTF-8 and PDF byte strings through code points: NextUtf8 reads one, and
 * AppendUtf8 and AppendUtf16 write one, so malformed input becomes U+FFFD instead of failing. PDF
 * strings go through libqpdf's QUtil, and password forms through libidn's stringprep, whose
 * results are freed with idn_free.
 */
#include "TextCodec.h"

#include <qpdf/QUtil.hh>
#include <stringprep.h>

#include <algorithm>
#include <idn-free.h>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// U+00E9 gives C3 A9; the callers here pass no surrogates.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600 after the subtraction, giving 0xD83D and then 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// One code point from a UTF-8 sequence at pos; malformed input gives U+FFFD
// and skips one byte.
char32_t NextUtf8(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    // A sequence cut short gives U+FFFD for its lead only; the bytes after it are then read one by
    // one.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Refuses overlong forms such as C0 80, values past U+10FFFF such as leads F5 to F7 give, and
    // surrogates; the table is indexed by length.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return c;
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600; a lone surrogate, or a
        // high one at the end, gives U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        AppendUtf16(out, NextUtf8(text, pos));
    return out;
}

std::u16string ToU16(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::string PdfTextToUtf8(const std::string& bytes)
{
    // The round trip through UTF-16 drops the mark and turns malformed UTF-8 into U+FFFD.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Utf16ToUtf8(Utf8ToUtf16(std::string_view(bytes).substr(3)));
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFE\xFF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0))
        return QUtil::utf16_to_utf8(bytes);
    return QUtil::pdf_doc_to_utf8(bytes);
}

std::string Utf8ToPdfText(const std::string& utf8)
{
    return IsAscii(utf8) ? utf8 : QUtil::utf8_to_utf16(utf8);
}

std::optional<std::string> SaslPrep(const std::string& utf8, bool forStorage)
{
    // The empty password is returned as it is, without calling stringprep.
    if (utf8.empty())
        return utf8;
    char* prepared = nullptr;
    // STRINGPREP_NO_UNASSIGNED fails on unassigned code points, while flags 0 let them pass.
    const int rc = stringprep_profile(utf8.c_str(), &prepared, "SASLprep",
                                      forStorage ? STRINGPREP_NO_UNASSIGNED : Stringprep_profile_flags(0));
    if (rc != STRINGPREP_OK || !prepared) {
        idn_free(prepared);
        return std::nullopt;
    }
    std::string result(prepared);
    idn_free(prepared);
    return result;
}

std::optional<std::string> LegacyPasswordBytes(const std::string& utf8)
{
    std::string encoded;
    // Fails when a character has no PDFDocEncoding byte; the '?' substitutes are then discarded.
    if (!QUtil::utf8_to_pdf_doc(utf8, encoded, '?'))
        return std::nullopt;
    return encoded;
}

std::optional<std::string> ModernPasswordBytes(const std::string& utf8)
{
    return SaslPrep(utf8, true);
}

std::vector<std::string> PasswordCandidates(const std::u16string& password)
{
    const std::string utf8 = Utf16ToUtf8(password);
    std::vector<std::string> candidates;
    // Keeps each form at its first place only, so a plain ASCII password such as abc, or the empty
    // one, gives a single candidate.
    const auto add = [&](const std::optional<std::string>& candidate) {
        if (candidate && std::find(candidates.begin(), candidates.end(), *candidate) == candidates.end())
            candidates.push_back(*candidate);
    };
    // The order is PDFDocEncoding, SASLprep in query mode, the UTF-8 as given, then WinAnsi and
    // Mac Roman; a form that can fail is added only when it succeeds, and OpenPdfDocument tries
    // the forms in this order.
    add(LegacyPasswordBytes(utf8));
    add(SaslPrep(utf8, false));
    add(utf8);
    std::string encoded;
    if (QUtil::utf8_to_win_ansi(utf8, encoded, '?'))
        add(encoded);
    if (QUtil::utf8_to_mac_roman(utf8, encoded, '?'))
        add(encoded);
    return candidates;
}
