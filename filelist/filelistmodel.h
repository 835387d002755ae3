#pragma once

#include "containers/pathindex.h"
#include "engine/planstatus.h"
#include "engine/renameitem.h"
#include "filelist/fileitems.h"
#include "filelist/namefilter.h"
#include "filelist/sortorder.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <functional>

// The rename list and its rows in one: row i shows item i, so the two cannot drift
// apart. New items are appended at the end; rows are removed by index, moved, sorted
// and cleared. Every command changes the rows in one step (one insertion, one removal
// per run of neighbouring rows or one reset, one layout change for a move or a sort),
// so a view repaints once.
//
// A filter hides the rows whose file names it does not pass: the rows are then the
// items it passes, in the items' order, and everything that works on rows (new names,
// plans, moves, removal, drags) works on those alone. They are the batch.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        OriginalNameColumn,
        NewNameColumn,
        FolderColumn,
        SizeColumn,
        StatusColumn, // what the batch will do, for rows that are not plain renames
        // Shown on request; a photo's taken time is read only for the rows shown.
        ModifiedColumn,
        CreatedColumn,
        TakenColumn,
        ColumnCount
    };
    // The PlanStatus of a row as an int, or nothing before a plan.
    static constexpr int PlanStatusRole = Qt::UserRole + 1;
    // True in the original name's cell of a row that is a folder (which the view marks).
    static constexpr int IsFolderRole = Qt::UserRole + 2;

    explicit FileListModel(QObject *parent = nullptr);

    // Every listed file, in the list's order, hidden by the filter or not.
    const RenameItems &items() const { return m_items; }
    int totalCount() const { return int(m_items.size()); }
    // The rows shown: the items the filter passes (all of them without a filter).
    int count() const { return m_filtered ? int(m_shown.size()) : int(m_items.size()); }
    // The index in items() of the item a row shows.
    int itemAt(int row) const { return m_filtered ? m_shown.at(row) : row; }
    // The items of the rows, in order: what a preview, a plan and a batch take. Shares
    // items() when no filter hides any row.
    RenameItems shownItems() const;

    // Hides the rows whose file names filter does not pass, and shows the others (one
    // reset). The filter stays for items added later; a batch moving the files shown
    // keeps them shown, so that what it did stays in sight.
    void setFilter(const NameFilter &filter);
    // The same with the items already found (matchingItems over the items as they are).
    void setFilter(const NameFilter &filter, QList<int> passing);
    const NameFilter &filter() const { return m_filter; }
    bool isFiltered() const { return m_filtered; }

    // Whether some item's path equals path (A-Z folded on Windows only).
    bool isListed(const QString &path) const;

    // Adds each path that names an existing file not yet listed, in order, and returns
    // how many were added. If an error ends the loop, the files read before it stay
    // listed and the error goes on to the caller.
    int addFiles(const QStringList &paths);
    bool addFile(const QString &path) { return addFiles(QStringList{path}) > 0; }
    // Adds the files of folder (and of its subfolders when asked), all collected first.
    int addFolderFiles(const QString &folder, bool includeSubfolders);
    // Adds the items whose paths are not yet listed, in order.
    int addItems(RenameItems items);

    // Removes the items at the given rows (any order, duplicates allowed).
    void removeRowsAt(QList<int> rows);
    void clear();

    // Lets edit change the new names of the rows (a preview), given as shownItems();
    // the view is told afterwards, also when edit throws.
    void updateNewNames(const std::function<void(RenameItems &)> &edit);
    // Lets edit change any field of the items (an undo moving files), but not their
    // number; the path index and the view are brought up to date afterwards, also when
    // edit throws.
    void updateItems(const std::function<void(RenameItems &)> &edit);
    // The same for the items of the rows, given as shownItems() (a batch moving them);
    // editHidden, if given, edits each item the filter hides (in a folder the batch moved).
    void updateShownItems(const std::function<void(RenameItems &)> &edit,
                          const std::function<void(RenameItem &)> &editHidden = {});

    // What a plan says of the rows, in the list's own terms, so that the list needs
    // nothing of how plans are made: each row's status, and the file name a numbered
    // row will really get.
    struct PlanOutcome
    {
        QList<PlanStatus> statuses;        // one per row
        QHash<int, QString> numberedNames; // row -> its numbered file name
    };
    // Shows a plan made for the current items: each row's status, and in the preview
    // column the name each file will really have (a numbered one, say). Any change of
    // the rows or of the items takes it away again, since it would no longer be true.
    void setPlan(const PlanOutcome &plan);
    // Puts the rows in the order of a column: the columns of a key as sortBy puts them,
    // new names in natural order (see naturalCollator), statuses by kind; descending
    // reverses it.
    // Views keep their selection; the plan goes, since {counter} follows the order.
    // Hidden items are sorted too (after the rows when by status, which they have none
    // of), so that the whole list is in that order once the filter goes.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Puts the rows in the order of key, as sortOrder does (stable; reverse keeps the
    // rows without a value last); the plan goes, as above.
    void sortBy(SortKey key, bool reverse = false);
    // The column that shows key's values, or -1 (Extension, Track); the key a column
    // sorts by, or nothing (the new names, the statuses).
    static int columnOfKey(SortKey key);
    static std::optional<SortKey> keyOfColumn(int column);
    // Moves the given rows one place up (step -1) or down (step 1), each past its
    // neighbour that is not moved; nothing moves when a row is at that end already.
    // Rows move past rows only: hidden items keep their places.
    void moveRowsBy(QList<int> rows, int step);
    // Moves the given rows, in the list's order, to stand together before row before
    // (count() for the end), as dragging them there does.
    void moveRowsTo(QList<int> rows, int before);
    void clearPlan();
    bool hasPlan() const { return !m_statuses.isEmpty(); }
    // The options give no names (an invalid regular expression): the names of an earlier
    // preview no longer follow from them, so every row loses its new name and shows the
    // failure in its status until the next names arrive (updateNewNames).
    void showPreviewFailure(const QString &message);
    QString previewFailure() const { return m_previewFailure; }

    // New names typed by hand. An edited row keeps its typed name (the plan and the
    // batch take it) until the edit is cleared, the row is removed or its file moves;
    // every preview's names are computed as usual and the typed ones then put over
    // them. Edits belong to the files' paths, so sorting, filtering and removing other
    // rows keep them.
    // Typing the row's new name changes nothing, typing the name the options give it
    // clears its edit, and so does an empty name.
    void setEditedName(int row, const QString &name);
    // The rows get the names the options give them again.
    void clearEditedNames(const QList<int> &rows);
    bool isEdited(int row) const;
    bool hasEditedNames() const { return !m_edited.isEmpty(); }
    // The typed names, for work that makes the names again (a batch).
    EditedNames editedNames() const;
    // While work runs on the rows, no name can be typed (the editor does not open).
    void setNamesEditable(bool editable) { m_namesEditable = editable; }
    // The label and explanation of an edited row's status, translated.
    static QString editedStatusText();
    static QString editedStatusDescription();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A New Name cell takes a typed name (setEditedName).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rows dragged within the list travel as their numbers, marked with the list they
    // belong to; they land between two rows, and the drop moves them (rows are never
    // removed by a drag: the model offers no removeRows).
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The header text of a column, translated.
    static QString columnHeader(int column);
    // A size as the list shows it, with a unit and one decimal ("4.2 MB"); empty for a
    // size that could not be read (-1).
    static QString formatSize(qint64 size, const QLocale &locale = QLocale());
    // The exact size, its digits grouped by the locale's thousands separator, and the
    // locale's word for bytes ("1,234,567 bytes"); empty for -1.
    static QString formatExactSize(qint64 size, const QLocale &locale = QLocale());
    // A moment on the local clock in the locale's short form; empty for an invalid date.
    static QString formatMoment(const QDate &date, const QTime &time,
                                const QLocale &locale = QLocale());

