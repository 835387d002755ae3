#include "batch/filesystemview.h"
#include "filelist/fileitems.h"
#include "testsupport/testdir.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFileItems : public QObject
{
    Q_OBJECT

private slots:
    void readsSizeAndTimes();
    void refusesWhatIsNotAFile();
    void collectsFolderFiles();
    void recursionStopsAtLinkCycles();
    void linksCountAsWhatTheyNameToo();
    void selectsFiles_data();
    void selectsFiles();
    void selectsFolders_data();
    void selectsFolders();
    void readsDepthLimits_data();
    void readsDepthLimits();
};

void TestFileItems::readsSizeAndTimes()
{
    TestDir dir;
    const QDateTime modified(QDate(2020, 5, 17), QTime(8, 30, 15), Qt::UTC);
    const QString path = dir.file(u"photo.JPG"_s, "12345", modified);

    const std::optional<RenameItem> item = readRenameItem(path);
    QVERIFY(item);
    QCOMPARE(item->originalPath(), path);
    QCOMPARE(item->originalName(), u"photo"_s);
    QCOMPARE(item->ext(), u".JPG"_s);
    const FileFacts *facts = item->storedFacts();
    QVERIFY(facts);
    QCOMPARE(facts->size, 5);
    QCOMPARE(utcFromFileTime(facts->modifiedUtc), modified);
    QVERIFY(facts->createdUtc > FileTime{});
    QVERIFY(item->newName.isEmpty());
}

void TestFileItems::refusesWhatIsNotAFile()
{
    TestDir dir;
    QVERIFY(!readRenameItem(QString()));
    QVERIFY(!readRenameItem(dir.folder(u"sub"_s)));
    QVERIFY(!readRenameItem(dir.filePath(u"missing.txt"_s)));
}

void TestFileItems::collectsFolderFiles()
{
    TestDir dir;
    const QString top = dir.file(u"root/top.txt"_s);
    const QString hidden = dir.file(u"root/.hidden"_s);
    const QString noExt = dir.file(u"root/README"_s);
    const QString deep = dir.file(u"root/sub/deeper/deep.txt"_s);
    const QString inSub = dir.file(u"root/sub/in-sub.txt"_s);

    QStringList flat = collectFolderFiles(dir.filePath(u"root"_s), false);
    flat.sort();
    QStringList expectedFlat{top, hidden, noExt};
    expectedFlat.sort();
    QCOMPARE(flat, expectedFlat);

    // A trailing separator on the folder gives no doubled separator.
    const QStringList withSlash = collectFolderFiles(dir.filePath(u"root/"_s), false);
    QCOMPARE(withSlash.size(), 3);
    for (const QString &path : withSlash)
        QVERIFY2(!path.contains(u"//"_s), qPrintable(path));

    const QStringList all = collectFolderFiles(dir.filePath(u"root"_s), true);
    QCOMPARE(all.size(), 5);
    // Depth first: the files of sub/deeper come right after or before sub's own files,
    // never separated from them by files of root.
    const qsizetype deepAt = all.indexOf(deep);
    const qsizetype inSubAt = all.indexOf(inSub);
    QVERIFY(deepAt >= 0 && inSubAt >= 0);
    QCOMPARE(std::abs(deepAt - inSubAt), 1);

    QVERIFY(collectFolderFiles(dir.filePath(u"missing"_s), true).isEmpty());
    QVERIFY(collectFolderFiles(top, true).isEmpty());
}

void TestFileItems::recursionStopsAtLinkCycles()
{
    TestDir dir;
    const QString file = dir.file(u"loop/a.txt"_s);
    QVERIFY(QFile::link(dir.filePath(u"loop"_s), dir.filePath(u"loop/again"_s)));
    QCOMPARE(collectFolderFiles(dir.filePath(u"loop"_s), true), QStringList{file});

    // Two folders whose links lead into each other: each is walked once per path into it.
    const QString x = dir.file(u"pair/x/x.txt"_s);
    const QString y = dir.file(u"pair/y/y.txt"_s);
    QVERIFY(QFile::link(dir.filePath(u"pair/y"_s), dir.filePath(u"pair/x/to-y"_s)));
    QVERIFY(QFile::link(dir.filePath(u"pair/x"_s), dir.filePath(u"pair/y/to-x"_s)));
    QStringList pair = collectFolderFiles(dir.filePath(u"pair/x"_s), true);
    pair.sort();
    QCOMPARE(pair, (QStringList{dir.filePath(u"pair/x/to-y/y.txt"_s), x}));
}

