// Files protected by the engine, checked with qpdf, poppler and mupdf.
#include "CPDFEngine.h"
#include "EngineChecks.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

using Flags = std::array<int, 8>;

// Holds the strength passed to the engine, the revision a reader must report for it, and the text
// the engine's analysis gives for it.
struct StrengthCase
{
    int strength;
    int revision;
    const char* description;
};

// Strengths 0 to 4 map in order to revisions 2 to 6. Other tables below are indexed by the same
// strength.
const StrengthCase kStrengths[] = {
    {0, 2, "40-bit RC4"},       {1, 3, "128-bit RC4"},      {2, 4, "128-bit AES"},
    {3, 5, "256-bit AES (R5)"}, {4, 6, "256-bit AES (R6)"},
};

// print, copy, change, comments, formFill, accessibility, assembly, highRes
const Flags kFlagSets[] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0},
};

// Turns a one-based bit position of the permissions value into its mask. For example, Bit(3) = 4
// and Bit(12) = 2048.
int Bit(int n)
{
    return 1 << (n - 1);
}

// The P value a reader must find: the granted bits; high-resolution printing
// brings printing along; R2 knows only bits 3 to 6 and keeps the rest set;
// from R4 on bit 10 is always set.
int ExpectedPermissions(const Flags& f, int revision)
{
    const bool print = f[0] || f[7];
    // Bits 3 to 6 come from f[0] print, f[2] change, f[1] copy and f[3] comments. Change and copy
    // are taken in the reverse of their order in the flag array.
    const int basic = (print ? Bit(3) : 0) | (f[2] ? Bit(4) : 0) | (f[1] ? Bit(5) : 0) | (f[3] ? Bit(6) : 0);
    // For print alone at R2: 0xFFFFFFC0 | 4 = 0xFFFFFFC4, which is -60 as an int.
    if (revision == 2)
        return static_cast<int>(0xFFFFFFC0u) | basic;
    // 0xFFFFF0C0 keeps bits 7, 8 and 13 to 32 set. Form filling, accessibility, assembly and
    // high-resolution printing add bits 9 to 12.
    int p = static_cast<int>(0xFFFFF0C0u) | basic | (f[4] ? Bit(9) : 0) | (f[5] ? Bit(10) : 0)
        | (f[6] ? Bit(11) : 0) | (f[7] ? Bit(12) : 0);
    if (revision >= 4)
        p |= Bit(10);
    return p;
}

// poppler hands the password bytes on as they are, so an R2 to R4 password
// goes in PDFDocEncoding (Latin-1 for these texts).
QString PdfInfoWithPasswordBytes(const QString& path, const QByteArray& password)
{
    // Each byte becomes a three-digit octal escape for printf; for example, byte 0xEB becomes
    // "\353". Any byte, even one the shell treats specially, reaches pdfinfo unchanged.
    QString escaped;
    for (unsigned char byte : password)
        escaped += QStringLiteral("\\%1").arg(byte, 3, 8, QLatin1Char('0'));
    QString output;
    // The path is passed as the shell's $0, so it is never parsed as part of the command text. The
    // exit code is ignored and only the output is returned.
    RunTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("pdfinfo -upw \"$(printf '%1')\" \"$0\"").arg(escaped), path},
            &output);
    return output;
}

// Each instance takes one row of kStrengths.
class EngineStrength : public ::testing::TestWithParam<StrengthCase>
{
};

void PrintTo(const StrengthCase& c, std::ostream* out)
{
    *out << "strength " << c.strength;
}

} // namespace

