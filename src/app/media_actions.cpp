/*
 * Plays or saves the media links of a page. HandleLink routes a clicked link to Play or Save, Save
 * asks for a file name and hands off to Download, and Download fetches the enclosure on a QThread
 * of its own. The worker sends progress and its result back to this object's thread through
 * invokeMethod. There they update a non-modal progress dialog and emit Message and
 * downloadFinished. Each running download keeps a shared cancel flag in m_running, which both the
 * dialog's Cancel and the destructor set.
 */
#include "app/media_actions.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "retrieval/enclosure_download.h"
#include "views/ui/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

MediaActions::MediaActions(QWidget* window, MediaPlayerBar* bar, std::function<Settings()> settings)
    : QObject(window), m_window(window), m_bar(bar), m_settings(std::move(settings)) {
    connect(m_bar, &MediaPlayerBar::Message, this, &MediaActions::Message);
}

MediaActions::~MediaActions() {
    // A download still running at exit stops here; its part file stays for the next try.
    for (auto& [thread, cancel] : m_running) {
        cancel->store(true);
        // Waiting keeps the thread from calling into a destroyed object. A null QPointer means the
        // thread already finished and was deleted.
        if (thread)
            thread->wait();
    }
}

void MediaActions::Play(const PageMediaFile& media) {
    m_bar->Play(media.file, media.itemTitle, m_settings().allowed);
}

bool MediaActions::HandleLink(const QUrl& url, const PageMedia& media) {
    // DecideNavigation picks play, save or neither, together with the media index. Any other link
    // counts as handled only when it starts with the media-link prefix.
    const NavigationDecision decision = DecideNavigation(url, {}, media.size());
    const auto index = static_cast<std::size_t>(decision.mediaIndex);
    switch (decision.action) {
    case NavigationAction::PlayMedia:
        Play(media.at(index));
        return true;
    case NavigationAction::SaveMedia:
        Save(media.at(index));
        return true;
    default:
        return url.toString().startsWith(QLatin1StringView(kMediaLinkPrefix));
    }
}

void MediaActions::Save(const PageMediaFile& media) {
    // The default name is the URL path's last segment; a path ending in a slash gives none and
    // falls back to "media".
    QString name = QFileInfo(QUrl(DecodeUtf8(media.file.url)).path()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("media");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString target = ChooseFileToSave(m_window, translate("LNG_MediaActions_SaveAs"),
                                            QDir(folder).filePath(name), QString(), QString());
    // An empty target means the chooser was cancelled.
    if (target.isEmpty())
        return;
    // The chooser asked before an existing file was chosen: the user wants it replaced.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        Q_EMIT Message(translate("LNG_MediaActions_Failed").arg(target, QStringLiteral("")));
        return;
    }
    Download(media.file, target);
}

void MediaActions::Download(const EnclosureFields& file, const QString& target) {
    const Settings settings = m_settings();
    EnclosureDownloadRequest request;
    request.url = file.url;
    request.target = target.toStdString();
    request.proxyHost = settings.proxyHost;
    request.proxyPort = settings.proxyPort;

    auto* progress = new QProgressDialog(translate("LNG_MediaActions_Saving").arg(target),
                                         translate("LNG_Cancel"), 0, 1000, m_window);
    progress->setObjectName(QStringLiteral("MediaDownloadProgress"));
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(500);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    connect(progress, &QProgressDialog::canceled, this, [cancel] { cancel->store(true); });
    const QPointer<QProgressDialog> shown(progress);

    // The request, flag, dialog pointer and target are captured by value, so the worker needs
    // nothing of the caller's locals.
    QThread* thread = QThread::create([this, request, cancel, shown, target] {
        const EnclosureDownloadResult result = DownloadEnclosure(
            request, [this, cancel, shown](std::uint64_t done, std::int64_t total) {
                // The dialog is updated on this object's thread, and the QPointer skips it once
                // closed. Progress is per mille: 250 of 1000 bytes sets 250. An unknown total (0
                // or less) leaves the bar as it is.
                QMetaObject::invokeMethod(this, [shown, done, total] {
                    if (shown && total > 0)
                        shown->setValue(
                            static_cast<int>(done * 1000 / static_cast<std::uint64_t>(total)));
                });
                return !cancel->load();
            });
        // A cancelled download shows no message but still emits downloadFinished.
        QMetaObject::invokeMethod(this, [this, result, shown, target] {
            if (shown)
                shown->close();
            if (result.ok)
                Q_EMIT Message(translate("LNG_MediaActions_Saved").arg(target));
            else if (!result.cancelled)
                Q_EMIT Message(translate("LNG_MediaActions_Failed")
                                   .arg(target, QString::fromStdString(result.error)));
            Q_EMIT downloadFinished(target, result.ok);
        });
    });
    // The thread deletes itself when done, and its QPointer in m_running then turns null. Finished
    // entries are pruned at the next download.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->setParent(this);
    std::erase_if(m_running, [](const auto& running) { return running.first.isNull(); });
    m_running.emplace_back(thread, cancel);
    thread->start(QThread::LowPriority);
}
