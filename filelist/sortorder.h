#pragma once

#include "engine/renameitem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the list can be put in order by. Texts compare as naturalCollator() compares
// them (IMG_2 before IMG_10, without regard to case).
enum class SortKey {
    Name,      // the file name
    Extension, // the last extension
    Size,
    Modified,
    Created,
    Taken,  // when a photo was taken ({exif:taken}); files without it by modified
    Track,  // audio album, then disc, then track number
    Folder, // the folder the file is in
};
inline constexpr int SortKeyCount = int(SortKey::Folder) + 1;

// The word for key that tessaly-cli takes ("name", "ext", "size", "modified", "created",
// "taken", "track", "folder"), and the key of a word (exact, lower case).
QString sortKeyWord(SortKey key);
std::optional<SortKey> sortKeyFromWord(QStringView word);
QStringList sortKeyWords();

// The order of items by key: order[k] is the position of the item that goes to position
// k. Stable: items alike in key keep the order they have, also when reversed, so that a
// sort by folder after one by date keeps the dates in order within each folder. Items
// without a value (a size or time that cannot be read, a photo without a taken time, a
// song without album, disc or track) come after those with one, in both directions;
// those without a taken time follow in order of their modification time.
// Sizes and times are taken from the items where they are stored and read otherwise;
// tags are read through readFileMetadata, several files at a time, and only for the
// keys that need them.
QList<qsizetype> sortOrder(const RenameItems &items, SortKey key, bool reverse = false);
// Puts items in that order.
void sortItems(RenameItems &items, SortKey key, bool reverse = false);
