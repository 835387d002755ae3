#include "engine/nametable.h"

#include "engine/tessalyerror.h"
#include "translation/translation.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One row of the text and the line it begins on (counted from 1).
struct TableRecord
{
    QStringList fields;
    int line = 0;
};

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The separator of the text: a tab when its first line that is not blank holds one
// outside quotes, else a comma.
QChar detectSeparator(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && isLineEnd(text.at(pos)))
        ++pos;
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c == u'"')
            quoted = !quoted; // "" inside quotes turns it twice
        else if (!quoted && c == u'\t')
            return u'\t';
        else if (!quoted && isLineEnd(c))
            break;
    }
    return u',';
}

// The records of the text, RFC 4180 quoting, whatever ends its lines.
QList<TableRecord> splitRecords(QStringView text, QChar separator)
{
    QList<TableRecord> records;
    qsizetype pos = 0;
    int line = 1;
    // Steps over the line end at pos, if any: CR LF, LF or CR.
    const auto skipLineEnd = [&] {
        if (pos < text.size() && text.at(pos) == u'\r')
            ++pos;
        else if (pos < text.size() && text.at(pos) == u'\n')
            ++pos;
        else
            return false;
        if (pos < text.size() && text.at(pos - 1) == u'\r' && text.at(pos) == u'\n')
            ++pos;
        ++line;
        return true;
    };
    while (pos < text.size()) {
        TableRecord record;
        record.line = line;
        for (;;) {
            QString field;
            if (pos < text.size() && text.at(pos) == u'"') {
                const int opened = line;
                ++pos;
                for (;;) {
                    if (pos >= text.size()) {
                        throw TessalyError(
                            translateText(
                                u"The quote opened on line %1 of the name table is never closed."_s)
                                .arg(opened));
                    }
                    const QChar c = text.at(pos);
                    if (c == u'"') {
                        if (pos + 1 < text.size() && text.at(pos + 1) == u'"') {
                            field += u'"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (isLineEnd(c)) {
                        const qsizetype from = pos;
                        skipLineEnd();
                        field += text.mid(from, pos - from);
                        continue;
                    }
                    field += c;
                    ++pos;
                }
            }
            // Unquoted text, or what follows a closing quote, is taken as it stands.
            while (pos < text.size() && text.at(pos) != separator && !isLineEnd(text.at(pos)))
                field += text.at(pos++);
            record.fields.append(field);
            if (pos < text.size() && text.at(pos) == separator) {
                ++pos;
                continue;
            }
            skipLineEnd();
            break;
        }
        records.append(std::move(record));
    }
    return records;
}

bool isBlank(const TableRecord &record)
{
    return std::all_of(record.fields.cbegin(), record.fields.cend(),
                       [](const QString &field) { return field.isEmpty(); });
}

bool isHeader(const TableRecord &record)
{
    return record.fields.size() >= 2 &&
           record.fields.at(0).trimmed().compare(u"old"_s, Qt::CaseInsensitive) == 0 &&
           record.fields.at(1).trimmed().compare(u"new"_s, Qt::CaseInsensitive) == 0;
}

bool holdsSeparator(const QString &key)
{
    return std::any_of(key.cbegin(), key.cend(), isPathSeparator);
}

} // namespace

NameTable NameTable::parse(const QString &text, const QString &baseFolder)
{
    QStringView rest(text);
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    const QList<TableRecord> records = splitRecords(rest, detectSeparator(rest));

    NameTable table;
    // The line each key was first listed on, to name both when it comes again.
    QHash<QString, int> pathLines;
    QHash<QString, int> nameLines;
    bool first = true;
    for (const TableRecord &record : records) {
        if (isBlank(record))
            continue;
        if (std::exchange(first, false) && isHeader(record))
            continue;
        if (record.fields.size() < 2) {
            throw TessalyError(
                translateText(u"Line %1 of the name table has fewer than two columns."_s)
                    .arg(record.line));
        }
        const QString &key = record.fields.at(0);
        const QString &newName = record.fields.at(1);
        if (key.isEmpty()) {
            throw TessalyError(translateText(u"Line %1 of the name table has no current name."_s)
                                   .arg(record.line));
        }
        if (newName.isEmpty()) {
            throw TessalyError(
                translateText(u"Line %1 of the name table has no new name."_s).arg(record.line));
        }
        const bool isPath = holdsSeparator(key);
        // A path as the list holds it: absolute and clean, compared as the system does.
        const QString path =
            isPath ? QDir::cleanPath(QDir(baseFolder).absoluteFilePath(key)) : QString();
        const QString lookup = isPath ? pathKey(path) : key;
        QHash<QString, int> &lines = isPath ? pathLines : nameLines;
        if (const auto earlier = lines.constFind(lookup); earlier != lines.cend()) {
            throw TessalyError(translateText(u"\"%1\" is listed twice, on lines %2 and %3."_s)
                                   .arg(isPath ? QDir::toNativeSeparators(path) : key)
                                   .arg(earlier.value())
                                   .arg(record.line));
        }
        lines.insert(lookup, record.line);
        (isPath ? table.m_byPath : table.m_byName).insert(lookup, newName);
    }
    return table;
}

const QString *NameTable::find(const RenameItem &item) const
{
    if (!m_byPath.isEmpty()) {
        if (const auto byPath = m_byPath.constFind(pathKey(item.originalPath()));
            byPath != m_byPath.cend())
            return &byPath.value();
    }
    const auto byName = m_byName.constFind(item.fileName);
    return byName != m_byName.cend() ? &byName.value() : nullptr;
}

void applyNameTable(RenameItems &items, const NameTable &table)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const RenameItem &item = items.at(i);
        const QString &name = table.newNameFor(item);
        if (item.newName != name)
            items[i].newName = name;
    }
}
