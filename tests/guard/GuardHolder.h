// A second process that takes the single-instance lock (tests/guard/holder.cpp).
#pragma once

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

inline const QString kInstanceName = QStringLiteral("Global\\{VARNELOPelbrookv3}");

// Points this process and the ones it starts at a runtime folder of their own,
// so that other test programs running at the same time hold no lock in it.
inline void UsePrivateRuntimeFolder()
{
    const QString folder = SandboxPath(QStringLiteral("run"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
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
