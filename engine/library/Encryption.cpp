#include "Encryption.h"

#include "EngineError.h"
#include "TextCodec.h"

namespace {

constexpr unsigned kBitPrint = 1u << 2;
constexpr unsigned kBitChange = 1u << 3;
constexpr unsigned kBitCopy = 1u << 4;
constexpr unsigned kBitComments = 1u << 5;
constexpr unsigned kBitFormFill = 1u << 8;
constexpr unsigned kBitAccessibility = 1u << 9;
constexpr unsigned kBitAssembly = 1u << 10;
constexpr unsigned kBitHighResPrint = 1u << 11;
// Bits 7, 8 and 13 to 32 are set, bits 1 and 2 clear, in every valid value.
constexpr unsigned kReservedOnes = 0xFFFFF0C0u;
constexpr unsigned kReservedMask = kReservedOnes | 0x3u;

bool Has(unsigned value, unsigned bit)
{
    return (value & bit) != 0;
}

// Revisions 5 and 6 use only the first 127 bytes of the prepared password,
// and every reader cuts what it is given there, inside a character if need
// be. libqpdf's writer hashes all of it, which gives a file that no password
// opens.
constexpr size_t kModernPasswordBytes = 127;

std::string PasswordBytes(const std::u16string& password, int strength)
{
    const std::string utf8 = Utf16ToUtf8(password);
    if (strength >= kStrengthAes256R5) {
        const std::optional<std::string> prepared = ModernPasswordBytes(utf8);
        if (!prepared)
            throw EngineError{ErrorCode::kEncryptFailed};
        // SASLprep maps some characters (a soft hyphen, a zero-width joiner) to
        // nothing; a password of them alone would be no password at all.
        if (prepared->empty() && !password.empty())
            throw EngineError{ErrorCode::kInvalidStrength};
        return prepared->substr(0, kModernPasswordBytes);
    }
    if (auto encoded = LegacyPasswordBytes(utf8))
        return *encoded;
    throw EngineError{ErrorCode::kInvalidStrength};
}

// Revisions 2 to 4 compute with exactly 32 bytes: the password cut there, or
// filled up from this padding.
constexpr unsigned char kLegacyPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

// The password as the strength's handler computes with it; two passwords
// with one such form are one password to every reader.
std::string KeptPassword(const std::string& bytes, int strength)
{
    if (strength >= kStrengthAes256R5)
        return bytes;
    std::string padded = bytes.substr(0, sizeof kLegacyPadding);
    padded.append(reinterpret_cast<const char*>(kLegacyPadding), sizeof kLegacyPadding - padded.size());
    return padded;
}

void RequireStrength(int strength)
{
    if (strength < kStrengthRc4_40 || strength > kStrengthAes256R6)
        throw EngineError{ErrorCode::kInvalidStrength};
}

// Bit 12 alone means nothing to a reader: high-resolution printing without
// low-resolution printing is taken as printing at full quality.
qpdf_r3_print_e PrintLevel(unsigned value)
{
    if (Has(value, kBitHighResPrint))
        return qpdf_r3p_full;
    return Has(value, kBitPrint) ? qpdf_r3p_low : qpdf_r3p_none;
}

} // namespace

int EncodePermissionValue(const Permissions& granted)
{
    unsigned value = kReservedOnes;
    value |= granted.print ? kBitPrint : 0;
    value |= granted.change ? kBitChange : 0;
    value |= granted.copy ? kBitCopy : 0;
    value |= granted.comments ? kBitComments : 0;
    value |= granted.formFill ? kBitFormFill : 0;
    value |= granted.accessibility ? kBitAccessibility : 0;
    value |= granted.assembly ? kBitAssembly : 0;
    value |= granted.highResPrint ? kBitHighResPrint : 0;
    return static_cast<int>(value);
}

bool PasswordsCoincide(const std::u16string& owner, const std::u16string& user, int strength)
{
    RequireStrength(strength);
    if (owner.empty() || user.empty())
        return false;
    return KeptPassword(PasswordBytes(owner, strength), strength)
        == KeptPassword(PasswordBytes(user, strength), strength);
}

EncryptionSettings MakeEncryptionSettings(const std::u16string& owner, const std::u16string& user, int strength,
                                          int permissions)
{
    RequireStrength(strength);
    if ((static_cast<unsigned>(permissions) & kReservedMask) != kReservedOnes)
        throw EngineError{ErrorCode::kInvalidPermissions};
    // The strength cannot keep these two apart: whoever had the open password
    // would have the owner's rights.
    if (PasswordsCoincide(owner, user, strength))
        throw EngineError{ErrorCode::kInvalidStrength};
    EncryptionSettings settings{strength, PasswordBytes(owner, strength), PasswordBytes(user, strength), permissions};
    // Revisions 2 to 4 take the user password for an empty owner password. At 5
    // and 6 an empty owner password would open the file with no password at all.
    if (settings.ownerBytes.empty())
        settings.ownerBytes = settings.userBytes;
    return settings;
}

void ApplyEncryption(QPDFWriter& writer, const EncryptionSettings& settings)
{
    const unsigned p = static_cast<unsigned>(settings.permissions);
    const char* user = settings.userBytes.c_str();
    const char* owner = settings.ownerBytes.c_str();
    const bool accessibility = Has(p, kBitAccessibility);
    const bool copy = Has(p, kBitCopy);
    const bool assembly = Has(p, kBitAssembly);
    const bool comments = Has(p, kBitComments);
    const bool formFill = Has(p, kBitFormFill);
    const bool change = Has(p, kBitChange);
    const qpdf_r3_print_e print = PrintLevel(p);
    switch (settings.strength) {
    case kStrengthRc4_40:
        writer.setR2EncryptionParametersInsecure(user, owner, print != qpdf_r3p_none, change, copy, comments);
        break;
    case kStrengthRc4_128:
        writer.setR3EncryptionParametersInsecure(user, owner, accessibility, copy, assembly, comments, formFill,
                                                 change, print);
        break;
    case kStrengthAes128:
        writer.setR4EncryptionParametersInsecure(user, owner, accessibility, copy, assembly, comments, formFill,
                                                 change, print, true, true);
        break;
    case kStrengthAes256R5:
        writer.setR5EncryptionParameters(user, owner, accessibility, copy, assembly, comments, formFill, change,
                                         print, true);
        break;
    default:
        writer.setR6EncryptionParameters(user, owner, accessibility, copy, assembly, comments, formFill, change,
                                         print, true);
        break;
    }
}