TEST_P(EngineStrength, OutputOpensWithEitherPasswordAndCarriesExactlyTheGrantedPermissions)
{
    const StrengthCase c = GetParam();
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 2);
    for (const Flags& flags : kFlagSets) {
        SCOPED_TRACE(::testing::PrintToString(flags));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        QFile::remove(output); // the engine never writes over a file
        CPDFEngine engine;
        // Only the strength and flags are set; the passwords and information texts keep the
        // request's defaults.
        ProtectRequest request{input, output};
        request.strength = c.strength;
        request.flags = flags;
        // Protect reports success as 0, while the engine's own calls in these tests report it as
        // 1.
        ASSERT_EQ(Protect(engine, request), 0);

        const QString asUser = ShowEncryption(output, request.user);
        // ShowEncryption with the user password must report the table's revision and the P value
        // from ExpectedPermissions.
        EXPECT_EQ(ReportedRevision(asUser), c.revision) << asUser.toStdString();
        EXPECT_EQ(ReportedPermissions(asUser), ExpectedPermissions(flags, c.revision)) << asUser.toStdString();
        EXPECT_TRUE(asUser.contains(QStringLiteral("Supplied password is user password")));
        EXPECT_TRUE(ShowEncryption(output, request.owner).contains(QStringLiteral("Supplied password is owner password")));

        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + request.owner, output}, &check), 0)
            << check.toStdString();
        // qpdf exits 2 on errors, here a password that opens nothing.
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=wrong"), output}), 2);
        EXPECT_EQ(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-p"), request.user, output}), 0);
        EXPECT_NE(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-p"), QStringLiteral("wrong"), output}), 0);
        EXPECT_EQ(PdfInfoField(PdfInfo(output, request.user), QStringLiteral("Pages")), QStringLiteral("2"));

        CPDFEngine reader;
        const int analysis = reader.AnalyseFile(output, request.user);
        ASSERT_GT(analysis, 0) << reader.LastErrorCode();
        // Field 13 of the analysis must equal the description in the strength table.
        EXPECT_EQ(reader.GetAnalysisInfo(analysis, 13), QString::fromUtf8(c.description));
        // Without a password the analysis fails: it returns 0 and sets error code 404.
        EXPECT_EQ(reader.AnalyseFile(output, QString()), 0);
        EXPECT_EQ(reader.LastErrorCode(), 404);
    }
}

TEST_P(EngineStrength, DecryptsAForeignFileToACopyThatNeedsNoPassword)
{
    const StrengthCase c = GetParam();
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString encrypted = SandboxPath(QStringLiteral("encrypted.pdf"));
    const QString copy = SandboxPath(QStringLiteral("copy.pdf"));
    MakePdf(plain, 3, {{QStringLiteral("/Title"), QStringLiteral("Quarterly")}});
    // Indexed by strength, each entry asks qpdf for the same encryption as the matching kStrengths
    // row. "--force-R5" asks for revision 5 at 256 bits.
    static const char* const kQpdfArguments[] = {"40", "128 --use-aes=n", "128 --use-aes=y", "256 --force-R5", "256"};
    // --allow-weak-crypto lets qpdf write the RC4 strengths. u1 and o1 are the user and owner
    // passwords.
    QStringList args{QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"), QStringLiteral("u1"),
                     QStringLiteral("o1")};
    // Splitting on spaces turns an entry such as "128 --use-aes=n" into the key length and a
    // separate option.
    args << QString::fromLatin1(kQpdfArguments[c.strength]).split(QLatin1Char(' '));
    // "--" ends qpdf's encryption options before the input and output names.
    args << QStringLiteral("--") << plain << encrypted;
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), args), 0);

    CPDFEngine engine;
    const int analysis = engine.AnalyseFile(encrypted, QStringLiteral("u1"));
    ASSERT_GT(analysis, 0);
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 13), QString::fromUtf8(c.description));
    engine.Decrypt();
    EXPECT_EQ(engine.DecryptFile(encrypted, copy, QStringLiteral("u1")), 1);

    EXPECT_TRUE(ShowEncryption(copy, QString()).contains(QStringLiteral("File is not encrypted")));
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    const QString info = PdfInfo(copy);
    // The title set on the plain file must survive encryption by qpdf and decryption by the
    // engine.
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Quarterly"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("3"));
}

