#include "views/ui/file_chooser.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

/// Icons and type names from the file's name alone: nothing here opens a file.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    [[nodiscard]] QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    [[nodiscard]] QIcon icon(const QFileInfo& info) const override {
        if (info.isDir())
            return icon(info.isRoot() ? Drive : Folder);
        const QIcon themed = QIcon::fromTheme(TypeOf(info).iconName());
        return themed.isNull() ? icon(File) : themed;
    }

    [[nodiscard]] QString type(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = TypeOf(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    [[nodiscard]] QMimeType TypeOf(const QFileInfo& info) const {
        return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_types;
};

/// Keeps the provider alive as long as the chooser's file model, which the chooser owns as an
/// earlier child and so deletes first.
class IconProviderHolder final : public QObject {
public:
    explicit IconProviderHolder(QObject* parent) : QObject(parent) {}
    NameOnlyIconProvider provider;
};

} // namespace

std::unique_ptr<QFileDialog> MakeFileChooser(QWidget* parent, const QString& caption,
                                             const QString& folder, const QString& filter) {
    auto chooser = std::make_unique<QFileDialog>(parent, caption, folder, filter);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    // A Qt-made chooser fills its model on the first show; the provider goes in before that.
    auto* holder = new IconProviderHolder(chooser.get());
    chooser->setIconProvider(&holder->provider);
    return chooser;
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) {
    const auto chooser = MakeFileChooser(parent, caption, folder, filter);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return {};
    return chooser->selectedFiles().constFirst();
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter, const QString& suffix) {
    const auto chooser = MakeFileChooser(parent, caption, folder, filter);
    chooser->setFileMode(QFileDialog::AnyFile);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setDefaultSuffix(suffix);
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return {};
    return chooser->selectedFiles().constFirst();
}