void TestFileItems::linksCountAsWhatTheyNameToo()
{
    TestDir dir;
    const QString target = dir.file(u"elsewhere/t.txt"_s);
    const QString real = dir.file(u"top/real.txt"_s);
    QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), dir.filePath(u"top/folder-link"_s)));
    QVERIFY(QFile::link(target, dir.filePath(u"top/file-link.txt"_s)));
    QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"top/broken"_s)));

    // A link to a folder is a folder: left out of a flat walk, entered by a deep one.
    QStringList flat = collectFolderFiles(dir.filePath(u"top"_s), false);
    flat.sort();
    QCOMPARE(flat, (QStringList{dir.filePath(u"top/broken"_s), dir.filePath(u"top/file-link.txt"_s),
                                real}));
    QVERIFY(collectFolderFiles(dir.filePath(u"top"_s), true)
                .contains(dir.filePath(u"top/folder-link/t.txt"_s)));
    // Reading follows links; a broken one names nothing.
    QVERIFY(readRenameItem(dir.filePath(u"top/file-link.txt"_s)));
    QVERIFY(!readRenameItem(dir.filePath(u"top/broken"_s)));

    // The names a flat walk hands to a plan are those the plan's own read finds: links
    // are entries of their own there, and hidden names count.
    dir.folder(u"top/sub"_s);
    dir.file(u"top/.hidden"_s);
    std::optional<FolderListing> listing;
    collectFolderItems(dir.filePath(u"top"_s), false, false, &listing);
    const std::optional<FolderListing> read =
        SystemFileSystemView().listFolder(dir.filePath(u"top"_s));
    QVERIFY(listing && read);
    const auto names = [](const QString &text) {
        QStringList list = text.split(QChar(0), Qt::SkipEmptyParts);
        list.sort();
        return list;
    };
    QCOMPARE(names(listing->files), names(read->files));
    QCOMPARE(names(listing->folders), names(read->folders));
    QCOMPARE(names(listing->folders), QStringList{u"sub"_s});
    QCOMPARE(listing->maxNameBytes, read->maxNameBytes);
}

namespace {

void makeSelectionTree(TestDir &dir)
{
    const QStringList tree{u"a.jpg"_s,
                           u"B.JPG"_s,
                           u"c.png"_s,
                           u"notes.txt"_s,
                           u".hidden.jpg"_s,
                           u"sub/d.jpg"_s,
                           u"sub/e.txt"_s,
                           u"sub/deeper/f.jpg"_s,
                           u"sub/deeper/deepest/g.jpg"_s,
                           u".cache/h.jpg"_s};
    for (const QString &path : tree)
        dir.file(u"root/"_s + path);
    // A link's kind is known only once it is looked at: the masks apply after that.
    QVERIFY(QFile::link(dir.filePath(u"root/notes.txt"_s), dir.filePath(u"root/link.jpg"_s)));
}

} // namespace

