// Folders that only this user may enter: what the program keeps in them
// (decrypted work copies, logs that name the titles and authors of protected
// documents, its locks) is nobody else's business.
#pragma once

#include <QString>

// Creates the folder, closed to everyone else, when it is missing (its parents
// with the usual mode), and closes a folder of this user that was left open.
// False for a link, for anything but a folder and for another user's folder:
// such a place is never used.
bool MakePrivateFolder(const QString& path);

// A new folder named from nameTemplate (which ends in "XXXXXX"), closed to
// everyone else and held through an advisory lock on a file inside it for as
// long as the returned descriptor stays open; the system lets go of it when
// its holder ends, however it ends. Gives the descriptor and sets path, or -1
// with errno set.
int MakeHeldFolder(const QString& nameTemplate, QString& path);

// The name of the file inside a held folder whose lock holds it.
extern const QString kHoldFileName;

// Whether lock still holds the folder at path: its hold file is still there.
bool HoldsFolder(int lock, const QString& path);

// Takes the lock of a folder of this user, closed to everyone else, that no
// one holds (its hold file made when it is missing), so that no one can start
// to hold it while the caller removes it. Gives the descriptor, or -1 for a
// folder still held, a link, another user's folder or anything else.
int TakeAbandonedFolder(const QString& path);
