// Times the file list page's folder search on a tree of 100,000 entries that
// holds 10,000 small PDF files: the cost per listed file at 1,000 and at 10,000
// files, beside the engine's cost of loading each of those files and `find`
// over the same tree for scale, and the longest stall of the user-interface
// thread while the search runs. A folder of 40 scanned pages of 7 MB each shows
// what listing a file reads: the bytes the process read per listed file (from
// /proc/self/io, the same whether the files are cached or not) beside what
// libqpdf alone reads to open the same file.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "ProcessHeap.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

constexpr int kTopFolders = 50;
constexpr int kLeafFolders = 20;      // per top folder
constexpr int kPdfsPerLeaf = 10;
constexpr int kOtherFilesPerLeaf = 88; // 50 + 1,000 + 1,000 x 98 = 99,050 entries
constexpr int kImageFiles = 40;
constexpr int kImageSide = 2600; // one grey byte a pixel: 6.8 MB a file

// Answers the folder picker with the folder to search and every box with OK.
class BenchDesktop final : public IDesktop
{
public:
    QString folder;
    int MessageBox(QWidget*, const QString&, const QString&, unsigned) override { return IDOK; }
    int CheckMessageBox(QWidget*, const QString&, const QString&, unsigned, const QString&, bool& checked) override
    {
        checked = false;
        return IDOK;
    }
    QString OpenFileName(QWidget*, const QString&) override { return {}; }
    QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
    QString FolderName(QWidget*, const QString&) override { return folder; }
    bool ShellOpen(const QString&) override { return true; }
};

QByteArray SmallPdf()
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 m 10 10 l S"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// One page that shows one uncompressed grey image of noise, as a scan is.
QByteArray ImagePdf()
{
    QByteArray image(qsizetype(kImageSide) * kImageSide, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& byte : image) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle picture = QPDFObjectHandle::newStream(&pdf, image.toStdString());
    const std::string side = std::to_string(kImageSide);
    picture.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray "
                                                "/BitsPerComponent 8 /Width " + side + " /Height " + side + " >>"));
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 612] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im", picture);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 612 0 0 612 0 0 cm /Im Do Q"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The bytes this process has read so far through read and pread, from the page cache or not.
qint64 BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/io");
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    qFatal("no rchar in /proc/self/io");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void MakeTree(const QString& root)
{
    const QByteArray pdf = SmallPdf();
    for (int top = 0; top < kTopFolders; ++top)
        for (int leaf = 0; leaf < kLeafFolders; ++leaf) {
            const QString folder = QStringLiteral("%1/t%2/l%3").arg(root).arg(top).arg(leaf);
            QDir().mkpath(folder);
            for (int i = 0; i < kPdfsPerLeaf; ++i)
                WriteFile(QStringLiteral("%1/doc%2.pdf").arg(folder).arg(i), pdf);
            for (int i = 0; i < kOtherFilesPerLeaf; ++i)
                WriteFile(QStringLiteral("%1/note%2.%3").arg(folder).arg(i).arg(i % 2 ? "txt" : "pdf.bak"), {});
        }
}

struct SearchResult
{
    int rows = 0;
    qint64 bytesRead = 0;
    double seconds = 0;
    double firstThousandSeconds = 0;
    double lastThousandSeconds = 0;
    qint64 maxStallMs = 0;
};

SearchResult Search(BenchDesktop& desktop, const QString& folder)
{
    CMultipleFilesDlg page(nullptr);
    page.Create();
    page.show();
    desktop.folder = folder;

    SearchResult result;
    QElapsedTimer clock;
    std::vector<qint64> rowTimes;
    QObject::connect(page.m_listFiles->model(), &QAbstractItemModel::rowsInserted, &page,
                     [&] { rowTimes.push_back(clock.nsecsElapsed()); });
    // A tick every 5 ms: the longest gap between two ticks is the longest stall.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.maxStallMs = std::max(result.maxStallMs, sinceTick.elapsed());
        sinceTick.restart();
    });

    const qint64 bytesBefore = BytesRead();
    clock.start();
    sinceTick.start();
    ticker.start();
    page.OnBnClickedSearchFiles();
    while (theApp.HasWorker())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    result.bytesRead = BytesRead() - bytesBefore;

    result.seconds = clock.nsecsElapsed() / 1e9;
    result.rows = page.m_listFiles->GetItemCount();
    if (rowTimes.size() >= 1000) {
        result.firstThousandSeconds = rowTimes[999] / 1e9;
        result.lastThousandSeconds = (rowTimes.back() - rowTimes[rowTimes.size() - 1000]) / 1e9;
    }
    return result;
}

double TimeFind(const QString& root, int* found)
{
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.pdf")});
    find.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    *found = int(find.readAllStandardOutput().count('\n'));
    return seconds;
}

