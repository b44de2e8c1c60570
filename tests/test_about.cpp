// The About box: its texts, its links, and the keys that must not close it.
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CVarneloAboutDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(AboutBox, ShowsTheProductTitleTwiceAndTheThreeAddresses)
{
    CVarneloAboutDlg box;
    EXPECT_EQ(box.windowTitle(), kProductTitle);
    EXPECT_EQ(Find<QLabel>(&box, QStringLiteral("m_staticProduct"))->text(), kProductTitle);
    EXPECT_FALSE(Find<QLabel>(&box, QStringLiteral("m_staticNotice"))->text().isEmpty());
    const struct
    {
        const char* name;
        QString text;
        const char* tooltip;
        QString opens;
    } links[] = {
        {"m_btnWebSite", kWebSite, "Company website", QStringLiteral("https://") + kWebSite},
        {"m_btnSupportMail", kSupportMail, "Support email address", QStringLiteral("mailto:") + kSupportMail},
        {"m_btnSalesMail", kSalesMail, "Sales email address", QStringLiteral("mailto:") + kSalesMail},
    };
    for (const auto& link : links) {
        auto* button = Find<QPushButton>(&box, QString::fromLatin1(link.name));
        ASSERT_NE(button, nullptr) << link.name;
        EXPECT_EQ(button->text(), link.text);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(link.tooltip));
        button->click();
        // Asserted first so that calls.back() is never read from an empty list.
        ASSERT_FALSE(TestDesktop().calls.empty());
        EXPECT_EQ(TestDesktop().calls.back().kind, QStringLiteral("open"));
        EXPECT_EQ(TestDesktop().calls.back().text, link.opens);
    }
    EXPECT_TRUE(kWebSite.endsWith(QStringLiteral(".example")));
}

TEST(AboutBox, EnterAndEscapeLeaveItOpenAndOkEndsIt)
{
    CVarneloAboutDlg box;
    int result = -1;
    bool stayedOpen = false;
    // The handler runs from OnNextModal's poll timer inside the event loop of DoModal: Escape and
    // both Return keys go to the box first, its visibility is noted, and only then does clicking
    // OK end the loop.
    OnNextModalOf<CVarneloAboutDlg>([&stayedOpen](CVarneloAboutDlg* shown) {
        QTest::keyClick(shown, Qt::Key_Escape);
        QTest::keyClick(Find<QPushButton>(shown, QStringLiteral("m_btnOK")), Qt::Key_Return);
        QTest::keyClick(Find<QPushButton>(shown, QStringLiteral("m_btnOK")), Qt::Key_Enter);
        stayedOpen = shown->isVisible();
        Find<QPushButton>(shown, QStringLiteral("m_btnOK"))->click();
    });
    result = box.DoModal();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, IDOK);
    // Neither a message box nor an open reached the desktop during the key presses.
    EXPECT_TRUE(TestDesktop().calls.empty());
}

TEST(AboutBox, TheHelpMenuOpensItModallyOverThePage)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    const QString log = LogText();
    bool shown = false;
    // OnBnClickedOk ends the box so that OnBnClickedHelp can return.
    OnNextModalOf<CVarneloAboutDlg>([&shown](CVarneloAboutDlg* box) {
        shown = box->isModal();
        box->OnBnClickedOk();
    });
    page.OnBnClickedHelp(CWizardPage::kCommandAbout);
    EXPECT_TRUE(shown);
    // Opening the About box writes nothing to the log.
    EXPECT_EQ(LogText(), log);
    EXPECT_TRUE(page.isVisible());
}
