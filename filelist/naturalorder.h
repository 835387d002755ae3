#pragma once

#include "engine/renameitem.h"

#include <QCollator>

// The order people expect of file names: letters as the user's language sorts them,
// and runs of digits by their value (IMG_2 before IMG_10). Under the C locale, which
// knows no language, English rules stand in.
QCollator naturalCollator();

// Sorts items by folder, then by file name, both in natural order; stable, so that
// names the collator takes as equal keep their order. Folders the collator takes as
// equal stay apart, in the order they first appear.
void sortNaturally(RenameItems &items);
// The same by the collator given (naturalCollator() or one for another language).
void sortNaturally(RenameItems &items, const QCollator &collator);

// The order of items by file name alone, in natural order, stable: order[k] is the
// position of the item that goes to position k.
QList<qsizetype> naturalNameOrder(const RenameItems &items, const QCollator &collator);
// Puts items in order (as above); an order of another length changes nothing.
void reorderItems(RenameItems &items, const QList<qsizetype> &order);
