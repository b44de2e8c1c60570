#include "CListFeed.h"

#include "CFileListCtrl.h"
#include "UiThread.h"

namespace {

// Often enough that the list seems to fill as the files are found, seldom
// enough that the hand-overs cost nothing beside the files' loading.
constexpr qint64 kFlushIntervalMs = 10;

} // namespace

void CListFeed::Start(CFileListCtrl* list)
{
    m_list = list;
    m_paths = RunOnUiThread([list] { return list->Paths(); });
    m_sinceFlush.start();
}

void CListFeed::Finish()
{
    Flush();
    m_paths = CListedPaths();
}

void CListFeed::Append(const QString& path, const QString& password)
{
    m_paths.Insert(path);
    m_rows.emplace_back(path, password);
}

void CListFeed::EnsureVisible(int row)
{
    m_rowToShow = row;
}

void CListFeed::FlushWhenDue()
{
    if (m_sinceFlush.hasExpired(kFlushIntervalMs))
        Flush();
}

void CListFeed::Flush()
{
    if (m_rows.empty() && m_rowToShow < 0)
        return;
    // Steps reach the user-interface thread in the order they were handed
    // over, so these rows come before any later box, prompt or final text.
    PostToUiThread([list = m_list, rows = std::move(m_rows), rowToShow = m_rowToShow] {
        for (const auto& [path, password] : rows)
            list->AppendRow(path, password);
        if (rowToShow >= 0)
            list->EnsureVisible(rowToShow);
    });
    m_rows.clear();
    m_rowToShow = -1;
    m_sinceFlush.start();
}