struct LoadCost
{
    double seconds = 0;
    qint64 bytesRead = 0;
};

// Runs open once for each PDF file under folder; gives the time and the bytes read per file.
LoadCost PerFile(const QString& folder, const std::function<void(const QString&)>& open)
{
    QStringList files;
    QDirIterator found(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files << found.next();
    if (files.isEmpty())
        return {};
    const qint64 bytesBefore = BytesRead();
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files)
        open(file);
    return {clock.nsecsElapsed() / 1e9 / double(files.size()), (BytesRead() - bytesBefore) / files.size()};
}

// The engine's own share of a listed file: one engine object and one load for
// each PDF file under folder, as the list does for every file it tries.
LoadCost EngineLoadPerFile(const QString& folder)
{
    return PerFile(folder, [](const QString& file) {
        CPDFEngine engine;
        engine.LoadFromFile(file, QString());
    });
}

// What libqpdf reads of each file to open it on its own (its stdio reading, no engine).
LoadCost LibqpdfOpenPerFile(const QString& folder)
{
    return PerFile(folder, [](const QString& file) {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(file).constData());
    });
}

void Report(const char* label, const SearchResult& r, const LoadCost& load, const LoadCost& libqpdf)
{
    const double perFile = r.rows ? r.seconds / r.rows : 0.0;
    std::printf("%s: %d files listed in %.2f s, %.1f us per listed file\n", label, r.rows, r.seconds, perFile * 1e6);
    if (r.rows >= 1000)
        std::printf("  first 1,000 rows: %.1f us per file; last 1,000 rows: %.1f us per file\n",
                    r.firstThousandSeconds * 1e3, r.lastThousandSeconds * 1e3);
    std::printf("  engine load of the same files (object, load, release): %.1f us per file\n", load.seconds * 1e6);
    std::printf("  cost per listed file / load cost: %.2fx\n", load.seconds > 0 ? perFile / load.seconds : 0.0);
    std::printf("  longest stall of the user-interface thread: %lld ms\n", static_cast<long long>(r.maxStallMs));
    std::printf("  bytes read per listed file: %lld; engine load alone: %lld; libqpdf's own open: %lld (%.1f us)\n",
                static_cast<long long>(r.rows ? r.bytesRead / r.rows : 0), static_cast<long long>(load.bytesRead),
                static_cast<long long>(libqpdf.bytesRead), libqpdf.seconds * 1e6);
}

} // namespace

int main(int argc, char* argv[])
{
    KeepHeapTopPad();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench-search-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.filePath(QStringLiteral("data"))));
    QApplication application(argc, argv);

    auto owned = std::make_unique<BenchDesktop>();
    BenchDesktop& desktop = *owned;
    theApp.SetDesktop(std::move(owned));
    theApp.CreateLog();

    const QString root = work.filePath(QStringLiteral("tree"));
    QElapsedTimer clock;
    clock.start();
    MakeTree(root);
    std::printf("tree: %d folders, %d files (%d PDF) made in %.1f s\n", kTopFolders * (1 + kLeafFolders),
                kTopFolders * kLeafFolders * (kPdfsPerLeaf + kOtherFilesPerLeaf),
                kTopFolders * kLeafFolders * kPdfsPerLeaf, clock.nsecsElapsed() / 1e9);

    int found = 0;
    const double findAll = TimeFind(root, &found);
    std::printf("find over the whole tree: %d matches in %.3f s (%.2f us per match)\n", found, findAll,
                findAll * 1e6 / std::max(found, 1));

    // Five top folders hold 1,000 PDF files.
    QDir(root).mkpath(QStringLiteral("part"));
    for (int top = 0; top < 5; ++top)
        QDir().rename(QStringLiteral("%1/t%2").arg(root).arg(top), QStringLiteral("%1/part/t%2").arg(root).arg(top));
    const QString images = work.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    const QByteArray scan = ImagePdf();
    for (int i = 0; i < kImageFiles; ++i)
        WriteFile(QStringLiteral("%1/scan%2.pdf").arg(images).arg(i), scan);
    std::printf("images: %d files of %lld bytes\n", kImageFiles, static_cast<long long>(scan.size()));

    for (const auto& [label, folder] : {std::pair{"search of 1,000 PDF files", root + QStringLiteral("/part")},
                                        std::pair{"search of 10,000 PDF files", root},
                                        std::pair{"search of 40 image files of 7 MB", images}}) {
        const LoadCost load = EngineLoadPerFile(folder);
        const LoadCost libqpdf = LibqpdfOpenPerFile(folder);
        Report(label, Search(desktop, folder), load, libqpdf);
    }
    return 0;
}
