/*
 * Every outgoing address passes through one gate. Empty and "about:blank" addresses are dropped.
 * Addresses that fail `IsExternallyOpenable` are refused with a status message. The rest are
 * rewritten by `AddressForDesktop` and handed to a replaceable opener. The opener and the status
 * reporter live in function-local statics that the two setters swap, returning the previous value
 * so it can be restored.
 */
#include "views/ui/open_in_browser.h"

#include "core/program_files.h"
#include "views/html_pages.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/online_help_form.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

// Created on first call; while it holds an empty function, `OpenInBrowser` uses
// `QDesktopServices::openUrl` instead.
UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

OpenStatusReporter& Reporter() {
    static OpenStatusReporter reporter;
    return reporter;
}

// Addresses come from feeds and can be arbitrarily long; a status line shows their start.
constexpr qsizetype kShownAddressLength = 120;

// A 300-character address shows as its first 120 characters followed by an ellipsis, then fills
// the message's %1.
void Report(const QString& message, const QUrl& url) {
    QString address = url.toDisplayString();
    if (address.size() > kShownAddressLength)
        address = address.left(kShownAddressLength) + QChar(0x2026);
    const QString line = message.arg(address);
    // With no reporter set, the line goes only to the Qt info log.
    if (Reporter())
        Reporter()(line);
    else
        qInfo("%s", qPrintable(line));
}

/// The page that tells the user the desktop has no browser for the address, when shipped.
void ShowNoBrowserPage() {
    const QString page =
        ProgramFilesDir(QCoreApplication::applicationDirPath()) + QStringLiteral("/noff.htm");
    if (!QFileInfo::exists(page))
        return;
    // `HelpWindow` creates the window on first use; it is shown before the browser is pointed at
    // the page.
    TOnLineHelpForm* help = HelpWindow();
    help->show();
    help->Browser()->ShowAddress(QUrl::fromLocalFile(page));
}

} // namespace

OpenOutcome OpenInBrowser(const QUrl& url) {
    if (url.isEmpty() || url.toString() == QLatin1String("about:blank"))
        return OpenOutcome::Ignored;
    if (!IsExternallyOpenable(url)) {
        Report(QStringLiteral("Not opened, only web, FTP and mail addresses leave Nimbrel: %1"),
               url);
        return OpenOutcome::Refused;
    }
    // The desktop gets the rewritten address, but messages quote the address as it was given.
    const QUrl address = AddressForDesktop(url);
    // An empty opener falls back to the desktop default, so setting an empty function restores it.
    const bool opened = Opener() ? Opener()(address) : QDesktopServices::openUrl(address);
    if (opened)
        return OpenOutcome::Opened;
    Report(QStringLiteral("The desktop could not open %1"), url);
    ShowNoBrowserPage();
    return OpenOutcome::Failed;
}

OpenOutcome OpenInBrowser(const QString& address) {
    return OpenInBrowser(QUrl(address.trimmed(), QUrl::TolerantMode));
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    // `std::exchange` stores the new opener and hands back the old one in a single step.
    return std::exchange(Opener(), std::move(opener));
}

OpenStatusReporter SetOpenStatusReporter(OpenStatusReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}
