/*
 * Decides, request by request, whether a feed-content page may fetch something. The page document
 * always loads, images and media follow the download settings, and media are sent to the sounds or
 * videos setting by IsSoundAddress's extension test.
 */
#include "views/page_downloads.h"

#include <QString>

#include <array>

namespace {

// The sound formats old pages used for background music and the ones audio elements play.
constexpr std::array kSoundExtensions = {"aac", "aif",  "aiff", "au",   "flac", "kar",  "m4a",
                                         "mid", "midi", "mp3",  "oga",  "ogg",  "opus", "ra",
                                         "rmi", "snd",  "wav",  "weba", "wma"};

} // namespace

bool IsSoundAddress(const QUrl& url) {
    const QString path = url.path();
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // No dot, or a dot only in a directory (as in "/a.b/file"), means no extension. path() leaves
    // out query and fragment, so "/x.mp3?y=1" still gives "mp3".
    if (dot < 0 || dot < slash)
        return false;
    // Lowercased, so ".MP3" matches "mp3".
    const QString extension = path.mid(dot + 1).toLower();
    for (const char* sound : kSoundExtensions) {
        if (extension == QLatin1String(sound))
            return true;
    }
    return false;
}

bool IsPageRequestAllowed(PageRequestKind kind, const QUrl& url,
                          const PageDownloadOptions& options) {
    switch (kind) {
    case PageRequestKind::Document:
        return true;
    case PageRequestKind::Stylesheet:
        return false;
    case PageRequestKind::Image:
        return options.images;
    case PageRequestKind::Media:
        // Media with no extension, or an unknown one, count as video.
        return IsSoundAddress(url) ? options.sounds : options.videos;
    case PageRequestKind::Frame:
    case PageRequestKind::Other:
        return false;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}
