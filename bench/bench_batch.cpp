// Times a batch run over a folder of mixed-size PDFs at 128-bit and at
// 256-bit AES (revision 6), three ways: the batch worker itself (page, list,
// engine, log), the engine's calls alone, and bare libqpdf reading and
// encrypting each file; and once the qpdf command run once per file.
//
// Usage: bench_batch [file count, default 300]
#include "CFileListCtrl.h"
#include "CPDFEngine.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "ProcessHeap.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Every variant encrypts with these passwords.
const char* const kOwner = "bench-owner";
const char* const kUser = "bench-user";
// The application's encryption levels; RunLibqpdf maps 4 to R6 and every other value to R4.
constexpr int kAes128 = 2;
constexpr int kAes256 = 4; // revision 6

// Answers every box with OK, as a user who only watches would.
class SilentDesktop final : public IDesktop
{
public:
    int MessageBox(QWidget*, const QString&, const QString&, unsigned) override { return IDOK; }
    // Leaves the check box state untouched.
    int CheckMessageBox(QWidget*, const QString&, const QString&, unsigned, const QString&, bool&) override
    {
        return IDOK;
    }
    // Empty answers, as a cancelled picker gives.
    QString OpenFileName(QWidget*, const QString&) override { return {}; }
    QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
    QString FolderName(QWidget*, const QString&) override { return {}; }
    // Reports success without opening anything.
    bool ShellOpen(const QString&) override { return true; }
};

// One PDF of the given page count; every page carries text and a block of
// incompressible image data, so sizes range from a few KB to a few MB.
void MakeInput(const QString& path, int pages, int imageBytes)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    // One indirect font object, shared by every page.
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < pages; ++i) {
        // Forty text lines, each moved down by the 12-point leading through the ' operator, then
        // the image drawn 100 by 100 points at (300, 300).
        std::string text = "BT /F1 10 Tf 40 760 Td 12 TL\n";
        for (int line = 0; line < 40; ++line)
            text += "(Line " + std::to_string(line) + " of page " + std::to_string(i) + ") '\n";
        text += "ET q 100 0 0 100 300 300 cm /Im1 Do Q\n";
        std::string pixels(static_cast<size_t>(imageBytes), '\0');
        // Every size in MakeInputs is a multiple of 4, so imageBytes / 4 words fill the whole
        // buffer.
        random->fillRange(reinterpret_cast<quint32*>(pixels.data()), imageBytes / 4);
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, pixels);
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        // Width times 16 rows times 3 bytes equals imageBytes; for example, 9600 bytes give 200 by
        // 16 pixels.
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(imageBytes / 3 / 16));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(16));
        image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> /XObject << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, text));
        // false appends after the pages already added, so they stay in order.
        helper.addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Title (Bench input) /Author (Bench) /CreationDate (D:20200101120000) >>"));
    pdf.getTrailer().replaceKey("/Info", info);
    // Written without encryption.
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    writer.write();
}

// Each input goes into one of seven subfolders; page counts cycle through five values and image
// sizes through three, with the size changing every five files, so every 15 files cover all 15
// pairs. Example: i = 7 gives set0/input0007.pdf with 5 pages and 9600-byte images.
QStringList MakeInputs(const QString& folder, int count)
{
    const int pageCounts[] = {1, 2, 5, 12, 40};
    const int imageSizes[] = {3 * 16 * 16, 3 * 16 * 200, 3 * 16 * 1000};
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString sub = folder + QStringLiteral("/set%1").arg(i % 7);
        QDir().mkpath(sub);
        const QString path = sub + QStringLiteral("/input%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
        MakeInput(path, pageCounts[i % 5], imageSizes[(i / 5) % 3]);
        paths << path;
    }
    return paths;
}

// Counts regular files in every subfolder.
qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Fills a file list, registers it with the application, builds and shows the destination page
// offscreen, types the output folder and presses Protect. The clock covers only the press and the
// wait.
double RunWorker(const QStringList& inputs, const QString& out, int level)
{
    theApp.m_nEncryptionLevel = level;
    CFileListCtrl list;
    for (const QString& path : inputs)
        list.AppendRow(path, QString());
    theApp.SetFileListCtrl(&list);
    CPDFMultipleFileDesPathDlg page(nullptr);
    page.Create();
    page.show();
    page.m_editOutputFolder->setText(out);
    QElapsedTimer clock;
    clock.start();
    page.OnBnClickedProtect();
    // WaitForMoreEvents sleeps until an event arrives; the worker's posted steps and the wake-up
    // it posts when it ends keep the loop turning.
    while (theApp.HasWorker())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Unregisters the list before this local goes out of scope.
    theApp.SetFileListCtrl(nullptr);
    return seconds;
}

// What the engine does to a file at its core: read it, encrypt it with the
// same handler and settings, and write it with its streams untouched.
double RunLibqpdf(const QStringList& inputs, const QString& out, int level)
{
    QElapsedTimer clock;
    clock.start();
    int index = 0;
    for (const QString& path : inputs) {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        // Each output is named by its index; the next round empties the folder.
        const QString target = out + QStringLiteral("/base%1.pdf").arg(index++);
        QPDFWriter writer(pdf, QFile::encodeName(target).constData());
        // No decoding and no recompression: stream data is copied as stored, so the time covers
        // reading, encrypting and writing.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        if (level == kAes256)
            writer.setR6EncryptionParameters(kUser, kOwner, false, true, false, false, false, false, qpdf_r3p_low,
                                             true);
        else
            writer.setR4EncryptionParametersInsecure(kUser, kOwner, false, true, false, false, false, false,
                                                     qpdf_r3p_low, true, true);
        writer.write();
    }
    return clock.nsecsElapsed() / 1e9;
}

