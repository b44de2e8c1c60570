// Another program's file that appears at the output name at the very moment
// the engine commits a save, for the first few commits of a test.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <mutex>

class CommitPlanter final
{
public:
    static const QByteArray kContent;

    // Plants at each of the first `commits` names a save commits to.
    explicit CommitPlanter(int commits);
    ~CommitPlanter();
    CommitPlanter(const CommitPlanter&) = delete;
    CommitPlanter& operator=(const CommitPlanter&) = delete;

    // The paths planted, in order.
    QStringList Planted() const;

private:
    mutable std::mutex m_lock;
    int m_left;
    QStringList m_planted;
};
