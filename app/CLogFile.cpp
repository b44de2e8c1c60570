/*
 * Writes the run's log as UTF-16LE: Create makes the file new and writes the head, Write and
 * WriteEmptyLine add encoded text under the same mutex, and a failed write calls the handler once
 * per Create, after the mutex is released. The file is opened unbuffered, and each entry goes out
 * in one write call.
 */
#include "CLogFile.h"

#include <QStandardPaths>
#include <QStringEncoder>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QByteArray Utf16Le(const QString& text)
{
    return QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

} // namespace

QString CLogFile::FileName(const QDateTime& localTime, int counter)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Fields are not zero-padded, so single digits stay single; counter 2 appends _2 before .txt.
    QString name = QStringLiteral("VarneloPelbrook_log_%1-%2-%3-%4-%5-%6")
                       .arg(d.day()).arg(d.month()).arg(d.year())
                       .arg(t.hour()).arg(t.minute()).arg(t.second());
    if (counter > 1)
        name += QStringLiteral("_%1").arg(counter);
    return name + QStringLiteral(".txt");
}

QString CLogFile::Folder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Varnelo Pelbrook/");
}

bool CLogFile::Create(const QString& path)
{
    std::lock_guard guard(m_lock);
    m_file.close();
    m_file.setFileName(path);
    // A newly created file may report its first failure again.
    m_failureReported = false;
    // NewOnly fails when the path exists, which CreateLog relies on to try the next counter; the
    // mode bits keep the file readable by its owner alone.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QString banner = QString(149, QLatin1Char('*')) + kLineEnd + kLineEnd;
    const QByteArray head = QByteArray("\xFF\xFE", 2) + Utf16Le(banner);
    if (m_file.write(head) == head.size())
        return true;
    // A file whose head fell short is removed, so Create leaves no partial log behind.
    m_file.remove();
    return false;
}

bool CLogFile::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return m_file.isOpen();
}

void CLogFile::Close()
{
    std::lock_guard guard(m_lock);
    m_file.close();
}

void CLogFile::Write(const QString& entry)
{
    WriteText(entry + kLineEnd);
}

void CLogFile::WriteEmptyLine()
{
    WriteText(kLineEnd);
}

void CLogFile::SetWriteFailureHandler(std::function<void()> handler)
{
    std::lock_guard guard(m_lock);
    m_onWriteFailure = std::move(handler);
}

void CLogFile::WriteText(const QString& text)
{
    std::function<void()> report;
    {
        std::lock_guard guard(m_lock);
        if (!m_file.isOpen())
            return;
        const QByteArray bytes = Utf16Le(text);
        // A short write after the first one is dropped without another report.
        if (m_file.write(bytes) == bytes.size() || m_failureReported)
            return;
        m_failureReported = true;
        report = m_onWriteFailure;
    }
    // The handler may wait for the user-interface thread, which may itself be
    // about to log: it must not run under the lock.
    if (report)
        report();
}
