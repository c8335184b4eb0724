#pragma once

#include "core/settings.h"
#include "core/size_scale.h"

#include <functional>

class FeedRetrieval;
class FeedsPageController;
class MainPages;
class MainWindowActions;
class QMainWindow;
class QString;
class TSQLiteDatabase;

/// What the main window's helpers (subscriptions, exchange, organising, search and links,
/// notices, help, check feedback) may ask of it. The main window implements it and owns every
/// helper, so a helper keeps a reference for its whole life and needs nothing of the window's
/// own header. What exists only once the database is open is null before. Main thread only.
class MainWindowContext {
public:
    /// The window itself: the parent of the helpers and of their dialogs.
    [[nodiscard]] virtual QMainWindow* Window() = 0;
    [[nodiscard]] virtual MainWindowActions* Actions() const = 0;
    [[nodiscard]] virtual MainPages* Pages() const = 0;
    [[nodiscard]] virtual const ProgramSettings& Settings() const = 0;
    [[nodiscard]] virtual TSQLiteDatabase* Database() const = 0;
    [[nodiscard]] virtual FeedRetrieval* Retrieval() const = 0;
    [[nodiscard]] virtual FeedsPageController* FeedsPage() const = 0;
    /// How much the fonts in use enlarge built-in pixel sizes.
    [[nodiscard]] virtual SizeScale DefaultSizeScale() const = 0;
    /// Runs a database step of a user action; a failure is shown, not thrown into the loop.
    /// Does nothing before the database is open.
    virtual void ReportingFailures(const std::function<void()>& work) = 0;
    /// Shows `text` in the status bar's first panel, where messages for the user go.
    virtual void ShowMessage(const QString& text) = 0;
    /// `newItems` new items of the feed came other than by a check (from a synchronisation
    /// server): told in a desktop notice, and with the new-item sound, as a check's are.
    virtual void NewItemsArrived(int feedId, int newItems) = 0;

protected:
    ~MainWindowContext() = default;
};