// An empty owner password must not open the file without the user password.
// (One that SASLprep maps to nothing is refused instead.)
TEST_P(EngineStrength, EmptyOwnerPasswordLeavesTheUserPasswordInForce)
{
    const StrengthCase c = GetParam();
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(input, 1);
    CPDFEngine engine;
    ProtectRequest request{input, output};
    request.strength = c.strength;
    request.owner = QString();
    ASSERT_EQ(Protect(engine, request), 0);
    // Neither pdfinfo nor mutool can open the file without a password, so the user password is
    // still required.
    EXPECT_NE(RunTool(QStringLiteral("pdfinfo"), {output}), 0);
    EXPECT_NE(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), output}), 0);
    // Even given the empty password explicitly, qpdf fails with exit code 2.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password="), output}), 2);
    EXPECT_EQ(ReportedRevision(ShowEncryption(output, request.user)), c.revision);
}

// Producers and repaired files can leave text in the trailer, whose strings
// no reader decrypts.
TEST_P(EngineStrength, NothingOfTheTrailerStaysReadableWithoutThePassword)
{
    const StrengthCase c = GetParam();
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    MakePdf(plain, 2);
    // Each input is written once with a classic cross-reference table and once with object
    // streams, which qpdf writes with a cross-reference stream.
    for (const bool xrefStream : {false, true}) {
        SCOPED_TRACE(xrefStream ? "cross-reference stream" : "cross-reference table");
        const QString input = SandboxPath(QStringLiteral("secret.pdf"));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(plain).constData());
        QPDFObjectHandle trailer = pdf.getTrailer();
        // Three forms of plain text go into the trailer: a string, a dictionary holding an array,
        // and a replaced /Info dictionary.
        trailer.replaceKey("/Memo", QPDFObjectHandle::newString("SALARY Alice 123456"));
        trailer.replaceKey("/Notes", QPDFObjectHandle::parse("<< /Text [ (DEEP-SECRET) ] >>"));
        trailer.replaceKey("/Info", QPDFObjectHandle::parse("<< /Title (Old) /Company (ACME-PRIVATE) >>"));
        QPDFWriter writer(pdf, QFile::encodeName(input).constData());
        writer.setObjectStreamMode(xrefStream ? qpdf_o_generate : qpdf_o_disable);
        writer.write();
        // The secret must be present as plain bytes in the input, so its absence from the output
        // shows something.
        ASSERT_TRUE(ReadAll(input).contains("SALARY Alice 123456"));

        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        QFile::remove(output);
        CPDFEngine engine;
        ProtectRequest request{input, output};
        request.strength = c.strength;
        // info[2] sets a new title, so a text the engine adds is also checked.
        request.info[2] = QStringLiteral("New title");
        ASSERT_EQ(Protect(engine, request), 0);

        const QByteArray bytes = ReadAll(output);
        // The output keeps the input's form of cross-reference.
        EXPECT_EQ(bytes.contains("/Type /XRef"), xrefStream);
        // None of the texts may appear as plain bytes anywhere in the output.
        for (const char* secret : {"SALARY", "DEEP-SECRET", "ACME-PRIVATE", "New title"})
            EXPECT_FALSE(bytes.contains(secret)) << secret;
        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + request.user, output}, &check), 0)
            << check.toStdString();
        // The document information is still there for whoever has the password.
        QString info;
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-custom"), QStringLiteral("-upw"), request.user, output}, &info);
        EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("New title")) << info.toStdString();
        // The Company entry of the replaced /Info survives, encrypted, beside the new title.
        EXPECT_EQ(PdfInfoField(info, QStringLiteral("Company")), QStringLiteral("ACME-PRIVATE")) << info.toStdString();
    }
}

// Instances are named by revision, "R2" to "R6".
INSTANTIATE_TEST_SUITE_P(AllStrengths, EngineStrength, ::testing::ValuesIn(kStrengths),
                         [](const auto& info) { return "R" + std::to_string(info.param.revision); });

