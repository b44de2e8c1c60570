// The page frame shared by every page.
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(Frame, CloseAnsweredNoKeepsThePage)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    QSignalSpy quit(&page, &CWizardPage::quitRequested);
    TestDesktop().Answer(IDNO);
    page.OnBnClickedClose();
    EXPECT_EQ(quit.count(), 0);
    ASSERT_FALSE(TestDesktop().calls.empty());
    EXPECT_EQ(TestDesktop().calls.back().text, QStringLiteral("Are you sure to close the application?"));
    EXPECT_EQ(TestDesktop().calls.back().style, MB_YESNO | MB_ICONQUESTION);
}

TEST(Frame, EscapeDoesNotClose)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    QTest::keyClick(&page, Qt::Key_Escape);
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(TestDesktop().calls.empty());
}
