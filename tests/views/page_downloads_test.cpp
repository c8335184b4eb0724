/*
 * Checks IsPageRequestAllowed and IsSoundAddress. Documents always load, images follow the images
 * setting, and media follow the sounds setting when the address is a sound and the videos setting
 * otherwise. Style sheets, frames and other requests never load. A sound is recognised by the
 * extension of the last path segment alone.
 */
#include "views/page_downloads.h"

#include <gtest/gtest.h>

namespace {

TEST(PageDownloadsTest, EachKindFollowsItsOwnSetting) {
    const QUrl picture("http://example.org/a.png");
    const QUrl sound("http://example.org/music/Theme.MID?x=1");
    const QUrl video("http://example.org/clip.mp4");
    // With no extension this address is not a sound, so it falls under the videos setting.
    const QUrl unknownMedia("http://example.org/stream");
    struct Case {
        PageRequestKind kind;
        QUrl url;
        PageDownloadOptions options;
        bool allowed;
    };
    // A default PageDownloadOptions blocks every optional kind; the flags are images, videos and
    // sounds in that order.
    const PageDownloadOptions none;
    const PageDownloadOptions all{true, true, true};
    const PageDownloadOptions images{true, false, false};
    const PageDownloadOptions videos{false, true, false};
    const PageDownloadOptions sounds{false, false, true};
    const Case cases[] = {
        {PageRequestKind::Document, picture, none, true},
        {PageRequestKind::Image, picture, none, false},
        {PageRequestKind::Image, picture, images, true},
        {PageRequestKind::Image, picture, videos, false},
        {PageRequestKind::Media, sound, sounds, true},
        {PageRequestKind::Media, sound, videos, false},
        {PageRequestKind::Media, video, videos, true},
        {PageRequestKind::Media, video, sounds, false},
        {PageRequestKind::Media, unknownMedia, sounds, false},
        {PageRequestKind::Media, unknownMedia, videos, true},
        // Never, whatever the settings: frames navigate by themselves, style sheets and fonts
        // would be read receipts, the rest only serves scripts and plugins that are off.
        {PageRequestKind::Stylesheet, picture, all, false},
        {PageRequestKind::Frame, picture, all, false},
        {PageRequestKind::Other, sound, all, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPageRequestAllowed(c.kind, c.url, c.options), c.allowed)
            << static_cast<int>(c.kind) << " " << c.url.toString().toStdString() << " "
            << c.options.images << c.options.videos << c.options.sounds;
}

TEST(PageDownloadsTest, SoundAddressesAreToldByTheLastPathExtension) {
    // Case does not matter, .midi counts as well as .mid, and a query or fragment after the path
    // is ignored.
    for (const char* url : {"http://a/b.mp3", "http://a/b.WAV", "http://a/x.y/b.ogg#t=3",
                            "https://a/b.midi?download=1"})
        EXPECT_TRUE(IsSoundAddress(QUrl(url))) << url;
    // An extension in an earlier segment, the query or the host does not count, nor does a bare
    // "mp3" or "mp3x".
    for (const char* url : {"http://a/b.mp4", "http://a/mp3", "http://a/x.mp3/stream",
                            "http://a/b?format=.mp3", "http://a.mp3/", "http://a/b.mp3x"})
        EXPECT_FALSE(IsSoundAddress(QUrl(url))) << url;
}

} // namespace
