#include "filelist/sortorder.h"

#include "engine/filemetadata.h"
#include "engine/parallel.h"
#include "filelist/naturalorder.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView keyWords[SortKeyCount] = {u"name",    u"ext",   u"size",  u"modified",
                                                u"created", u"taken", u"track", u"folder"};

// A value an item lacks: it sorts after every value, whichever the direction.
constexpr qint64 Missing = std::numeric_limits<qint64>::min();

// Each item's values, compared one after the other: parts per item.
struct SortValues
{
    SortValues(qsizetype count, int parts)
        : parts(parts)
        , values(size_t(count) * size_t(parts), Missing)
    {}
    qint64 &at(qsizetype item, int part)
    {
        return values[size_t(item) * size_t(parts) + size_t(part)];
    }

    int parts;
    std::vector<qint64> values;
};

// Runs read(begin, end) over parts of [0, count). Reading a file's tags costs far more
// than starting a thread, so short lists are split too.
template <typename Read>
void readInParts(qsizetype count, bool slowReads, Read read)
{
    const int parts =
        slowReads ? int(std::min<qsizetype>(parallelParts(), count)) : partsFor(count);
    runInParts(count, parts, [&](int, qsizetype begin, qsizetype end) { read(begin, end); });
}

qint64 timeValue(FileTime time)
{
    // The epoch is what a time that cannot be read gives.
    return time == FileTime{} ? Missing : time.time_since_epoch().count();
}

// A taken time as a moment on the local clock, in milliseconds counted as if that clock
// were UTC: a known offset makes it exact, so that photos from cameras set to other zones
// line up, as {exif:taken} writes them.
qint64 takenValue(const TakenTime &taken)
{
    if (!taken.date.isValid())
        return Missing;
    const qint64 clockMs =
        QDateTime(taken.date, taken.time.isValid() ? taken.time : QTime(0, 0), QTimeZone::utc())
            .toMSecsSinceEpoch();
    if (!taken.utcOffsetSeconds)
        return clockMs;
    const LocalMoment local =
        localMomentFromUtc(fileTimeFromUnixMs(clockMs - qint64(*taken.utcOffsetSeconds) * 1000));
    return QDateTime(local.date, local.time, QTimeZone::utc()).toMSecsSinceEpoch();
}

// The number a track or disc text starts with ("7", "7/12"), or Missing.
qint64 leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && digits < 9 && trimmed.at(digits).isDigit() &&
           trimmed.at(digits).unicode() < 0x80)
        ++digits;
    return digits == 0 ? Missing : trimmed.left(digits).toLongLong();
}

// The rank of each text in natural order; texts the collator takes as equal share one
// when merging, else each distinct text has its own (in the order it first appears).
// Empty texts get Missing when emptyIsMissing.
QList<qint64> textRanks(const QList<QStringView> &texts, bool merge, bool emptyIsMissing)
{
    QHash<QStringView, qsizetype> indexes;
    QList<QStringView> distinct;
    QList<qsizetype> indexOf(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto found = indexes.constFind(texts.at(i));
        if (found == indexes.cend()) {
            found = indexes.insert(texts.at(i), distinct.size());
            distinct.append(texts.at(i));
        }
        indexOf[i] = *found;
    }
    const QCollator collator = naturalCollator();
    QList<qsizetype> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(distinct.at(a), distinct.at(b)) < 0;
    });
    QList<qint64> rankOf(distinct.size());
    qint64 rank = 0;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (k > 0 && (!merge || collator.compare(distinct.at(order.at(k - 1)),
                                                 distinct.at(order.at(k))) != 0))
            ++rank;
        rankOf[order.at(k)] = rank;
    }
    QList<qint64> ranks(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        ranks[i] = emptyIsMissing && texts.at(i).isEmpty() ? Missing : rankOf.at(indexOf.at(i));
    return ranks;
}

void fillNameRanks(const RenameItems &items, SortValues &values)
{
    // Most names differ: the fast natural order sorts them, and the collator tells which
    // neighbours are alike, so that they keep their order when reversed.
    const QCollator collator = naturalCollator();
    const QList<qsizetype> order = naturalNameOrder(items, collator);
    qint64 rank = 0;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (k > 0 && collator.compare(items.at(order.at(k - 1)).fileName,
                                      items.at(order.at(k)).fileName) != 0)
            ++rank;
        values.at(order.at(k), 0) = rank;
    }
}

void fillTextRanks(const RenameItems &items, SortValues &values, bool folders)
{
    QList<QStringView> texts;
    texts.reserve(items.size());
    for (const RenameItem &item : items)
        texts.append(folders ? QStringView(item.folder) : item.ext());
    // Two spellings of one folder name two folders; .JPG and .jpg are one kind of file.
    const QList<qint64> ranks = textRanks(texts, !folders, false);
    for (qsizetype i = 0; i < items.size(); ++i)
        values.at(i, 0) = ranks.at(i);
}

void fillTaken(const RenameItems &items, SortValues &values)
{
    MetadataRequest request;
    request.add(MetadataField::Taken);
    readInParts(items.size(), true, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const FileMetadata read = readFileMetadata(items.at(i).originalPath(), request);
            if (read.taken && read.taken->date.isValid()) {
                values.at(i, 0) = takenValue(*read.taken);
                values.at(i, 1) = 0;
            } else {
                values.at(i, 1) = timeValue(itemFacts(items.at(i)).modifiedUtc);
            }
        }
    });
}

void fillTrack(const RenameItems &items, SortValues &values)
{
    MetadataRequest request;
    request.add(MetadataField::Album);
    request.add(MetadataField::Disc);
    request.add(MetadataField::Track);
    std::vector<QString> albums(size_t(items.size()));
    readInParts(items.size(), true, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const FileMetadata read = readFileMetadata(items.at(i).originalPath(), request);
            albums[size_t(i)] = read.text(MetadataField::Album).trimmed();
            values.at(i, 1) = leadingNumber(read.text(MetadataField::Disc));
            values.at(i, 2) = leadingNumber(read.text(MetadataField::Track));
        }
    });
    QList<QStringView> texts;
    texts.reserve(items.size());
    for (const QString &album : albums)
        texts.append(album);
    const QList<qint64> ranks = textRanks(texts, true, true);
    for (qsizetype i = 0; i < items.size(); ++i)
        values.at(i, 0) = ranks.at(i);
}

template <typename Take>
void fillFromFacts(const RenameItems &items, SortValues &values, Take take)
{
    readInParts(items.size(), false, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            values.at(i, 0) = take(itemFacts(items.at(i)));
    });
}

} // namespace

QString sortKeyWord(SortKey key)
{
    return keyWords[int(key)].toString();
}

std::optional<SortKey> sortKeyFromWord(QStringView word)
{
    for (int key = 0; key < SortKeyCount; ++key) {
        if (keyWords[key] == word)
            return SortKey(key);
    }
    return std::nullopt;
}

QStringList sortKeyWords()
{
    QStringList words;
    for (QStringView word : keyWords)
        words.append(word.toString());
    return words;
}

QList<qsizetype> sortOrder(const RenameItems &items, SortKey key, bool reverse)
{
    const qsizetype count = items.size();
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (count < 2)
        return order;
    SortValues values(count, key == SortKey::Track ? 3 : key == SortKey::Taken ? 2 : 1);
    switch (key) {
    case SortKey::Name:
        fillNameRanks(items, values);
        break;
    case SortKey::Extension:
    case SortKey::Folder:
        fillTextRanks(items, values, key == SortKey::Folder);
        break;
    case SortKey::Size:
        fillFromFacts(items, values,
                      [](const FileFacts &facts) { return facts.size < 0 ? Missing : facts.size; });
        break;
    case SortKey::Modified:
        fillFromFacts(items, values,
                      [](const FileFacts &facts) { return timeValue(facts.modifiedUtc); });
        break;
    case SortKey::Created:
        fillFromFacts(items, values,
                      [](const FileFacts &facts) { return timeValue(facts.createdUtc); });
        break;
    case SortKey::Taken:
        fillTaken(items, values);
        break;
    case SortKey::Track:
        fillTrack(items, values);
        break;
    }

    const int parts = values.parts;
    if (parts == 1) {
        // One number per item, and the position as the last word: a plain sort of pairs
        // lying side by side gives the stable order, far faster than a stable sort of
        // positions that look their values up all over memory.
        struct Pair
        {
            qint64 value;
            qsizetype position;
        };
        std::vector<Pair> pairs(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            const qint64 value = values.values[size_t(i)];
            // ~value turns the order round without overflow; Missing goes last either way.
            pairs[size_t(i)] = {value == Missing ? std::numeric_limits<qint64>::max()
                                : reverse        ? ~value
                                                 : value,
                                i};
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return a.value != b.value ? a.value < b.value : a.position < b.position;
        });
        for (qsizetype k = 0; k < count; ++k)
            order[k] = pairs[size_t(k)].position;
        return order;
    }
    const qint64 *data = values.values.data();
    const auto before = [&](qsizetype a, qsizetype b) {
        const qint64 *valuesA = data + a * parts;
        const qint64 *valuesB = data + b * parts;
        for (int part = 0; part < parts; ++part) {
            const qint64 x = valuesA[part];
            const qint64 y = valuesB[part];
            if (x == y)
                continue;
            if (x == Missing || y == Missing)
                return y == Missing;
            return reverse ? y < x : x < y;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

void sortItems(RenameItems &items, SortKey key, bool reverse)
{
    reorderItems(items, sortOrder(items, key, reverse));
}