TEST(EngineProtect, NonAsciiInformationReadsBackInEveryViewer)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(input);
    // Mixes Latin and CJK characters, which no single-byte encoding covers.
    const QString text = QStringLiteral("Zoë, 東京");
    ProtectRequest request{input, output};
    // The fields read back below show the order of the nine entries: version, Author, Title,
    // Subject, Keywords, Creator, Producer, then two dates.
    request.info = {QStringLiteral("1.4"), text,  QStringLiteral("Título"), QStringLiteral("Plain subject"),
                    QStringLiteral("a, b"), text, QStringLiteral("Pelbrook ✓"),
                    QStringLiteral("D:20240131235959+01'00'"), QStringLiteral("D:20250102030405Z")};
    CPDFEngine engine;
    ASSERT_EQ(Protect(engine, request), 0);

    const QString info = PdfInfo(output, request.user);
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Author")), text);
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Título"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Subject")), QStringLiteral("Plain subject"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Keywords")), QStringLiteral("a, b"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Creator")), text);
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Producer")), QStringLiteral("Pelbrook ✓"));

    CPDFEngine reader;
    const int analysis = reader.AnalyseFile(output, request.owner);
    ASSERT_GT(analysis, 0);
    // Field 2 of the analysis must return the author text unchanged, and fields 10 and 11 the two
    // dates exactly as given.
    EXPECT_EQ(reader.GetAnalysisInfo(analysis, 2), text);
    EXPECT_EQ(reader.GetAnalysisInfo(analysis, 10), QStringLiteral("D:20240131235959+01'00'"));
    EXPECT_EQ(reader.GetAnalysisInfo(analysis, 11), QStringLiteral("D:20250102030405Z"));
}

TEST(EngineProtect, EmptyInformationTextsAreSetEmpty)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(input, 1, {{QStringLiteral("/Title"), QStringLiteral("Old title")}, {QStringLiteral("/Author"), QStringLiteral("Old author")}});
    ProtectRequest request{input, output};
    // All nine entries are empty, including the version.
    request.info = {};
    CPDFEngine engine;
    ASSERT_EQ(Protect(engine, request), 0);
    const QString info = PdfInfo(output, request.user);
    // The empty texts must replace the input's old title and author rather than leave them in
    // place.
    EXPECT_FALSE(info.contains(QStringLiteral("Old title")));
    EXPECT_FALSE(info.contains(QStringLiteral("Old author")));
}

