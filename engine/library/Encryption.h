// The standard security handler settings the engine offers: five strengths,
// the permission value of the eight flags, and their application to a writer.
#pragma once

#include <qpdf/QPDFWriter.hh>

#include <string>

constexpr int kStrengthRc4_40 = 0;
constexpr int kStrengthRc4_128 = 1;
constexpr int kStrengthAes128 = 2;
constexpr int kStrengthAes256R5 = 3;
constexpr int kStrengthAes256R6 = 4;

struct Permissions
{
    bool print = false;
    bool copy = false;
    bool change = false;
    bool comments = false;
    bool formFill = false;
    bool accessibility = false;
    bool assembly = false;
    bool highResPrint = false;
};

// The standard P value: the granted bits set, every reserved bit as the
// standard requires.
int EncodePermissionValue(const Permissions& granted);

struct EncryptionSettings
{
    int strength = kStrengthAes256R6;
    std::string ownerBytes; // already in the revision's password encoding
    std::string userBytes;
    int permissions = 0;
};

// True when the strength prepares two non-empty passwords into one (the 32
// bytes the 40- and 128-bit strengths keep, the 127 bytes of SASLprep'd UTF-8
// the 256-bit ones keep): a reader would take the user password for the
// owner's. Throws as MakeEncryptionSettings does for a strength or a password
// it refuses on its own.
bool PasswordsCoincide(const std::u16string& owner, const std::u16string& user, int strength);

// Throws EngineError 101 (strength out of range, a password the strength
// cannot carry or prepares to nothing, or two passwords it prepares into one),
// 102 (not a value of EncodePermissionValue), 104 (a password that SASLprep
// refuses). An empty owner password takes the user password.
EncryptionSettings MakeEncryptionSettings(const std::u16string& owner, const std::u16string& user, int strength,
                                          int permissions);

void ApplyEncryption(QPDFWriter& writer, const EncryptionSettings& settings);
