#pragma once

#include "store/enclosure_rows.h"

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

/// The player under the reading pages: an item's sound or film with play/pause, position,
/// volume and the item's title. It belongs to the main window, not to a page, so what plays
/// goes on while the user reads other items. Hidden until something plays.
class MediaPlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayerBar(QWidget* parent = nullptr);

    /// What the program properties allow to play: the same switches that let a page load
    /// sounds and videos.
    struct Allowed {
        bool sounds = true;
        bool videos = true;
    };

    /// Starts `file` (an address `IsPlayableMedia` accepts) titled `title`; false, with the
    /// reason on `Message`, when the settings do not allow its kind.
    bool Play(const EnclosureFields& file, const QString& title, Allowed allowed);

    [[nodiscard]] QMediaPlayer* Player() const { return m_player; }
    [[nodiscard]] QString Title() const;

Q_SIGNALS:
    /// A line for the status bar: a refusal or a failure.
    void Message(const QString& text);

private:
    void ShowPosition(qint64 position);
    void Stop();

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video;
    QLabel* m_title;
    QToolButton* m_playPause;
    QSlider* m_position;
    QLabel* m_time;
    QSlider* m_volume;
};

/// Chooses Qt's FFmpeg media backend unless the user chose one: it comes with Qt's multimedia
/// library and reads web addresses itself, where the GStreamer one plays nothing without
/// plugin packages a desktop may lack. Call before the first media player is made.
void PreferBundledMediaBackend();

/// Whether a playable file is a film rather than a sound: by its type, else its extension.
[[nodiscard]] bool IsVideoMedia(const EnclosureFields& file);
