// A second process that takes the single-instance lock (tests/guard/holder.cpp).
#pragma once

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

inline const QString kInstanceName = QStringLiteral("Global\\{VARNELOPelbrookv3}");

// Points the guards that this process makes from now on, and the processes it
// starts, at the given temporary, data and runtime folders (made under the
// sandbox when missing). The test program itself holds the lock on its own
// sandbox folders since its start, so a test hands other ones to the guards
// that it wants to see meet.
inline void UseFolders(const QString& tmp, const QString& data, const QString& runtime = QStringLiteral("run"))
{
    const std::pair<const char*, QString> folders[] = {{"TMPDIR", tmp}, {"XDG_DATA_HOME", data}, {"XDG_RUNTIME_DIR", runtime}};
    for (const auto& [variable, name] : folders) {
        const QString folder = SandboxPath(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
}

class GuardHolder final
{
public:
    explicit GuardHolder(const QString& name = kInstanceName)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pelbrook_guard_holder"), {name});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~GuardHolder() { Kill(); }

    // "held 0", or "refused <code>".
    const QString& Answer() const { return m_answer; }
    // Ends the holder the hard way (SIGKILL): it gets no chance to let go itself.
    void Kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(20000);
        }
    }

private:
    QProcess m_process;
    QString m_answer;
};
