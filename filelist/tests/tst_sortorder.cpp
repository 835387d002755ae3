#include "engine/parallel.h"
#include "filelist/filelistmodel.h"
#include "filelist/sortorder.h"
#include "metadata/metadatareaders.h"
#include "metadata/samplefiles.h"
#include "testsupport/testdir.h"

#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Hour = 3600 * 1000;

// Five files whose values tie and lack in chosen ways (a time of 0 cannot be read):
//   row  path              size  modified  created
//   0    /b/IMG_10.jpg     300   2         1
//   1    /a/img_2.JPG      100   4         3
//   2    /b/IMG_2.png      100   1         3
//   3    /a/notes          -1    -         -
//   4    /a/IMG_10.jpg     300   3         2
RenameItems fixture()
{
    struct Row
    {
        QString path;
        qint64 size;
        qint64 modified;
        qint64 created;
    };
    const Row rows[] = {
        {u"/b/IMG_10.jpg"_s, 300, 2, 1}, {u"/a/img_2.JPG"_s, 100, 4, 3},
        {u"/b/IMG_2.png"_s, 100, 1, 3},  {u"/a/notes"_s, -1, 0, 0},
        {u"/a/IMG_10.jpg"_s, 300, 3, 2},
    };
    RenameItems items;
    for (const Row &row : rows) {
        RenameItem item = makeRenameItem(row.path);
        setItemFacts(item, FileFacts{row.size, fileTimeFromUnixMs(row.created * Hour),
                                     fileTimeFromUnixMs(row.modified * Hour)});
        items.append(item);
    }
    return items;
}

// Sorts by each of keys in turn ("-size" reverses) and gives the rows' new order, as
// fixture rows or file names.
QString sortedBy(RenameItems items, const QString &keys, bool asNames)
{
    for (QString word : keys.split(u' ')) {
        const bool reverse = word.startsWith(u'-');
        if (reverse)
            word.remove(0, 1);
        const std::optional<SortKey> key = sortKeyFromWord(word);
        if (!key)
            return u"unknown key "_s + word;
        sortItems(items, *key, reverse);
    }
    const RenameItems original = fixture();
    QStringList order;
    for (const RenameItem &item : items) {
        if (asNames) {
            order.append(item.fileName);
            continue;
        }
        for (qsizetype row = 0; row < original.size(); ++row) {
            if (original.at(row).originalPath() == item.originalPath())
                order.append(QString::number(row));
        }
    }
    return order.join(u' ');
}

} // namespace

class TestSortOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void byStoredFacts_data();
    void byStoredFacts();
    void byTags_data();
    void byTags();
    void listColumns();

private:
    TestDir m_dir;
};

void TestSortOrder::initTestCase()
{
    // Split even five items, so that the parts meet as they do on long lists.
    setParallelPartsForTests(3, 2);
    qputenv("TZ", "UTC");
    tzset();
    installMetadataReader();

    // Photos: two taken at one moment, one whose camera clock was two hours ahead of UTC
    // (11:00 there is 09:00 here, before a.jpg), and two files without a taken time,
    // one of them no photo at all, which go last by modified.
    const auto photo = [&](const QString &name, const QString &taken, const QString &offset) {
        SampleTags tags;
        if (!taken.isEmpty())
            tags.append({u"Exif.Photo.DateTimeOriginal"_s, taken});
        if (!offset.isEmpty())
            tags.append({u"Exif.Photo.OffsetTimeOriginal"_s, offset});
        QVERIFY(writeSampleJpeg(m_dir.filePath(u"photos/"_s + name), QSize(32, 24), tags));
    };
    QDir().mkpath(m_dir.filePath(u"photos"_s));
    photo(u"a.jpg"_s, u"2021:05:01 10:00:00"_s, QString());
    photo(u"b.jpg"_s, u"2020:01:01 08:00:00"_s, QString());
    photo(u"c.jpg"_s, QString(), QString());
    m_dir.file(u"photos/d.txt"_s, "not a photo", QDateTime(QDate(2018, 6, 1), QTime(12, 0)));
    photo(u"e.jpg"_s, u"2021:05:01 11:00:00"_s, u"+02:00"_s);
    photo(u"f.jpg"_s, u"2021:05:01 10:00:00"_s, QString());
    QFile c(m_dir.filePath(u"photos/c.jpg"_s));
    QVERIFY(c.open(QIODevice::ReadWrite));
    QVERIFY(c.setFileTime(QDateTime(QDate(2019, 1, 1), QTime(12, 0)),
                          QFileDevice::FileModificationTime));

    // Songs: albums compared without regard to case, discs and tracks as numbers, a song
    // without a disc after those with one in its album, one without an album last.
    const auto song = [&](const QString &name, const SampleTags &tags) {
        const QString path = m_dir.filePath(u"songs/"_s + name);
        QVERIFY(writeSilentMp3(path, 1));
        QVERIFY(writeAudioTags(path, tags));
    };
    QDir().mkpath(m_dir.filePath(u"songs"_s));
    song(u"s1.mp3"_s,
         {{u"ALBUM"_s, u"Blue"_s}, {u"DISCNUMBER"_s, u"1"_s}, {u"TRACKNUMBER"_s, u"10"_s}});
    song(u"s2.mp3"_s,
         {{u"ALBUM"_s, u"Blue"_s}, {u"DISCNUMBER"_s, u"1/2"_s}, {u"TRACKNUMBER"_s, u"2/12"_s}});
    song(u"s3.mp3"_s, {{u"ALBUM"_s, u"Abbey"_s}, {u"TRACKNUMBER"_s, u"5"_s}});
    song(u"s4.mp3"_s,
         {{u"ALBUM"_s, u"Abbey"_s}, {u"DISCNUMBER"_s, u"1"_s}, {u"TRACKNUMBER"_s, u"7"_s}});
    song(u"s5.mp3"_s, {{u"TRACKNUMBER"_s, u"1"_s}});
    song(u"s6.mp3"_s,
         {{u"ALBUM"_s, u"blue"_s}, {u"DISCNUMBER"_s, u"2"_s}, {u"TRACKNUMBER"_s, u"1"_s}});
}

