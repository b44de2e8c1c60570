// The log file of a run: its place, name, layout, whole entries and failures.
#include "CPelbrookProjApp.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QString LogFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Varnelo Pelbrook");
}

} // namespace

TEST(Log, NewLogHoldsMarkBannerAndEmptyLineInTheDataFolder)
{
    // One second is taken off because the file name keeps only whole seconds, so its stamp can
    // fall up to 999 ms before the moment CreateLog was called.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    ASSERT_TRUE(theApp.CreateLog());
    const QDateTime after = QDateTime::currentDateTime();

    const QFileInfo info(theApp.m_strLogPath);
    EXPECT_EQ(info.absolutePath(), LogFolder());
    const QRegularExpression name(QStringLiteral(R"(^VarneloPelbrook_log_(\d+)-(\d+)-(\d+)-(\d+)-(\d+)-(\d+)\.txt$)"));
    const QRegularExpressionMatch match = name.match(info.fileName());
    ASSERT_TRUE(match.hasMatch()) << info.fileName().toStdString();
    // The captures come in the order day, month, year, hour, minute, second, so QDate takes
    // captures 3, 2 and 1.
    const QDateTime stamp(QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt()),
                          QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()));
    EXPECT_TRUE(stamp >= before && stamp <= after) << info.fileName().toStdString();

    // A fresh log is the byte order mark FF FE, a line of 149 asterisks, its line end and one
    // empty line, all in UTF-16LE: 2 + 149 * 2 + 2 * 2 * 2 = 308 bytes.
    const QByteArray expected = QByteArray("\xFF\xFE", 2) + Utf16Le(QString(149, QLatin1Char('*')))
        + Utf16Le(QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(expected.size(), 308);
    EXPECT_EQ(ReadAll(theApp.m_strLogPath), expected);
    // Creating the log successfully shows no message on the desktop.
    EXPECT_TRUE(TestDesktop().calls.empty());
}

TEST(Log, NameCarriesTheSixFieldsWithoutLeadingZeros)
{
    // No field is padded with zeros, and a counter of 1 adds no suffix. Any higher counter n adds
    // "_n" before ".txt".
    const struct
    {
        QDateTime time;
        int counter;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2015, 12, 31), QTime(23, 5, 9)), 1, "VarneloPelbrook_log_31-12-2015-23-5-9.txt"},
        {QDateTime(QDate(2016, 1, 1), QTime(0, 0, 0)), 1, "VarneloPelbrook_log_1-1-2016-0-0-0.txt"},
        {QDateTime(QDate(2015, 3, 5), QTime(9, 7, 3)), 1, "VarneloPelbrook_log_5-3-2015-9-7-3.txt"},
        {QDateTime(QDate(2015, 3, 5), QTime(9, 7, 3)), 2, "VarneloPelbrook_log_5-3-2015-9-7-3_2.txt"},
        {QDateTime(QDate(2015, 3, 5), QTime(9, 7, 3)), 12, "VarneloPelbrook_log_5-3-2015-9-7-3_12.txt"},
    };
    // FileName is static, so the names are checked without touching the file system.
    for (const auto& c : cases)
        EXPECT_EQ(CLogFile::FileName(c.time, c.counter), QString::fromLatin1(c.name));
}

TEST(Log, EntryOfNCodeUnitsAddsTwiceNPlusFourBytesAtOnce)
{
    ASSERT_TRUE(theApp.CreateLog());
    // The emoji is one character but two UTF-16 code units, and entry.size() counts code units. It
    // therefore adds 2 * 16 + 4 = 36 bytes. The empty entry adds only its 4-byte line end.
    const QString entries[] = {
        QString(),
        QStringLiteral("Application closed."),
        QStringLiteral("C:/Users/Ärger/日本.pdf pdf file selected"),
        QString::fromUtf8("\xF0\x9F\x98\x80 two code units"),
        QStringLiteral("/path/in.pdf\r\nInvalid file structure, file is damaged."),
    };
    for (const QString& entry : entries) {
        // Before is read again for each entry, so every check measures only what that one Log call
        // appended.
        const QByteArray before = ReadAll(theApp.m_strLogPath);
        theApp.Log(entry);
        // Read back while the log is still open: nothing waits in a buffer.
        const QByteArray after = ReadAll(theApp.m_strLogPath);
        // Each entry adds two bytes per code unit plus a CRLF of four bytes, for example 19 units
        // of "Application closed." give 42 bytes.
        EXPECT_EQ(after.size(), before.size() + 2 * entry.size() + 4);
        EXPECT_EQ(after.mid(before.size()), Utf16Le(entry + QStringLiteral("\r\n")));
    }
    // An empty line is only the CRLF, which is 4 bytes.
    const qint64 size = QFileInfo(theApp.m_strLogPath).size();
    theApp.LogEmptyLine();
    EXPECT_EQ(QFileInfo(theApp.m_strLogPath).size(), size + 4);
}

