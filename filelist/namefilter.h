#pragma once

#include "engine/renameitem.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <string>

// What the list's filter box holds, as a test of file names. Letter case is ignored. A
// text without "*" or "?" is looked for anywhere in the name ("jpg" passes
// "IMG_1.JPG.bak"); with either it is a mask the whole name must fit, "*" standing for
// any run of characters and "?" for any one ("*.jpg" passes "a.JPG" but not
// "a.jpg.bak"). An empty text passes every name.
class NameFilter
{
public:
    NameFilter() = default;
    explicit NameFilter(const QString &text);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool isMask() const { return m_mask; }
    bool matches(QStringView name) const;

private:
    bool fitsMask(QStringView name) const;

    QString m_text;
    std::u32string m_foldedMask; // the mask's characters case-folded, one per code point
    bool m_mask = false;
};

// The indexes of the items whose file names pass filter, in ascending order; one pass
// over the names, split over the machine's cores for a long list.
QList<int> matchingItems(const RenameItems &items, const NameFilter &filter);
