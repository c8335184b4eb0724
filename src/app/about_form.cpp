/*
 * Builds the about dialog's widgets once in the constructor and leaves every translated text empty
 * until BindTexts fills them, which showEvent does on each show. The constructor lays out the
 * heading, the address grid, the libraries and licence labels, the thanks list and the OK and Help
 * buttons, and wires link clicks to OpenInBrowser and Help to ShowHelpPage. showEvent binds the
 * texts first, then measures the wrapped labels at their real width before the dialog appears, and
 * keyReleaseEvent turns F1 into a Help click.
 */
#include "app/about_form.h"

#include "app/program_icons.h"
#include "core/language.h"
#include "core/library_versions.h"
#include "core/program_info.h"
#include "views/ui/online_help_form.h"
#include "views/ui/open_in_browser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

/// A label that shows `address` as a link; a click goes to `OpenInBrowser` with `target`.
QLabel* NewLink(QWidget* parent) {
    auto* link = new QLabel(parent);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Off, so the label only emits linkActivated; the constructor's connection on that signal is
    // what opens the address.
    link->setOpenExternalLinks(false);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

QString LinkHtml(const QString& href, const QString& shown) {
    // Both parts are escaped because the label reads rich text: an address holding "<", "&" or a
    // quote would otherwise break the tag or be taken as markup.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shown.toHtmlEscaped());
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TAboutForm"));
    setModal(true);

    auto* logo = new QLabel(this);
    // The icon is asked for at 64 × 64 and the label fixed at that size; scaled contents stretch a
    // pixmap that comes back at another size.
    logo->setPixmap(ProgramIcon().pixmap(64, 64));
    logo->setFixedSize(64, 64);
    logo->setScaledContents(true);
    auto* name = new QLabel(QString::fromUtf8(program_info::kProgramName), this);
    QFont large = name->font();
    // The name is 1.8 times the label's default point size, e.g. 9 pt becomes 16.2 pt.
    large.setPointSizeF(large.pointSizeF() * 1.8);
    large.setBold(true);
    name->setFont(large);
    m_version = new QLabel(QString::fromUtf8(program_info::kVersionText), this);
    m_version->setObjectName(QStringLiteral("Version"));
    QFont bold = m_version->font();
    bold.setBold(true);
    m_version->setFont(bold);
    // Empty here; BindTexts sets the translated text. It shares the version's bold font.
    m_copyright = new QLabel(this);
    m_copyright->setFont(bold);

    auto* heading = new QHBoxLayout;
    heading->addWidget(logo, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(name);
    names->addWidget(m_version);
    names->addWidget(m_copyright);
    // Stretch 1 gives the name column all spare width while the logo keeps its fixed 64 pixels.
    heading->addLayout(names, 1);

    auto* addresses = new QGridLayout;
    m_webTitle = new QLabel(this);
    m_web = NewLink(this);
    m_web->setObjectName(QStringLiteral("WebLink"));
    m_mailTitle = new QLabel(this);
    m_mail = NewLink(this);
    m_mail->setObjectName(QStringLiteral("MailLink"));
    addresses->addWidget(m_webTitle, 0, 0);
    addresses->addWidget(m_web, 0, 1);
    addresses->addWidget(m_mailTitle, 1, 0);
    addresses->addWidget(m_mail, 1, 1);
    // Only the link column stretches, so the titles stay as narrow as their text.
    addresses->setColumnStretch(1, 1);
    // Both addresses leave through the one gate every outside address uses.
    for (QLabel* link : {m_web, m_mail})
        connect(link, &QLabel::linkActivated, this,
                [](const QString& href) { OpenInBrowser(QUrl(href)); });

    m_libraries = new QLabel(this);
    m_libraries->setObjectName(QStringLiteral("Libraries"));
    // Plain text, so library names and versions are never read as markup.
    m_libraries->setTextFormat(Qt::PlainText);
    m_libraries->setWordWrap(true);
    m_licence = new QLabel(QString::fromUtf8(program_info::kLicenceText), this);
    m_licence->setObjectName(QStringLiteral("Licence"));
    m_licence->setTextFormat(Qt::PlainText);
    m_licence->setWordWrap(true);

    m_thanksTitle = new QLabel(this);
    m_thanks = new QPlainTextEdit(this);
    m_thanks->setReadOnly(true);
    m_thanks->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_thanks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The thanks box is capped at five line heights; the always-shown scroll bar tells that the
    // list goes on.
    m_thanks->setMaximumHeight(m_thanks->fontMetrics().lineSpacing() * 5);

    auto* buttons = new QDialogButtonBox(this);
    // Both buttons start without text; BindTexts names them in the interface language.
    m_ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    m_help = buttons->addButton(QString(), QDialogButtonBox::HelpRole);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_help, &QPushButton::clicked, this,
            [] { ShowHelpPage(QString::fromLatin1(kHelpPage)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addLayout(addresses);
    layout->addWidget(m_libraries);
    layout->addWidget(m_licence);
    layout->addWidget(m_thanksTitle);
    layout->addWidget(m_thanks);
    layout->addWidget(buttons);
    // At least 60 average characters wide, so the wrapped labels do not become tall and narrow.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void TAboutForm::BindTexts() {
    setWindowTitle(translate("LNG_AboutFormCaption"));
    m_copyright->setText(translate("LNG_Copyright"));
    m_webTitle->setText(translate("LNG_WWWTitle"));
    const QString web = translate("LNG_WWW");
    m_web->setText(LinkHtml(web, web));
    m_mailTitle->setText(translate("LNG_EmailTitle"));
    const QString mail = translate("LNG_EMail");
    m_mail->setText(LinkHtml(QStringLiteral("mailto:") + mail, mail));
    QStringList libraries;
    for (const auto& [library, version] : LibraryVersions())
        libraries << library + u' ' + version;
    // The engine entry goes second, right after the first entry LibraryVersions returns.
    libraries.insert(1, QStringLiteral("Qt WebEngine %1 (Chromium %2)")
                            .arg(QString::fromLatin1(qWebEngineVersion()),
                                 QString::fromLatin1(qWebEngineChromiumVersion())));
    // The translated text carries a %1 that takes the joined list, e.g. "A 1, Qt WebEngine x
    // (Chromium y), B 2".
    m_libraries->setText(
        translate("LNG_AboutForm_Libraries").arg(libraries.join(QStringLiteral(", "))));
    m_thanksTitle->setText(translate("LNG_ThanksTitle"));
    m_thanks->setPlainText(translate("LNG_Thanks_List"));
    m_ok->setText(translate("LNG_OK"));
    m_help->setText(translate("LNG_Help"));
}

void TAboutForm::showEvent(QShowEvent* event) {
    // Texts first: the heights measured below depend on them.
    BindTexts();
    // A window's layout sizes wrapped labels for a guessed width, which cut the licence short:
    // give each the height its text takes at the width it really gets.
    layout()->activate();
    for (QLabel* wrapped : {m_libraries, m_licence})
        wrapped->setMinimumHeight(wrapped->heightForWidth(wrapped->width()));
    // After the minimum heights are raised, the dialog grows to hold them.
    adjustSize();
    QDialog::showEvent(event);
    // After the base handling, so focus lands on OK once the dialog is visible.
    m_ok->setFocus();
}

void TAboutForm::keyReleaseEvent(QKeyEvent* event) {
    // F1 clicks Help, so it opens the page through the same connection as a mouse click; every
    // other key goes to QDialog.
    if (event->key() == Qt::Key_F1) {
        m_help->click();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
