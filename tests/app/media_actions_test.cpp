// The player bar and saving of media files, as a page's media links use them: a local server
// serves a short sound.
#include "app/media_actions.h"
#include "support/gui/modal_helpers.h"
#include "support/local_http_server.h"
#include "views/ui/media_player_bar.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Writes the lowest byte first. For example, value 16 with 4 bytes gives 0x10 0x00 0x00 0x00.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

/// Three seconds of a quiet tone as 8 kHz, 16-bit mono WAV.
std::string ShortSound() {
    constexpr std::uint32_t kRate = 8000;
    // 8000 × 3 = 24000 samples of 2 bytes, so the data chunk is 48000 bytes and the RIFF size is
    // 36 + 48000 = 48036.
    constexpr std::uint32_t kSamples = kRate * 3;
    std::string wav = "RIFF";
    PutLittleEndian(wav, 36 + kSamples * 2, 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2); // PCM
    PutLittleEndian(wav, 1, 2); // mono
    PutLittleEndian(wav, kRate, 4);
    // Byte rate is 8000 × 2 = 16000, since each mono 16-bit sample takes 2 bytes. The next two
    // fields are block align 2 and 16 bits.
    PutLittleEndian(wav, kRate * 2, 4);
    PutLittleEndian(wav, 2, 2);
    PutLittleEndian(wav, 16, 2);
    wav += "data";
    PutLittleEndian(wav, kSamples * 2, 4);
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        // A 440 Hz sine. Scaling by 2000 keeps it well below the 16-bit limit of 32767.
        const double tone = std::sin(2.0 * 3.14159265 * 440.0 * i / kRate);
        // Casting to int16 and then uint16 keeps the two's complement bits of negative samples for
        // the byte writer.
        PutLittleEndian(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(tone * 2000)), 2);
    }
    return wav;
}

// Members are built in declaration order. m_window exists before m_bar is created as its child,
// and m_actions comes after both. The settings lambda reads m_settings on each call, so a test can
// change the settings after construction.
class MediaActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_server.Serve("/tone.wav", m_sound, "audio/wav");
        m_window.resize(800, 400);
        m_window.show();
    }
    MediaActions::Settings m_settings;
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    // m_sound is built during construction, before SetUp serves it.
    const std::string m_sound = ShortSound();
    QWidget m_window;
    MediaPlayerBar* m_bar = new MediaPlayerBar(&m_window);
    MediaActions m_actions{&m_window, m_bar, [this] {
                               return m_settings;
                           }};
};

} // namespace

/// A sound server of the test's own with a sink that plays into nothing, so playing works on a
/// machine without sound hardware; it ends with the test. The player finds it through the
/// runtime folder the test main set.
class NullSoundServer {
public:
    // If the program is not found, m_running stays false and the test skips. Running means the
    // process started and its socket appeared in XDG_RUNTIME_DIR within 10 s.
    NullSoundServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return;
        m_process.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                  QStringLiteral("--exit-idle-time=-1"),
                                  QStringLiteral("--load=module-null-sink"),
                                  QStringLiteral("--load=module-native-protocol-unix")});
        const QString socket =
            QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pulse/native"));
        m_running = m_process.waitForStarted(5000) &&
                    WaitUntil([&socket] { return QFile::exists(socket); }, 10000);
    }
    // Kills the process whether or not it came up, then waits up to 5 s for it to end.
    ~NullSoundServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool Running() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};

TEST(MediaPlayerBarTest, APlayLinkPlaysInTheBarAndItsPositionMoves) {
    const NullSoundServer sound;
    if (!sound.Running())
        GTEST_SKIP() << "pulseaudio is not installed: nothing can play here";
    LocalHttpServer server;
    server.Serve("/tone.wav", ShortSound(), "audio/wav");
    QWidget window;
    window.resize(800, 400);
    window.show();
    auto* bar = new MediaPlayerBar(&window);
    MediaActions actions(&window, bar, [] { return MediaActions::Settings{}; });
    // The PDF comes first and the sound second. play=1 must open the sound, whose title the bar
    // then shows.
    const PageMedia media = {
        {{.url = server.Url("/notes.pdf"), .type = "application/pdf"}, QStringLiteral("Notes")},
        {{.url = server.Url("/tone.wav"), .type = "audio/wav"}, QStringLiteral("Episode 7")}};
    EXPECT_TRUE(actions.HandleLink(QUrl("nimbrel://nimbrel/media?play=1"), media));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Title(), "Episode 7");
    // Passes once playback has moved beyond 500 ms within 15 s. On failure it reports the player's
    // error and media status.
    ASSERT_TRUE(WaitUntil([bar] { return bar->Player()->position() > 500; }, 15000))
        << "error: " << bar->Player()->errorString().toStdString()
        << ", status: " << bar->Player()->mediaStatus();

    // A link the page does not offer, or another address, is not a media action.
    EXPECT_TRUE(actions.HandleLink(QUrl("nimbrel://nimbrel/media?play=2"), media));
    EXPECT_FALSE(actions.HandleLink(QUrl("https://example.com/"), media));
}

TEST_F(MediaActionsTest, TheSettingsDecideWhetherAnythingPlays) {
    // With sounds not allowed, nothing is loaded or shown, exactly one message is sent, and the
    // server never receives a request for the file.
    m_settings.allowed = {.sounds = false, .videos = true};
    QSignalSpy messages(&m_actions, &MediaActions::Message);
    m_actions.Play({{.url = m_server.Url("/tone.wav"), .type = "audio/wav"}, {}});
    EXPECT_FALSE(m_bar->isVisible());
    EXPECT_EQ(m_bar->Player()->source(), QUrl());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(m_server.RequestsFor("/tone.wav").empty());
}

TEST_F(MediaActionsTest, ADownloadWritesTheWholeFile) {
    const QString target = m_dir.filePath("tone.wav");
    QSignalSpy finished(&m_actions, &MediaActions::downloadFinished);
    // Passes once downloadFinished is emitted with true as its second argument and the file holds
    // exactly the served bytes.
    m_actions.Download({.url = m_server.Url("/tone.wav")}, target);
    ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_TRUE(finished.first().at(1).toBool());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), m_sound);
}
