// Where the engine's saves land: never over an existing file, complete or not
// at all, with the mode a file of its kind must have.
#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "CommitHook.h"
#include "EngineChecks.h"
#include "FileAnalysis.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "VarneloEngine.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each case runs with the engine's unnamed temporary files, and again with
// them refused as on a file system that has none.
struct Way
{
    bool unnamedRefused;
    const char* name;
};

const Way kWays[] = {{false, "Unnamed"}, {true, "Named"}};

// Lets gtest print a way by its name instead of its raw bytes in failure messages.
void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

class EngineOutput : public ::testing::TestWithParam<Way>
{
protected:
    // The refusal is set before each test body, so every save in that test takes the same way.
    void SetUp() override { SetUnnamedTemporaryFilesRefused(GetParam().unnamedRefused); }
    // Clears any hook the test set, so a commit hook from one test can never run inside another.
    void TearDown() override { ResetCommitHook(); }
};

// QFile in WriteOnly mode truncates an existing file, and the file closes when it leaves scope. A
// failed open ends only this helper, because gtest's ASSERT returns from the void function that
// holds it.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// mkpath also returns true when the folder already exists, so a folder made earlier can be named
// again.
QString NewFolder(const QString& name)
{
    const QString folder = SandboxPath(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

// Loaded and encrypted, ready to save.
void PrepareProtection(CPDFEngine& engine, const QString& input)
{
    // The empty second argument is the password. Each step must return 1, and on a failed load the
    // error code is printed.
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1) << engine.LastErrorCode();
    ASSERT_EQ(engine.SetInformation(2, QStringLiteral("Title")), 1);
    // Strength 4 is the 256-bit R6 row of the protection tests' strength table. EncodePermissions
    // gets only the first of its eight flags set.
    ASSERT_EQ(engine.Encrypt(QStringLiteral("owner"), QStringLiteral("user"), 4,
                             engine.EncodePermissions(1, 0, 0, 0, 0, 0, 0, 0)),
              1);
}

// One page with 32 MB of image data, stored as it is.
void MakeLargePdf(const QString& path)
{
    QPDF pdf;
    pdf.emptyPDF();
    // 4096 × 2731 pixels × 3 bytes = 33,570,816 bytes of one repeated byte. This matches the
    // /Width, /Height, RGB colour space and 8 bits per component set below.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(4096 * 2731 * 3, '\x5a'));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(4096));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(2731));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // The page starts with an empty /XObject dictionary so the image can be added under /Im0, the
    // name the content stream draws.
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 408] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 612 0 0 408 0 0 cm /Im0 Do Q"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    // A repeated byte would shrink to almost nothing if compressed. Left as it is, the file stays
    // over 32 MB, so a save of it takes long enough to be killed part way.
    writer.setCompressStreams(false);
    writer.write();
}

