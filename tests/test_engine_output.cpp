// Where the engine's saves land: never over an existing file, complete or not
// at all, with the mode a file of its kind must have.
#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "CommitHook.h"
#include "EngineChecks.h"
#include "FileAnalysis.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// Each case runs with the engine's unnamed temporary files, and again with
// them refused as on a file system that has none.
struct Way
{
    bool unnamedRefused;
    const char* name;
};

const Way kWays[] = {{false, "Unnamed"}, {true, "Named"}};

void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

class EngineOutput : public ::testing::TestWithParam<Way>
{
protected:
    void SetUp() override { SetUnnamedTemporaryFilesRefused(GetParam().unnamedRefused); }
    void TearDown() override { ResetCommitHook(); }
};

QStringList FolderEntries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

unsigned ModeOf(const QString& path)
{
    struct stat info{};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

QString NewFolder(const QString& name)
{
    const QString folder = SandboxPath(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

// Loaded and encrypted, ready to save.
void PrepareProtection(CPDFEngine& engine, const QString& input)
{
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1) << engine.LastErrorCode();
    ASSERT_EQ(engine.SetInformation(2, QStringLiteral("Title")), 1);
    ASSERT_EQ(engine.Encrypt(QStringLiteral("owner"), QStringLiteral("user"), 4,
                             engine.EncodePermissions(1, 0, 0, 0, 0, 0, 0, 0)),
              1);
}

class Umask final
{
public:
    explicit Umask(mode_t mask) : m_previous(umask(mask)) {}
    ~Umask() { umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

TEST_P(EngineOutput, AFileThatAppearsAtTheOutputNameDuringTheSaveIsKeptAndAnotherNameThenWorks)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 2);
    const QString folder = NewFolder(QStringLiteral("out"));
    const QString output = folder + QStringLiteral("/result.pdf");
    const QByteArray planted("someone else's file, made while the save ran");
    std::string committedTo;
    SetBeforeCommitHook([&](const std::string& target) {
        committedTo = target;
        WriteAll(QString::fromStdString(target), planted);
    });

    CPDFEngine engine;
    PrepareProtection(engine, input);
    EXPECT_EQ(engine.SaveToFile(output), 0);
    EXPECT_EQ(engine.LastErrorCode(), 402);
    EXPECT_EQ(committedTo, QFile::encodeName(output).toStdString());
    EXPECT_EQ(ReadAll(output), planted);
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("result.pdf")});

    // The same document saves under the next name, as the workers retry.
    SetBeforeCommitHook(nullptr);
    const QString next = folder + QStringLiteral("/0result.pdf");
    ASSERT_EQ(engine.SaveToFile(next), 1) << engine.LastErrorCode();
    QString check;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user"), next}, &check), 0)
        << check.toStdString();
    EXPECT_EQ(ReportedRevision(ShowEncryption(next, QStringLiteral("user"))), 6);
    EXPECT_EQ(FolderEntries(folder), (QStringList{QStringLiteral("0result.pdf"), QStringLiteral("result.pdf")}));
    EXPECT_EQ(ReadAll(output), planted);
}

TEST_P(EngineOutput, ProtectedCopiesTakeTheModeOfANewFileAndWorkCopiesStayTheOwnersAlone)
{
    const Umask mask(027);
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString encrypted = SandboxPath(QStringLiteral("encrypted.pdf"));
    MakePdf(plain);
    EncryptPdf(plain, encrypted, QStringLiteral("pw"), QStringLiteral("owner"), 256);

    // At the moment of commit, whatever the folder shows is the owner's alone.
    const QString temp = theApp.GetTempFolder();
    QMap<QString, unsigned> seenAtCommit;
    SetBeforeCommitHook([&](const std::string&) {
        for (const QString& entry : FolderEntries(temp))
            seenAtCommit[entry] = ModeOf(temp + entry);
    });
    CPDFEngine engine;
    const QString copy = MakeWorkCopy(engine, encrypted, QStringLiteral("pw"));
    ASSERT_FALSE(copy.isEmpty());
    // The reservation, and the hidden temporary file where unnamed ones are refused.
    EXPECT_EQ(seenAtCommit.size(), GetParam().unnamedRefused ? 2 : 1) << seenAtCommit.keys().join(u' ').toStdString();
    for (auto it = seenAtCommit.cbegin(); it != seenAtCommit.cend(); ++it)
        EXPECT_EQ(it.value(), 0600u) << it.key().toStdString();
    EXPECT_EQ(ModeOf(copy), 0600u);
    EXPECT_TRUE(ShowEncryption(copy, QString()).contains(QStringLiteral("File is not encrypted")));
    EXPECT_EQ(FolderEntries(temp), QStringList{QFileInfo(copy).fileName()});

    SetBeforeCommitHook(nullptr);
    const QString output = NewFolder(QStringLiteral("out")) + QStringLiteral("/result.pdf");
    CPDFEngine protector;
    PrepareProtection(protector, copy);
    ASSERT_EQ(protector.SaveToFile(output), 1) << protector.LastErrorCode();
    EXPECT_EQ(ModeOf(output), 0640u);
}

TEST_P(EngineOutput, SavesToAFullOrReadOnlyFileSystemFailWithTheSystemsReason)
{
    // Mounts made in a mount namespace of this process's own go with it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 300); // larger than the file system below
    const struct
    {
        const char* name;
        unsigned long flags;
        int error;
    } cases[] = {{"full", 0, ENOSPC}, {"read-only", MS_RDONLY, EROFS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = NewFolder(QString::fromLatin1(c.name));
        ASSERT_EQ(mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", c.flags, "size=32k"), 0)
            << std::strerror(errno);
        CPDFEngine engine;
        PrepareProtection(engine, input);
        EXPECT_EQ(engine.SaveToFile(folder + QStringLiteral("/result.pdf")), 0);
        EXPECT_EQ(engine.LastErrorCode(), 403);
        EXPECT_EQ(engine.LastSystemErrorCode(), c.error) << std::strerror(engine.LastSystemErrorCode());
        EXPECT_EQ(FolderEntries(folder), QStringList());
    }
}

TEST_P(EngineOutput, SavesIntoAFolderThatIsGoneFailWithTheSystemsReason)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    for (const bool goneDuringTheSave : {false, true}) {
        SCOPED_TRACE(goneDuringTheSave);
        const QString folder = SandboxPath(QStringLiteral("gone"));
        if (goneDuringTheSave) {
            ASSERT_TRUE(QDir().mkpath(folder));
            SetBeforeCommitHook([&](const std::string&) { QDir(folder).removeRecursively(); });
        }
        CPDFEngine engine;
        PrepareProtection(engine, input);
        EXPECT_EQ(engine.SaveToFile(folder + QStringLiteral("/result.pdf")), 0);
        EXPECT_EQ(engine.LastErrorCode(), 403);
        EXPECT_EQ(engine.LastSystemErrorCode(), ENOENT) << std::strerror(engine.LastSystemErrorCode());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, EngineOutput, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });
