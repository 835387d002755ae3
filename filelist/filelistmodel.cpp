#include "filelist/filelistmodel.h"

#include "engine/hiddencharacters.h"

#include "engine/filemetadata.h"
#include "engine/filenamecodec.h"
#include "filelist/naturalorder.h"
#include "translation/translation.h"

#include <QCollatorSortKey>
#include <QCoreApplication>
#include <QMimeData>
#include <numeric>

#include <algorithm>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

bool FileListModel::isListed(const QString &path) const
{
    return isListed(makeRenameItem(path), RenameItems());
}

bool FileListModel::isListed(const RenameItem &item, const RenameItems &pending) const
{
    const qsizetype listed = m_items.size();
    return m_listed.find(item.folder, item.fileName, [&](qsizetype row) -> const RenameItem & {
        return row < listed ? m_items.at(row) : pending.at(row - listed);
    }) >= 0;
}

bool FileListModel::listIfNew(const RenameItem &item, const RenameItems &pending)
{
    if (isListed(item, pending))
        return false;
    m_listed.insert(m_items.size() + pending.size(), item);
    return true;
}

int FileListModel::addFiles(const QStringList &paths)
{
    RenameItems pending;
    pending.reserve(paths.size());
    try {
        for (const QString &path : paths) {
            if (path.isEmpty() || isListed(makeRenameItem(path), pending))
                continue;
            std::optional<RenameItem> item = readRenameItem(path);
            if (!item || !listIfNew(*item, pending))
                continue;
            // Files chosen together mostly share a folder: its text is kept once.
            if (!pending.isEmpty() && pending.back().folder == item->folder)
                item->folder = pending.back().folder;
            pending.append(std::move(*item));
        }
    } catch (...) {
        appendItems(pending);
        throw;
    }
    const int added = int(pending.size());
    appendItems(pending);
    return added;
}

int FileListModel::addFolderFiles(const QString &folder, bool includeSubfolders)
{
    // Sizes are read when a row is shown (or sorted by size), not for every file here.
    return addItems(collectFolderItems(folder, includeSubfolders, false));
}

int FileListModel::addItems(RenameItems items)
{
    m_listed.reserve(items.size());
    qsizetype kept = 0;
    const qsizetype listed = m_items.size();
    const auto itemAt = [&](qsizetype row) -> const RenameItem & {
        return row < listed ? m_items.at(row) : items.at(row - listed);
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Rows past kept are still to be looked at, so the new row is listed as kept.
        if (items.at(i).fileName.isEmpty() ||
            !m_listed.insertIfNew(listed + kept, items.at(i), itemAt))
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
    appendItems(items);
    return int(kept);
}

void FileListModel::appendItems(RenameItems &pending)
{
    if (pending.isEmpty())
        return;
    clearPlan();
    QList<int> passing;
    if (m_filtered) {
        passing = matchingItems(pending, m_filter);
        for (int &item : passing)
            item += totalCount();
    }
    const int first = count();
    const int added = m_filtered ? int(passing.size()) : int(pending.size());
    // Items the filter hides are listed without a row.
    if (added > 0)
        beginInsertRows(QModelIndex(), first, first + added - 1);
    if (m_items.isEmpty())
        m_items = std::move(pending);
    else
        m_items.append(std::move(pending));
    m_shown.append(passing);
    if (added > 0)
        endInsertRows();
    pending.clear();
}

RenameItems FileListModel::shownItems() const
{
    if (!m_filtered)
        return m_items;
    RenameItems shown;
    shown.reserve(m_shown.size());
    for (int item : m_shown)
        shown.append(m_items.at(item));
    return shown;
}

void FileListModel::setFilter(const NameFilter &filter)
{
    setFilter(filter, filter.isEmpty() ? QList<int>() : matchingItems(m_items, filter));
}

void FileListModel::setFilter(const NameFilter &filter, QList<int> passing)
{
    clearPlan();
    beginResetModel();
    m_filter = filter;
    m_filtered = !filter.isEmpty();
    m_shown = m_filtered ? std::move(passing) : QList<int>();
    endResetModel();
}

void FileListModel::removeRowsAt(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= count(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    clearPlan();
    // A removed row's edit goes with it; when its path is listed again, it is a new row.
    const auto dropEdits = qScopeGuard([this] { dropUnlistedEdits(); });
    if (m_filtered) {
        removeShownRows(rows);
        return;
    }

    // Runs of neighbouring rows, from the last one up so that lower indices stay valid.
    QList<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.isEmpty() && runs.last().second + 1 == row)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    QList<int> newRowOf(m_items.size());
    int next = 0;
    for (qsizetype row = 0, removed = 0; row < m_items.size(); ++row) {
        if (removed < rows.size() && rows.at(removed) == row) {
            newRowOf[row] = -1;
            ++removed;
        } else {
            newRowOf[row] = next++;
        }
    }
    m_listed.renumber(newRowOf);

    // Many scattered runs would each move the tail of the list: one pass and one reset
    // is cheaper then.
    constexpr int maxRuns = 64;
    if (runs.size() > maxRuns) {
        beginResetModel();
        qsizetype next = 0;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (next < rows.size() && rows.at(next) == i) {
                ++next;
                continue;
            }
            if (kept != i)
                m_items[kept] = std::move(m_items[i]);
            ++kept;
        }
        m_items.resize(kept);
        endResetModel();
        return;
    }
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        m_items.remove(run->first, run->second - run->first + 1);
        endRemoveRows();
    }
}

void FileListModel::removeShownRows(const QList<int> &rows)
{
    QList<int> newItemOf(m_items.size());
    for (qsizetype item = 0, row = 0, next = 0; item < m_items.size(); ++item) {
        if (row < rows.size() && m_shown.at(rows.at(row)) == item) {
            newItemOf[item] = -1;
            ++row;
        } else {
            newItemOf[item] = int(next++);
        }
    }
    m_listed.renumber(newItemOf);
    // The items go once the rows are gone, so that the rows left read the right items
    // while views are told.
    const auto dropItems = [&] {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (newItemOf.at(i) < 0)
                continue;
            if (kept != i)
                m_items[kept] = std::move(m_items[i]);
            ++kept;
        }
        m_items.resize(kept);
        for (int &item : m_shown)
            item = newItemOf.at(item);
    };
    QList<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.isEmpty() && runs.last().second + 1 == row)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    constexpr int maxRuns = 64;
    if (runs.size() > maxRuns) {
        beginResetModel();
        qsizetype kept = 0;
        for (qsizetype row = 0, next = 0; row < m_shown.size(); ++row) {
            if (next < rows.size() && rows.at(next) == row) {
                ++next;
                continue;
            }
            m_shown[kept++] = m_shown.at(row);
        }
        m_shown.resize(kept);
        dropItems();
        endResetModel();
        return;
    }
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        m_shown.remove(run->first, run->second - run->first + 1);
        endRemoveRows();
    }
    dropItems();
}

QString FileListModel::hiddenItemText(const RenameItem &item, int column)
{
    switch (column) {
    case OriginalNameColumn:
        return withHiddenCharactersMarked(displayFileName(item.fileName));
    case NewNameColumn:
        return withHiddenCharactersMarked(displayFileName(item.newName));
    case FolderColumn:
        return withHiddenCharactersMarked(displayFileName(item.folder));
    }
    return QString();
}

void FileListModel::clear()
{
    if (m_items.isEmpty())
        return;
    clearPlan();
    const qsizetype removed = m_items.size();
    // Hidden items go too, which no removal of rows would tell.
    if (m_filtered)
        beginResetModel();
    else
        beginRemoveRows(QModelIndex(), 0, int(removed) - 1);
    // Assigning an empty list frees the storage, which clear() would keep.
    m_items = RenameItems();
    m_shown = QList<int>();
    m_listed.clear();
    m_previewFailure.clear();
    m_edited.clear();
    if (m_filtered)
        endResetModel();
    else
        endRemoveRows();
#ifdef __GLIBC__
    // A long list's many small texts leave holes all over the heap, whose pages would
    // stay counted against the program until another list fills them: hand them back.
    if (removed >= 10000)
        malloc_trim(0);
#endif
}

void FileListModel::updateNewNames(const std::function<void(RenameItems &)> &edit)
{
    clearPlan();
    m_previewFailure.clear();
    const auto tell = qScopeGuard([this] {
        if (count() > 0)
            emit dataChanged(index(0, NewNameColumn), index(count() - 1, NewNameColumn));
    });
    editShownItems(edit);
    applyEdits();
}

void FileListModel::applyEdits()
{
    for (EditedName &edit : m_edited) {
        const qsizetype item = itemOfEdit(edit.folder, edit.fileName);
        // A hidden item got no new name; it keeps the typed one it holds.
        if (item < 0 ||
            (m_filtered && !std::binary_search(m_shown.cbegin(), m_shown.cend(), int(item))))
            continue;
        QString &newName = m_items[item].newName;
        edit.computed = std::exchange(newName, edit.name);
    }
}

qsizetype FileListModel::itemOfEdit(const QString &folder, const QString &fileName) const
{
    return m_listed.find(folder, fileName,
                         [this](qsizetype item) -> const RenameItem & { return m_items.at(item); });
}

void FileListModel::dropUnlistedEdits()
{
    m_edited.removeIf([this](const QHash<QString, EditedName>::iterator &edit) {
        return itemOfEdit(edit->folder, edit->fileName) < 0;
    });
}

void FileListModel::setEditedName(int row, const QString &name)
{
    if (row < 0 || row >= count())
        return;
    RenameItem &item = m_items[itemAt(row)];
    const QString key = pathKey(item.originalPath());
    auto edit = m_edited.find(key);
    if (name.isEmpty() || (edit != m_edited.end() && name == edit->computed)) {
        clearEditedNames({row});
        return;
    }
    if (name == item.newName)
        return;
    if (edit == m_edited.end())
        m_edited.insert(key, EditedName{item.folder, item.fileName, name, item.newName});
    else
        edit->name = name;
    item.newName = name;
    clearPlan();
    emit dataChanged(index(row, NewNameColumn), index(row, StatusColumn));
    emit namesEdited();
}

void FileListModel::clearEditedNames(const QList<int> &rows)
{
    if (m_edited.isEmpty())
        return;
    bool cleared = false;
    for (int row : rows) {
        if (row < 0 || row >= count())
            continue;
        RenameItem &item = m_items[itemAt(row)];
        const auto edit = m_edited.constFind(pathKey(item.originalPath()));
        if (edit == m_edited.cend())
            continue;
        item.newName = edit->computed;
        m_edited.erase(edit);
        cleared = true;
        emit dataChanged(index(row, NewNameColumn), index(row, StatusColumn));
    }
    if (!cleared)
        return;
    clearPlan();
    emit namesEdited();
}

bool FileListModel::isEdited(int row) const
{
    return !m_edited.isEmpty() && row >= 0 && row < count() &&
           m_edited.contains(pathKey(m_items.at(itemAt(row)).originalPath()));
}

EditedNames FileListModel::editedNames() const
{
    EditedNames names;
    names.reserve(m_edited.size());
    for (auto edit = m_edited.cbegin(); edit != m_edited.cend(); ++edit)
        names.insert(edit.key(), edit->name);
    return names;
}

QString FileListModel::editedStatusText()
{
    return translateText(u"Edited"_s);
}

QString FileListModel::editedStatusDescription()
{
    return translateText(u"Gets the name typed for it, whatever the options give."_s);
}

void FileListModel::editShownItems(const std::function<void(RenameItems &)> &edit,
                                   const std::function<void(RenameItem &)> &editHidden)
{
    if (!m_filtered) {
        edit(m_items);
        return;
    }
    if (editHidden) {
        QList<bool> shown(m_items.size(), false);
        for (const int item : std::as_const(m_shown))
            shown[item] = true;
        for (qsizetype item = 0; item < m_items.size(); ++item) {
            if (!shown.at(item))
                editHidden(m_items[item]);
        }
    }
    RenameItems shown = shownItems();
    const auto putBack = qScopeGuard([&] {
        if (shown.size() != m_shown.size())
            return; // not meant to happen; the items stay as they were
        for (qsizetype row = 0; row < shown.size(); ++row)
            m_items[m_shown.at(row)] = std::move(shown[row]);
    });
    edit(shown);
}

void FileListModel::updateItems(const std::function<void(RenameItems &)> &edit)
{
    const qsizetype before = m_items.size();
    clearPlan();
    const auto tell = qScopeGuard([this, before] {
        reindex();
        // A file that moved (a batch renamed it to its typed name) has no edit left.
        dropUnlistedEdits();
        if (m_items.size() != before) {
            // Not meant to happen; a reset keeps views from reading rows that are gone.
            beginResetModel();
            if (m_filtered)
                m_shown = matchingItems(m_items, m_filter);
            endResetModel();
        } else if (count() > 0) {
            emit dataChanged(index(0, 0), index(count() - 1, ColumnCount - 1));
        }
    });
    edit(m_items);
}

void FileListModel::updateShownItems(const std::function<void(RenameItems &)> &edit,
                                     const std::function<void(RenameItem &)> &editHidden)
{
    updateItems([&](RenameItems &) { editShownItems(edit, editHidden); });
}

void FileListModel::setPlan(const PlanOutcome &plan)
{
    if (plan.statuses.size() != count())
        return;
    m_statuses = plan.statuses;
    m_finalNames.clear();
    for (int i = 0; i < count(); ++i) {
        const RenameItem &item = m_items.at(itemAt(i));
        if (m_statuses[i] == PlanStatus::Numbered)
            m_finalNames.insert(i, plan.numberedNames.value(i));
        else if (m_statuses[i] == PlanStatus::Unchanged &&
                 fileNamePart(item.originalPath()) != item.newName)
            m_finalNames.insert(i, fileNamePart(item.originalPath()));
    }
    if (count() > 0)
        emit dataChanged(index(0, NewNameColumn), index(count() - 1, StatusColumn));
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    if (m_items.size() < 2 || column < 0 || column >= ColumnCount)
        return;
    if (const std::optional<SortKey> key = keyOfColumn(column)) {
        sortBy(*key, order == Qt::DescendingOrder);
        return;
    }
    // Every item is sorted, hidden or not; rowOf tells which row shows one (-1: none).
    const qsizetype count = m_items.size();
    QList<int> rowOf;
    if (m_filtered) {
        rowOf.fill(-1, count);
        for (int row = 0; row < m_shown.size(); ++row)
            rowOf[m_shown.at(row)] = row;
    }
    const auto rowOfItem = [&](qsizetype item) { return m_filtered ? rowOf.at(item) : int(item); };
    QList<qsizetype> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    const auto sortRows = [&](auto less) {
        if (order == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(), less);
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [&](qsizetype a, qsizetype b) { return less(b, a); });
    };
    if (column == StatusColumn) {
        if (m_statuses.isEmpty())
            return;
        QList<int> kinds(count);
        for (qsizetype i = 0; i < count; ++i) {
            const int row = rowOfItem(i);
            kinds[i] = row >= 0 ? int(m_statuses.at(row)) : std::numeric_limits<int>::max();
        }
        sortRows([&](qsizetype a, qsizetype b) { return kinds.at(a) < kinds.at(b); });
    } else {
        const QCollator collator = naturalCollator();
        QList<QCollatorSortKey> keys;
        keys.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const int row = rowOfItem(i);
            keys.append(collator.sortKey(row >= 0 ? data(index(row, column)).toString()
                                                  : hiddenItemText(m_items.at(i), column)));
        }
        sortRows([&](qsizetype a, qsizetype b) { return keys.at(a).compare(keys.at(b)) < 0; });
    }
    reorder(rows);
}

void FileListModel::sortBy(SortKey key, bool reverse)
{
    if (m_items.size() < 2)
        return;
    reorder(sortOrder(m_items, key, reverse));
}

int FileListModel::columnOfKey(SortKey key)
{
    switch (key) {
    case SortKey::Name:
        return OriginalNameColumn;
    case SortKey::Size:
        return SizeColumn;
    case SortKey::Modified:
        return ModifiedColumn;
    case SortKey::Created:
        return CreatedColumn;
    case SortKey::Taken:
        return TakenColumn;
    case SortKey::Folder:
        return FolderColumn;
    case SortKey::Extension:
    case SortKey::Track:
        break;
    }
    return -1;
}

std::optional<SortKey> FileListModel::keyOfColumn(int column)
{
    for (int key = 0; key < SortKeyCount; ++key) {
        if (columnOfKey(SortKey(key)) == column)
            return SortKey(key);
    }
    return std::nullopt;
}

void FileListModel::moveRowsBy(QList<int> rows, int step)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty() || (step < 0 && rows.front() <= 0) ||
        (step > 0 && rows.back() >= count() - 1) || rows.front() < 0 || rows.back() >= count())
        return;
    QList<qsizetype> order(count());
    std::iota(order.begin(), order.end(), 0);
    if (step < 0) {
        for (int row : rows)
            std::swap(order[row - 1], order[row]);
    } else {
        for (auto row = rows.crbegin(); row != rows.crend(); ++row)
            std::swap(order[*row], order[*row + 1]);
    }
    reorder(itemOrder(order));
}

void FileListModel::moveRowsTo(QList<int> rows, int before)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty() || rows.front() < 0 || rows.back() >= count() || before < 0 ||
        before > count())
        return;
    QList<bool> moving(count(), false);
    for (int row : rows)
        moving[row] = true;
    QList<qsizetype> order;
    order.reserve(count());
    for (qsizetype row = 0; row < before; ++row) {
        if (!moving.at(row))
            order.append(row);
    }
    for (int row : rows)
        order.append(row);
    for (qsizetype row = before; row < count(); ++row) {
        if (!moving.at(row))
            order.append(row);
    }
    bool same = true;
    for (qsizetype row = 0; row < order.size() && same; ++row)
        same = order.at(row) == row;
    if (!same)
        reorder(itemOrder(order));
}

QList<qsizetype> FileListModel::itemOrder(const QList<qsizetype> &rowOrder) const
{
    if (!m_filtered)
        return rowOrder;
    QList<qsizetype> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    for (qsizetype row = 0; row < rowOrder.size(); ++row)
        order[m_shown.at(row)] = m_shown.at(rowOrder.at(row));
    return order;
}

static const QString rowsMimeType = u"application/x-tessaly-rows"_s;

QStringList FileListModel::mimeTypes() const
{
    return {rowsMimeType};
}

// Which list a drag comes from: this process and this model.
static QByteArray listMark(const FileListModel *model)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(model)) + '\n';
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.model() == this)
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray text = listMark(this);
    for (int row : rows)
        text += QByteArray::number(row) + ' ';
    auto *data = new QMimeData;
    data->setData(rowsMimeType, text);
    return data;
}

QList<int> FileListModel::draggedRows(const QMimeData *data) const
{
    if (!data || !data->hasFormat(rowsMimeType))
        return {};
    const QByteArray text = data->data(rowsMimeType);
    const QByteArray mark = listMark(this);
    if (!text.startsWith(mark))
        return {};
    QList<int> rows;
    for (const QByteArray &number : text.mid(mark.size()).split(' ')) {
        bool ok = false;
        const int row = number.toInt(&ok);
        if (ok && row >= 0 && row < count())
            rows.append(row);
    }
    return rows;
}

bool FileListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                    const QModelIndex &) const
{
    return action == Qt::MoveAction && !draggedRows(data).isEmpty();
}

bool FileListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                 const QModelIndex &parent)
{
    const QList<int> rows = draggedRows(data);
    if (action != Qt::MoveAction || rows.isEmpty())
        return false;
    // Onto a row: before it; past the last row: at the end.
    const int before = parent.isValid() ? parent.row() : row < 0 ? count() : row;
    moveRowsTo(rows, before);
    emit rowsDragged();
    return true;
}