// How far the file that process has open in folder has grown; -1 while it has none there.
long long OpenFileSizeIn(pid_t process, const QString& folder)
{
    namespace fs = std::filesystem;
    // The trailing slash keeps a sibling such as "out2" from matching the folder "out".
    const std::string prefix = QFile::encodeName(folder).toStdString() + "/";
    std::error_code error;
    const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    // Errors end the loop instead of throwing. Once the process is gone, its descriptor folder can
    // no longer be listed and the result is -1.
    for (fs::directory_iterator it(descriptors, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code unreadable;
        // rfind at position 0 is a starts-with test. A link that cannot be read yields an empty
        // path, which never matches and is skipped.
        if (fs::read_symlink(it->path(), unreadable).string().rfind(prefix, 0) != 0)
            continue;
        // stat on the /proc entry follows the link to the open file itself, so its current size is
        // read. The first descriptor found in the folder decides the result.
        struct stat info{};
        if (stat(it->path().c_str(), &info) == 0)
            return info.st_size;
    }
    return -1;
}

// Sets the process-wide file mode mask for one scope and restores the previous mask on leaving it,
// so later code sees the old mask again.
class Umask final
{
public:
    explicit Umask(mode_t mask) : m_previous(umask(mask)) {}
    ~Umask() { umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

// The hook runs just before the engine commits and plants another writer's file at exactly the
// output path. The save must then fail with 402 instead of replacing that file.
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
    // The hook receives the output path itself, encoded as the file system names it.
    EXPECT_EQ(committedTo, QFile::encodeName(output).toStdString());
    EXPECT_EQ(ReadAll(output), planted);
    // Only the planted file remains, so the failed save left no temporary file of its own.
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("result.pdf")});

    // The same document saves under the next name, as the workers retry.
    SetBeforeCommitHook(nullptr);
    const QString next = folder + QStringLiteral("/0result.pdf");
    // The encrypted document survives the failed save and is written again without being loaded or
    // encrypted anew.
    ASSERT_EQ(engine.SaveToFile(next), 1) << engine.LastErrorCode();
    QString check;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user"), next}, &check), 0)
        << check.toStdString();
    // Strength 4, set in PrepareProtection, yields revision 6.
    EXPECT_EQ(ReportedRevision(ShowEncryption(next, QStringLiteral("user"))), 6);
    EXPECT_EQ(FolderEntries(folder), (QStringList{QStringLiteral("0result.pdf"), QStringLiteral("result.pdf")}));
    // The retry leaves the planted file untouched as well.
    EXPECT_EQ(ReadAll(output), planted);
}

TEST_P(EngineOutput, WorkCopiesAndTheProtectedCopiesMadeFromThemStayTheOwnersAlone)
{
    // Under mask 027 a new file could still be 0640. The checks below demand 0600, which is
    // narrower than the mask alone gives.
    const Umask mask(027);
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString encrypted = SandboxPath(QStringLiteral("encrypted.pdf"));
    MakePdf(plain);
    EncryptPdf(plain, encrypted, QStringLiteral("pw"), QStringLiteral("owner"), 256);

    // At the moment of commit, whatever the folder shows is the owner's alone.
    const QString temp = theApp.GetTempFolder();
    QMap<QString, unsigned> seenAtCommit;
    // Records the mode of every entry in the temporary folder when the commit is reached. If the
    // hook runs again, a name seen again overwrites its earlier mode.
    SetBeforeCommitHook([&](const std::string&) {
        for (const QString& entry : FolderEntries(temp))
            seenAtCommit[entry] = ModeOf(temp + entry);
    });
    CPDFEngine engine;
    // MakeWorkCopy gives the decrypted copy's path, or an empty string on failure.
    const QString copy = MakeWorkCopy(engine, encrypted, QStringLiteral("pw"));
    ASSERT_FALSE(copy.isEmpty());
    // The reservation, and the hidden temporary file where unnamed ones are refused.
    EXPECT_EQ(seenAtCommit.size(), GetParam().unnamedRefused ? 2 : 1) << seenAtCommit.keys().join(u' ').toStdString();
    // Every entry seen at commit must be 0600, readable and writable by the owner alone.
    for (auto it = seenAtCommit.cbegin(); it != seenAtCommit.cend(); ++it)
        EXPECT_EQ(it.value(), 0600u) << it.key().toStdString();
    EXPECT_EQ(ModeOf(copy), 0600u);
    EXPECT_TRUE(ShowEncryption(copy, QString()).contains(QStringLiteral("File is not encrypted")));
    // After the commit, only the work copy is left in the temporary folder.
    EXPECT_EQ(FolderEntries(temp), QStringList{QFileInfo(copy).fileName()});

    // What is protected from the work copy is the owner's alone, whatever
    // the encrypted input's own mode: never more open than that input.
    SetBeforeCommitHook(nullptr);
    const QString output = NewFolder(QStringLiteral("out")) + QStringLiteral("/result.pdf");
    CPDFEngine protector;
    PrepareProtection(protector, copy);
    // The input here is the 0600 work copy, so even under mask 027 the protected output must stay
    // 0600.
    ASSERT_EQ(protector.SaveToFile(output), 1) << protector.LastErrorCode();
    EXPECT_EQ(ModeOf(output), 0600u);
}

