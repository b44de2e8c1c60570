// The rows a list worker finds, on their way to the file list. The worker
// keeps its own copy of the list's paths, so its duplicate test needs no trip
// to the user-interface thread, and hands the rows over a few milliseconds'
// worth at a time without waiting for them: one trip per row cost several
// times what loading the file does. Used on the worker's thread only; nothing
// else may change the list's rows between Start and Finish.
#pragma once

#include "CListedPaths.h"

#include <QElapsedTimer>
#include <QString>
#include <utility>
#include <vector>

class CFileListCtrl;

class CListFeed final
{
public:
    // Takes the list's paths; the start of a run.
    void Start(CFileListCtrl* list);
    // Hands over what waits and lets the copy go; the end of a run.
    void Finish();

    bool Contains(const QString& path) const { return m_paths.Contains(path); }
    // The rows listed and those on their way.
    int RowCount() const { return m_paths.Count(); }
    void Append(const QString& path, const QString& password);
    // The list scrolls the row fully into view with the next hand-over. The
    // rows asked for only grow, so the last one leaves the view where every
    // one in turn would have.
    void EnsureVisible(int row);

    // Hands over what waits once a few milliseconds have passed since the last hand-over.
    void FlushWhenDue();
    // Hands over what waits at once: before anything that the user must see
    // after these rows, such as a message box.
    void Flush();

private:
    CFileListCtrl* m_list = nullptr;
    CListedPaths m_paths;
    std::vector<std::pair<QString, QString>> m_rows;
    int m_rowToShow = -1;
    QElapsedTimer m_sinceFlush;
};
