// The application object: start-up, start values and the shared services.
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "CSingleInstanceGuard.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"
#include "guard/GuardHolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A test that needs fresh globals (the single-instance lock, theApp) runs its
// own body again in a new process of the given program; the body tells the
// two apart with InFreshProcess().
bool InFreshProcess()
{
    // Only the variable's presence counts, so any value marks a child started through
    // FreshProcessEnvironment, while the parent, which never sets it, takes the other branch of
    // each test body.
    return qEnvironmentVariableIsSet("PELBROOK_FRESH_PROCESS");
}

// The argument that runs the current test alone, and the environment that
// tells the new process so.
QString CurrentTestOnly()
{
    // Valid only while a test body runs, since current_test_info() is null outside a test; inside
    // Startup.SecondInstanceIsRefusedAndAStartAfterAKilledHolderRuns the result is
    // --gtest_filter=Startup.SecondInstanceIsRefusedAndAStartAfterAKilledHolderRuns, so the child
    // runs that one test alone.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
}

// Starts from the whole current environment, so folders chosen by UseFolders or UseHelpViewer
// before the call reach the child; PELBROOK_EXPECT carries the outcome the child body checks
// ("refused", "runs", "missing", "found"), and RunWithWorkCopy passes it empty.
QProcessEnvironment FreshProcessEnvironment(const QString& expect)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELBROOK_FRESH_PROCESS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PELBROOK_EXPECT"), expect);
    return environment;
}

// Runs the current test again in a child of program, this test binary by default or a copy of it,
// and records a failure here, with the child's whole output attached, when the child crashed,
// exited non-zero or did not report one passed test.
int RunInFreshProcess(const QString& expect, const QString& program = QCoreApplication::applicationFilePath())
{
    QProcess process;
    process.setProcessEnvironment(FreshProcessEnvironment(expect));
    // Merging the error channel into standard output lets the single readAll after the end collect
    // every message the child printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {CurrentTestOnly()});
    // Waits at most 120000 ms, two minutes, so a child that hangs cannot hold the parent forever.
    process.waitForFinished(120000);
    const QByteArray output = process.readAll();
    // This is the summary line gtest prints after one passing test, so a child whose filter
    // matched nothing, or whose test was skipped, is reported as well even though both exit 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        ADD_FAILURE() << "fresh process (" << expect.toStdString() << ") failed:\n" << output.toStdString();
    // The callers here ignore the code, because any failure has already been recorded above.
    return process.exitCode();
}

// Every missing parent folder is made first, so callers can name deep paths such as
// one/two/three/deep.pdf; the default text "content" is what later ReadAll checks compare against.
void WriteFile(const QString& path, const QByteArray& content = "content")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT inside a void helper fails the test but returns only from this helper, so the
    // caller's next line still runs.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString UsualTempFolder()
{
    // The usual folder without a trailing slash; GetTempFolder answers this path followed by "/",
    // as the first TempFolder test checks.
    return QDir::tempPath() + QStringLiteral("/VarneloPelbrookTmp");
}

// The desktop's answer to "what opens a compiled help file": a viewer of our
// own, or nothing at all.
void UseHelpViewer(bool present)
{
    // Clearing every variable that names a running desktop keeps desktop-specific handler lookups
    // out, so only the XDG files arranged below decide what opens a file.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    // With the config folders and the system data folders all pointing at one empty folder,
    // XDG_DATA_HOME is left as the only place a handler entry can come from.
    const QString empty = SandboxPath(QStringLiteral("xdg-empty"));
    QDir().mkpath(empty);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, QFile::encodeName(empty));
    // The entry claims the compiled help type with Exec=true %f, a command that does nothing with
    // the file it is given.
    const QString viewer = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/pelbrook-test-viewer.desktop");
    // With present false the entry is removed, so a compiled help file has no handler and the
    // program must fall back to the browser copy.
    if (present)
        WriteFile(viewer, "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/vnd.ms-htmlhelp;\n");
    else
        QFile::remove(viewer);
}

