/*
 * Helpers for the test programs: paths inside the sandbox that test_main prepares, running outside
 * tools and forked children, building PDF files with libqpdf and the qpdf command, reading
 * theApp's log, driving dialogs through the event loop, and inspecting files and folders.
 * ResultOfChild builds on OutputOfChild, LogLines on LogText, and OnNextModalOf on OnNextModal.
 */
#include "TestSupport.h"

#include "CPelbrookProjApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

QString SandboxPath(const QString& relative)
{
    const QString root = qEnvironmentVariable("PELBROOK_TEST_SANDBOX");
    // With no relative part the root itself comes back, without a trailing slash.
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

int RunTool(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to two minutes; a tool that times out, crashes or never starts gives -1.
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<QByteArray> OutputOfChild(const std::function<void(FILE*)>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The child is killed if the test program dies, and the getppid check covers a parent that
        // was already gone before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        FILE* out = fdopen(channel[1], "w");
        body(out);
        // _exit skips the exit handlers and destructors copied from the parent; fclose flushes the
        // stream, and a failed flush becomes exit code 1.
        _exit(std::fclose(out) == 0 ? 0 : 1);
    }
    // The parent closes its copy of the write end so that read sees end of file once the child has
    // finished.
    close(channel[1]);
    QByteArray output;
    char buffer[4096];
    // read gives 0 at end of file; an interrupted read is retried, and any other error stops
    // reading.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            output.append(buffer, n);
        else if (errno != EINTR)
            break;
    close(channel[0]);
    int status = 0;
    // Whatever was read is dropped unless fork worked and the child exited normally with 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

void MakePdf(const QString& path, int pages, const std::map<QString, QString>& info)
{
    QPDF pdf;
    pdf.emptyPDF();
    // One indirect font object is shared by the resources of every page.
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper helper(pdf);
    for (int i = 0; i < pages; ++i) {
        // Page i+1 shows the text "Page i+1" in 24-point Helvetica near the top of a 612 by 792
        // point page.
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf, text);
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Contents", contents);
        // false appends the page after the ones already added.
        helper.addPage(QPDFPageObjectHelper(page), false);
    }
    if (!info.empty()) {
        QPDFObjectHandle dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        for (const auto& [key, value] : info)
            dict.replaceKey(key.toStdString(), QPDFObjectHandle::newUnicodeString(value.toStdString()));
        pdf.getTrailer().replaceKey("/Info", dict);
    }
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    // A static ID makes two runs on the same input write identical bytes.
    writer.setStaticID(true);
    writer.write();
}

void EncryptPdf(const QString& in, const QString& out, const QString& user, const QString& owner, int bits, bool aes)
{
    // For example, 128 bits without AES gives --allow-weak-crypto --encrypt user owner 128
    // --use-aes=n -- in out, while 256 bits gives only --encrypt user owner 256 -- in out.
    QStringList args{QStringLiteral("--encrypt"), user, owner, QString::number(bits)};
    if (bits == 128)
        args << (aes ? QStringLiteral("--use-aes=y") : QStringLiteral("--use-aes=n"));
    if (bits == 40 || (bits == 128 && !aes))
        args.prepend(QStringLiteral("--allow-weak-crypto"));
    args << QStringLiteral("--") << in << out;
    QString output;
    // On failure the assertion ends this function, and the test report shows the tool's output.
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), args, &output), 0) << output.toStdString();
}

void MakeDamagedPdf(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The catalog points to a pages object that is never defined, and the file has no
    // cross-reference table or trailer.
    file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ngarbage garbage\n%%EOF\n");
}

QString LogText()
{
    QFile file(theApp.m_strLogPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 2)
        return {};
    // The first two bytes, the byte-order mark, are skipped, and halving the length drops an odd
    // final byte.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

QStringList LogLines()
{
    return LogText().split(QStringLiteral("\r\n"));
}

void OnNextModal(const std::function<bool(QWidget*)>& handler)
{
    // Parented to qApp so that it outlives the caller; every 10 ms it passes the visible modal
    // widget to handler, and it keeps polling until handler returns true.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && handler(modal)) {
            timer->stop();
            // deleteLater, because the timer is still inside its own timeout signal.
            timer->deleteLater();
        }
    });
    timer->start();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 10 ms, so the condition is checked often.
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checked once more so that the answer reflects the state at the moment of return, even after
    // a timeout.
    return condition();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList FolderEntries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted again in QStringList's case-sensitive order, so comparisons do not depend on QDir's
    // own ordering.
    entries.sort();
    return entries;
}

bool MakeForeignFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // chmod follows mkdir because the umask may have removed bits from the requested mode.
    return mkdir(native.constData(), 0777) == 0 && chmod(native.constData(), 0777) == 0
        && chown(native.constData(), 4242, 4242) == 0;
}

void Click(QWidget* page, const char* button)
{
    QPushButton* found = Find<QPushButton>(page, QLatin1String(button));
    // The assertion returns before the click when no button has that name.
    ASSERT_NE(found, nullptr) << button;
    found->click();
}

void Type(QWidget* page, const char* edit, const QString& text)
{
    Find<QLineEdit>(page, QLatin1String(edit))->setText(text);
}
