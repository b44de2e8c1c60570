/*
 * Plants kContent at the target of each of the first commits through the before-commit hook;
 * written paths are kept under the mutex that Planted reads, and the destructor removes the hook.
 */
#include "CommitPlanter.h"

#include "CommitHook.h"

#include <QFile>

const QByteArray CommitPlanter::kContent("another program's file, made while the save ran");

CommitPlanter::CommitPlanter(int commits) : m_left(commits)
{
    // The hook runs on the saving worker's thread.
    SetBeforeCommitHook([this](const std::string& target) {
        std::lock_guard guard(m_lock);
        if (m_left == 0)
            return;
        --m_left;
        const QString path = QFile::decodeName(QByteArray::fromStdString(target));
        QFile file(path);
        // NewOnly refuses a file already at the path, so it is neither overwritten nor recorded; a
        // refused or short write has still used up one of the counted commits.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(kContent) == kContent.size())
            m_planted << path;
    });
}

CommitPlanter::~CommitPlanter()
{
    ResetCommitHook();
}

QStringList CommitPlanter::Planted() const
{
    std::lock_guard guard(m_lock);
    return m_planted;
}