// Another start of this program that has made a decrypted work copy, as a
// run does before its file details page shows, and stays until killed. Its
// answer is the copy's path.
class RunWithWorkCopy final : public LingeringProcess
{
public:
    // Starts this same test in a child with an empty PELBROOK_EXPECT; the child's body goes
    // straight to Serve, and kMarker is the prefix of the line that carries the answer.
    RunWithWorkCopy()
        : LingeringProcess(QCoreApplication::applicationFilePath(), {CurrentTestOnly()}, kMarker,
                           FreshProcessEnvironment(QString()))
    {
    }

    // Called in the started process: makes the copy, tells where, and waits.
    static void Serve()
    {
        // The child's own theApp picks the folder, so the copy lands wherever that run settled
        // under the folders set before it started, the usual one or a fallback of its own.
        const QString copy = theApp.GetTempFolder() + QStringLiteral("Tmp1A.pdf");
        WriteFile(copy, "decrypted");
        // One line, marker then path, such as "work copy: <folder>Tmp1A.pdf"; the flush pushes it
        // through the pipe at once, because the process never exits normally and so would never
        // flush it otherwise.
        std::printf("%s%s\n", kMarker.constData(), QFile::encodeName(copy).constData());
        std::fflush(stdout);
        // pause() returns only after a signal is handled, so the loop keeps the process and its
        // folder alive until Kill ends it, as a crash would.
        for (;;)
            pause();
    }

private:
    // Shared by both ends: Serve prints it and the constructor hands it to LingeringProcess to
    // find the answer line.
    static inline const QByteArray kMarker = "work copy: ";
};

} // namespace

TEST(AppObject, FreshObjectHoldsTheStartValues)
{
    // Built on the stack rather than taken from theApp, so the values are the constructor's and
    // not whatever earlier tests left in the shared object.
    CPelbrookProjApp app;
    EXPECT_EQ(app.IsRunning(), 0);
    EXPECT_EQ(app.m_nMode, 1);
    EXPECT_EQ(app.GetFileListCtrl(), nullptr);
    EXPECT_EQ(app.m_nEncryptionLevel, 0);
    // The eight permission flags are read as ints, so each must be exactly 0.
    for (const int flag : {app.m_bAllowPrinting, app.m_bAllowCopying, app.m_bAllowChanging, app.m_bAllowComments,
                           app.m_bAllowFormFill, app.m_bAllowAccessibility, app.m_bAllowAssembly,
                           app.m_bAllowHighResPrinting})
        EXPECT_EQ(flag, 0);
    for (const QString* text : {&app.m_strInputPath, &app.m_strOwnerPassword, &app.m_strUserPassword,
                                &app.m_strOpenPassword, &app.m_strLogPath})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_TRUE(app.m_vecFileInfo.empty());
    EXPECT_FALSE(app.m_fileLog.IsOpen());
    EXPECT_FALSE(app.m_bRanMainPage);

    // Running is an int flag: setting 1 and then 0 must read back as 1 and 0.
    app.SetRunning(1);
    EXPECT_EQ(app.IsRunning(), 1);
    app.SetRunning(0);
    EXPECT_EQ(app.IsRunning(), 0);
}

TEST(AppObject, ErrorTextOfEveryEngineCode)
{
    // Every code that has text, then codes just outside each group (100, 105, 413, 500, 502) plus
    // 0 and -404, all of which must give empty text; -404 shows the sign is not dropped to match
    // 404.
    const std::pair<int, const char*> table[] = {
        {101, "The Strength parameter passed to the Encrypt function was invalid."},
        {102, "The Permissions parameter passed to the Encrypt function was invalid. Use the EncodePermissions "
              "function to construct a value for this parameter."},
        {103, "The Encrypt function was used on a document that was already encrypted."},
        {104, "The Encrypt function failed for an unknown reason."},
        {201, "The SetInformation function failed because the document is encrypted."},
        {202, "The Key parameter passed to the SetInformation function was out of range."},
        {301, "An invalid combination of barcode and option was sent to the DrawBarcode function."},
        {302, "Non-numeric characters were sent to DrawBarcode using EAN-13."},
        {303, "The EAN-13 barcode has an invalid checksum character."},
        {401, "Could not open input file"},
        {402, "Output file already exists and could not be deleted."},
        {403, "Could not open output file."},
        {404, "Invalid password."},
        {405, "Document is not encrypted."},
        {406, "Document is already encrypted."},
        {407, "Invalid encryption strength."},
        {408, "Invalid permissions."},
        {409, "Invalid file structure, file is damaged."},
        {410, "One of the input files is encrypted."},
        {411, "File not found."},
        {412, "Invalid page range list."},
        {501, "The specified FileHandle was invalid."},
        {0, ""},
        {-404, ""},
        {100, ""},
        {105, ""},
        {413, ""},
        {500, ""},
        {502, ""},
    };
    // The streamed code names the failing row, since several rows share empty text.
    for (const auto& [code, text] : table)
        EXPECT_EQ(theApp.GetErrorText(code), QString::fromLatin1(text)) << "code " << code;
}