TEST(EngineProtect, NonAsciiPasswordsOpenInOtherReaders)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    struct Case
    {
        int strength;
        QString user;
        QString owner;
    };
    // The R6 user password is given decomposed (e + combining diaeresis):
    // SASLprep makes it the composed form that readers are typed.
    const Case cases[] = {
        {0, QStringLiteral("Zoë"), QStringLiteral("Ågren")},
        {1, QStringLiteral("Zoë"), QStringLiteral("Ågren")},
        {2, QStringLiteral("Zoë"), QStringLiteral("Ågren")},
        {3, QStringLiteral("東京"), QStringLiteral("Zoë東京")},
        {4, QStringLiteral("Zoe\u0308"), QStringLiteral("東京")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        const QString output = SandboxPath(QStringLiteral("out%1.pdf").arg(c.strength));
        ProtectRequest request{input, output, c.owner, c.user, c.strength};
        CPDFEngine engine;
        ASSERT_EQ(Protect(engine, request), 0);
        // NFKC turns the decomposed "e" plus diaeresis into the composed "ë" a reader types. The
        // other passwords are already composed and stay as they are.
        const QString typed = c.user.normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(ShowEncryption(output, typed).contains(QStringLiteral("Supplied password is user password")));
        EXPECT_TRUE(ShowEncryption(output, c.owner).contains(QStringLiteral("Supplied password is owner password")));
        // Strengths 0 to 2 (R2 to R4) get Latin-1 bytes, and the 256-bit ones get UTF-8.
        EXPECT_EQ(PdfInfoField(PdfInfoWithPasswordBytes(output, c.strength < 3 ? typed.toLatin1() : typed.toUtf8()),
                               QStringLiteral("Pages")),
                  QStringLiteral("1"));
        EXPECT_EQ(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-p"), typed, output}), 0);

        CPDFEngine reader;
        // The engine itself opens the file with the password as given, including the decomposed
        // form.
        EXPECT_GT(reader.AnalyseFile(output, c.user), 0);
        // DAOpenFile returns a handle above 0 on success, and DACloseFile releases it with 1.
        const int handle = reader.DAOpenFile(output, c.owner);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(reader.DACloseFile(handle), 1);
    }
}

// At the 256-bit strengths only the first 127 bytes of a password count, and
// readers cut what the user types there: the output must open with each
// password as typed, however long, and with nothing else.
TEST(EngineProtect, LongPasswordsAtThe256BitStrengthsOpenAsTyped)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    // 44 characters of three UTF-8 bytes each: 132 bytes, cut inside the 43rd character.
    const QString kana = QStringLiteral("いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひ");
    const QString kanji = QStringLiteral("祇園精舎の鐘の声諸行無常の響きあり沙羅双樹の花の色盛者必衰の理をあらはすおごれる人も久し");
    // 42 characters take 126 bytes, so byte 127 is the first of the 43rd character's three.
    ASSERT_EQ(kana.toUtf8().size(), 132);
    ASSERT_EQ(kanji.toUtf8().size(), 132);
    struct Case
    {
        QString user;
        QString owner;
    };
    // The passwords are exactly 127 bytes, one byte over, far over, and multibyte with a cut that
    // splits a character.
    const Case cases[] = {
        {QString(127, u'u'), QString(127, u'o')},
        {QString(128, u'u'), QString(128, u'o')},
        {QString(200, u'u'), QString(200, u'o')},
        {kana, kanji},
    };
    // Strengths 3 and 4 are the two 256-bit ones.
    for (int strength : {3, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("strength %1, %2 bytes").arg(strength).arg(c.user.toUtf8().size()).toStdString());
            const QString output = SandboxPath(QStringLiteral("out.pdf"));
            QFile::remove(output); // the engine never writes over a file
            ProtectRequest request{input, output, c.owner, c.user, strength};
            CPDFEngine engine;
            ASSERT_EQ(Protect(engine, request), 0);
            // Differs from both passwords in the first character, well inside the bytes that count.
            const QString wrong = QStringLiteral("x") + c.user.mid(1);

            EXPECT_TRUE(ShowEncryption(output, c.user).contains(QStringLiteral("Supplied password is user password")));
            EXPECT_TRUE(ShowEncryption(output, c.owner).contains(QStringLiteral("Supplied password is owner password")));
            // qpdf must reject the wrong password even when the right ones run to 200 bytes.
            EXPECT_TRUE(ShowEncryption(output, wrong).contains(QStringLiteral("Incorrect password supplied")));
            for (const QString& password : {c.user, c.owner})
                EXPECT_EQ(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-p"), password, output}), 0);
            EXPECT_NE(RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-p"), wrong, output}), 0);

            CPDFEngine reader;
            for (const QString& password : {c.user, c.owner}) {
                const int handle = reader.DAOpenFile(output, password);
                EXPECT_GT(handle, 0);
                reader.DACloseFile(handle);
            }
            // The engine also refuses the wrong password, returning 0 with error code 404.
            EXPECT_EQ(reader.DAOpenFile(output, wrong), 0);
            EXPECT_EQ(reader.LastErrorCode(), 404);
        }
    }
}

TEST(EngineProtect, PasswordThatTheStrengthCannotCarryFailsTheEncryption)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(input);
    for (int strength : {0, 1, 2}) {
        QFile::remove(output); // the engine never writes over a file
        CPDFEngine engine;
        ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
        // The CJK user password has no Latin-1 form. At these strengths, Encrypt must return 0
        // with code 101.
        EXPECT_EQ(engine.Encrypt(QStringLiteral("owner"), QStringLiteral("東京"), strength, engine.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 0);
        EXPECT_EQ(engine.LastErrorCode(), 101);
        // A refused Encrypt leaves the loaded document unencrypted, and it still saves.
        EXPECT_EQ(engine.SaveToFile(output), 1); // the document stays unencrypted
        EXPECT_TRUE(ShowEncryption(output, QString()).contains(QStringLiteral("File is not encrypted")));
    }
    CPDFEngine engine;
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
    // A control character is prohibited by SASLprep.
    EXPECT_EQ(engine.Encrypt(QStringLiteral("owner"), QStringLiteral("a\u0007b"), 4, engine.EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0)), 0);
    EXPECT_EQ(engine.LastErrorCode(), 104);
}

