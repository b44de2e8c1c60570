// The log file of one run: UTF-16LE with a byte-order mark. Every entry is
// written whole under one lock and flushed, so entries of two threads never
// interleave and a crash loses nothing already logged.
#pragma once

#include <QFile>
#include <QString>
#include <functional>
#include <mutex>

class CLogFile final
{
public:
    // Creates the file (never replacing an existing one) and writes the
    // byte-order mark, the banner and an empty line.
    bool Create(const QString& path);
    bool IsOpen() const;
    void Close();
    // The text, then "\r\n". Dropped when the log is not open.
    void Write(const QString& entry);
    void WriteEmptyLine();
    // Called once, on the first write that fails.
    void SetWriteFailureHandler(std::function<void()> handler);

private:
    bool WriteBytes(const QByteArray& bytes);

    mutable std::mutex m_lock;
    QFile m_file;
    bool m_failureReported = false;
    std::function<void()> m_onWriteFailure;
};
