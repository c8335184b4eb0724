#pragma once

#include <QString>
#include <QUrl>

#include <functional>

/// What became of an address handed to `OpenInBrowser`.
enum class OpenOutcome {
    /// Handed to the desktop's default handler, which accepted it.
    Opened,
    /// Allowed, but the desktop could not open it.
    Failed,
    /// A scheme that never leaves the program (file, javascript, data, internal ...).
    Refused,
    /// "about:blank" or an empty address: nothing to open and nothing to say.
    Ignored,
};

/// The one way an address leaves the program. http, https and ftp addresses with a host and
/// mailto addresses (`IsExternallyOpenable`) go to the desktop's default handler, mailto
/// addresses without fields that could name local files (`AddressForDesktop`); any other
/// address is refused and the status reporter says so; "about:blank" is ignored. When the
/// desktop cannot open an allowed address, the status reporter says that and the help window
/// shows "noff.htm" from the program folder, when that page exists. Main thread only.
OpenOutcome OpenInBrowser(const QUrl& url);
/// The same for an address given as text, as the feed header's link line and the links list
/// hold them.
OpenOutcome OpenInBrowser(const QString& address);

/// Hands an allowed address to the desktop; true when it was accepted.
using UrlOpener = std::function<bool(const QUrl&)>;
/// Replaces the opener (`QDesktopServices::openUrl`); an empty function restores it. Returns
/// the opener in use before, so a test can put it back.
UrlOpener SetUrlOpener(UrlOpener opener);

/// Shows a one-line message about an address that was not opened.
using OpenStatusReporter = std::function<void(const QString&)>;
/// Where `OpenInBrowser`'s messages go, normally the main window's status bar; without one they
/// are only logged. Returns the reporter in use before.
OpenStatusReporter SetOpenStatusReporter(OpenStatusReporter reporter);
