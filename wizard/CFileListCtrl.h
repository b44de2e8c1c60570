// The list of a batch's input files: one row per file, its path and its open
// password. The password column shows a mask; the password itself stays in the
// row for the batch. An index of the rows' paths beside them keeps the
// duplicate test fast however long the list grows. Used on the user-interface
// thread only.
#pragma once

#include "CListedPaths.h"

#include <QTableView>
#include <QTimer>

class CFileListModel;

class CFileListCtrl final : public QTableView
{
    Q_OBJECT
public:
    explicit CFileListCtrl(QWidget* parent = nullptr);
    ~CFileListCtrl() override;

    static const QString kPasswordMask;

    int GetItemCount() const;
    QString GetPath(int row) const;
    QString GetPassword(int row) const;
    void AppendRow(const QString& path, const QString& password);
    // Whether a row names the same file as path (see CListedPaths).
    bool Contains(const QString& path) const;
    const CListedPaths& Paths() const;

    bool HasSelection() const;
    // Deletes every selected row; the others keep their order.
    void RemoveSelectedRows();
    void RemoveAllRows();
    // Scrolls the row fully into view.
    void EnsureVisible(int row);

private:
    // Rows arrive one by one from a worker: the view repaints at a steady
    // rate instead of once per row.
    void DeferRepaint();

    CFileListModel* m_model;
    QTimer m_repaintTimer;
};