TEST_P(EngineOutput, AProtectedCopyIsNeverOpenToMoreUsersThanItsInput)
{
    // Protected with an owner password alone, so whoever can read the copy
    // can open it; gives the text that a reader finds in it.
    const auto saveLoaded = [](CPDFEngine& engine, const QString& output) {
        EXPECT_EQ(engine.Encrypt(QStringLiteral("owner"), QString(), 4, engine.EncodePermissions(1, 0, 0, 0, 0, 0, 0, 0)),
                  1);
        EXPECT_EQ(engine.SaveToFile(output), 1) << engine.LastErrorCode();
        QString text;
        EXPECT_EQ(RunTool(QStringLiteral("pdftotext"), {output, QStringLiteral("-")}, &text), 0) << text.toStdString();
        return text;
    };
    const QString folder = NewFolder(QStringLiteral("out"));
    // Each expected mode is the input mode with the mask's bits cleared. For example, 0644 under
    // 027 gives 0640, and 0666 under 002 gives 0664. The output therefore never gains a bit the
    // input lacks.
    const struct
    {
        mode_t input;
        mode_t mask;
        mode_t output;
    } cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0644, 022, 0644}, {0644, 027, 0640}, {0666, 002, 0664}, {0444, 022, 0444},
    };
    for (const auto& c : cases) {
        // Both numbers are printed in octal, so a case name reads like "644-27". It serves as the
        // name of both the input and the output file.
        const QString name = QString::number(c.input, 8) + QLatin1Char('-') + QString::number(c.mask, 8);
        SCOPED_TRACE(name.toStdString());
        const QString input = SandboxPath(name + QStringLiteral(".pdf"));
        MakePdf(input);
        ASSERT_EQ(chmod(QFile::encodeName(input).constData(), c.input), 0);
        // The mask holds to the end of this iteration, so it covers the save.
        const Umask mask(c.mask);
        CPDFEngine engine;
        ASSERT_EQ(engine.LoadFromFile(input, QString()), 1) << engine.LastErrorCode();
        const QString output = folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
        EXPECT_TRUE(saveLoaded(engine, output).contains(QStringLiteral("Page 1")));
        EXPECT_EQ(ModeOf(output), c.output);
    }

    // A file open to all put at the input's path after the load (its folder
    // moved away, which leaves the input itself untouched): the copy of what
    // was read stays the owner's alone.
    const QString input = NewFolder(QStringLiteral("in")) + QStringLiteral("/replaced.pdf");
    MakePdf(input);
    ASSERT_EQ(chmod(QFile::encodeName(input).constData(), 0600), 0);
    // Mask 0 lets a new file take any mode, so a 0600 result can only come from the mode of the
    // file as it was loaded.
    const Umask mask(0);
    CPDFEngine engine;
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1) << engine.LastErrorCode();
    // The rename carries the loaded input away with its folder, so the file made next at the same
    // path is a different file.
    ASSERT_TRUE(QDir().rename(SandboxPath(QStringLiteral("in")), SandboxPath(QStringLiteral("moved"))));
    NewFolder(QStringLiteral("in"));
    // The replacement has two pages and mode 0666. "Page 1" without "Page 2" in the output shows
    // the loaded document was written, and 0600 shows that file's mode was kept.
    MakePdf(input, 2);
    ASSERT_EQ(chmod(QFile::encodeName(input).constData(), 0666), 0);
    const QString output = folder + QStringLiteral("/replaced.pdf");
    const QString text = saveLoaded(engine, output);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")) && !text.contains(QStringLiteral("Page 2"))) << text.toStdString();
    EXPECT_EQ(ModeOf(output), 0600u);
}

