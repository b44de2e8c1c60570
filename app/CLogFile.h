// The log file of one run: UTF-16LE with a byte-order mark. Every entry is
// written whole under one lock and handed to the system at once, so entries
// of two threads never interleave and a crash loses nothing already logged.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <mutex>

class CLogFile final
{
public:
    // "VarneloPelbrook_log_" + day-month-year-hour-minute-second + ".txt";
    // a counter above 1 tells apart logs started in the same second.
    static QString FileName(const QDateTime& localTime, int counter = 1);
    // "Varnelo Pelbrook" in the user's data folder, ending in a separator;
    // empty when the user has no data folder.
    static QString Folder();

    // Creates the file (never replacing an existing one), readable by the user
    // alone, and writes the byte-order mark, the banner and an empty line.
    bool Create(const QString& path);
    bool IsOpen() const;
    void Close();
    // The text, then "\r\n". Dropped when the log is not open.
    void Write(const QString& entry);
    void WriteEmptyLine();
    // Called once, on the first write that fails, outside the lock.
    void SetWriteFailureHandler(std::function<void()> handler);

private:
    void WriteText(const QString& text);

    mutable std::mutex m_lock;
    QFile m_file;
    bool m_failureReported = false;
    std::function<void()> m_onWriteFailure;
};
