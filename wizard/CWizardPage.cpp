#include "CWizardPage.h"

#include "CEnterEscapeFilter.h"
#include "CKeyboardReturn.h"
#include "CPelbrookProjApp.h"
#include "CWindowDragger.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// Shows a button's hot image while the mouse is over it.
class CHotImage final : public QObject
{
public:
    CHotImage(QPushButton* button, const QString& hotImage)
        : QObject(button), m_normal(button->icon()), m_hot(hotImage)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = static_cast<QPushButton*>(watched);
        if (event->type() == QEvent::Enter)
            button->setIcon(m_hot);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            button->setIcon(m_normal);
        return false;
    }

private:
    QIcon m_normal;
    QIcon m_hot;
};

QString HotImageOf(const QString& image)
{
    QString hot = image;
    hot.insert(hot.lastIndexOf(u'.'), QStringLiteral("_hot"));
    return QFile::exists(hot) ? hot : QString();
}

} // namespace

CWizardPage::CWizardPage(CWizardPage* parentPage, FrameRules rules)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      m_pParentPage(parentPage),
      m_rules(rules),
      m_units(CDialogUnits::DialogFont())
{
    setFont(CDialogUnits::DialogFont());
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    setFixedSize(m_units.Rect(0, 0, 380, 300).size());
    BuildFrame();
    CEnterEscapeFilter::Apply(this);
    CWindowDragger::Apply(this);
}

CWizardPage::~CWizardPage() = default;

void CWizardPage::BuildFrame()
{
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setPixmap(QPixmap(QStringLiteral(":/images/banner.png")));
    m_banner->setScaledContents(true);
    m_banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    Place(m_banner, 0, 0, 380, 45);

    auto captionButton = [this](const QString& name, const QString& image, const QString& tooltip, int x) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->setIcon(QIcon(image));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tooltip);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                             "QPushButton:hover { background: rgba(255,255,255,40); }"
                                             "QPushButton#m_btnCaptionClose:hover { background: rgb(196,43,28); }"));
        Place(button, x, 0, 18, 14);
        button->setIconSize(button->size() - QSize(4, 4));
        return button;
    };
    m_btnMinimize = captionButton(QStringLiteral("m_btnMinimize"), QStringLiteral(":/images/minimize.png"),
                                  QStringLiteral("Minimize the application"), 343);
    m_btnCaptionClose = captionButton(QStringLiteral("m_btnCaptionClose"), QStringLiteral(":/images/caption_close.png"),
                                      QStringLiteral("Close the application"), 361);
    connect(m_btnMinimize, &QPushButton::clicked, this, &CWizardPage::OnBnClickedMinimize);
    connect(m_btnCaptionClose, &QPushButton::clicked, this, &CWizardPage::OnBnClickedCaptionClose);

    m_menuHelp = new QMenu(this);
    m_menuHelp->setObjectName(QStringLiteral("m_menuHelp"));
    QAction* help = m_menuHelp->addAction(QStringLiteral("Help"));
    help->setData(kCommandHelp);
    help->setStatusTip(QStringLiteral("Help for Varnelo Pelbrook"));
    QAction* about = m_menuHelp->addAction(QStringLiteral("About"));
    about->setData(kCommandAbout);
    about->setStatusTip(QStringLiteral("About Varnelo Pelbrook"));
}

void CWizardPage::Create()
{
    if (m_created)
        return;
    m_created = true;
    OnInitDialog();
}

void CWizardPage::OnInitDialog()
{
    setWindowTitle(kProductTitle);
}

QPushButton* CWizardPage::AddImageButton(const QString& objectName, const QString& text, const QString& image,
                                         const QString& tooltip, int x, int y, int width, int height)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    Place(button, x, y, width, height);
    if (const QString hot = HotImageOf(image); !hot.isEmpty())
        new CHotImage(button, hot);
    return button;
}

QPushButton* CWizardPage::AddHelpButton(int x, int y)
{
    m_btnHelp = AddImageButton(QStringLiteral("m_btnHelp"), QStringLiteral("Help"), QStringLiteral(":/images/help.png"),
                               QStringLiteral("Help for Varnelo Pelbrook"), x, y, 55, 18);
    connect(m_btnHelp, &QPushButton::clicked, this, [this] {
        const QAction* chosen = m_menuHelp->exec(m_btnHelp->mapToGlobal(QPoint(0, m_btnHelp->height())));
        OnBnClickedHelp(chosen ? chosen->data().toInt() : 0);
    });
    return m_btnHelp;
}

QPushButton* CWizardPage::AddBackButton(int x, int y)
{
    QPushButton* button = AddImageButton(QStringLiteral("m_btnBack"), QStringLiteral("Back"), QStringLiteral(":/images/back.png"),
                                         QStringLiteral("Click back button to get on the previous page"), x, y, 55, 18);
    connect(button, &QPushButton::clicked, this, &CWizardPage::OnBnClickedBack);
    return button;
}

QPushButton* CWizardPage::AddNextButton(int x, int y)
{
    QPushButton* button = AddImageButton(QStringLiteral("m_btnNext"), QStringLiteral("Next"), QStringLiteral(":/images/next.png"),
                                         QStringLiteral("Click next to continue the application"), x, y, 55, 18);
    connect(button, &QPushButton::clicked, this, &CWizardPage::OnBnClickedNext);
    return button;
}

