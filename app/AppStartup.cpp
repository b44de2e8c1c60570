// Start-up, the end of the program and the log of the run.
#include "CPelbrookProjApp.h"
#include "CSingleInstanceGuard.h"
#include "NameTaken.h"
#include "PrivateFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

// One translation unit, so the guard is built before theApp and outlives it:
// the temporary folder is cleared while this instance still holds the lock.
CSingleInstanceGuard g_instanceGuard(QStringLiteral("Global\\{VARNELOPelbrookv3}"));
CPelbrookProjApp theApp;

namespace {

void ApplyDarkLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(220, 220, 220);
    const QColor disabledText(127, 127, 127);
    const QColor highlight(62, 110, 170);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(110, 160, 230));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(70, 70, 74));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(40, 40, 42));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    // A disabled edit takes the window's colour, so an empty one does not pass for an enabled one.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    QApplication::setPalette(palette);
}

} // namespace

CPelbrookProjApp::~CPelbrookProjApp()
{
    m_fileLog.Close();
    if (m_bRanMainPage)
        ClearTempFolder();
    ReleasePrivateTempFolder();
    m_vecFileInfo.clear();
}

bool CPelbrookProjApp::InitInstance(const std::function<std::unique_ptr<QDialog>()>& makeMainPage)
{
    ApplyDarkLook();
    if (g_instanceGuard.IsAnotherInstanceRunning()) {
        MessageBox(nullptr, QStringLiteral("Another instance of application is already running"), kProductTitle,
                   MB_ICONINFORMATION);
        return false;
    }
    std::unique_ptr<QDialog> mainPage = makeMainPage();
    // The page gets its place, centred as a dialog is, before its window is
    // made, as every later page gets the place of the one before it. Without
    // one, Qt made the window at the origin and moved it as the page showed;
    // a window manager could take the page before Qt heard of that move, and
    // Qt, asking the X server then, took the window manager's frame, not yet
    // placed, for the page's place: the page's boxes opened around the origin.
    mainPage->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, mainPage->size(),
                                              mainPage->screen()->availableGeometry()));
    mainPage->exec();
    return false;
}

bool CPelbrookProjApp::CreateLog()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = CLogFile::Folder();
    m_fileLog.Close();
    bool created = false;
    if (!folder.isEmpty() && MakePrivateFolder(folder)) {
        // A log of the same second stays: the next free counter names this one.
        for (int counter = 1;; ++counter) {
            m_strLogPath = folder + CLogFile::FileName(now, counter);
            created = m_fileLog.Create(m_strLogPath);
            if (created || !NameTaken(m_strLogPath))
                break;
        }
    } else {
        m_strLogPath = folder + CLogFile::FileName(now);
    }
    if (!created) {
        MessageBox(nullptr, QStringLiteral("Log File Cannot be created"), kProductTitle, MB_ICONINFORMATION);
        return false;
    }
    m_fileLog.SetWriteFailureHandler([this, path = m_strLogPath] {
        MessageBox(nullptr, QStringLiteral("Log File Cannot be written:\r\n") + path, kProductTitle,
                   MB_ICONINFORMATION);
    });
    return true;
}
