#pragma once

#include <QUrl>

/// What the three download settings let a page of feed content fetch. All off means a page
/// shows its text and nothing it would have to download.
struct PageDownloadOptions {
    bool images = false;
    bool videos = false;
    bool sounds = false;

    friend bool operator==(const PageDownloadOptions&, const PageDownloadOptions&) = default;
};

/// The kinds of request a page makes, as far as the download rule tells them apart.
enum class PageRequestKind {
    Document,   ///< the page itself; whether it may load is the navigation rule's decision
    Frame,      ///< the document of a frame or iframe
    Stylesheet, ///< style sheets and fonts: a page of ours carries its own styles
    Image,      ///< pictures, icons included
    Media,      ///< audio and video elements
    Other,      ///< scripts, plugin content, pings, background requests, anything unknown
};

/// Whether an address names a sound file by its extension (".mp3", ".wav", ".mid", ...).
/// Audio and video elements make the same kind of request, so the extension is the only sign
/// of which of the two settings applies.
[[nodiscard]] bool IsSoundAddress(const QUrl& url);

/// The download rule of every page of feed content:
/// - the page itself loads (whether it may is the navigation rule's decision);
/// - style sheets and fonts never load: the program's templates style the page, and a remote
///   one would tell the feed's server that the page was read whatever the settings say;
/// - images load only with the images setting;
/// - media load with the sounds setting when the address names a sound file, with the videos
///   setting otherwise (a video, or media whose kind its address does not tell);
/// - frames never load, since a frame is a navigation the page starts by itself, and nothing
///   else loads either: scripts and plugins are switched off, so their requests could only
///   leak that a page was read.
[[nodiscard]] bool IsPageRequestAllowed(PageRequestKind kind, const QUrl& url,
                                        const PageDownloadOptions& options);