void TestFileItems::selectsFiles_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<bool>("noHidden");
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("expected");

    const QStringList own{u".hidden.jpg"_s, u"B.JPG"_s,    u"a.jpg"_s,
                          u"c.png"_s,       u"link.jpg"_s, u"notes.txt"_s};
    const QStringList sub{u"sub/d.jpg"_s, u"sub/e.txt"_s};
    const QStringList deeper{u"sub/deeper/f.jpg"_s};
    const QStringList deepest{u"sub/deeper/deepest/g.jpg"_s};
    const QStringList hiddenFolder{u".cache/h.jpg"_s};
    const QStringList every = own + sub + deeper + deepest + hiddenFolder;
    const QStringList visible{u"B.JPG"_s, u"a.jpg"_s, u"c.png"_s, u"link.jpg"_s, u"notes.txt"_s};

    QTest::newRow("flat-every-file")
        << u"root"_s << false << QString() << false << QString() << QString() << false << own;
    QTest::newRow("flat-no-hidden")
        << u"root"_s << false << QString() << true << QString() << QString() << false << visible;
    QTest::newRow("depth-ignored-without-subfolders")
        << u"root"_s << false << u"3"_s << false << QString() << QString() << false << own;
    QTest::newRow("include-matches-case")
        << u"root"_s << false << QString() << false << u"*.jpg"_s << QString() << false
        << QStringList{u".hidden.jpg"_s, u"a.jpg"_s, u"link.jpg"_s};
    QTest::newRow("include-ignoring-case")
        << u"root"_s << false << QString() << true << u"*.JPG"_s << QString() << true
        << QStringList{u"B.JPG"_s, u"a.jpg"_s, u"link.jpg"_s};
    QTest::newRow("several-masks-with-blanks")
        << u"root"_s << false << QString() << false << u" *.png ;notes.???;; "_s << QString()
        << false << QStringList{u"c.png"_s, u"notes.txt"_s};
    QTest::newRow("exclude-wins-over-include")
        << u"root"_s << false << QString() << false << u"*.jpg;*.txt"_s << u"[a-c]*; l*"_s << false
        << QStringList{u".hidden.jpg"_s, u"notes.txt"_s};
    QTest::newRow("exclude-only") << u"root"_s << false << QString() << false << QString()
                                  << u"*.jpg"_s << true << QStringList{u"c.png"_s, u"notes.txt"_s};
    QTest::newRow("empty-mask-list-takes-every-file")
        << u"root"_s << false << QString() << false << u" ; ;"_s << u";"_s << false << own;
    QTest::newRow("depth-0-own-files")
        << u"root"_s << true << u"0"_s << false << QString() << QString() << false << own;
    QTest::newRow("depth-1-direct-subfolders") << u"root"_s << true << u"1"_s << false << QString()
                                               << QString() << false << own + sub + hiddenFolder;
    QTest::newRow("depth-2") << u"root"_s << true << u" 2 "_s << false << QString() << QString()
                             << false << own + sub + deeper + hiddenFolder;
    QTest::newRow("no-limit") << u"root"_s << true << QString() << false << QString() << QString()
                              << false << every;
    QTest::newRow("not-a-depth-is-no-limit")
        << u"root"_s << true << u"two"_s << false << QString() << QString() << false << every;
    QTest::newRow("no-hidden-folders-entered")
        << u"root"_s << true << QString() << true << QString() << QString() << false
        << visible + sub + deeper + deepest;
    // Masks choose files: folders are entered whatever their names.
    QTest::newRow("masks-with-depth")
        << u"root"_s << true << u"2"_s << true << u"?.jpg"_s << QString() << false
        << QStringList{u"a.jpg"_s, u"sub/d.jpg"_s, u"sub/deeper/f.jpg"_s};
    // The folder the walk starts from is named by the user: taken though hidden.
    QTest::newRow("hidden-start-folder")
        << u"root/.cache"_s << true << QString() << true << QString() << QString() << false
        << QStringList{u"h.jpg"_s};
}

void TestFileItems::selectsFiles()
{
    QFETCH(QString, start);
    QFETCH(bool, subfolders);
    QFETCH(QString, depth);
    QFETCH(bool, noHidden);
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, expected);

    TestDir dir;
    makeSelectionTree(dir);

    RenameOptions options;
    options.includeSubfolders = subfolders;
    options.maxDepth = depth;
    options.leaveOutHidden = noHidden;
    options.includeMasks = include;
    options.excludeMasks = exclude;
    options.ignoreMaskCase = ignoreCase;
    const FolderSelection selection = folderSelection(options);
    const QString folder = dir.filePath(start) + u'/';
    const auto relative = [&folder](QStringList paths) {
        for (QString &path : paths)
            path = path.mid(folder.size());
        paths.sort();
        return paths;
    };
    expected.sort();

    QCOMPARE(relative(collectFolderFiles(folder, selection)), expected);
    // Both walks of the items, with and without reading the facts, choose alike.
    for (const bool readFacts : {false, true}) {
        std::optional<FolderListing> listing;
        QStringList paths;
        for (const RenameItem &item : collectFolderItems(folder, selection, readFacts, &listing))
            paths.append(item.originalPath());
        QCOMPARE(relative(paths), expected);
        // A flat walk hands a plan every name the folder holds, chosen or not.
        if (!selection.descendsFrom(0)) {
            QVERIFY(listing);
            QCOMPARE(listing->files.count(QChar(0)),
                     QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
        }
    }
    // A walk that keeps every folder's listing chooses alike, and each folder it read
    // is listed whole, the start first.
    FolderListings listings;
    QStringList paths;
    for (const RenameItem &item : collectFolderItems(folder, selection, listings))
        paths.append(item.originalPath());
    QCOMPARE(relative(paths), expected);
    QVERIFY(!listings.isEmpty());
    QCOMPARE(listings.first().first, folder);
    for (const auto &[path, listing] : std::as_const(listings)) {
        const QDir read(path);
        QCOMPARE(listing.files.count(QChar(0)),
                 read.entryList(QDir::Files | QDir::Hidden | QDir::System).size());
        QCOMPARE(listing.folders.count(QChar(0)),
                 read.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size());
    }
}

void TestFileItems::selectsFolders_data()
{
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QString>("depth"); // "-": subfolders not walked
    QTest::addColumn<bool>("noHidden");
    QTest::addColumn<QString>("include");
    QTest::addColumn<QStringList>("expected"); // folders end in "/"

    const QStringList ownFiles{u".hidden.jpg"_s, u"B.JPG"_s,    u"a.jpg"_s,
                               u"c.png"_s,       u"link.jpg"_s, u"notes.txt"_s};
    const QStringList subFiles{u"sub/d.jpg"_s, u"sub/e.txt"_s};
    QTest::newRow("flat-folders") << int(ItemKinds::Folders) << u"-"_s << false << QString()
                                  << QStringList{u".cache/"_s, u"sub/"_s};
    QTest::newRow("flat-both") << int(ItemKinds::Both) << u"-"_s << false << QString()
                               << ownFiles + QStringList{u".cache/"_s, u"sub/"_s};
    QTest::newRow("flat-folders-no-hidden")
        << int(ItemKinds::Folders) << u"-"_s << true << QString() << QStringList{u"sub/"_s};
    QTest::newRow("folders-depth-1") << int(ItemKinds::Folders) << u"1"_s << false << QString()
                                     << QStringList{u".cache/"_s, u"sub/"_s, u"sub/deeper/"_s};
    QTest::newRow("folders-every-depth")
        << int(ItemKinds::Folders) << QString() << false << QString()
        << QStringList{u".cache/"_s, u"sub/"_s, u"sub/deeper/"_s, u"sub/deeper/deepest/"_s};
    QTest::newRow("both-depth-1") << int(ItemKinds::Both) << u"1"_s << true << QString()
                                  << QStringList{u"B.JPG"_s,      u"a.jpg"_s,     u"c.png"_s,
                                                 u"link.jpg"_s,   u"notes.txt"_s, u"sub/"_s,
                                                 u"sub/deeper/"_s} +
                                         subFiles;
    // Masks choose folders as files, and every folder is still entered.
    QTest::newRow("masks-choose-folders-too")
        << int(ItemKinds::Both) << QString() << false << u"d*"_s
        << QStringList{u"sub/d.jpg"_s, u"sub/deeper/"_s, u"sub/deeper/deepest/"_s};
}

// A folder gives its subfolders themselves, a link to a folder never, nor what it leads to
// (the same folders again); each folder comes before what it holds, which the window and
// the counter number after it.
void TestFileItems::selectsFolders()
{
    QFETCH(int, kinds);
    QFETCH(QString, depth);
    QFETCH(bool, noHidden);
    QFETCH(QString, include);
    QFETCH(QStringList, expected);

    TestDir dir;
    makeSelectionTree(dir);
    QVERIFY(QFile::link(dir.filePath(u"root/sub"_s), dir.filePath(u"root/linked folder"_s)));
    RenameOptions options;
    options.items = kinds;
    options.includeSubfolders = depth != u"-"_s;
    options.maxDepth = options.includeSubfolders ? depth : QString();
    options.leaveOutHidden = noHidden;
    options.includeMasks = include;
    const FolderSelection selection = folderSelection(options);
    const QString folder = dir.filePath(u"root"_s) + u'/';
    for (const bool readFacts : {false, true}) {
        QStringList paths;
        for (const RenameItem &item : collectFolderItems(folder, selection, readFacts)) {
            QString path = item.originalPath().mid(folder.size());
            if (item.isFolder) {
                QCOMPARE(item.ext(), QStringView());
                path += u'/';
            }
            paths.append(path);
        }
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (!paths.at(i).endsWith(u'/'))
                continue;
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(!paths.at(j).startsWith(paths.at(i)), qPrintable(paths.at(j)));
        }
        paths.sort();
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(paths, sorted);
    }
}

void TestFileItems::readsDepthLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -2: not a depth

    QTest::newRow("empty-no-limit") << QString() << -1;
    QTest::newRow("blank-no-limit") << u"  "_s << -1;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("blanks-around") << u" 12 "_s << 12;
    QTest::newRow("negative") << u"-1"_s << -2;
    QTest::newRow("plus-sign") << u"+1"_s << -2;
    QTest::newRow("hexadecimal") << u"0x10"_s << -2;
    QTest::newRow("fraction") << u"1.5"_s << -2;
    QTest::newRow("word") << u"deep"_s << -2;
    QTest::newRow("beyond-32-bits") << u"99999999999"_s << -2;
}

void TestFileItems::readsDepthLimits()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(readDepthLimit(text).value_or(-2), expected);
}

QTEST_GUILESS_MAIN(TestFileItems)
#include "tst_fileitems.moc"
