/*
 * Plays one enclosure at a time in a bar that owns a QMediaPlayer wired to an audio output and a
 * video widget. Play picks sound or film through IsVideoMedia and refuses a kind the Allowed
 * switches turn off. Otherwise it resets the bar, sets the source and starts playback. From then
 * on the player's signals drive the display: the duration sets the position slider's range in
 * whole seconds, the position moves the slider and the time label through ShowPosition, and the
 * playback state swaps the play/pause icon. Stop, reached from the close button, clears the source
 * and hides the bar again.
 */
#include "views/ui/media_player_bar.h"

#include "core/language.h"
#include "core/text_helpers.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>

namespace {

// Formats a position as m:ss under an hour and as h:mm:ss from an hour on. For 3725000 ms, seconds
// is 3725 and minutes is 62 % 60 = 2, which gives "2:05"; that is padded to "02:05" and prefixed,
// giving "1:02:05". For 65000 ms the result is "1:05".
QString TimeText(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg((seconds / 60) % 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    return seconds >= 3600
               ? QString::number(seconds / 3600) + u':' + minutesAndSeconds.rightJustified(5, u'0')
               : minutesAndSeconds;
}

} // namespace

void PreferBundledMediaBackend() {
    // Only an unset or empty variable is replaced, so a backend already chosen in the environment
    // stays in effect.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool IsVideoMedia(const EnclosureFields& file) {
    const QString type = DecodeUtf8(file.type).toLower();
    // The declared type decides first, compared in lower case; only a type that is neither video/
    // nor audio/, or an empty one, falls through to the address.
    if (type.startsWith(u"video/"))
        return true;
    if (type.startsWith(u"audio/"))
        return false;
    // QUrl's path leaves out any query and fragment, so "clip.MP4?x=1" is tested as "/clip.mp4"
    // and matches.
    const QString path = QUrl(DecodeUtf8(file.url)).path().toLower();
    static constexpr QLatin1StringView kVideo[] = {
        QLatin1StringView(".mp4"), QLatin1StringView(".m4v"), QLatin1StringView(".webm"),
        QLatin1StringView(".mkv"), QLatin1StringView(".ogv"), QLatin1StringView(".mov")};
    return std::any_of(std::begin(kVideo), std::end(kVideo),
                       [&path](QLatin1StringView extension) { return path.endsWith(extension); });
}

MediaPlayerBar::MediaPlayerBar(QWidget* parent)
    : QWidget(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_video(new QVideoWidget(this)), m_title(new QLabel(this)),
      m_playPause(new QToolButton(this)), m_position(new QSlider(Qt::Horizontal, this)),
      m_time(new QLabel(this)), m_volume(new QSlider(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("MediaPlayerBar"));
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    m_video->setMinimumHeight(180);
    m_video->hide();
    // An item title is the feed's text: shown as the characters it is, never as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_playPause->setObjectName(QStringLiteral("PlayPause"));
    m_playPause->setToolTip(translate("LNG_MediaPlayer_PlayPause"));
    m_playPause->setAccessibleName(translate("LNG_MediaPlayer_PlayPause"));
    m_position->setObjectName(QStringLiteral("Position"));
    m_position->setAccessibleName(translate("LNG_MediaPlayer_Position"));
    m_volume->setObjectName(QStringLiteral("Volume"));
    // The slider's 80 of 100 and the output's 0.8 start equal, on the same scale the valueChanged
    // handler uses.
    m_volume->setRange(0, 100);
    m_volume->setValue(80);
    m_volume->setMaximumWidth(fontMetrics().averageCharWidth() * 14);
    m_volume->setToolTip(translate("LNG_MediaPlayer_Volume"));
    m_volume->setAccessibleName(translate("LNG_MediaPlayer_Volume"));
    m_audio->setVolume(0.8F);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ClosePlayer"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(translate("LNG_MediaPlayer_Close"));
    close->setAccessibleName(translate("LNG_MediaPlayer_Close"));
    m_playPause->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(m_playPause);
    controls->addWidget(m_title, 1);
    controls->addWidget(m_position, 2);
    controls->addWidget(m_time);
    controls->addWidget(m_volume);
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_video, 1);
    layout->addLayout(controls);
    // The bar stays hidden until Play shows it.
    hide();

    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(close, &QToolButton::clicked, this, &MediaPlayerBar::Stop);
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { m_audio->setVolume(static_cast<float>(value) / 100.0F); });
    // sliderMoved fires only for the user's drags, not for the setValue calls in ShowPosition, so
    // playback updates never seek. The slider counts seconds, hence the factor of 1000.
    connect(m_position, &QSlider::sliderMoved, this,
            [this](int seconds) { m_player->setPosition(qint64{seconds} * 1000); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // The range is in whole seconds; for example, a 185400 ms duration gives 0 to 185.
        m_position->setRange(0, static_cast<int>(duration / 1000));
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayerBar::ShowPosition);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                m_playPause->setIcon(style()->standardIcon(state == QMediaPlayer::PlayingState
                                                               ? QStyle::SP_MediaPause
                                                               : QStyle::SP_MediaPlay));
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& reason) {
                // A failure is reported on Message with the player's reason, and the bar stays
                // shown.
                Q_EMIT Message(translate("LNG_MediaPlayer_Failed").arg(reason));
            });
}

bool MediaPlayerBar::Play(const EnclosureFields& file, const QString& title, Allowed allowed) {
    const bool video = IsVideoMedia(file);
    // The check follows the detected kind: a film needs allowed.videos and a sound needs
    // allowed.sounds. A refusal leaves whatever is already playing untouched.
    if (video ? !allowed.videos : !allowed.sounds) {
        Q_EMIT Message(
            translate(video ? "LNG_MediaPlayer_VideosOff" : "LNG_MediaPlayer_SoundsOff"));
        return false;
    }
    // Stopping first ends any earlier file before the video area and title switch to the new one.
    // ShowPosition(0) then resets the slider and shows 0:00 until the player reports a position.
    m_player->stop();
    m_video->setVisible(video);
    m_title->setText(title);
    ShowPosition(0);
    m_player->setSource(QUrl(DecodeUtf8(file.url)));
    show();
    m_player->play();
    return true;
}

QString MediaPlayerBar::Title() const {
    return m_title->text();
}

void MediaPlayerBar::ShowPosition(qint64 position) {
    // While the user holds the handle, the slider stays where they drag it and only the time text
    // follows playback.
    if (!m_position->isSliderDown())
        m_position->setValue(static_cast<int>(position / 1000));
    m_time->setText(TimeText(position));
}

void MediaPlayerBar::Stop() {
    m_player->stop();
    // An empty source drops the current media, so nothing can resume until Play sets a new one.
    m_player->setSource(QUrl());
    hide();
}