TEST(Startup, SecondInstanceIsRefusedAndAStartAfterAKilledHolderRuns)
{
    // The child half: it starts the application for real and checks either a refusal or a normal
    // run, chosen by PELBROOK_EXPECT.
    if (InFreshProcess()) {
        const bool refused = qEnvironmentVariable("PELBROOK_EXPECT") == QLatin1String("refused");
        bool pageMade = false;
        // The factory stands in for the main page and is called only when the start is not
        // refused, so pageMade tells whether InitInstance got past the single-instance check.
        theApp.InitInstance([&pageMade] {
            pageMade = true;
            auto page = std::make_unique<QDialog>();
            // A zero timer fires on the first pass of an event loop, which here is the page's own
            // modal loop, so the check shows InitInstance showed it modally; done(0) ends that
            // loop and lets InitInstance return.
            QTimer::singleShot(0, page.get(), [page = page.get()] {
                EXPECT_EQ(QApplication::activeModalWidget(), page);
                theApp.m_bRanMainPage = true; // what the main page does when it starts
                page->done(0);
            });
            return page;
        });
        // The Fusion style and a dark palette, window lightness below 80 and text above 180, are
        // checked in both branches, refused or not.
        EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
        EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
        EXPECT_EQ(pageMade, !refused);
        // The guard's last error is 183 for a refused start and 0 for a start that took the lock.
        EXPECT_EQ(g_instanceGuard.m_dwLastError, refused ? 183u : 0u);
        if (refused) {
            // Exactly one box, the refusal, with the product caption and the information icon; a
            // normal run shows none.
            ASSERT_EQ(TestDesktop().calls.size(), 1u);
            EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Another instance of application is already running"));
            EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook v3.0"));
            EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        } else {
            EXPECT_TRUE(TestDesktop().calls.empty());
        }
        return;
    }
    // The first instance, with a work copy and a log of its own.
    const QString workCopy = SandboxPath(QStringLiteral("work/VarneloPelbrookTmp/work copy.pdf"));
    // A log the first instance owns; the later checks show a refused start neither adds a log
    // beside it nor rewrites it.
    const QString firstLogFolder = SandboxPath(QStringLiteral("data1/Varnelo Pelbrook"));
    const QString firstLog = firstLogFolder + QStringLiteral("/VarneloPelbrook_log_1-1-2016-0-0-0.txt");
    // Chooses the sandbox temporary, data and runtime folder names, as the work copy under work
    // and the log under data1 show.
    UseFolders(QStringLiteral("work"), QStringLiteral("data1"), QStringLiteral("run1"));
    WriteFile(workCopy);
    WriteFile(firstLog, "first run");
    // A holder of the single-instance guard that answers "held 0" once it holds it; the refusals
    // below depend on its holding it first.
    GuardHolder first;
    ASSERT_EQ(first.Answer(), QStringLiteral("held 0"));

    // Starts with another runtime folder that share the temporary folder or the data folder.
    for (const auto& [tmp, data] : {std::pair("work", "data2"), std::pair("tmp2", "data1")}) {
        // Names the pair of folders in any failure from this round.
        SCOPED_TRACE(std::string(tmp) + " " + data);
        // The first round shares the temporary folder with the first instance, the second its data
        // folder, and both starts must still be refused.
        UseFolders(QString::fromLatin1(tmp), QString::fromLatin1(data), QStringLiteral("run2"));
        RunInFreshProcess(QStringLiteral("refused"));
        // The refused instance leaves the running one's work copies and log alone, even at its end.
        EXPECT_EQ(ReadAll(workCopy), QByteArray("content"));
        // Only the first log's name is listed, so the refused start wrote no log of its own in the
        // shared folder.
        EXPECT_EQ(QDir(firstLogFolder).entryList(QDir::Files), QStringList{QFileInfo(firstLog).fileName()});
        EXPECT_EQ(ReadAll(firstLog), QByteArray("first run"));
    }

    // Once the holder is killed the guard is free again, and the next start keeps the temporary
    // folder work with the old copy in it.
    first.Kill();
    UseFolders(QStringLiteral("work"), QStringLiteral("data2"), QStringLiteral("run2"));
    // This start takes the lock and runs the main page, so at its end it removes the whole
    // temporary folder, the earlier copy included.
    RunInFreshProcess(QStringLiteral("runs"));
    // The instance that ran the main page empties the folder at its end.
    EXPECT_FALSE(QFileInfo::exists(SandboxPath(QStringLiteral("work/VarneloPelbrookTmp"))));
}

