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

// Another process that tells one line and lingers until killed.
class LingeringProcess
{
public:
    // Starts program and waits for the first line of its output that begins
    // with prefix (any line when prefix is empty).
    LingeringProcess(const QString& program, const QStringList& arguments, const QByteArray& prefix = {},
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        bool told = false;
        while (!told && (m_process.canReadLine() || m_process.waitForReadyRead(20000))) {
            const QByteArray line = m_process.readLine().trimmed();
            told = line.startsWith(prefix);
            if (told)
                m_answer = QFile::decodeName(line.mid(prefix.size()));
        }
    }
    ~LingeringProcess() { Kill(); }
    LingeringProcess(const LingeringProcess&) = delete;
    LingeringProcess& operator=(const LingeringProcess&) = delete;

    // The line it told, without the prefix; empty when none came.
    const QString& Answer() const { return m_answer; }
    // Ends the process the hard way (SIGKILL): it gets no chance to let go itself.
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

class GuardHolder final : public LingeringProcess
{
public:
    // Answers "held 0", or "refused <code>".
    explicit GuardHolder(const QString& name = kInstanceName)
        : LingeringProcess(QCoreApplication::applicationDirPath() + QStringLiteral("/pelbrook_guard_holder"), {name})
    {
    }
};
