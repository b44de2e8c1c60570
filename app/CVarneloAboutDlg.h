// The About box: the banner, the product line, the maker's three links and
// the rights notice. Enter and Escape never close it; OK does.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class CVarneloAboutDlg final : public QDialog
{
    Q_OBJECT
public:
    explicit CVarneloAboutDlg(QWidget* parent = nullptr);

    // IDOK after OK, IDCANCEL when the window was closed otherwise.
    int DoModal();
    void OnBnClickedOk();

private:
    QPushButton* AddLink(const QString& name, const QString& address, const QString& prefix, const QString& tooltip,
                         int x, int y, int width, int height);

    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnWebSite = nullptr;
    QPushButton* m_btnSupportMail = nullptr;
    QPushButton* m_btnSalesMail = nullptr;
    QLabel* m_staticNotice = nullptr;
    QLabel* m_staticProduct = nullptr;
};
