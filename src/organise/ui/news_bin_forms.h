#pragma once

#include "organise/news_bins.h"
#include "views/ui/edit_dialog.h"

#include <functional>

class QLabel;
class QListView;
class QStringListModel;

/// The news-bin dialog: title and description. OK refuses an empty title and a title another
/// bin bears, each with a message, and the dialog stays open.
class TNewsBinEditForm : public EditDialog {
    Q_OBJECT
public:
    /// Whether another bin bears a title: asked of the caller's database.
    using TitleTaken = std::function<bool(const QString& title)>;

    TNewsBinEditForm(TitleTaken titleTaken, QWidget* parent = nullptr);

    /// Prepares a new bin (empty) or the edit of `draft`, binds the texts, focus in the title.
    void Prepare(bool newBin, const NewsBinDraft& draft = {});
    [[nodiscard]] NewsBinDraft Draft() const;
    void TryAccept() override;

private:
    TitleTaken m_titleTaken;
    bool m_newBin = true;
};

/// The copy dialog: the titles of all bins, nothing selected at first. OK without a choice is
/// refused with a message; with one the dialog closes and the caller copies.
class TCopyToNewsBinForm : public EditDialog {
    Q_OBJECT
public:
    explicit TCopyToNewsBinForm(QWidget* parent = nullptr);

    /// Binds the texts and lists `titles` (in their order), none selected.
    void Prepare(const QStringList& titles);
    /// The chosen title; empty when none is chosen.
    [[nodiscard]] QString ChosenTitle() const;
    void TryAccept() override;

    [[nodiscard]] QListView* BinList() const { return m_list; }

private:
    QLabel* m_label = nullptr;
    QListView* m_list = nullptr;
    QStringListModel* m_titles = nullptr;
};
