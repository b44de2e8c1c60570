// The frame every wizard page shares: a fixed-size window without a title bar,
// the banner with the minimize and close buttons, the Help menu, the bottom
// buttons, dragging, the Enter/Escape filter, the hand-over to the next page,
// Back and the close sequence. A page adds only its own controls.
#pragma once

#include "CDialogUnits.h"
#include "IDesktop.h"
#include "Product.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class CWizardPage : public QDialog
{
    Q_OBJECT
public:
    // Help menu commands.
    static constexpr int kCommandHelp = 32773;
    static constexpr int kCommandAbout = 32772;

    // How a page takes part in the close sequence and Back.
    struct FrameRules
    {
        bool refusesWhileRunning = false;
        unsigned waitStyle = MB_ICONINFORMATION;
        bool logsLogPath = false;
    };

    ~CWizardPage() override;

    // Builds the page's state once, as a modeless dialog's creation does.
    void Create();
    CWizardPage* ParentPage() const { return m_pParentPage; }
    // Hiding a page only steps it aside; the main page's modal run is the
    // program's message loop and ends only with the close sequence.
    void setVisible(bool visible) override;

    // Handlers shared by every page.
    void OnBnClickedHelp(int command);
    virtual void OnBnClickedClose();
    void OnBnClickedCaptionClose();
    void OnBnClickedMinimize();
    virtual void OnBnClickedBack();
    virtual void OnBnClickedNext() {}

    // A box owned by the page, captioned with the product's title unless told otherwise.
    int Message(const QString& text, unsigned style = MB_ICONINFORMATION, const QString& caption = kProductTitle);

signals:
    // The close sequence has ended the program.
    void quitRequested();

protected:
    CWizardPage(CWizardPage* parentPage, FrameRules rules);

    // The page's own start; runs once, from Create. The base sets the window text.
    virtual void OnInitDialog();

    // Makes the next page, shows it and hides this one.
    template <typename Page>
    Page* OpenNextPage()
    {
        auto* page = new Page(this);
        m_children.emplace_back(page);
        page->Create();
        // The wizard stays where the user dragged it.
        page->setGeometry(geometry());
        page->show();
        hide();
        return page;
    }

    const CDialogUnits& Units() const { return m_units; }
    void Place(QWidget* widget, int x, int y, int width, int height) const
    {
        m_units.Place(widget, x, y, width, height);
    }

    // Frame buttons at their places in dialog units. Back, Next and Close are
    // connected to their handlers; Protect and Stop are the page's to connect.
    QPushButton* AddHelpButton(int x, int y);
    QPushButton* AddBackButton(int x, int y);
    QPushButton* AddNextButton(int x = 260, int y = 278);
    QPushButton* AddCloseButton(int x = 320, int y = 278);
    QPushButton* AddProtectButton(int x = 246, int y = 278);
    QPushButton* AddStopButton(int x, int y, int width, int height);
    QPushButton* AddImageButton(const QString& objectName, const QString& text, const QString& image,
                                const QString& tooltip, int x, int y, int width, int height);

    // The output pages' "...": refused while a run is under way; a picked
    // folder that exists replaces the edit's text.
    void BrowseForOutputFolder(QLineEdit* folderEdit);

    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QLabel* m_banner = nullptr;
    QPushButton* m_btnMinimize = nullptr;
    QPushButton* m_btnCaptionClose = nullptr;
    QPushButton* m_btnHelp = nullptr;
    QMenu* m_menuHelp = nullptr;

private:
    // Gives the hidden page the place it is to show at.
    void TakePlace(const QRect& place);
    void BuildFrame();
    void EndProgram();

    CWizardPage* m_pParentPage;
    FrameRules m_rules;
    CDialogUnits m_units;
    bool m_created = false;
    bool m_ending = false;
    std::vector<std::unique_ptr<CWizardPage>> m_children;
};