signals:
    // Rows were dragged to another place.
    void rowsDragged();
    // A name was typed or an edit cleared: the plan shown went with it.
    void namesEdited();

private:
    // The rows a drag from this list carries; empty for any other drag.
    QList<int> draggedRows(const QMimeData *data) const;
    void appendItems(RenameItems &pending);
    // removeRowsAt while filtered, for valid rows in ascending order.
    void removeShownRows(const QList<int> &rows);
    // What a column shows of an item without a row, for sorting.
    static QString hiddenItemText(const RenameItem &item, int column);
    // order[new index] = old index, over the items.
    void reorder(const QList<qsizetype> &order);
    // An order of the rows (order[new row] = old row) as an order of the items: the
    // items of the rows take one another's places, hidden items keep theirs.
    QList<qsizetype> itemOrder(const QList<qsizetype> &rowOrder) const;
    // Runs edit over the rows' items and puts them back in their places, and editHidden
    // (if any) over each of the others.
    void editShownItems(const std::function<void(RenameItems &)> &edit,
                        const std::function<void(RenameItem &)> &editHidden = {});
    void reindex();
    // The typed names over the names just computed for the rows, which are kept for
    // clearing.
    void applyEdits();
    // Drops the edits of paths no longer listed.
    void dropUnlistedEdits();
    // The item holding an edit's path, or -1.
    qsizetype itemOfEdit(const QString &folder, const QString &fileName) const;
    // Whether item's path is listed, among the rows and the pending items that follow
    // them.
    bool isListed(const RenameItem &item, const RenameItems &pending) const;
    // The same; if not, it is listed now as the next pending one.
    bool listIfNew(const RenameItem &item, const RenameItems &pending);

    RenameItems m_items;
    PathIndex m_listed;
    QList<PlanStatus> m_statuses;     // per row, while a plan is shown
    QHash<int, QString> m_finalNames; // row -> its file name afterwards, where not NewName
    QString m_previewFailure;         // why the options gave no names, while they give none
    QLocale m_locale;
    NameFilter m_filter;
    bool m_filtered = false; // m_shown holds the rows, rather than every item
    QList<int> m_shown;      // while filtered: row -> item index, ascending
    struct EditedName
    {
        QString folder; // the file's place, as its item holds it
        QString fileName;
        QString name;     // typed
        QString computed; // what the options give, shown again when the edit goes
    };
    QHash<QString, EditedName> m_edited; // pathKey -> edit; few, whatever the list's length
    bool m_namesEditable = true;
};
