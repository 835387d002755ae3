#pragma once

#include "engine/renameitem.h"

#include <QHash>
#include <QString>

// A table of exact new names, read from CSV or TSV text: each row holds a file's
// current name or path and the whole new name it gets (extension included). The
// pattern and the other options do not touch a name the table gives, since a table is
// a list of names as they are to be.
//
// The text: a tab separates the fields when the first line holds a tab outside quotes,
// else a comma; fields may be quoted as in RFC 4180 ("" for a quote, separators and
// line ends inside quotes); lines end in CR LF, LF or CR; a leading byte-order mark,
// blank lines (and lines of empty fields only) and a first line "old,new" (in any case)
// are passed over; columns after the second are ignored. A key that holds a folder
// separator is a path, relative to baseFolder when not absolute; any other key is a
// file name.
class NameTable
{
public:
    NameTable() = default;
    // Throws TessalyError naming the line: a row with fewer than two columns, an empty
    // current or new name, a key listed twice, a quote never closed.
    static NameTable parse(const QString &text, const QString &baseFolder);

    // How many names the table holds.
    qsizetype size() const { return m_byPath.size() + m_byName.size(); }
    // The new name of the item: by its full path, else by its file name; null when the
    // table holds neither.
    const QString *find(const RenameItem &item) const;
    // The name the item gets with the table: the table's, else its own.
    const QString &newNameFor(const RenameItem &item) const
    {
        const QString *name = find(item);
        return name ? *name : item.fileName;
    }

private:
    QHash<QString, QString> m_byPath; // pathKey of the clean absolute path -> new name
    QHash<QString, QString> m_byName; // file name -> new name
};

// Gives every item the table's new name, and the items the table does not name their
// own name (so that they stay as they are). Items whose new name stays are not written
// to.
void applyNameTable(RenameItems &items, const NameTable &table);