void FileListModel::reorder(const QList<qsizetype> &order)
{
    clearPlan();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRowOf(order.size());
    RenameItems reordered;
    reordered.reserve(m_items.size());
    for (qsizetype row = 0; row < order.size(); ++row) {
        newRowOf[order.at(row)] = int(row);
        reordered.append(std::move(m_items[order.at(row)]));
    }
    m_items = std::move(reordered);
    m_listed.renumber(newRowOf);
    // The rows show the same items as before, in the items' new order.
    QList<int> newShownRow; // old row -> new row, while filtered
    if (m_filtered) {
        constexpr int shownMark = -2;
        QList<int> rowOfItem(m_items.size(), -1);
        for (int item : std::as_const(m_shown))
            rowOfItem[newRowOf.at(item)] = shownMark;
        QList<int> shown;
        shown.reserve(m_shown.size());
        for (qsizetype item = 0; item < m_items.size(); ++item) {
            if (rowOfItem.at(item) == shownMark) {
                rowOfItem[item] = int(shown.size());
                shown.append(int(item));
            }
        }
        newShownRow.resize(m_shown.size());
        for (qsizetype row = 0; row < m_shown.size(); ++row)
            newShownRow[row] = rowOfItem.at(newRowOf.at(m_shown.at(row)));
        m_shown = std::move(shown);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(
            m_filtered ? newShownRow.at(index.row()) : newRowOf.at(index.row()), index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::showPreviewFailure(const QString &message)
{
    clearPlan();
    m_previewFailure = message;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!m_items.at(i).newName.isEmpty())
            m_items[i].newName.clear();
    }
    // The edits stay, and come back over the next names.
    for (EditedName &edit : m_edited)
        edit.computed.clear();
    if (count() > 0)
        emit dataChanged(index(0, NewNameColumn), index(count() - 1, StatusColumn));
}

void FileListModel::clearPlan()
{
    if (m_statuses.isEmpty())
        return;
    m_statuses = QList<PlanStatus>();
    m_finalNames.clear();
    if (count() > 0)
        emit dataChanged(index(0, NewNameColumn), index(count() - 1, StatusColumn));
}

void FileListModel::reindex()
{
    m_listed.clear();
    m_listed.reserve(m_items.size());
    for (qsizetype row = 0; row < m_items.size(); ++row)
        m_listed.insert(row, m_items.at(row));
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const RenameItem &item = m_items.at(itemAt(index.row()));
    const bool planned = !m_statuses.isEmpty();
    const PlanStatus status = planned ? m_statuses.at(index.row()) : PlanStatus::Rename;
    if (!m_previewFailure.isEmpty()) {
        // Shown as a row that keeps the batch from starting, which it is.
        if (role == PlanStatusRole)
            return int(PlanStatus::NoPreview);
        if (index.column() == StatusColumn) {
            if (role == Qt::DisplayRole)
                return translateText(u"Error"_s);
            if (role == Qt::ToolTipRole)
                return m_previewFailure;
            return QVariant();
        }
    }
    if (role == PlanStatusRole)
        return planned ? QVariant(int(status)) : QVariant();
    if (index.column() == StatusColumn) {
        // Where the plan renames, an edited row says it gets a typed name; any other
        // status (a duplicate, an invalid name) says more and stands.
        if ((!planned || status == PlanStatus::Rename) && isEdited(index.row())) {
            if (role == Qt::DisplayRole)
                return editedStatusText();
            if (role == Qt::ToolTipRole)
                return editedStatusDescription();
            return QVariant();
        }
        if (!planned || status == PlanStatus::Rename)
            return QVariant();
        if (role == Qt::DisplayRole)
            return planStatusText(status);
        if (role == Qt::ToolTipRole)
            return planStatusDescription(status);
        return QVariant();
    }
    // A name can hold characters that show as nothing or turn the text around them
    // ("invoice<U+202E>fdp.exe" shows as "invoiceexe.pdf"): each is shown as a marker, and
    // the tooltip names them.
    const auto shownName = [role](const QString &name) -> QVariant {
        const QString shown = displayFileName(name);
        if (!holdsHiddenCharacters(shown))
            return shown;
        const QString marked = withHiddenCharactersMarked(shown);
        if (role != Qt::ToolTipRole)
            return marked;
        return marked + u'\n' +
               translateText(u"Invisible characters: %1"_s)
                   .arg(hiddenCharactersIn(shown).join(u", "_s));
    };
    // The editor starts from the name itself, every character as it is.
    if (role == Qt::EditRole && index.column() == NewNameColumn)
        return item.newName;
    if (index.column() == OriginalNameColumn && item.isFolder) {
        if (role == IsFolderRole)
            return true;
        // What the folder icon shows, for those who hear the list.
        if (role == Qt::AccessibleDescriptionRole)
            return translateText(u"Folder"_s);
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case OriginalNameColumn:
            return shownName(fileNamePart(item.originalPath()));
        case NewNameColumn:
            return shownName(m_finalNames.value(index.row(), item.newName));
        case FolderColumn:
            return shownName(folderPart(item.originalPath()));
        case SizeColumn: {
            // A folder's entry size says nothing of what it holds.
            if (item.isFolder)
                return QString();
            // Read now for a folder's files, which are listed without it.
            const qint64 size = itemFacts(item).size;
            return role == Qt::ToolTipRole ? formatExactSize(size, m_locale)
                                           : formatSize(size, m_locale);
        }
        case ModifiedColumn:
        case CreatedColumn: {
            const FileFacts facts = itemFacts(item);
            const FileTime time =
                index.column() == ModifiedColumn ? facts.modifiedUtc : facts.createdUtc;
            if (time == FileTime{})
                return QString(); // not readable
            const LocalMoment local = localMomentFromUtc(time);
            return formatMoment(local.date, local.time, m_locale);
        }
        case TakenColumn: {
            // Only the rows a view paints ask, and the values read stay in the metadata
            // cache while the file is unchanged, so a long list costs no more than a
            // screenful.
            MetadataRequest request;
            request.add(MetadataField::Taken);
            const FileMetadata values = readFileMetadata(item.originalPath(), request);
            if (!values.taken)
                return QString();
            // The camera's own clock, as the photo states it.
            return formatMoment(values.taken->date, values.taken->time, m_locale);
        }
        }
    } else if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return columnHeader(section);
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder); // a first click on a header sorts up

    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled; // between rows
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (index.column() == NewNameColumn && m_namesEditable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != NewNameColumn || role != Qt::EditRole ||
        !m_namesEditable)
        return false;
    setEditedName(index.row(), value.toString());
    return true;
}

