// Whether a new file may take a name.
#pragma once

#include <QString>

// True when anything at all stands at path: a file, a folder, a link, even a
// link that leads nowhere. The link itself is looked at, never followed, so a
// name that a dangling link holds is not handed to a new file: the engine and
// the log never write through a link or over one.
bool NameTaken(const QString& path);