QPushButton* CWizardPage::AddCloseButton(int x, int y)
{
    QPushButton* button = AddImageButton(QStringLiteral("m_btnClose"), QStringLiteral("Close"), QStringLiteral(":/images/close.png"),
                                         QStringLiteral("Close the application"), x, y, 55, 18);
    connect(button, &QPushButton::clicked, this, &CWizardPage::OnBnClickedClose);
    return button;
}

QPushButton* CWizardPage::AddProtectButton(int x, int y)
{
    return AddImageButton(QStringLiteral("m_btnProtect"), QStringLiteral("Protect pdf"), QStringLiteral(":/images/protect.png"),
                          QStringLiteral("Protect the PDF file"), x, y, 70, 18);
}

QPushButton* CWizardPage::AddStopButton(int x, int y, int width, int height)
{
    QPushButton* button = AddImageButton(QStringLiteral("m_btnStop"), QStringLiteral("Stop"), QStringLiteral(":/images/stop.png"),
                                         QStringLiteral("Stop the process"), x, y, width, height);
    button->hide();
    return button;
}

int CWizardPage::Message(const QString& text, unsigned style, const QString& caption)
{
    return theApp.MessageBox(this, text, caption, style);
}

void CWizardPage::OnBnClickedHelp(int command)
{
    if (command == kCommandHelp)
        theApp.OpenHelpFile();
    else if (command == kCommandAbout) {
        const CKeyboardReturn keyboardReturn(this);
        theApp.ShowAboutBox();
    }
}

void CWizardPage::OnBnClickedMinimize()
{
    showMinimized();
}

void CWizardPage::OnBnClickedCaptionClose()
{
    OnBnClickedClose();
}

void CWizardPage::OnBnClickedBack()
{
    if (m_rules.refusesWhileRunning && theApp.IsRunning()) {
        Message(kWaitForRunning);
        return;
    }
    hide();
    if (m_pParentPage) {
        m_pParentPage->TakePlace(geometry());
        m_pParentPage->show();
    }
}

void CWizardPage::TakePlace(const QRect& place)
{
    // A page that has been on screen and is to show elsewhere gets a fresh
    // window made there. Its old window, moved while hidden, could be taken
    // back by a window manager before Qt heard of the move; Qt, asking the X
    // server then, would take the window manager's frame, not yet placed, for
    // the page's place, and the page's boxes would open around the origin.
    if (place != geometry() && testAttribute(Qt::WA_WState_Created))
        destroy();
    setGeometry(place);
}

void CWizardPage::OnBnClickedClose()
{
    // The pages stay responsive while the close sequence waits for a worker:
    // a further Close meanwhile must not run the sequence a second time.
    static bool closing = false;
    if (closing)
        return;
    if (m_rules.refusesWhileRunning && theApp.IsRunning()) {
        Message(kWaitForRunning, m_rules.waitStyle);
        return;
    }
    if (Message(QStringLiteral("Are you sure to close the application?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QScopedValueRollback<bool> closingGuard(closing, true);
    // A list worker may still run behind this page: it ends before the log
    // records the close, so nothing is written after "Application closed.".
    theApp.StopWorkers();
    theApp.Log(QStringLiteral("Application closed."));
    if (!theApp.m_strLogPath.isEmpty() && QFileInfo::exists(theApp.m_strLogPath)) {
        const QString text = QStringLiteral("Log file path:\r\n") + theApp.m_strLogPath;
        if (m_rules.logsLogPath)
            theApp.Log(text);
        Message(text);
    }
    theApp.ShellOpen(kProductWebPage);
    EndProgram();
}

void CWizardPage::EndProgram()
{
    CWizardPage* root = this;
    while (root->m_pParentPage)
        root = root->m_pParentPage;
    emit root->quitRequested();
    root->m_ending = true;
    root->done(0);
    // Ends the main page's modal run even when that page is hidden.
    QCoreApplication::exit(0);
}

void CWizardPage::setVisible(bool visible)
{
    if (!visible && !m_ending) {
        QWidget::setVisible(false);
        return;
    }
    QDialog::setVisible(visible);
}

void CWizardPage::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a title bar the page still needs its thin border.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CWizardPage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A page that shows takes the keyboard, as a dialog that shows becomes the
    // active window on the desktop these pages were made for. On X11 nothing
    // else sees to it for a page that is not modal: without a window manager a
    // newly mapped window gets no input focus at all, and the keyboard stays
    // with the page that Next or Back has just hidden. Qt asks a window manager
    // with the time of the user's last input, the click or key that went on or
    // back, so its focus-stealing prevention lets the page the user asked for
    // take the focus; without one, Qt sets the input focus itself once the
    // page is mapped. A show of the window system's own (a restore) is left
    // to the window manager.
    if (!event->spontaneous())
        activateWindow();
}

void CWizardPage::closeEvent(QCloseEvent* event)
{
    // A window manager's close goes through the same question as the close button.
    event->ignore();
    OnBnClickedClose();
}

void CWizardPage::BrowseForOutputFolder(QLineEdit* folderEdit)
{
    if (theApp.IsRunning()) {
        Message(kWaitForRunning);
        return;
    }
    const QString picked = theApp.FolderName(this, QStringLiteral("Select location to save file(s).")).trimmed();
    if (!picked.isEmpty() && QFileInfo(picked).isDir())
        folderEdit->setText(picked);
}