TEST(TempFolder, CreatedPrivateOnceAndTheSamePathEveryTime)
{
    // The first call makes the folder; every later call must answer the same string.
    const QString folder = theApp.GetTempFolder();
    EXPECT_EQ(folder, UsualTempFolder() + QLatin1Char('/'));
    EXPECT_EQ(theApp.GetTempFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // 0700 lets only the owner list, enter or write the folder.
    EXPECT_EQ(ModeOf(UsualTempFolder()), 0700u);

    // A folder of this user left open to others is closed before use.
    ASSERT_EQ(chmod(QFile::encodeName(UsualTempFolder()).constData(), 0777), 0);
    // With the folder already made, the next call still checks its mode and narrows it back to
    // 0700, and the path stays the same.
    EXPECT_EQ(theApp.GetTempFolder(), folder);
    EXPECT_EQ(ModeOf(UsualTempFolder()), 0700u);
}

TEST(TempFolder, ClearRemovesNestedFoldersButNoLinkTarget)
{
    const QString folder = theApp.GetTempFolder();
    WriteFile(folder + QStringLiteral("Tmp1A.pdf"));
    // Hidden entries are included because a plain listing skips them and a clear that relied on
    // one would leave them behind.
    WriteFile(folder + QStringLiteral(".hidden"));
    WriteFile(folder + QStringLiteral("one/two/three/deep.pdf"));
    WriteFile(folder + QStringLiteral("one/.hidden/file"));
    // Empty nested folders must go as well, not only folders that hold files.
    QDir().mkpath(folder + QStringLiteral("empty/inner"));
    const QString outside = SandboxPath(QStringLiteral("outside"));
    WriteFile(outside + QStringLiteral("/keep.pdf"), "outside");
    // Three links, to a folder outside, to a file outside and to a missing target; the clear must
    // remove the links themselves and never follow them.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("one/link to folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.pdf"), folder + QStringLiteral("link to file")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/gone"), folder + QStringLiteral("dangling link")));

    // The clear removes the folder itself, not only its contents, and leaves no link at its name
    // either.
    theApp.ClearTempFolder();
    EXPECT_FALSE(QFileInfo::exists(UsualTempFolder()));
    EXPECT_FALSE(QFileInfo(UsualTempFolder()).isSymLink());
    EXPECT_EQ(ReadAll(outside + QStringLiteral("/keep.pdf")), QByteArray("outside"));

    // A later GetTempFolder makes it again, empty, at the same path, so clearing does not end the
    // folder's use.
    EXPECT_EQ(theApp.GetTempFolder(), folder);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(TempFolder, PlantedLinkOrForeignFolderIsNotUsed)
{
    const QString outside = SandboxPath(QStringLiteral("outside"));
    WriteFile(outside + QStringLiteral("/keep.pdf"), "outside");
    // Two ways the usual name can already be taken: a link to a folder elsewhere, or a folder that
    // MakeForeignFolder gives to another user.
    const struct
    {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"link", [&] { return QFile::link(outside, UsualTempFolder()); }},
        {"foreign folder",
         [&] { return MakeForeignFolder(UsualTempFolder()); }},
    };
    // Giving a folder away needs chown, which needs root; the table above is only built, not
    // planted, before this check.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object each round, so no folder chosen in an earlier round or test is reused.
        CPelbrookProjApp app;
        ASSERT_TRUE(c.plant());
        // In the link round this file is written through the link into outside, which is why it is
        // removed from there at the end of the round.
        WriteFile(UsualTempFolder() + QStringLiteral("/planted.pdf"), "planted");

        // The app must leave the usual name alone and use a fallback named as the usual folder, a
        // dash and a suffix, private to this user and the same on every call.
        const QString folder = app.GetTempFolder();
        EXPECT_NE(QFileInfo(folder).canonicalFilePath(), QFileInfo(UsualTempFolder()).canonicalFilePath());
        EXPECT_TRUE(folder.startsWith(UsualTempFolder() + QLatin1Char('-'))) << folder.toStdString();
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(app.GetTempFolder(), folder);

        WriteFile(folder + QStringLiteral("Tmp1A.pdf"));
        // Clearing removes only the fallback, leaving the planted file and the file outside
        // untouched.
        app.ClearTempFolder();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(ReadAll(UsualTempFolder() + QStringLiteral("/planted.pdf")), QByteArray("planted"));
        EXPECT_EQ(ReadAll(outside + QStringLiteral("/keep.pdf")), QByteArray("outside"));

        // QFile::remove takes away a link but not a real folder, so the recursive removal runs
        // only in the foreign-folder round.
        if (!QFile::remove(UsualTempFolder()))
            QDir(UsualTempFolder()).removeRecursively();
        QFile::remove(outside + QStringLiteral("/planted.pdf"));
    }
}