TEST_P(EngineOutput, AKilledSaveLeavesNothingInTheFolderThatTheNextSaveWouldNotClear)
{
    const QString input = SandboxPath(QStringLiteral("large.pdf"));
    MakeLargePdf(input);
    const QString folder = NewFolder(QStringLiteral("out"));
    // The library handle is a plain int, and the forked child below inherits it with the rest of
    // the process memory.
    const int engine = DPLCreateLibrary();
    ASSERT_EQ(DPLLoadFromFile(engine, input.toStdU16String().c_str(), u""), 1);
    ASSERT_EQ(DPLEncrypt(engine, u"owner", u"user", 4, DPLEncodePermissions(engine, 1, 0, 0, 0, 0, 0, 0, 0)), 1);

    int atCommit[2];
    // The child writes one byte into this pipe when it reaches the commit; the parent watches the
    // read end.
    ASSERT_EQ(pipe(atCommit), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Should the kill come late, the child waits for it at the commit.
        SetBeforeCommitHook([&](const std::string&) {
            const char reached = 1;
            (void)!write(atCommit[1], &reached, 1);
            // pause blocks until a signal arrives. A child that reaches the commit before the kill
            // therefore stays there and is killed without committing.
            pause();
        });
        DPLSaveToFile(engine, (folder + QStringLiteral("/result.pdf")).toStdU16String().c_str());
        // _exit ends the child without running the exit handlers and static destructors it copied
        // from the parent.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    // With its own write end closed, the parent's poll sees the pipe close as soon as the child
    // exits.
    close(atCommit[1]);
    // Killed once it has written a megabyte, or at the commit at the latest; a
    // child that ends on its own closes the pipe and fails the test below.
    pollfd commit{atCommit[0], POLLIN, 0};
    // Each pass polls with a 1 ms timeout. The loop ends when the child's open file in the folder
    // reaches 1 << 20 = 1,048,576 bytes, or when the pipe becomes readable or closes.
    while (OpenFileSizeIn(child, folder) < (1 << 20) && poll(&commit, 1, 1) == 0) {
    }
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so its status can be checked and no zombie remains.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(atCommit[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const QStringList left = FolderEntries(folder);
    // With named temporary files, the killed writer leaves its hidden partial file behind. With
    // unnamed ones, nothing ever had a name in the folder.
    if (GetParam().unnamedRefused) {
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left[0].startsWith(QStringLiteral(".varnelo-"))) << left[0].toStdString();
    } else {
        EXPECT_EQ(left, QStringList());
    }

    // The next save into the folder removes what the killed writer left, and
    // nothing that a live writer holds.
    const QString live = QStringLiteral(".varnelo-0123456789abcdef.part");
    // This process takes an exclusive flock on a file named like the engine's temporary files, as
    // a writer still at work would.
    QFile held(folder + QLatin1Char('/') + live);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    ASSERT_EQ(flock(held.handle(), LOCK_EX), 0);
    EXPECT_EQ(DPLSaveToFile(engine, (folder + QStringLiteral("/next.pdf")).toStdU16String().c_str()), 1);
    // The killed writer's file is gone, while the held one stays beside the new output.
    EXPECT_EQ(FolderEntries(folder), (QStringList{live, QStringLiteral("next.pdf")}));
    DPLReleaseLibrary(engine);
}

TEST_P(EngineOutput, SavesToAFullOrReadOnlyFileSystemFailWithTheSystemsReason)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 300); // larger than the file system below
    const struct
    {
        const char* name;
        bool readOnly;
        int error;
    } cases[] = {{"full", false, ENOSPC}, {"read-only", true, EROFS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = SandboxPath(QString::fromLatin1(c.name));
        // The skip message below shows that SmallDisk mounts a small file system at the folder for
        // this scope, read-only when asked.
        const SmallDisk disk(folder, 32, c.readOnly);
        // Where nothing can be mounted, the whole test is skipped, including any case not yet run.
        if (!disk.Mounted())
            GTEST_SKIP() << "no small file system can be mounted here (" << disk.Problem().toStdString() << ")";
        CPDFEngine engine;
        PrepareProtection(engine, input);
        // Each case must fail with 403, carry the file system's errno (ENOSPC when full, EROFS
        // when read-only) and leave no partial file behind.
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
    // With false, the save goes into a folder that was never made. With true, the folder is made
    // and then removed from the hook, so it disappears between writing and commit.
    for (const bool goneDuringTheSave : {false, true}) {
        SCOPED_TRACE(goneDuringTheSave);
        const QString folder = SandboxPath(QStringLiteral("gone"));
        if (goneDuringTheSave) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // The hook captures folder by reference and stays set after the loop until TearDown
            // resets it.
            SetBeforeCommitHook([&](const std::string&) { QDir(folder).removeRecursively(); });
        }
        CPDFEngine engine;
        PrepareProtection(engine, input);
        EXPECT_EQ(engine.SaveToFile(folder + QStringLiteral("/result.pdf")), 0);
        EXPECT_EQ(engine.LastErrorCode(), 403);
        EXPECT_EQ(engine.LastSystemErrorCode(), ENOENT) << std::strerror(engine.LastSystemErrorCode());
        // Neither way recreates the folder.
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

// Saves into folders whose file system has no unnamed temporary files.
class NamedTemporaryFiles : public ::testing::Test
{
protected:
    // Every test of this fixture runs with unnamed temporary files refused.
    void SetUp() override { SetUnnamedTemporaryFilesRefused(true); }
    void TearDown() override { ResetCommitHook(); }
};

TEST_F(NamedTemporaryFiles, ABatchListsEachOutputFolderOnceAndRemovesOnlyTemporaryFilesThatNoWriterHolds)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 2);
    // Three names are used. One has sixteen hex digits and no holder. One is held under flock
    // below. The third has a middle part that is not sixteen hex digits.
    const QString stale = QStringLiteral(".varnelo-00000000000000aa.part");
    const QString live = QStringLiteral(".varnelo-0123456789abcdef.part");
    const QString notOurs = QStringLiteral(".varnelo-draft.part");
    const QString folders[] = {NewFolder(QStringLiteral("first")), NewFolder(QStringLiteral("second"))};
    // The QFile objects stay open to the end, because each flock is released when its descriptor
    // closes.
    std::vector<std::unique_ptr<QFile>> held;
    for (const QString& folder : folders) {
        WriteAll(folder + QLatin1Char('/') + stale, "left by a writer that was killed");
        WriteAll(folder + QLatin1Char('/') + notOurs, "a user's file");
        held.push_back(std::make_unique<QFile>(folder + QLatin1Char('/') + live));
        ASSERT_TRUE(held.back()->open(QIODevice::WriteOnly));
        ASSERT_EQ(flock(held.back()->handle(), LOCK_EX), 0);
    }
    std::map<std::string, int> listings;
    // Counts, per folder path, how often the engine lists a folder for leftover files.
    SetFolderListedHook([&](const std::string& folder) { ++listings[folder]; });

    CPDFEngine engine;
    PrepareProtection(engine, input);
    // One engine makes six saves that alternate folders: out0, out2 and out4 go to the first
    // folder, and out1, out3 and out5 to the second.
    for (int i = 0; i < 6; ++i) {
        const QString output = folders[i % 2] + QStringLiteral("/out%1.pdf").arg(i);
        ASSERT_EQ(engine.SaveToFile(output), 1) << engine.LastErrorCode();
        QString text;
        EXPECT_EQ(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), QStringLiteral("user"), output,
                                                        QStringLiteral("-")},
                          &text),
                  0);
        EXPECT_TRUE(text.contains(QStringLiteral("Page 2"))) << text.toStdString();
    }

    const std::map<std::string, int> once{{QFile::encodeName(folders[0]).toStdString(), 1},
                                          {QFile::encodeName(folders[1]).toStdString(), 1}};
    // Each folder is listed once for the whole batch, not once per save.
    EXPECT_EQ(listings, once);
    for (int f = 0; f < 2; ++f) {
        // The held file and the user's file remain; the stale file is gone.
        QStringList expected{live, notOurs};
        for (int i = f; i < 6; i += 2)
            expected << QStringLiteral("out%1.pdf").arg(i);
        EXPECT_EQ(FolderEntries(folders[f]), expected);
    }
}

// Each instance is named after its way, which gives the suffixes "Unnamed" and "Named".
INSTANTIATE_TEST_SUITE_P(BothWays, EngineOutput, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });
