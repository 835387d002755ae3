#include "engine/filenamecodec.h"
#include "engine/parallel.h"
#include "filelist/filelistmodel.h"
#include "testsupport/testdir.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestFileListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowTheItems();
    void folderSizesReadWhenShown();
    void sizeTexts_data();
    void sizeTexts();
    void addsEachFileOnce();
    void removeRows_data();
    void removeRows();
    void updateItemsKeepsTheIndex();
    void indexFollowsMovedRows();
    void namesThatAreNotUtf8();
    void invisibleCharactersShown();
    void filterMatches_data();
    void filterMatches();
    void filteredRowsAreTheBatch();
    void editsFollowTheirFiles_data();
    void editsFollowTheirFiles();
};

void TestFileListModel::rowsShowTheItems()
{
    TestDir dir;
    const QString big = dir.file(u"Big File.tar.gz"_s, QByteArray(1234567, 'x'));
    const QString hidden = dir.file(u".gitignore"_s);
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.addFiles({big, hidden}), 2);

    const auto text = [&](int row, int column) {
        return model.index(row, column).data().toString();
    };
    QCOMPARE(text(0, 0), u"Big File.tar.gz"_s);
    QCOMPARE(text(0, 1), QString());
    QCOMPARE(text(0, 2), dir.path() + u'/');
    QCOMPARE(text(1, 0), u".gitignore"_s);
    QCOMPARE(model.items().at(1).originalName(), QString());
    QCOMPARE(model.items().at(1).ext(), u".gitignore"_s);
    QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    // The list shows the size with a unit; the tip gives every byte.
    QCOMPARE(text(0, 3), FileListModel::formatSize(1234567));
    QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(),
             FileListModel::formatExactSize(1234567));

    model.updateNewNames([](RenameItems &items) { items[0].newName = u"new.gz"_s; });
    QCOMPARE(text(0, 1), u"new.gz"_s);

    // Options that give no names: no row keeps a name, each tells why, until new names.
    model.showPreviewFailure(u"missing closing parenthesis"_s);
    QCOMPARE(text(0, 1), QString());
    QCOMPARE(model.items().at(0).newName, QString());
    QCOMPARE(text(1, 4), u"Error"_s);
    QCOMPARE(model.index(1, 4).data(Qt::ToolTipRole).toString(), u"missing closing parenthesis"_s);
    QCOMPARE(model.index(0, 1).data(FileListModel::PlanStatusRole).toInt(),
             int(PlanStatus::NoPreview));
    model.updateNewNames([](RenameItems &items) { items[1].newName = u"x"_s; });
    QCOMPARE(text(1, 4), QString());
    QVERIFY(model.previewFailure().isEmpty());
}

// A folder's files are listed without their sizes; the column and the sort read them.
void TestFileListModel::folderSizesReadWhenShown()
{
    TestDir dir;
    dir.file(u"sizes/a.txt"_s, "333");
    dir.file(u"sizes/b.txt"_s, "1");
    dir.file(u"sizes/c.txt"_s, "22");
    FileListModel model;
    QCOMPARE(model.addFolderFiles(dir.filePath(u"sizes"_s), false), 3);
    model.sort(FileListModel::SizeColumn);
    QStringList shown;
    for (int row = 0; row < model.count(); ++row) {
        shown.append(model.index(row, FileListModel::OriginalNameColumn).data().toString() + u' ' +
                     model.index(row, FileListModel::SizeColumn).data().toString());
    }
    QCOMPARE(shown, (QStringList{u"b.txt "_s + FileListModel::formatSize(1),
                                 u"c.txt "_s + FileListModel::formatSize(2),
                                 u"a.txt "_s + FileListModel::formatSize(3)}));
}

void TestFileListModel::sizeTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("exact");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("megabytes") << english << qint64(1234567) << u"1.2 MB"_s << u"1,234,567 bytes"_s;
    QTest::newRow("below-a-kilobyte") << english << qint64(999) << u"999 bytes"_s << u"999 bytes"_s;
    QTest::newRow("empty") << english << qint64(0) << u"0 bytes"_s << u"0 bytes"_s;
    QTest::newRow("powers-of-1000")
        << english << qint64(4'200'000) << u"4.2 MB"_s << u"4,200,000 bytes"_s;
    QTest::newRow("gigabytes") << english << qint64(5'368'709'120) << u"5.4 GB"_s
                               << u"5,368,709,120 bytes"_s;
    QTest::newRow("unreadable") << english << qint64(-1) << QString() << QString();
    QTest::newRow("german") << german << qint64(1234567) << u"1,2 MB"_s << u"1.234.567 Bytes"_s;
    // The C locale leaves out group separators unless asked; exact sizes still group.
    QTest::newRow("c-locale") << QLocale::c() << qint64(1234567) << u"1.2 MB"_s
                              << u"1,234,567 bytes"_s;
}

void TestFileListModel::sizeTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, size);
    QFETCH(QString, shown);
    QFETCH(QString, exact);
    QCOMPARE(FileListModel::formatSize(size, locale), shown);
    QCOMPARE(FileListModel::formatExactSize(size, locale), exact);
}

void TestFileListModel::addsEachFileOnce()
{
    TestDir dir;
    const QString a = dir.file(u"photo.jpg"_s);
    const QString upper = dir.file(u"photo.JPG"_s);
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // One insertion for the whole command, duplicates inside it included.
    QCOMPARE(model.addFiles({a, a, dir.path(), dir.filePath(u"gone"_s), QString(), upper}), 2);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.count(), 2);
    QVERIFY(model.isListed(a));
    QVERIFY(model.isListed(upper)); // two files on Linux, one name on Windows
    QVERIFY(!model.addFile(a));
    QCOMPARE(inserted.size(), 1);
}

void TestFileListModel::removeRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("remove");

    QTest::newRow("one-row") << 3 << QList<int>{1};
    QTest::newRow("runs-out-of-order") << 6 << QList<int>{5, 0, 1, 3, 1};
    QTest::newRow("all") << 4 << QList<int>{0, 1, 2, 3};
    QList<int> everyOther;
    for (int row = 0; row < 300; row += 2)
        everyOther.append(row);
    QTest::newRow("many-scattered-runs") << 301 << everyOther;
    QTest::newRow("out-of-range-ignored") << 2 << QList<int>{-1, 7};
}

void TestFileListModel::removeRows()
{
    QFETCH(int, count);
    QFETCH(QList<int>, remove);

    TestDir dir;
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(dir.file(u"f%1"_s.arg(i)));
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addFiles(paths);

    model.removeRowsAt(remove);
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        if (!remove.contains(i))
            expected.append(paths.at(i));
    }
    QStringList actual;
    for (const RenameItem &item : model.items())
        actual.append(item.originalPath());
    QCOMPARE(actual, expected);
    QCOMPARE(model.rowCount(), expected.size());
    for (int i = 0; i < count; ++i)
        QCOMPARE(model.isListed(paths.at(i)), expected.contains(paths.at(i)));
}

void TestFileListModel::updateItemsKeepsTheIndex()
{
    TestDir dir;
    const QString a = dir.file(u"a.txt"_s);
    const QString b = dir.file(u"b.txt"_s);
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addFiles({a, b});

    // A batch that moved a.txt to c.txt and then failed on the next file.
    const QString c = dir.filePath(u"c.txt"_s);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, model.updateItems([&](RenameItems &items) {
        items[0] = makeRenameItem(c);
        throw std::runtime_error("disk full");
    }));
    QVERIFY(model.isListed(c));
    QVERIFY(!model.isListed(a));
    QCOMPARE(model.index(0, 0).data().toString(), u"c.txt"_s);

    // Two items that a batch left on one path: removing one keeps the other listed.
    model.updateItems([&](RenameItems &items) { setItemPath(items[1], c); });
    model.removeRowsAt({0});
    QVERIFY(model.isListed(c));
}

// Rows moved, sorted and removed: every path is found at its row's new place, and
// adding all paths again brings back exactly the removed ones.
void TestFileListModel::indexFollowsMovedRows()
{
    TestDir dir;
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths.append(dir.file((i % 2 ? u"a/f%1"_s : u"b/f%1"_s).arg(i)));
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.addFiles(paths), 40);
    model.moveRowsTo({0, 5, 39}, 20);
    model.sort(FileListModel::OriginalNameColumn, Qt::DescendingOrder);
    model.moveRowsBy({3, 4}, -1);
    QStringList removed;
    for (int row : {0, 7, 8, 30})
        removed.append(model.items().at(row).originalPath());
    model.removeRowsAt({0, 7, 8, 30});
    for (const QString &path : paths)
        QCOMPARE(model.isListed(path), !removed.contains(path));
    QCOMPARE(model.addFiles(paths), 4);
    QCOMPARE(model.count(), 40);
}

// Two Latin-1 names differ only in their byte that is not UTF-8: each is a row of its
// own, shown with a replacement mark, and its item reaches the file again.
void TestFileListModel::namesThatAreNotUtf8()
{
    TestDir dir;
    const QByteArray folder = QFile::encodeName(dir.folder(u"old"_s));
    QList<QByteArray> created;
    const auto removeAll = qScopeGuard([&] {
        for (const QByteArray &path : created)
            ::unlink(path.constData());
    });
    for (const QByteArray &name : {"caf\xE9.txt"_ba, "caf\xE8.txt"_ba}) {
        created.append(folder + '/' + name);
        const int fd = ::open(created.back().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    FileListModel model;
    QCOMPARE(model.addFolderFiles(QFile::decodeName(folder), false), 2);
    QCOMPARE(model.index(0, 0).data().toString(), u"caf\uFFFD.txt"_s);
    QCOMPARE(model.index(1, 0).data().toString(), u"caf\uFFFD.txt"_s);
    QList<QByteArray> reached;
    for (const RenameItem &item : model.items())
        reached.append(encodeFileName(item.originalPath()));
    std::sort(reached.begin(), reached.end());
    std::sort(created.begin(), created.end());
    QCOMPARE(reached, created);
}

// A name that would show as something else ("invoiceexe.pdf") shows what it holds, in
// every column that shows a name, and its tooltip names the characters.
void TestFileListModel::invisibleCharactersShown()
{
    TestDir dir;
    const QString path = dir.file(u"in\u2066v\u2069/invoice\u202Efdp\u200B.exe"_s);
    FileListModel model;
    QCOMPARE(model.addFolderFiles(dir.filePath(u"in\u2066v\u2069"_s), false), 1);
    QCOMPARE(model.index(0, FileListModel::OriginalNameColumn).data().toString(),
             u"invoice\u27E8RLO\u27E9fdp\u27E8ZWSP\u27E9.exe"_s);
    QVERIFY(model.index(0, FileListModel::FolderColumn)
                .data()
                .toString()
                .endsWith(u"/in\u27E8LRI\u27E9v\u27E8PDI\u27E9/"_s));
    QCOMPARE(model.index(0, FileListModel::OriginalNameColumn).data(Qt::ToolTipRole).toString(),
             u"invoice\u27E8RLO\u27E9fdp\u27E8ZWSP\u27E9.exe\nInvisible characters: RLO, ZWSP"_s);
    // The file itself keeps its name.
    QCOMPARE(model.items().at(0).originalPath(), path);
}

QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"

void TestFileListModel::filterMatches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("passes");

    QTest::newRow("empty-passes-all") << QString() << u"x.txt"_s << true;
    QTest::newRow("contains-any-case") << u"jpg"_s << u"IMG_1.JPG.bak"_s << true;
    QTest::newRow("contains-missing") << u"png"_s << u"a.jpg"_s << false;
    QTest::newRow("dot-is-a-dot") << u"a.b"_s << u"axb"_s << false;
    QTest::newRow("contains-non-ascii-case") << u"\u00e4rger"_s << u"\u00c4RGER.txt"_s << true;
    QTest::newRow("mask-whole-name") << u"*.jpg"_s << u"a.jpg.bak"_s << false;
    QTest::newRow("mask-any-case") << u"*.jpg"_s << u"A.JPG"_s << true;
    QTest::newRow("mask-anchored-start") << u"img*"_s << u"my_img.jpg"_s << false;
    QTest::newRow("question-one-character") << u"img_?.jpg"_s << u"IMG_7.jpg"_s << true;
    QTest::newRow("question-not-two") << u"img_?.jpg"_s << u"IMG_10.jpg"_s << false;
    QTest::newRow("question-not-none") << u"img_?.jpg"_s << u"IMG_.jpg"_s << false;
    QTest::newRow("question-takes-surrogate-pair") << u"?.txt"_s << u"\U0001F600.txt"_s << true;
    QTest::newRow("star-goes-back") << u"*a*b*c"_s << u"xaxbxbxc"_s << true;
    QTest::newRow("star-takes-nothing") << u"a*b"_s << u"ab"_s << true;
    QTest::newRow("star-needs-the-rest") << u"a*b"_s << u"abba."_s << false;
    QTest::newRow("stars-only") << u"**"_s << u"x"_s << true;
    // Deseret capital and small long I: a case pair outside the 16-bit range.
    QTest::newRow("mask-case-beyond-16-bit") << u"*\U00010428"_s << u"a\U00010400"_s << true;
    // The byte E9 of a Latin-1 name, kept as the lone surrogate U+DCE9.
    QTest::newRow("name-not-utf8")
        << u"caf?.txt"_s << (u"caf"_s + QChar(0xdce9) + u".txt"_s) << true;
}

void TestFileListModel::filterMatches()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(bool, passes);

    QCOMPARE(NameFilter(filter).matches(name), passes);
    // Long lists are matched in parts: each part keeps its rows in order.
    RenameItems items;
    for (int i = 0; i < 3000; ++i)
        items.append(makeRenameItem(u"/d/"_s + (i % 3 == 1 ? name : u"\u00a7"_s)));
    setParallelPartsForTests(3, 100);
    const auto machineParts = qScopeGuard([] { setParallelPartsForTests(0); });
    QList<int> expected;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 1 ? passes : NameFilter(filter).matches(u"\u00a7"_s))
            expected.append(i);
    }
    QCOMPARE(matchingItems(items, NameFilter(filter)), expected);
}

// With a filter set the rows are the items it passes: new names, plans, moves, sorting
// and removal work on them, hidden items keep their places and names, and every item is
// back in its place once the filter goes.
void TestFileListModel::filteredRowsAreTheBatch()
{
    TestDir dir;
    QStringList paths;
    for (const QString &name : {u"a.jpg"_s, u"b.txt"_s, u"c.JPG"_s, u"d.png"_s, u"e.jpg.bak"_s})
        paths.append(dir.file(name));
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addFiles(paths);
    const auto rows = [&] {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.index(row, 0).data().toString());
        return names;
    };
    const auto items = [&] {
        QStringList names;
        for (const RenameItem &item : model.items())
            names.append(item.fileName +
                         (item.newName.isEmpty() ? QString() : u'>' + item.newName));
        return names;
    };

    model.setFilter(NameFilter(u"jpg"_s));
    QCOMPARE(rows(), (QStringList{u"a.jpg"_s, u"c.JPG"_s, u"e.jpg.bak"_s}));
    model.setFilter(NameFilter(u"*.jpg"_s));
    QCOMPARE(rows(), (QStringList{u"a.jpg"_s, u"c.JPG"_s}));
    QCOMPARE(model.totalCount(), 5);

    // Files added later meet the same filter.
    QCOMPARE(model.addFiles({dir.file(u"f.jpg"_s), dir.file(u"g.txt"_s)}), 2);
    QCOMPARE(rows(), (QStringList{u"a.jpg"_s, u"c.JPG"_s, u"f.jpg"_s}));

    // A move goes past rows, not past the items between them.
    model.moveRowsBy({2}, -1);
    QCOMPARE(rows(), (QStringList{u"a.jpg"_s, u"f.jpg"_s, u"c.JPG"_s}));
    QCOMPARE(items(), (QStringList{u"a.jpg"_s, u"b.txt"_s, u"f.jpg"_s, u"d.png"_s, u"e.jpg.bak"_s,
                                   u"c.JPG"_s, u"g.txt"_s}));
    model.updateNewNames([](RenameItems &shown) {
        QCOMPARE(shown.size(), 3);
        for (qsizetype i = 0; i < shown.size(); ++i)
            shown[i].newName = u"%1.jpg"_s.arg(i + 1);
    });
    QCOMPARE(items(), (QStringList{u"a.jpg>1.jpg"_s, u"b.txt"_s, u"f.jpg>2.jpg"_s, u"d.png"_s,
                                   u"e.jpg.bak"_s, u"c.JPG>3.jpg"_s, u"g.txt"_s}));
    // A plan is one status per row.
    FileListModel::PlanOutcome plan;
    plan.statuses = {PlanStatus::Rename, PlanStatus::Rename};
    model.setPlan(plan);
    QVERIFY(!model.hasPlan());
    plan.statuses = {PlanStatus::Rename, PlanStatus::Numbered, PlanStatus::Rename};
    plan.numberedNames = {{1, u"2 (1).jpg"_s}};
    model.setPlan(plan);
    QCOMPARE(model.index(1, 1).data().toString(), u"2 (1).jpg"_s);

    // Sorting puts every item in order, so that the list is sorted without the filter too.
    model.sort(FileListModel::OriginalNameColumn, Qt::DescendingOrder);
    QCOMPARE(rows(), (QStringList{u"f.jpg"_s, u"c.JPG"_s, u"a.jpg"_s}));
    QCOMPARE(model.items().front().fileName, u"g.txt"_s);
    // A dragged row lands before a row.
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(2, 0)}));
    QVERIFY(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));
    QCOMPARE(rows(), (QStringList{u"f.jpg"_s, u"a.jpg"_s, u"c.JPG"_s}));

    // A batch moving the rows' files gives them back in their places.
    model.updateShownItems([&](RenameItems &shown) {
        QCOMPARE(shown.size(), 3);
        setItemPath(shown[0], dir.filePath(u"f2.txt"_s));
    });
    QVERIFY(model.isListed(dir.filePath(u"f2.txt"_s)));
    QCOMPARE(rows().front(), u"f2.txt"_s); // still in sight, filter or not

    model.removeRowsAt({1});
    QCOMPARE(rows(), (QStringList{u"f2.txt"_s, u"c.JPG"_s}));
    QVERIFY(!model.isListed(paths.at(0)));
    QVERIFY(model.isListed(paths.at(1)));

    model.setFilter(NameFilter());
    // The drop put a.jpg where c.JPG was, and c.JPG where a.jpg was.
    QCOMPARE(rows(), (QStringList{u"g.txt"_s, u"f2.txt"_s, u"e.jpg.bak"_s, u"d.png"_s, u"b.txt"_s,
                                  u"c.JPG"_s}));
    QCOMPARE(model.shownItems().size(), 6);
    QVERIFY(model.shownItems().isSharedWith(model.items()));

    model.setFilter(NameFilter(u"zzz"_s));
    QCOMPARE(model.rowCount(), 0);
    model.clear();
    QCOMPARE(model.totalCount(), 0);
}

void TestFileListModel::editsFollowTheirFiles_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");     // new names right after the change
    QTest::addColumn<QStringList>("previewed"); // after the next preview (m_ + name)

    QTest::newRow("preview") << QString() << QStringList{u"n_a"_s, u"typed"_s, u"n_c"_s}
                             << QStringList{u"m_a"_s, u"typed"_s, u"m_c"_s};
    QTest::newRow("sort") << u"sort"_s << QStringList{u"n_c"_s, u"typed"_s, u"n_a"_s}
                          << QStringList{u"m_c"_s, u"typed"_s, u"m_a"_s};
    // A hidden row is not previewed; it still has its typed name when shown again.
    QTest::newRow("hidden") << u"hide"_s << QStringList{u"m_a"_s, u"typed"_s, u"m_c"_s}
                            << QStringList{u"m_a"_s, u"typed"_s, u"m_c"_s};
    QTest::newRow("other-removed")
        << u"remove-a"_s << QStringList{u"typed"_s, u"n_c"_s} << QStringList{u"typed"_s, u"m_c"_s};
    // The options' name is back at once, before any preview.
    QTest::newRow("cleared") << u"clear-edit"_s << QStringList{u"n_a"_s, u"n_b"_s, u"n_c"_s}
                             << QStringList{u"m_a"_s, u"m_b"_s, u"m_c"_s};
    QTest::newRow("empty-typed") << u"type-empty"_s << QStringList{u"n_a"_s, u"n_b"_s, u"n_c"_s}
                                 << QStringList{u"m_a"_s, u"m_b"_s, u"m_c"_s};
    // Listed again, the file is a new row without the edit.
    QTest::newRow("removed") << u"remove-b"_s << QStringList{u"n_a"_s, u"n_c"_s, QString()}
                             << QStringList{u"m_a"_s, u"m_c"_s, u"m_b"_s};
    QTest::newRow("list-cleared") << u"clear-list"_s << QStringList{QString(), QString(), QString()}
                                  << QStringList{u"m_a"_s, u"m_b"_s, u"m_c"_s};
    // A batch gave the file its typed name: the edit has done its work.
    QTest::newRow("file-moved") << u"move-b"_s << QStringList{u"n_a"_s, u"typed"_s, u"n_c"_s}
                                << QStringList{u"m_a"_s, u"m_typed"_s, u"m_c"_s};
}

// An edit belongs to its file: it outlives previews, sorting, filtering and the removal of
// other rows, and goes with its row or when cleared.
void TestFileListModel::editsFollowTheirFiles()
{
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, previewed);

    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString folder = u"/files/"_s;
    const auto listed = [&](const QStringList &names) {
        RenameItems items;
        for (const QString &name : names)
            items.append(makeRenameItem(folder + name));
        model.addItems(items);
    };
    const auto preview = [&](const QString &prefix) {
        model.updateNewNames([&](RenameItems &items) {
            for (RenameItem &item : items)
                item.newName = prefix + item.fileName;
        });
    };
    const auto newNames = [&] {
        QStringList names;
        for (int row = 0; row < model.count(); ++row)
            names.append(model.index(row, FileListModel::NewNameColumn).data().toString());
        return names;
    };
    listed({u"a"_s, u"b"_s, u"c"_s});
    preview(u"n_"_s);
    const QModelIndex b = model.index(1, FileListModel::NewNameColumn);
    QVERIFY(model.flags(b) & Qt::ItemIsEditable);
    QCOMPARE(b.data(Qt::EditRole).toString(), u"n_b"_s);
    QSignalSpy edited(&model, &FileListModel::namesEdited);
    QVERIFY(model.setData(b, u"typed"_s));
    QVERIFY(model.setData(b, u"typed"_s)); // the same name again changes nothing
    QCOMPARE(edited.size(), 1);
    QVERIFY(model.isEdited(1) && !model.isEdited(0));
    QCOMPARE(model.index(1, FileListModel::StatusColumn).data().toString(),
             FileListModel::editedStatusText());
    QCOMPARE(model.index(0, FileListModel::StatusColumn).data().toString(), QString());

    if (change == u"sort") {
        model.sort(FileListModel::OriginalNameColumn, Qt::DescendingOrder);
    } else if (change == u"hide") {
        model.setFilter(NameFilter(u"a"_s));
        preview(u"m_"_s);
        model.setFilter(NameFilter(u"c"_s));
        preview(u"m_"_s);
        model.setFilter(NameFilter());
    } else if (change == u"remove-a") {
        model.removeRowsAt({0});
    } else if (change == u"clear-edit") {
        model.clearEditedNames({0, 1});
    } else if (change == u"type-empty") {
        QVERIFY(model.setData(b, QString()));
    } else if (change == u"remove-b") {
        model.removeRowsAt({1});
        listed({u"b"_s});
    } else if (change == u"clear-list") {
        model.clear();
        listed({u"a"_s, u"b"_s, u"c"_s});
    } else if (change == u"move-b") {
        model.updateItems([&](RenameItems &items) { setItemPath(items[1], folder + u"typed"_s); });
    }
    QCOMPARE(newNames(), shown);
    preview(u"m_"_s);
    QCOMPARE(newNames(), previewed);
    QCOMPARE(model.hasEditedNames(), previewed.contains(u"typed"_s));
    QCOMPARE(model.editedNames().keys(),
             model.hasEditedNames() ? QStringList{pathKey(folder + u"b"_s)} : QStringList());
}