// The engine calls of the worker alone: no page, no list, no log.
double RunEngine(const QStringList& inputs, const QString& out, int level)
{
    QElapsedTimer clock;
    clock.start();
    int index = 0;
    for (const QString& path : inputs) {
        // A fresh engine for each file: it analyses the file, reads items 0 to 13, drops the
        // analysis, loads the file again, sets keys 0 to 8 to a placeholder, encrypts and saves.
        CPDFEngine engine;
        const int id = engine.AnalyseFile(path, QString());
        for (int item = 0; item < 14; ++item)
            engine.GetAnalysisInfo(id, item);
        engine.DeleteAnalysis(id);
        engine.LoadFromFile(path, QString());
        for (int key = 0; key < 9; ++key)
            engine.SetInformation(key, QStringLiteral("x"));
        // main sets these passwords to kOwner and kUser.
        engine.Encrypt(theApp.m_strOwnerPassword, theApp.m_strUserPassword, level,
                       engine.EncodePermissions(1, 1, 0, 0, 0, 0, 0, 0));
        engine.SaveToFile(out + QStringLiteral("/eng%1.pdf").arg(index++));
    }
    return clock.nsecsElapsed() / 1e9;
}

double RunCommand(const QStringList& inputs, const QString& out)
{
    QElapsedTimer clock;
    clock.start();
    int index = 0;
    for (const QString& path : inputs) {
        const QString target = out + QStringLiteral("/cli%1.pdf").arg(index++);
        // execute blocks until qpdf exits, so the files run one after another and each one pays
        // for a process start; a failing file is reported but still timed.
        const int code = QProcess::execute(
            QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString::fromLatin1(kUser), QString::fromLatin1(kOwner),
                                     QStringLiteral("128"), QStringLiteral("--use-aes=y"), QStringLiteral("--print=low"),
                                     QStringLiteral("--modify=none"), QStringLiteral("--"), path, target});
        if (code != 0)
            std::fprintf(stderr, "qpdf failed on %s\n", qPrintable(path));
    }
    return clock.nsecsElapsed() / 1e9;
}

// Sorts its own copy and returns the middle value; for three values that is index 1, so {4.1, 3.9,
// 7.2} gives 4.1. It needs at least one value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void EmptyFolders(const QStringList& folders)
{
    // Removes only the files directly inside each folder.
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + name);
}

} // namespace

int main(int argc, char* argv[])
{
    KeepHeapTopPad();
    // atoi gives 0 for text that is not a number, and then no inputs are made.
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;
    // The root and everything under it are removed when root goes out of scope at the end of main.
    QTemporaryDir root;
    // Set before the application starts, so anything that follows these variables writes under the
    // root instead of the user's folders.
    qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    QDir(root.path()).mkpath(QStringLiteral("tmp"));
    QDir(root.path()).mkpath(QStringLiteral("data"));
    // Lets the page be created and shown without a display, unless the caller has chosen a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every box is answered OK without showing anything.
    theApp.SetDesktop(std::make_unique<SilentDesktop>());
    theApp.CreateLog();
    theApp.m_strOwnerPassword = QString::fromLatin1(kOwner);
    theApp.m_strUserPassword = QString::fromLatin1(kUser);
    theApp.m_bAllowPrinting = 1;
    theApp.m_bAllowCopying = 1;

    const QString inputs = root.filePath(QStringLiteral("inputs"));
    const QStringList paths = MakeInputs(inputs, count);
    std::printf("%d input PDFs, %.1f MB, 1 to 40 pages each\n", count, FolderBytes(inputs) / 1e6);

    QStringList outs;
    // One output folder each for the worker, the engine and libqpdf (which share one) and the
    // command.
    for (const char* name : {"worker", "libqpdf", "command"}) {
        outs << root.filePath(QString::fromLatin1(name));
        QDir().mkpath(outs.last());
    }
    // A warm-up pass fills the page cache; then the variants take turns and
    // each gives its median, so a busy moment of the machine counts least.
    RunLibqpdf(paths, outs[1], kAes128);
    bool complete = true;
    for (const int level : {kAes128, kAes256}) {
        std::vector<double> worker, engine, libqpdf;
        for (int round = 0; round < 3; ++round) {
            // Emptied before every round, so the worker folder ends up holding one round's files.
            EmptyFolders(outs);
            worker.push_back(RunWorker(paths, outs[0], level));
            engine.push_back(RunEngine(paths, outs[1], level));
            libqpdf.push_back(RunLibqpdf(paths, outs[1], level));
        }
        // Only the worker's output is checked: the program exits with 1 unless, after each level's
        // last round, that folder holds exactly one file per input.
        complete = complete && QDir(outs[0]).entryList(QDir::Files).size() == count;
        // Each ratio is the time one layer adds on top of the next; for example, a worker at 12.0
        // s against an engine at 10.0 s prints 1.20 x.
        const double w = Median(worker), e = Median(engine), q = Median(libqpdf);
        std::printf("%s, median of 3:\n", level == kAes256 ? "256-bit AES (R6)" : "128-bit AES (R4)");
        std::printf("  batch worker:        %7.2f s\n", w);
        std::printf("  engine calls alone:  %7.2f s\n", e);
        std::printf("  libqpdf baseline:    %7.2f s\n", q);
        std::printf("  worker / engine:     %7.2f x\n", w / e);
        std::printf("  engine / libqpdf:    %7.2f x\n", e / q);
    }
    EmptyFolders(outs);
    // Runs once, at 128-bit AES only, with no median.
    const double command = RunCommand(paths, outs[2]);
    std::printf("qpdf --encrypt per file, 128-bit AES: %.2f s\n", command);
    return complete ? 0 : 1;
}
