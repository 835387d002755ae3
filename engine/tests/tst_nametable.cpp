#include "engine/nametable.h"
#include "engine/tessalyerror.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNameTable : public QObject
{
    Q_OBJECT

private slots:
    void namesRows_data();
    void namesRows();
    void refusesWithTheLine_data();
    void refusesWithTheLine();
};

// Every row: a table read with /base as its folder, applied to files whose new names
// were computed as "computed"; what each file's new name is then.
void TestNameTable::namesRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<int>("size");

    QTest::newRow("comma-and-unnamed-rows-unchanged")
        << u"a.jpg,b.jpg\n"_s << QStringList{u"/p/a.jpg"_s, u"/p/c.jpg"_s}
        << QStringList{u"b.jpg"_s, u"c.jpg"_s} << 1;
    QTest::newRow("tab-separated-keeps-commas")
        << u"a b.jpg\tx,y.jpg\n"_s << QStringList{u"/p/a b.jpg"_s} << QStringList{u"x,y.jpg"_s}
        << 1;
    QTest::newRow("tab-inside-quotes-leaves-comma")
        << u"\"a\tb.jpg\",c.jpg"_s << QStringList{u"/p/a\tb.jpg"_s} << QStringList{u"c.jpg"_s} << 1;
    QTest::newRow("quoted-separators-and-quotes")
        << u"\"a,1.jpg\",\"say \"\"hi\"\".jpg\"\r\n\"x\"\"\",y\r\n"_s
        << QStringList{u"/p/a,1.jpg"_s, u"/p/x\""_s} << QStringList{u"say \"hi\".jpg"_s, u"y"_s}
        << 2;
    QTest::newRow("line-end-inside-quotes")
        << u"\"two\nlines\",one line\n"_s << QStringList{u"/p/two\nlines"_s}
        << QStringList{u"one line"_s} << 1;
    QTest::newRow("bom-header-blank-lines-extra-columns")
        << u"\uFEFFOld,NEW,note\n\na.jpg,b.jpg,ignored\r\n,,\n\n"_s << QStringList{u"/p/a.jpg"_s}
        << QStringList{u"b.jpg"_s} << 1;
    QTest::newRow("header-only-on-first-line")
        << u"a,b\nold,new\n"_s << QStringList{u"/p/old"_s, u"/p/a"_s}
        << QStringList{u"new"_s, u"b"_s} << 2;
    QTest::newRow("cr-line-ends") << u"a,b\rc,d\r"_s << QStringList{u"/p/a"_s, u"/p/c"_s}
                                  << QStringList{u"b"_s, u"d"_s} << 2;
    QTest::newRow("new-name-exact-with-spaces-and-extension")
        << u"a.jpg, B .TXT\n"_s << QStringList{u"/p/a.jpg"_s} << QStringList{u" B .TXT"_s} << 1;
    QTest::newRow("new-name-with-slash-left-for-the-plan")
        << u"a.jpg,x/y.jpg"_s << QStringList{u"/p/a.jpg"_s} << QStringList{u"x/y.jpg"_s} << 1;
    QTest::newRow("path-key-before-name-key")
        << u"/p/a.jpg,by-path.jpg\na.jpg,by-name.jpg\n"_s
        << QStringList{u"/p/a.jpg"_s, u"/q/a.jpg"_s}
        << QStringList{u"by-path.jpg"_s, u"by-name.jpg"_s} << 2;
    QTest::newRow("relative-path-keys-from-the-table-folder")
        << u"sub/a.jpg,b.jpg\n../up.jpg,c.jpg\n"_s
        << QStringList{u"/base/sub/a.jpg"_s, u"/up.jpg"_s, u"/other/sub/a.jpg"_s}
        << QStringList{u"b.jpg"_s, u"c.jpg"_s, u"a.jpg"_s} << 2;
    QTest::newRow("same-name-in-two-kinds-of-key")
        << u"a.jpg,1\n./a.jpg,2\n"_s << QStringList{u"/base/a.jpg"_s, u"/p/a.jpg"_s}
        << QStringList{u"2"_s, u"1"_s} << 2;
    QTest::newRow("empty-table") << u"old,new\n"_s << QStringList{u"/p/a"_s} << QStringList{u"a"_s}
                                 << 0;
}

void TestNameTable::namesRows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, newNames);
    QFETCH(int, size);

    const NameTable table = NameTable::parse(text, u"/base"_s);
    QCOMPARE(table.size(), size);
    RenameItems items;
    for (const QString &path : paths) {
        items.append(makeRenameItem(path));
        items.last().newName = u"computed"_s;
    }
    applyNameTable(items, table);
    QStringList names;
    for (const RenameItem &item : items)
        names.append(item.newName);
    QCOMPARE(names, newNames);
}

void TestNameTable::refusesWithTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("name-twice") << u"a.jpg,1\nb,2\n\na.jpg,3\n"_s
                                << u"\"a.jpg\" is listed twice, on lines 1 and 4."_s;
    QTest::newRow("path-twice-once-resolved")
        << u"/base/a.jpg,1\n./a.jpg,2\n"_s
        << u"\"/base/a.jpg\" is listed twice, on lines 1 and 2."_s;
    QTest::newRow("one-column") << u"a.jpg,b\nc.jpg\n"_s
                                << u"Line 2 of the name table has fewer than two columns."_s;
    QTest::newRow("empty-new-name")
        << u"a.jpg,\"\",x\n"_s << u"Line 1 of the name table has no new name."_s;
    QTest::newRow("empty-current-name")
        << u"a,b\n,b.jpg\n"_s << u"Line 2 of the name table has no current name."_s;
    // A quoted line end is a line of the file: the next row starts on line 3.
    QTest::newRow("lines-counted-inside-quotes")
        << u"\"a\r\nb\",x\nc,\n"_s << u"Line 3 of the name table has no new name."_s;
    QTest::newRow("quote-never-closed")
        << u"a,b\nc,\"d\ne,f\n"_s
        << u"The quote opened on line 2 of the name table is never closed."_s;
}

void TestNameTable::refusesWithTheLine()
{
    QFETCH(QString, text);
    QFETCH(QString, error);

    QString message;
    try {
        NameTable::parse(text, u"/base"_s);
    } catch (const TessalyError &failure) {
        message = failure.message();
    }
    QCOMPARE(message, error);
}

QTEST_GUILESS_MAIN(TestNameTable)
#include "tst_nametable.moc"
