/*
 * Holds a batch's input files in a flat two-column table model and shows them through a QTableView
 * that repaints at a limited rate. Each model row keeps the path, the password and the clean path
 * that CListedPaths stored for it. The model's path index changes in step with its rows, so the
 * view's duplicate test always matches what is listed. AppendRow adds one row and defers painting.
 * RemoveSelectedRows deletes runs of rows from the bottom up. The destructor unregisters the view
 * from theApp if theApp still points to it.
 */
#include "CFileListCtrl.h"

#include "CPelbrookProjApp.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <algorithm>
#include <vector>

// Column 1 shows this for every row with a non-empty password, so the password text itself never
// reaches the display role.
const QString CFileListCtrl::kPasswordMask = QStringLiteral("********");

class CFileListModel final : public QAbstractTableModel
{
public:
    struct Row
    {
        QString path;
        QString password;
        // The exact form that m_paths.Insert returned, so Remove can erase that one entry even
        // when two rows' paths fold to the same key.
        QString cleanPath;
    };

    explicit CFileListModel(QObject* parent) : QAbstractTableModel(parent), m_icon(QStringLiteral(":/images/list_item.png")) {}

    // Any valid parent gets zero rows, which keeps the model a flat table with no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Callers must pass a row in range: the vector is indexed without a bounds check.
        const Row& row = m_rows[size_t(index.row())];
        if (index.column() == 0) {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return row.path;
            if (role == Qt::DecorationRole)
                return m_icon;
        } else if (role == Qt::DisplayRole && !row.password.isEmpty()) {
            return CFileListCtrl::kPasswordMask;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("PDF File Name") : QStringLiteral("Password");
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    const Row& At(int row) const { return m_rows[size_t(row)]; }
    const CListedPaths& Paths() const { return m_paths; }

    void Append(const QString& path, const QString& password)
    {
        const int row = int(m_rows.size());
        beginInsertRows({}, row, row);
        // The index entry is made in the same step as the row, so Contains sees the new path as
        // soon as the row exists.
        m_rows.push_back({path, password, m_paths.Insert(path)});
        endInsertRows();
    }

    // first and last are inclusive and first must not exceed last; Remove(5,7) drops three rows.
    void Remove(int first, int last)
    {
        beginRemoveRows({}, first, last);
        for (int row = first; row <= last; ++row)
            m_paths.Erase(m_rows[size_t(row)].cleanPath);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }

    void Clear()
    {
        beginResetModel();
        m_rows.clear();
        m_paths.Clear();
        endResetModel();
    }

private:
    QIcon m_icon;
    std::vector<Row> m_rows;
    CListedPaths m_paths;
};

CFileListCtrl::CFileListCtrl(QWidget* parent) : QTableView(parent), m_model(new CFileListModel(this))
{
    setModel(m_model);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    // Fixed row heights keep appending cheap with tens of thousands of rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setColumnWidth(0, 500);
    setColumnWidth(1, 100);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(13);
    bold.setBold(true);
    horizontalHeader()->setFont(bold);

    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(40);
    // When the 40 ms single-shot timer fires, updates are re-enabled, and the viewport repaints
    // once with every row added in that time.
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] { viewport()->setUpdatesEnabled(true); });
}

CFileListCtrl::~CFileListCtrl()
{
    // Clears the shared pointer only if it still names this view, so a later registration is not
    // wiped.
    if (theApp.GetFileListCtrl() == this)
        theApp.SetFileListCtrl(nullptr);
}

int CFileListCtrl::GetItemCount() const
{
    return m_model->rowCount();
}

QString CFileListCtrl::GetPath(int row) const
{
    return m_model->At(row).path;
}

QString CFileListCtrl::GetPassword(int row) const
{
    return m_model->At(row).password;
}

void CFileListCtrl::AppendRow(const QString& path, const QString& password)
{
    m_model->Append(path, password);
    DeferRepaint();
}

bool CFileListCtrl::Contains(const QString& path) const
{
    return m_model->Paths().Contains(path);
}

const CListedPaths& CFileListCtrl::Paths() const
{
    return m_model->Paths();
}

bool CFileListCtrl::HasSelection() const
{
    return selectionModel()->hasSelection();
}

void CFileListCtrl::RemoveSelectedRows()
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // After the descending sort, rows[i] heads a run and rows[j] ends it. For example, selected
    // rows 7, 6, 5, 2 give Remove(5,7) and then Remove(2,2).
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // Contiguous runs go at once, from the bottom up, so the indexes still to come stay valid.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        m_model->Remove(rows[j], rows[i]);
        i = j + 1;
    }
}

void CFileListCtrl::RemoveAllRows()
{
    m_model->Clear();
}

void CFileListCtrl::DeferRepaint()
{
    // While the timer runs, updates are already off, so a burst of appends within 40 ms disables
    // painting once and paints once.
    if (m_repaintTimer.isActive())
        return;
    viewport()->setUpdatesEnabled(false);
    m_repaintTimer.start();
}

void CFileListCtrl::EnsureVisible(int row)
{
    // Rows appended in the same step have not yet reached the scroll bar's range.
    executeDelayedItemsLayout();
    // The row's column-0 index is enough to bring the whole row into view, because selection is by
    // rows.
    scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}
