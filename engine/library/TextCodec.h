// Conversions between the UTF-16 texts of the C interface, UTF-8, and the
// byte strings that PDF text strings and passwords are made of.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::u16string ToU16(const char16_t* text); // null gives the empty text

// The text of a PDF string object (PDFDocEncoding, UTF-16BE or UTF-8 with
// their byte-order marks) as UTF-8.
std::string PdfTextToUtf8(const std::string& bytes);
// Plain ASCII stays as it is; anything else becomes UTF-16BE with its mark.
std::string Utf8ToPdfText(const std::string& utf8);

// RFC 4013. Stored passwords (the ones we encrypt with) may not contain
// unassigned code points; passwords being checked may.
std::optional<std::string> SaslPrep(const std::string& utf8, bool forStorage);

// The password bytes for a revision 2 to 4 handler (PDFDocEncoding), or for
// revision 5 and 6 (SASLprep, then UTF-8); nothing when it cannot be encoded.
std::optional<std::string> LegacyPasswordBytes(const std::string& utf8);
std::optional<std::string> ModernPasswordBytes(const std::string& utf8);

// Every byte form a producer may have given the password, most likely first,
// without repeats.
std::vector<std::string> PasswordCandidates(const std::u16string& password);