void TestSortOrder::cleanupTestCase()
{
    setParallelPartsForTests(0);
}

void TestSortOrder::byStoredFacts_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // Alike names (IMG_10.jpg twice) keep their order, up and down.
    QTest::newRow("name-natural") << u"name"_s << u"1 2 0 4 3"_s;
    QTest::newRow("name-reversed") << u"-name"_s << u"3 0 4 2 1"_s;
    // No extension sorts first; .JPG and .jpg are one extension.
    QTest::newRow("ext") << u"ext"_s << u"3 0 1 4 2"_s;
    QTest::newRow("ext-reversed") << u"-ext"_s << u"2 0 1 4 3"_s;
    // A size that cannot be read goes last both ways.
    QTest::newRow("size") << u"size"_s << u"1 2 0 4 3"_s;
    QTest::newRow("size-reversed") << u"-size"_s << u"0 4 1 2 3"_s;
    QTest::newRow("modified") << u"modified"_s << u"2 0 4 1 3"_s;
    QTest::newRow("modified-reversed") << u"-modified"_s << u"1 4 0 2 3"_s;
    QTest::newRow("created-tie") << u"created"_s << u"0 4 1 2 3"_s;
    QTest::newRow("created-reversed-tie") << u"-created"_s << u"1 2 4 0 3"_s;
    QTest::newRow("folder") << u"folder"_s << u"1 3 4 0 2"_s;
    QTest::newRow("folder-reversed") << u"-folder"_s << u"0 2 1 3 4"_s;
    // Stable: each folder keeps the order of the sort before.
    QTest::newRow("modified-then-folder") << u"modified folder"_s << u"4 1 3 2 0"_s;
    QTest::newRow("size-down-then-ext") << u"-size ext"_s << u"3 0 4 1 2"_s;
}

void TestSortOrder::byStoredFacts()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QCOMPARE(sortedBy(fixture(), keys, false), expected);
}

void TestSortOrder::byTags_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // The files without a taken time go last, by the modified time read from the disk.
    QTest::newRow("taken") << u"photos"_s << u"taken"_s << u"b.jpg e.jpg a.jpg f.jpg d.txt c.jpg"_s;
    QTest::newRow("taken-reversed")
        << u"photos"_s << u"-taken"_s << u"a.jpg f.jpg e.jpg b.jpg c.jpg d.txt"_s;
    QTest::newRow("track") << u"songs"_s << u"track"_s
                           << u"s4.mp3 s3.mp3 s2.mp3 s1.mp3 s6.mp3 s5.mp3"_s;
    QTest::newRow("track-reversed")
        << u"songs"_s << u"-track"_s << u"s6.mp3 s1.mp3 s2.mp3 s4.mp3 s3.mp3 s5.mp3"_s;
    // Untagged files are all alike in track: their order stays.
    QTest::newRow("track-of-photos")
        << u"photos"_s << u"track"_s << u"a.jpg b.jpg c.jpg d.txt e.jpg f.jpg"_s;
}

void TestSortOrder::byTags()
{
    QFETCH(QString, folder);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    RenameItems items;
    const QString path = m_dir.filePath(folder);
    const QStringList names = QDir(path).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names)
        items.append(makeRenameItem(path + u'/' + name)); // facts not read yet
    QCOMPARE(sortedBy(items, keys, true), expected);
}

// The list's optional columns and its sort by a column's key: the camera's clock as the
// photo states it, empty where there is none.
void TestSortOrder::listColumns()
{
    FileListModel model;
    const QString photos = m_dir.filePath(u"photos"_s);
    QCOMPARE(model.addFolderFiles(photos, false), 6);
    model.sort(FileListModel::OriginalNameColumn); // a.jpg and f.jpg tie in taken time
    model.sort(FileListModel::TakenColumn, Qt::DescendingOrder);
    const auto cell = [&](const QString &name, int column) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.items().at(row).fileName == name)
                return model.index(row, column).data().toString();
        }
        return u"not listed"_s;
    };
    QCOMPARE(model.items().front().fileName, u"a.jpg"_s);
    QCOMPARE(model.items().back().fileName, u"d.txt"_s);
    QCOMPARE(cell(u"e.jpg"_s, FileListModel::TakenColumn),
             FileListModel::formatMoment(QDate(2021, 5, 1), QTime(11, 0)));
    QCOMPARE(cell(u"c.jpg"_s, FileListModel::TakenColumn), QString());
    QCOMPARE(cell(u"d.txt"_s, FileListModel::ModifiedColumn),
             FileListModel::formatMoment(QDate(2018, 6, 1), QTime(12, 0)));
    QCOMPARE(FileListModel::keyOfColumn(FileListModel::NewNameColumn), std::nullopt);
}

QTEST_GUILESS_MAIN(TestSortOrder)
#include "tst_sortorder.moc"