TEST(Log, EntriesOfSeveralThreadsNeverInterleave)
{
    ASSERT_TRUE(theApp.CreateLog());
    constexpr int kThreads = 8;
    constexpr int kEntries = 400;
    // The tail of i % 37 x's varies the entry lengths, so a write that was split or merged would
    // show up as a malformed line.
    auto entry = [](int thread, int i) {
        return QStringLiteral("thread %1 entry %2 ").arg(thread).arg(i) + QString(i % 37, QLatin1Char('x'));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, entry] {
            for (int i = 0; i < kEntries; ++i) {
                // Every 50th index (0, 50, …, 350) is written as an empty line instead, giving 8
                // empty lines per thread.
                if (i % 50 == 0)
                    theApp.LogEmptyLine();
                else
                    theApp.Log(entry(t, i));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The file ends with a line end, so the final element must be empty and is dropped before
    // counting.
    QStringList lines = LogLines();
    ASSERT_EQ(lines.takeLast(), QString());
    lines = lines.mid(2); // banner and empty line
    ASSERT_EQ(lines.size(), kThreads * kEntries);
    // next[t] holds the index that thread t is expected to have written next, so each thread's
    // entries must appear whole and in their own order.
    std::vector<int> next(kThreads, 0);
    const QRegularExpression shape(QStringLiteral(R"(^thread (\d+) entry (\d+) x*$)"));
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        // Indices that were written as empty lines are stepped over. The first expected index is
        // 1, and after 49 the next expected is 51.
        while (next[t] % 50 == 0)
            ++next[t];
        ASSERT_EQ(line, entry(t, next[t]));
        ++next[t];
    }
    // 400 / 50 = 8 empty lines per thread, 64 in all.
    EXPECT_EQ(lines.count(QString()), kThreads * (kEntries / 50));
}

TEST(Log, LogOfTheSameSecondIsNotReplaced)
{
    // Earlier logs for this second and the next few, so the run surely meets
    // one, and beside each a link that leads nowhere: it holds its name too.
    QDir().mkpath(LogFolder());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    QStringList links;
    // Five seconds, from one before now to three after, are covered because CreateLog may run a
    // little later. Each second's plain name is taken by a file and its "_2" name by a dangling
    // link. The new log must therefore get "_3".
    for (int s = -1; s <= 3; ++s) {
        const QString path = LogFolder() + QLatin1Char('/') + CLogFile::FileName(now.addSecs(s));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier run");
        earlier << path;
        links << LogFolder() + QLatin1Char('/') + CLogFile::FileName(now.addSecs(s), 2);
        // The link points to a target that does not exist. Creating the log must neither follow it
        // nor treat the name as free.
        ASSERT_TRUE(QFile::link(LogFolder() + QStringLiteral("/gone"), links.last()));
    }
    ASSERT_TRUE(theApp.CreateLog());
    EXPECT_FALSE(earlier.contains(theApp.m_strLogPath));
    EXPECT_TRUE(theApp.m_strLogPath.endsWith(QStringLiteral("_3.txt"))) << theApp.m_strLogPath.toStdString();
    for (const QString& path : earlier)
        EXPECT_EQ(ReadAll(path), QByteArray("earlier run"));
    for (const QString& link : links)
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), LogFolder() + QStringLiteral("/gone"));
    // No write went through any of the links, so their target still does not exist.
    EXPECT_FALSE(QFileInfo::exists(LogFolder() + QStringLiteral("/gone")));
    // The new log is a fresh one of 308 bytes, not an append to an earlier file.
    EXPECT_EQ(ReadAll(theApp.m_strLogPath).size(), 308);
}