namespace {

// What qpdf says of a protected file: the owner password opens it as owner;
// the user password as user and not as owner; without a user password the
// empty one opens it as user alone, and with one it does not open it at all.
// Passwords go to qpdf as a reader types them (composed).
void ExpectEachPasswordKeepsItsRights(const QString& path, const QString& owner, const QString& user)
{
    const QString asOwner = ShowEncryption(path, owner.normalized(QString::NormalizationForm_KC));
    EXPECT_TRUE(asOwner.contains(QStringLiteral("Supplied password is owner password"))) << asOwner.toStdString();
    const QString asUser = ShowEncryption(path, user.normalized(QString::NormalizationForm_KC));
    EXPECT_TRUE(asUser.contains(QStringLiteral("Supplied password is user password"))) << asUser.toStdString();
    EXPECT_FALSE(asUser.contains(QStringLiteral("Supplied password is owner password"))) << asUser.toStdString();
    // An empty user password opens the file as user, so the incorrect-password check is made only
    // for a non-empty one.
    if (!user.isEmpty()) {
        const QString asNobody = ShowEncryption(path, QString());
        EXPECT_TRUE(asNobody.contains(QStringLiteral("Incorrect password supplied"))) << asNobody.toStdString();
    }
}

// The engine's code for protecting input with the two passwords. What it
// writes is judged by qpdf; a refusal writes nothing.
int ProtectAndJudge(const QString& input, const QString& owner, const QString& user, int strength)
{
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    QFile::remove(output); // the engine never writes over a file
    CPDFEngine engine;
    // A refusal is any code other than 0, and it must leave no output file.
    const int code = Protect(engine, ProtectRequest{input, output, owner, user, strength});
    if (code == 0)
        ExpectEachPasswordKeepsItsRights(output, owner, user);
    else
        EXPECT_FALSE(QFile::exists(output));
    return code;
}

std::string Described(const QString& password)
{
    // Passwords of up to 16 characters print as they are; longer ones print as a count and their
    // last eight characters. For example, 200 'u' prints as "200 characters ending uuuuuuuu".
    if (password.size() <= 16)
        return password.toStdString();
    return QStringLiteral("%1 characters ending %2").arg(password.size()).arg(password.right(8)).toStdString();
}

} // namespace

// Two passwords that one strength prepares into one password would give a
// file whose open password has the owner's rights: the encryption refuses
// them with 101, the code of passwords the strength cannot carry. Pairs that
// differ within what the strength keeps protect as always.
TEST(EngineProtect, PasswordsThatTheStrengthMakesOneAreRefused)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    // Each pair carries a strength and whether the two passwords become one at it.
    for (const PasswordPair& pair : PreparedPasswordPairs()) {
        SCOPED_TRACE(testing::Message() << Described(pair.owner) << " / " << Described(pair.user) << " at strength "
                                        << pair.strength);
        // A pair that becomes one must give 101 and no file. Any other pair must protect, with
        // each password keeping its rights.
        EXPECT_EQ(ProtectAndJudge(input, pair.owner, pair.user, pair.strength), pair.onePassword ? 101 : 0);
        CPDFEngine engine;
        // PasswordsCoincide must give the same verdict directly: 1 for one password, 0 otherwise.
        EXPECT_EQ(engine.PasswordsCoincide(pair.owner, pair.user, pair.strength), pair.onePassword ? 1 : 0);
    }
}