QString FileListModel::columnHeader(int column)
{
    switch (column) {
    case OriginalNameColumn:
        return translateText(u"Original Name"_s);
    case NewNameColumn:
        return translateText(u"New Name (preview)"_s);
    case FolderColumn:
        return translateText(u"Folder"_s);
    case SizeColumn:
        return translateText(u"Size"_s);
    case StatusColumn:
        return translateText(u"Status"_s);
    case ModifiedColumn:
        return translateText(u"Modified"_s);
    case CreatedColumn:
        return translateText(u"Created"_s);
    case TakenColumn:
        return translateText(u"Date Taken"_s);
    }
    return QString();
}

QString FileListModel::formatSize(qint64 size, const QLocale &locale)
{
    if (size < 0)
        return QString(); // not read, or no file at the row's path
    // Powers of 1000 with their SI names, one decimal, as file managers show them.
    return locale.formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString FileListModel::formatExactSize(qint64 size, const QLocale &locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (size < 0)
        return QString();
    // The locale's word for bytes, as it follows a number of bytes below a kilobyte.
    const QString noBytes = locale.formattedDataSize(0);
    const QString unit = noBytes.mid(locale.toString(0).size()).trimmed();
    return grouped.toString(size) + u' ' + unit;
}

QString FileListModel::formatMoment(const QDate &date, const QTime &time, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, QLocale::ShortFormat) + u' ' +
           locale.toString(time.isValid() ? time : QTime(0, 0), QLocale::ShortFormat);
}
