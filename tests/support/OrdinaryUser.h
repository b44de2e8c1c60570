// The test process as an ordinary user for a while, so that the system's
// permission checks, which root passes, apply to what runs meanwhile.
#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>
#include <vector>

class OrdinaryUser final
{
public:
    // Under root: the effective user and group become "nobody", without
    // supplementary groups, for every thread of the process. Under any other
    // user nothing changes: that user is ordinary already.
    OrdinaryUser();
    // Back to root.
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool Active() const { return m_problem.isEmpty(); }
    QString Problem() const { return m_problem; }

    // Lets any user read path (a file or a folder) and pass through every
    // folder above it up to the sandbox, which is closed to others, so that
    // the ordinary user reaches what the test gives it.
    static void OpenWayTo(const QString& path);

    // Makes the file at path one that the test, from now on, can find but not
    // read, as an ordinary user meets another user's private file: under root
    // the file becomes root's alone and user starts (the process runs as
    // nobody until user is reset); under any other user the file is closed to
    // that user. Gives why this cannot be arranged, empty when it is.
    static QString ShutAway(const QString& path, std::optional<OrdinaryUser>& user);

private:
    bool m_switched = false;
    gid_t m_group = 0;
    std::vector<gid_t> m_groups;
    QString m_problem;
};
