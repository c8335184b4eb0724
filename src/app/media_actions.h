#pragma once

#include "views/html_pages.h"
#include "views/ui/media_player_bar.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QThread;

class QWidget;

/// What the window does with a page's media links: play in the player bar, save to a file
/// with progress and cancel. Owned by the main window; needs only its window, its bar and the
/// settings of the moment.
class MediaActions : public QObject {
    Q_OBJECT
public:
    struct Settings {
        MediaPlayerBar::Allowed allowed;
        std::string proxyHost; ///< empty: none
        int proxyPort = 0;
    };

    MediaActions(QWidget* window, MediaPlayerBar* bar, std::function<Settings()> settings);
    ~MediaActions() override;
    MediaActions(const MediaActions&) = delete;
    MediaActions& operator=(const MediaActions&) = delete;

    void Play(const PageMediaFile& media);
    /// Asks where (the download folder and the file's own name first), then downloads; a file
    /// chosen that exists was confirmed by the chooser and is replaced.
    void Save(const PageMediaFile& media);
    /// A link of a page that offers `media`: played or saved when it is a media link, true
    /// then; false for any other link.
    bool HandleLink(const QUrl& url, const PageMedia& media);
    /// Downloads to `target` at once, without asking; the tests and Save use it.
    void Download(const EnclosureFields& file, const QString& target);

Q_SIGNALS:
    /// A line for the status bar.
    void Message(const QString& text);
    /// A download ended; `ok` when the file is whole.
    void downloadFinished(const QString& target, bool ok);

private:
    QWidget* m_window;
    MediaPlayerBar* m_bar;
    std::function<Settings()> m_settings;
    std::vector<std::pair<QPointer<QThread>, std::shared_ptr<std::atomic<bool>>>> m_running;
};