TEST(Log, LogThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    // A folder beside the log folder, used as the target of the planted link. It must stay empty.
    const QString outside = SandboxPath(QStringLiteral("outside"));
    const struct
    {
        const char* what;
        bool foreign; // planted by another user: needs root
        std::function<bool()> plant;
    } cases[] = {
        {"a file where the folder belongs", false,
         [] {
             QFile blocker(LogFolder());
             return blocker.open(QIODevice::WriteOnly);
         }},
        {"a link where the folder belongs", false,
         [&] { return QDir().mkpath(outside) && QFile::link(outside, LogFolder()); }},
        {"another user's folder", true,
         [&] { return MakeForeignFolder(LogFolder()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can plant a folder owned by another user, so this case is reported and skipped
        // otherwise.
        if (c.foreign && geteuid() != 0) {
            std::printf("skipped without root: %s\n", c.what);
            continue;
        }
        TestDesktop().calls.clear();
        // Whatever the previous case planted is cleared first, whether it is a folder, a file or a
        // link.
        QDir(LogFolder()).removeRecursively();
        QFile::remove(LogFolder());
        ASSERT_TRUE(c.plant());

        EXPECT_FALSE(theApp.CreateLog());
        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Log File Cannot be created"));
        EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook v3.0"));
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        // The path is still recorded after the failure, but no file exists there.
        EXPECT_FALSE(theApp.m_strLogPath.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(theApp.m_strLogPath));

        // Later entries are dropped silently: no file appears and no second message is shown.
        theApp.Log(QStringLiteral("Application closed."));
        theApp.LogEmptyLine();
        EXPECT_FALSE(QFileInfo::exists(theApp.m_strLogPath));
        EXPECT_EQ(TestDesktop().calls.size(), 1u);
        // Nothing was written in what stands in the folder's place, nor through it.
        const QFileInfo place(LogFolder());
        const auto nothingIn = [](const QString& folder) {
            return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        // A link to a folder counts as a folder here, so its target is the one checked for being
        // empty. A planted file must still have zero size.
        EXPECT_TRUE(place.isDir() ? nothingIn(LogFolder()) : place.size() == 0);
        EXPECT_TRUE(nothingIn(outside));
    }
}

TEST(Log, FolderIsClosedToOthersAndTheLogReadableByTheUserAloneWhateverTheMask)
{
    // With umask 0 nothing is masked off by the process, so the modes checked below come from the
    // program alone. The old mask is restored at the end.
    const mode_t mask = umask(0);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a folder of ours left open to others" : "no folder yet");
        QDir(LogFolder()).removeRecursively();
        // A folder that is left open with mode 0755 must be tightened to 0700, not just accepted.
        if (existing)
            ASSERT_EQ(mkdir(QFile::encodeName(LogFolder()).constData(), 0755), 0);
        ASSERT_TRUE(theApp.CreateLog());
        EXPECT_EQ(ModeOf(LogFolder()), 0700u);
        EXPECT_EQ(ModeOf(theApp.m_strLogPath), 0600u);
        EXPECT_EQ(QFileInfo(theApp.m_strLogPath).absolutePath(), LogFolder());
    }
    umask(mask);
}

TEST(Log, DataFolderEndingWithASeparatorGetsNoSecondOne)
{
    // With a trailing separator in XDG_DATA_HOME, the path must still have a single slash before
    // the product folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(SandboxPath(QStringLiteral("data/"))));
    ASSERT_TRUE(theApp.CreateLog());
    EXPECT_TRUE(theApp.m_strLogPath.startsWith(SandboxPath(QStringLiteral("data/Varnelo Pelbrook/VarneloPelbrook_log_"))))
        << theApp.m_strLogPath.toStdString();
}

TEST(Log, FailedWriteIsReportedOnceAndTheWorkerStillEnds)
{
    ASSERT_TRUE(theApp.CreateLog());
    // The file may not grow beyond a few bytes more: the next long entry fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is the fresh log's size plus 10 bytes, 308 + 10 = 318. A 100-character entry needs
    // 204 bytes, so the first entry already fails.
    const rlimit limit{rlim_t(QFileInfo(theApp.m_strLogPath).size() + 10), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    struct Unlimit
    {
        // The destructor lifts the limit again even when an ASSERT below returns early.
        ~Unlimit()
        {
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &none);
        }
    } unlimit;

    // The worker marks itself running, logs twice and clears the flag. The test waits until the
    // worker has finished and checks that the failed writes did not keep the flag set.
    theApp.StartWorker([] {
        theApp.SetRunning(1);
        theApp.Log(QString(100, QLatin1Char('a')));
        theApp.Log(QString(100, QLatin1Char('b')));
        theApp.SetRunning(0);
    });
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    // A further write from the main thread fails too, yet the single message below shows the
    // failure is reported only once.
    theApp.Log(QString(100, QLatin1Char('c')));

    EXPECT_EQ(theApp.IsRunning(), 0);
    ASSERT_EQ(TestDesktop().calls.size(), 1u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Log File Cannot be written:\r\n") + theApp.m_strLogPath);
    EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook v3.0"));
    EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
}
