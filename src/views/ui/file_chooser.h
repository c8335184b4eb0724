#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

/// The one way the program makes a file chooser. SQLite keeps its locks on the database and
/// its `-wal`/`-shm` files as POSIX advisory locks, and POSIX drops every lock a process holds
/// on a file as soon as any descriptor of that file is closed in that process. A stock chooser
/// opens each unknown file of the folder it shows to guess its type from the content; shown on
/// the database's folder, it silently released the program's locks, so a second program took
/// itself for the last user, removed the write-ahead log, and writes were lost. These choosers
/// know files by their names only, and are Qt's own (a desktop's in-process chooser would sniff
/// content the same way).
[[nodiscard]] std::unique_ptr<QFileDialog> MakeFileChooser(QWidget* parent, const QString& caption,
                                                           const QString& folder,
                                                           const QString& filter);

/// A file to open, or an empty text when the user cancels.
[[nodiscard]] QString ChooseFileToOpen(QWidget* parent, const QString& caption,
                                       const QString& folder, const QString& filter);

/// A file to write, with `suffix` added when the name has none; an empty text on cancel. The
/// chooser asks before an existing file is chosen.
[[nodiscard]] QString ChooseFileToSave(QWidget* parent, const QString& caption,
                                       const QString& folder, const QString& filter,
                                       const QString& suffix);
