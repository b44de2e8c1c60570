// Pictures of every page, the password prompt and the About box, taken with the
// program's own look and written to the build folder's "screenshots" for review.
#include "CMultipleFilesDlg.h"
#include "CPDFDestinationPathDlg.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "CVarneloAboutDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString ShotFolder()
{
    // The folder sits beside the executable's folder; the trailing slash lets names be appended
    // directly, and mkpath creates any missing parents and also succeeds when the folder already
    // exists.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/");
    QDir().mkpath(folder);
    return folder;
}

void Shoot(QWidget* window, const QString& name)
{
    window->show();
    // Processing events after show() lets the window lay itself out and paint before grab();
    // without it the picture could be taken before layout.
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    // A grab of the whole widget should match its size; the name goes into the failure text so a
    // failing picture can be told apart.
    EXPECT_EQ(picture.size(), window->size()) << name.toStdString();
    // save picks the format from the ".png" suffix; false means the file could not be written.
    EXPECT_TRUE(picture.save(ShotFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

// Runs the program's start-up, which gives every window its look, and takes
// the pictures in place of the main page's modal run.
void WithTheProgramsLook(const std::function<void()>& shots)
{
    // InitInstance calls the lambda where the main page would be run modally, so the shots are
    // taken after the start-up has applied the look.
    theApp.InitInstance([&shots] {
        shots();
        auto done = std::make_unique<QDialog>();
        // The zero-delay timer accepts the returned dialog as soon as its event loop starts, so
        // the start-up's modal run ends at once; tying the timer to the dialog drops it if the
        // dialog is gone first.
        QTimer::singleShot(0, done.get(), &QDialog::accept);
        return done;
    });
}

QString SamplePdf()
{
    const QString path = SandboxPath(QStringLiteral("Quarterly report.pdf"));
    // The info entries give the details page text to show; one date carries a time-zone offset and
    // the other ends in Z for UTC.
    MakePdf(path, 4,
            {{QStringLiteral("/Title"), QStringLiteral("Quarterly report")},
             {QStringLiteral("/Author"), QStringLiteral("Ann Example")},
             {QStringLiteral("/Subject"), QStringLiteral("Figures of the third quarter")},
             {QStringLiteral("/Keywords"), QStringLiteral("report, quarter")},
             {QStringLiteral("/Creator"), QStringLiteral("Writer")},
             {QStringLiteral("/CreationDate"), QStringLiteral("D:20150120103000+05'30'")},
             {QStringLiteral("/ModDate"), QStringLiteral("D:20160203040506Z")}});
    return path;
}

} // namespace

TEST(Screenshots, TheOneFileRoadThePromptAndTheAboutBox)
{
    WithTheProgramsLook([] {
        CPelbrookProjDlg main;
        main.Create();
        const QString pdf = SamplePdf();
        Find<QLineEdit>(&main, QStringLiteral("m_editFilePath"))->setText(pdf);
        Shoot(&main, QStringLiteral("main_page"));

        // Next opens the details page as a separate top-level window, so it is found by scanning
        // the top-level widgets for a visible one.
        Find<QPushButton>(&main, QStringLiteral("m_btnNext"))->click();
        CPDFFileInfoDlg* details = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* page = qobject_cast<CPDFFileInfoDlg*>(widget); page && page->isVisible())
                details = page;
        ASSERT_NE(details, nullptr);
        Shoot(details, QStringLiteral("file_details_page"));

        CPDFFilePasswordDlg prompt(pdf);
        // Text is put in the field so the picture shows a filled prompt.
        Find<QLineEdit>(&prompt, QStringLiteral("m_editPassword"))->setText(QStringLiteral("typed password"));
        Shoot(&prompt, QStringLiteral("password_prompt"));

        CVarneloAboutDlg about;
        Shoot(&about, QStringLiteral("about_box"));
    });
}

TEST(Screenshots, TheOtherPagesInTheSameFrame)
{
    WithTheProgramsLook([] {
        CPelbrookProjDlg main;
        main.Create();
        // Each page takes the main page as its parent, as the pages do in the running program.
        CMultipleFilesDlg list(&main);
        list.Create();
        Shoot(&list, QStringLiteral("file_list_page"));
        CSecuritySettingsDlg settings(&main);
        settings.Create();
        Shoot(&settings, QStringLiteral("security_settings_page"));
        CPDFDestinationPathDlg single(&main);
        single.Create();
        Shoot(&single, QStringLiteral("single_output_page"));
        CPDFMultipleFileDesPathDlg batch(&main);
        batch.Create();
        Shoot(&batch, QStringLiteral("batch_output_page"));
    });
}