TEST(TempFolder, StartRemovesFallbackFoldersLeftByEndedRunsAndNothingElse)
{
    const QString outside = SandboxPath(QStringLiteral("outside"));
    WriteFile(outside + QStringLiteral("/keep.pdf"), "outside");
    // folder(mode, owner) gives a planter that puts a copy at the top and one two levels down,
    // then sets the mode and owner; the owner defaults to the effective user, root here.
    const auto folder = [](mode_t mode, uid_t owner = geteuid()) {
        return [mode, owner](const QString& path) {
            const QByteArray native = QFile::encodeName(path);
            WriteFile(path + QStringLiteral("/Tmp1A.pdf"));
            WriteFile(path + QStringLiteral("/inner/deeper/Tmp2B.pdf"));
            return chmod(native.constData(), mode) == 0 && chown(native.constData(), owner, owner) == 0;
        };
    };
    // Only the first case must be removed: the fallback name pattern, mode 0700, this user as
    // owner. Each other case differs in one point: wider mode, a link, a plain file, owner 4242, a
    // three-letter suffix instead of six, a lower-case prefix or another program's prefix.
    const struct
    {
        const char* name;
        bool removed;
        std::function<bool(const QString&)> plant;
    } cases[] = {
        {"VarneloPelbrookTmp-a1B2c3", true, folder(0700)}, // what a run that crashed leaves
        {"VarneloPelbrookTmp-d4E5f6", false, folder(0755)},
        {"VarneloPelbrookTmp-g7H8i9", false, [&](const QString& path) { return QFile::link(outside, path); }},
        {"VarneloPelbrookTmp-j0K1l2", false, [](const QString& path) { WriteFile(path); return true; }},
        {"VarneloPelbrookTmp-m3N4o5", false, folder(0700, 4242)},
        {"VarneloPelbrookTmp-abc", false, folder(0700)},
        {"varnelopelbrooktmp-p6Q7r8", false, folder(0700)},
        {"OtherProgramTmp-a1B2c3", false, folder(0700)},
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";

    // In this program's own temporary folder, whose lock it holds since its start.
    for (const auto& c : cases)
        ASSERT_TRUE(c.plant(QDir::tempPath() + QLatin1Char('/') + QLatin1String(c.name))) << c.name;
    // Creating the main page is what starts the sweep of leftover fallback folders.
    CPelbrookProjDlg next;
    next.Create();
    for (const auto& c : cases) {
        const QFileInfo entry(QDir::tempPath() + QLatin1Char('/') + QLatin1String(c.name));
        // Removed means gone with not even a dangling link left at the name; kept means still
        // present.
        EXPECT_EQ(!entry.exists() && !entry.isSymLink(), c.removed) << c.name;
    }
    // The link case was not followed: the file it pointed at still holds its text.
    EXPECT_EQ(ReadAll(outside + QStringLiteral("/keep.pdf")), QByteArray("outside"));
}

// Another user may take the shared names in a shared temporary folder before
// this user's first start. Each run then works in a folder of its own, held as
// long as the run lives, and a start removes those of runs that ended, however
// they ended, but never one of a run still alive.
TEST(TempFolder, WithTheSharedNamesTakenByAnotherUserAStartRemovesTheCopiesOfEndedRunsOnly)
{
    // In the child Serve never returns, so everything below runs only in the parent.
    if (InFreshProcess())
        RunWithWorkCopy::Serve();
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const struct
    {
        const char* what;
        bool tempFolderTaken;
    } cases[] = {
        {"the lock folder and the temporary folder taken", true},
        {"the lock folder taken", false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        // The round number gives each case its own shared folder and run names, so nothing left by
        // the first case reaches the second.
        const QString sharedName = QStringLiteral("shared%1").arg(round);
        const QString shared = SandboxPath(sharedName);
        // The lock folder's name ends in the effective user id, so another user taking it blocks
        // this user's shared lock.
        const QStringList taken = {shared + QStringLiteral("/VarneloPelbrookLock-") + QString::number(geteuid()),
                                   shared + QStringLiteral("/VarneloPelbrookTmp")};
        // The shared folder is given as the temporary folder, with a separate second name for each
        // start ("killed", "alive", "next").
        UseFolders(sharedName, QStringLiteral("killed%1").arg(round));
        // In the second case only the lock folder is taken, so the usual temporary folder name is
        // still free.
        for (const QString& folder : taken.mid(0, c.tempFolderTaken ? 2 : 1))
            ASSERT_TRUE(MakeForeignFolder(folder));

        RunWithWorkCopy killed;
        // An empty answer would mean the child made no copy, and the rest of the round would prove
        // nothing.
        ASSERT_FALSE(killed.Answer().isEmpty());
        // Killed by a signal, the run leaves its folder and copy behind, as a crash does.
        killed.Kill();
        UseFolders(sharedName, QStringLiteral("alive%1").arg(round));
        RunWithWorkCopy alive;
        ASSERT_FALSE(alive.Answer().isEmpty());
        // The two runs work in different folders, and the living one's folder is private to this
        // user.
        EXPECT_NE(QFileInfo(alive.Answer()).path(), QFileInfo(killed.Answer()).path());
        EXPECT_EQ(ModeOf(QFileInfo(alive.Answer()).path()), 0700u);

        // The next start, as the main page starts.
        UseFolders(sharedName, QStringLiteral("next%1").arg(round));
        {
            // The block destroys the page before the checks, so only what its start did is seen.
            CPelbrookProjDlg next;
            next.Create();
        }
        // The killed run's folder is gone while the living run's copy still holds its text, so a
        // start tells ended runs from live ones.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(killed.Answer()).path()));
        EXPECT_EQ(ReadAll(alive.Answer()), QByteArray("decrypted"));

        // Once the second run is killed too, a further start must remove its folder as well.
        alive.Kill();
        {
            CPelbrookProjDlg afterwards;
            afterwards.Create();
        }
        QStringList copies;
        // Walks everything under the shared folder, hidden files and subfolders included, to show
        // no copy is left anywhere.
        for (QDirIterator it(shared, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            copies << it.next();
        EXPECT_EQ(copies, QStringList());
        // The other user's folders survive and keep owner 4242, so the sweep touches only this
        // user's folders.
        for (const QString& folder : taken.mid(0, c.tempFolderTaken ? 2 : 1)) {
            const QFileInfo info(folder);
            EXPECT_TRUE(info.isDir() && info.ownerId() == 4242u) << folder.toStdString();
        }
    }
}

TEST(TempFolder, OnlyTheInstanceThatRanTheMainPageClearsItAtItsEnd)
{
    // false runs first and leaves the folder with its copy; the true round then works at the same
    // usual path and removes both, so the test ends clean.
    for (const bool ranMainPage : {false, true}) {
        {
            // The app is destroyed at the end of this block, which is when the folder is cleared
            // or kept.
            CPelbrookProjApp app;
            app.m_bRanMainPage = ranMainPage;
            WriteFile(app.GetTempFolder() + QStringLiteral("work copy.pdf"));
            ASSERT_TRUE(app.CreateLog());
        }
        // Both the copy and the folder itself survive exactly when the main page did not run.
        EXPECT_EQ(QFileInfo::exists(UsualTempFolder() + QStringLiteral("/work copy.pdf")), !ranMainPage);
        EXPECT_EQ(QFileInfo::exists(UsualTempFolder()), !ranMainPage);
    }
}

TEST(Help, FileIsBuiltBesideTheProgram)
{
    const QString folder = QCoreApplication::applicationDirPath();
    // "ITSF" is the signature at the start of a compiled HTML help file, so a real help file was
    // built, not an empty one.
    EXPECT_TRUE(ReadAll(folder + QStringLiteral("/Varnelo Pelbrook.chm")).startsWith("ITSF"));
    // The browser copy of the help, used when nothing opens compiled help, is built beside it
    // under help/.
    EXPECT_TRUE(ReadAll(folder + QStringLiteral("/help/index.html")).contains("Security settings"));
}

TEST(Help, NamesEachEncryptionLevelAsTheSecurityPageListsIt)
{
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
    const QString page = QString::fromUtf8(ReadAll(help));
    // Each level text of the security page must appear as a whole table cell, so the help and the
    // page cannot name a level differently.
    for (const QString& level : CSecuritySettingsDlg::kLevelTexts)
        EXPECT_TRUE(page.contains(QStringLiteral("<td>") + level + QStringLiteral("</td>"))) << level.toStdString();
}

TEST(Help, OpensWithTheDesktopsViewerOrElseInTheBrowser)
{
    const QString folder = QCoreApplication::applicationDirPath();
    // Without a viewer the browser copy is opened; with one the compiled file is, and Opened lists
    // both in call order with no message box either time.
    UseHelpViewer(false);
    theApp.OpenHelpFile();
    UseHelpViewer(true);
    theApp.OpenHelpFile();
    EXPECT_EQ(TestDesktop().Opened(),
              QStringList({folder + QStringLiteral("/help/index.html"), folder + QStringLiteral("/Varnelo Pelbrook.chm")}));
    EXPECT_TRUE(TestDesktop().Messages().isEmpty());
}

TEST(Help, MissingFileGivesTheMessageAndAFileBesideTheProgramIsFound)
{
    if (InFreshProcess()) {
        // The viewer is present in both child runs, so only the presence of the help file beside
        // the copy decides the outcome.
        UseHelpViewer(true);
        theApp.OpenHelpFile();
        if (qEnvironmentVariable("PELBROOK_EXPECT") == QLatin1String("missing")) {
            ASSERT_EQ(TestDesktop().calls.size(), 1u);
            EXPECT_EQ(TestDesktop().calls[0].text,
                      QStringLiteral("Varnelo Pelbrook help file not found, please re-install the software."));
            EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook v3.0"));
            EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        } else {
            EXPECT_EQ(TestDesktop().Opened(),
                      QStringList({QCoreApplication::applicationDirPath() + QStringLiteral("/Varnelo Pelbrook.chm")}));
        }
        return;
    }
    // A copy of this program in a folder whose name holds the program's own name.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // The folder's name holds the program's file name twice, such as "test_shell copy of
    // test_shell", so the name appears more than once in the copy's full path.
    const QString folder = SandboxPath(self.fileName() + QStringLiteral(" copy of ") + self.fileName());
    QDir().mkpath(folder);
    const QString copy = folder + QLatin1Char('/') + self.fileName();
    // The copy starts with no help file beside it.
    ASSERT_TRUE(QFile::copy(self.filePath(), copy));

    // The first run of the copy must show the missing-help message; after the help file is copied
    // beside it, the second must open that file, from the copy's own folder.
    RunInFreshProcess(QStringLiteral("missing"), copy);
    ASSERT_TRUE(QFile::copy(self.absolutePath() + QStringLiteral("/Varnelo Pelbrook.chm"),
                            folder + QStringLiteral("/Varnelo Pelbrook.chm")));
    RunInFreshProcess(QStringLiteral("found"), copy);
}
