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