// SASLprep maps some characters to nothing: a password made of them alone
// would be the empty password, which opens the file without one, or which as
// owner password leaves the owner's rights to the user password.
TEST(EngineProtect, APasswordThatThe256BitStrengthsPrepareToNothingIsRefused)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    // U+00AD, U+200D and U+FEFF are all characters SASLprep maps to nothing, so both strings
    // prepare to the empty password.
    const QString softHyphen = QStringLiteral("\u00AD");
    const QString invisible = QStringLiteral("\u00AD\u200D\uFEFF");
    struct Case
    {
        QString owner;
        QString user;
    };
    // Covers an owner password that prepares to nothing, with and without a user password, and a
    // user password that does so under a real owner.
    const Case cases[] = {
        {softHyphen, QString()},
        {softHyphen, QStringLiteral("user-secret")},
        {QStringLiteral("owner-secret"), softHyphen},
        {QStringLiteral("owner-secret"), invisible},
    };
    for (int strength : {3, 4}) {
        for (const Case& c : cases) {
            // The trace prints lengths, because the characters themselves are invisible.
            SCOPED_TRACE(testing::Message() << c.owner.size() << " / " << c.user.size() << " at strength " << strength);
            EXPECT_EQ(ProtectAndJudge(input, c.owner, c.user, strength), 101);
        }
    }
}

TEST(EngineProtect, VersionIsRaisedForTheStrengthButNeverBelowTheRequestedOne)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input); // written as 1.3 or 1.4 by libqpdf
    struct Case
    {
        int strength;
        QString requested;
        QString expected;
    };
    // Strength 0 keeps the requested 1.7. Strength 2 lifts 1.4 to 1.6. Strength 4 lifts 1.3 to 1.7
    // but keeps 2.0.
    const Case cases[] = {
        {0, QStringLiteral("1.7"), QStringLiteral("1.7")},
        {2, QStringLiteral("1.4"), QStringLiteral("1.6")},
        {4, QStringLiteral("1.3"), QStringLiteral("1.7")},
        {4, QStringLiteral("2.0"), QStringLiteral("2.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.toStdString());
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        QFile::remove(output); // the engine never writes over a file
        ProtectRequest request{input, output};
        request.strength = c.strength;
        // info[0] carries the requested version.
        request.info[0] = c.requested;
        CPDFEngine engine;
        ASSERT_EQ(Protect(engine, request), 0);
        EXPECT_EQ(PdfInfoField(PdfInfo(output, request.user), QStringLiteral("PDF version")), c.expected);
    }
}

TEST(EngineProtect, StreamDataPassesThroughUnchanged)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(input);
    CPDFEngine engine;
    ASSERT_EQ(Protect(engine, ProtectRequest{input, output}), 0);
    // Returns the content stream's dictionary up to /Length, and its raw bytes, as qpdf shows them
    // with the given password.
    auto contentStream = [](const QString& path, const QString& password) {
        QString pages;
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-pages"), QStringLiteral("--password=") + password, path}, &pages);
        // Takes the first word after "content:" in qpdf's page listing as the content stream's
        // object number.
        const QString object = pages.section(QStringLiteral("content:"), 1).trimmed().section(QLatin1Char(' '), 0, 0);
        QString raw;
        // --raw-stream-data shows the stream without undoing its filters, so any change to the
        // compressed bytes would show.
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=") + object, QStringLiteral("--raw-stream-data"),
                                         QStringLiteral("--password=") + password, path}, &raw);
        QString dictionary;
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=") + object, QStringLiteral("--password=") + password, path}, &dictionary);
        return std::make_pair(dictionary.section(QStringLiteral("/Length"), 0, 0), raw);
    };
    const auto before = contentStream(input, QString());
    const auto after = contentStream(output, QStringLiteral("owner-secret"));
    // The input's content stream is Flate-compressed, so equal raw bytes show that its compressed
    // data was carried over as it was.
    EXPECT_TRUE(before.first.contains(QStringLiteral("/FlateDecode")));
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.second, before.second);
}
