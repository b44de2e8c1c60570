/*
 * Builds the About box by hand, placing each child control in dialog units that CDialogUnits
 * converts to pixels from the dialog's font. The three links come from AddLink, which turns a flat
 * button into underlined link text that opens its target through the application's ShellOpen. OK
 * ends the dialog with IDOK through OnBnClickedOk, and DoModal turns every other ending into
 * IDCANCEL.
 */
#include "CVarneloAboutDlg.h"

#include "CDialogUnits.h"
#include "CEnterEscapeFilter.h"
#include "CPelbrookProjApp.h"
#include "CWindowDragger.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kNotice = QStringLiteral("Copyright (c) Varnelo. All rights reserved.");

// Shared by the product line and the notice so the two look alike; a pixel size keeps their height
// the same whatever the screen's point scaling is.
QFont LineFont()
{
    QFont font(QStringLiteral("Arial"));
    // Lets Qt fall back to another sans-serif face when Arial is missing.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

void CPelbrookProjApp::ShowAboutBox()
{
    CVarneloAboutDlg box;
    box.DoModal();
}

// CustomizeWindowHint with only the title, system menu and close hints leaves out the minimize and
// maximize buttons.
CVarneloAboutDlg::CVarneloAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CVarneloAboutDlg"));
    setFont(CDialogUnits::DialogFont());
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    // The units are built after the dialog font is set, because they scale with font(); built
    // earlier, the layout would follow the default font.
    const CDialogUnits units(font());
    // 263 by 166 dialog units; the banner below spans the full 263.
    setFixedSize(units.Rect(0, 0, 263, 166).size());

    m_staticNotice = new QLabel(kNotice, this);
    m_staticNotice->setObjectName(QStringLiteral("m_staticNotice"));
    m_staticNotice->setFont(LineFont());
    units.Place(m_staticNotice, 3, 121, 257, 15);
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    // The links turn auto-default off, so OK stays the only default button.
    m_btnOK->setDefault(true);
    units.Place(m_btnOK, 109, 146, 50, 14);
    m_staticProduct = new QLabel(kProductTitle, this);
    m_staticProduct->setObjectName(QStringLiteral("m_staticProduct"));
    m_staticProduct->setFont(LineFont());
    units.Place(m_staticProduct, 48, 65, 204, 12);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    units.Place(separator, 10, 138, 245, 2);
    m_btnWebSite = AddLink(QStringLiteral("m_btnWebSite"), kWebSite, QString(), QStringLiteral("Company website"),
                           89, 82, 98, 11);
    m_btnSupportMail = AddLink(QStringLiteral("m_btnSupportMail"), kSupportMail, QStringLiteral("mailto:"),
                               QStringLiteral("Support email address"), 89, 92, 90, 12);
    m_btnSalesMail = AddLink(QStringLiteral("m_btnSalesMail"), kSalesMail, QStringLiteral("mailto:"),
                             QStringLiteral("Sales email address"), 89, 103, 81, 11);
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setPixmap(QPixmap(QStringLiteral(":/images/about_banner.png")));
    banner->setScaledContents(true);
    // Mouse presses on the banner fall through to the dialog itself, where CWindowDragger can
    // start a drag.
    banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    units.Place(banner, 0, 0, 263, 52);

    connect(m_btnOK, &QPushButton::clicked, this, &CVarneloAboutDlg::OnBnClickedOk);
    // Both filters watch the dialog itself.
    CEnterEscapeFilter::Apply(this);
    CWindowDragger::Apply(this);
    setWindowTitle(kProductTitle);
}

// The button is placed at dialog-unit x, y and height, but its width is the text's advance plus 2
// pixels, so the clickable area ends where the text does; the width argument only feeds the
// rectangle conversion.
QPushButton* CVarneloAboutDlg::AddLink(const QString& name, const QString& address, const QString& prefix,
                                       const QString& tooltip, int x, int y, int width, int height)
{
    auto* link = new QPushButton(address, this);
    link->setObjectName(name);
    link->setFlat(true);
    // Without this, a focused link could become the default button.
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(tooltip);
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0;"
                                       " color: palette(link); text-decoration: underline; text-align: left; }"));
    // Units come from the dialog's font, not the link's, so the links line up with the other
    // controls.
    const QRect place = CDialogUnits(font()).Rect(x, y, width, height);
    link->setGeometry(place.x(), place.y(), link->fontMetrics().horizontalAdvance(address) + 2, place.height());
    // The web site is opened by its full address, the mail links with "mailto:" before theirs.
    const QString target = prefix.isEmpty() ? QStringLiteral("https://") + address : prefix + address;
    // The target is captured by value and stays with the connection for the button's lifetime.
    connect(link, &QPushButton::clicked, this, [target] { theApp.ShellOpen(target); });
    return link;
}

int CVarneloAboutDlg::DoModal()
{
    // Closing from the title bar rejects with 0, which becomes IDCANCEL, as does any value other
    // than IDOK.
    return exec() == IDOK ? IDOK : IDCANCEL;
}

void CVarneloAboutDlg::OnBnClickedOk()
{
    // IDOK is 1, the same value as QDialog::Accepted.
    done(IDOK);
}
