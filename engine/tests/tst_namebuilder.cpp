#include "engine/namebuilder.h"
#include "engine/parallel.h"
#include "engine/tessalyerror.h"
#include "testsupport/recordingmessages.h"

#include <QTest>

#include <ctime>
#include <limits>
#include <functional>

using namespace Qt::StringLiterals;

using OptionsEdit = std::function<void(RenameOptions &)>;
Q_DECLARE_METATYPE(OptionsEdit)

namespace {

RenameItem item(const QString &path, qint64 size = 10)
{
    RenameItem result = makeRenameItem(path);
    setItemFacts(result, {size, {}, {}});
    return result;
}

RenameItems items(const QStringList &paths)
{
    RenameItems result;
    for (const QString &path : paths)
        result.append(item(path));
    return result;
}

QStringList newNames(const RenameItems &list)
{
    QStringList result;
    for (const RenameItem &each : list)
        result.append(each.newName);
    return result;
}

} // namespace

class TestNameBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatCounter_data();
    void formatCounter();
    void buildsNames_data();
    void buildsNames();
    void fixedDateForms();
    void createdDateUsesLocalOffset();
    void importedNamesAndList();
    void previewNumbersByPosition_data();
    void previewNumbersByPosition();
    void restartsInEachFolder_data();
    void restartsInEachFolder();
    void previewOfEmptyListReports();
    void invalidRegexChangesNothing();
    void unreadableRulesAreAnError();
    void longListAsOneByOne_data();
    void longListAsOneByOne();
    void perFolderCounterAlikeInParts_data();
    void perFolderCounterAlikeInParts();
    void cleanup();
};

void TestNameBuilder::initTestCase()
{
    // A zone two hours east of UTC, with no daylight saving, keeps the date tests exact.
    qputenv("TZ", "XXX-2");
    tzset();
}

void TestNameBuilder::formatCounter_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    QTest::newRow("first") << 1 << 1 << 0 << 3 << u"001"_s;
    QTest::newRow("second") << 1 << 1 << 1 << 3 << u"002"_s;
    QTest::newRow("negative") << -5 << 1 << 0 << 3 << u"-005"_s;
    QTest::newRow("negative-to-zero") << -1 << 1 << 1 << 2 << u"00"_s;
    QTest::newRow("wider-than-digits") << 1000 << 1 << 0 << 3 << u"1000"_s;
    QTest::newRow("no-32-bit-wrap") << most << 1 << 1 << 3 << u"2147483648"_s;
    QTest::newRow("step-ten") << 10 << 10 << 2 << 3 << u"030"_s;
    QTest::newRow("down-past-zero") << 3 << -1 << 4 << 3 << u"-001"_s;
    QTest::newRow("largest-of-all") << most << most << most << 3 << u"4611686016279904256"_s;
    QTest::newRow("smallest-of-all") << least << least << most << 3 << u"-4611686018427387904"_s;
}

void TestNameBuilder::formatCounter()
{
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(int, position);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(::formatCounter(start, step, position, digits), expected);
}

void TestNameBuilder::buildsNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<OptionsEdit>("edit");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *tag, const QString &path, OptionsEdit edit,
                        const QString &expected) {
        QTest::newRow(tag) << path << edit << expected;
    };
    const OptionsEdit none = [](RenameOptions &) {};

    row("initial-options-keep-name", u"/d/report.pdf"_s, none, u"report.pdf"_s);
    row("initial-options-no-ext", u"/d/README"_s, none, u"README"_s);
    row("initial-options-dot-file", u"/d/.gitignore"_s, none, u".gitignore"_s);
    row("initial-options-trailing-dot", u"/d/name."_s, none, u"name."_s);
    row(
        "empty-pattern", u"/d/a.txt"_s, [](auto &o) { o.pattern.clear(); }, u".txt"_s);
    row(
        "empty-pattern-no-ext", u"/d/README"_s, [](auto &o) { o.pattern.clear(); }, QString());
    row(
        "counter-and-name", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"{counter}_{name}"_s; },
        u"001_a.txt"_s);
    row(
        "keywords-any-case", u"/d/report.pdf"_s, [](auto &o) { o.pattern = u"{NAME}.{Ext}"_s; },
        u"report.pdf.pdf"_s);
    row(
        "every-occurrence", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"{name}{name}"_s; },
        u"aa.txt"_s);
    row(
        "look-alike-letters-are-not-keywords", u"/d/a.txt"_s,
        [](auto &o) { o.pattern = u"{\u017Fize}"_s; }, u"{\u017Fize}.txt"_s);
    row(
        "unknown-keyword-stays", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"{nam}{"_s; },
        u"{nam}{.txt"_s);
    row(
        "size", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"{name}-{size}"_s; }, u"a-10.txt"_s);
    row(
        "parent-and-folder", u"/d/sub/a.txt"_s, [](auto &o) { o.pattern = u"{parent}-{folder}"_s; },
        u"sub-sub.txt"_s);
    row(
        "parent-at-root", u"/a.txt"_s, [](auto &o) { o.pattern = u"[{parent}]"_s; }, u"[].txt"_s);
    row(
        "list-without-entries", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"[{list}]"_s; },
        u"[].txt"_s);
    row(
        "new-ext", u"/d/a.png"_s,
        [](auto &o) {
            o.changeExt = true;
            o.newExt = u"jpg"_s;
        },
        u"a.jpg"_s);
    row(
        "new-ext-with-dot", u"/d/a.png"_s,
        [](auto &o) {
            o.changeExt = true;
            o.newExt = u".jpg"_s;
        },
        u"a.jpg"_s);
    row(
        "new-ext-trimmed", u"/d/a.png"_s,
        [](auto &o) {
            o.changeExt = true;
            o.newExt = u"  jpg\t"_s;
        },
        u"a.jpg"_s);
    row(
        "new-ext-empty-removes", u"/d/a.png"_s,
        [](auto &o) {
            o.changeExt = true;
            o.newExt.clear();
        },
        u"a"_s);
    row(
        "new-ext-ignored-when-off", u"/d/a.png"_s, [](auto &o) { o.newExt = u"jpg"_s; },
        u"a.png"_s);
    row(
        "ext-keyword-is-own-ext", u"/d/a.png"_s,
        [](auto &o) {
            o.pattern = u"{name}_{ext}"_s;
            o.changeExt = true;
            o.newExt = u"jpg"_s;
        },
        u"a_png.jpg"_s);
    row(
        "find-sees-expanded-pattern-not-ext", u"/d/data.txt"_s,
        [](auto &o) {
            o.pattern = u"{name}-{ext}"_s;
            o.find = u"a"_s;
            o.replace = u"b"_s;
        },
        u"dbtb-txt.txt"_s);
    row(
        "find-sees-counter", u"/d/a.txt"_s,
        [](auto &o) {
            o.pattern = u"{counter}"_s;
            o.find = u"00"_s;
        },
        u"1.txt"_s);
    row(
        "regex-find", u"/d/one-two.txt"_s,
        [](auto &o) {
            o.regex = true;
            o.find = u"(\\w+)-(\\w+)"_s;
            o.replace = u"$2-$1"_s;
        },
        u"two-one.txt"_s);
    row(
        "regex-off-takes-find-literally", u"/d/a.b.txt"_s,
        [](auto &o) {
            o.find = u"."_s;
            o.replace = u"-"_s;
        },
        u"a-b.txt"_s);
    row(
        "upper-keeps-ext", u"/d/photo.jpg"_s, [](auto &o) { o.caseMode = CaseMode::Upper; },
        u"PHOTO.jpg"_s);
    row(
        "title-keeps-ext", u"/d/my file.TXT"_s, [](auto &o) { o.caseMode = CaseMode::Title; },
        u"My File.TXT"_s);
    row(
        "new-ext-not-case-changed", u"/d/a.png"_s,
        [](auto &o) {
            o.caseMode = CaseMode::Upper;
            o.changeExt = true;
            o.newExt = u"jpg"_s;
        },
        u"A.jpg"_s);
    row(
        "forbidden-from-pattern", u"/d/a.txt"_s, [](auto &o) { o.pattern = u"{name}:<>?*|"_s; },
        u"a______.txt"_s);
    row(
        "forbidden-from-replace", u"/d/a-b.txt"_s,
        [](auto &o) {
            o.find = u"-"_s;
            o.replace = u"/\\\""_s;
        },
        u"a___b.txt"_s);
    row(
        "forbidden-in-new-ext", u"/d/a.txt"_s,
        [](auto &o) {
            o.changeExt = true;
            o.newExt = u"x|y"_s;
        },
        u"a.x_y"_s);
    row(
        "other-characters-stay", u"/d/a.txt"_s, [](auto &o) { o.pattern = u" \t{name}. "_s; },
        u" \ta. .txt"_s);
    // Values are searched by the later keyword steps, never by their own.
    row("name-holding-later-keyword", u"/d/x{size}.txt"_s, none, u"x10.txt"_s);
    row("name-holding-own-keyword", u"/d/x{name}.txt"_s, none, u"x{name}.txt"_s);
    row("name-holding-counter", u"/d/x{COUNTER}.txt"_s, none, u"x001.txt"_s);
    row(
        "operations-before-keywords", u"/d/IMG_0042.jpg"_s,
        [](auto &o) {
            o.removeFirst = u"4"_s;
            o.padNumbers = u"5"_s;
            o.pattern = u"photo-{name}"_s;
        },
        u"photo-00042.jpg"_s);
    // The rules apply in order, each to what the one before left, plain or not; the
    // first is the main window's Find/Replace.
    row(
        "rules-in-order-plain-then-regex", u"/d/IMG 0042 copy.jpg"_s,
        [](auto &o) {
            o.find = u" copy"_s;
            o.findRules = findRulesText({{u"IMG (\\d+)"_s, u"photo-$1"_s, true},
                                         {u"photo"_s, u"Photo"_s, false},
                                         {u""_s, u"ignored"_s, false}});
        },
        u"Photo-0042.jpg"_s);
    row(
        "rule-sees-earlier-rule", u"/d/a.txt"_s,
        [](auto &o) {
            o.findRules = findRulesText({{u"a"_s, u"b"_s, false}, {u"b"_s, u"c"_s, false}});
        },
        u"c.txt"_s);
    row(
        "regex-rule-after-plain-first", u"/d/a1b2.txt"_s,
        [](auto &o) {
            o.find = u"1"_s;
            o.replace = u"x"_s;
            o.findRules = findRulesText({{u"\\d"_s, u"#"_s, true}});
        },
        u"axb#.txt"_s);
    row(
        "sentence-case-leaves-extension", u"/d/MY HOLIDAY. DAY ONE.JPG"_s,
        [](auto &o) { o.caseMode = CaseMode::Sentence; }, u"My holiday. Day one.JPG"_s);
    // Without the ICU transliterator installed, accents come off and other scripts stay.
    row(
        "ascii-without-transliterator", u"/d/Ærøskøbing Čapek é.jpg"_s,
        [](auto &o) { o.transliterateToAscii = true; }, u"Ærøskøbing Capek e.jpg"_s);
    row(
        "nfc", u"/d/Cafe\u0301.txt"_s, [](auto &o) { o.unicodeForm = UnicodeForm::Nfc; },
        u"Caf\u00e9.txt"_s);
    row(
        "nfd-extension-too", u"/d/caf\u00e9.\u00e9t\u00e9"_s,
        [](auto &o) { o.unicodeForm = UnicodeForm::Nfd; }, u"cafe\u0301.e\u0301te\u0301"_s);
    row("keep-form", u"/d/Cafe\u0301 caf\u00e9.txt"_s, none, u"Cafe\u0301 caf\u00e9.txt"_s);
    // A path ending in "/" is a folder listed as an item: its name is all name, it has
    // no size and no extension to change, unless its names are split as files' are.
    const QString trip = u"/d/Trip.2024/"_s;
    row(
        "folder-name-whole", trip, [](auto &o) { o.pattern = u"{name}_{ext}_x"_s; },
        u"Trip.2024__x"_s);
    row(
        "folder-name-range", trip, [](auto &o) { o.pattern = u"{name:1:6}"_s; }, u"Trip.2"_s);
    row(
        "folder-has-no-size", trip, [](auto &o) { o.pattern = u"{size}[{name}]"_s; },
        u"[Trip.2024]"_s);
    row(
        "folder-case-whole", trip, [](auto &o) { o.caseMode = CaseMode::Upper; }, u"TRIP.2024"_s);
    row(
        "folder-keeps-name-under-new-extension", trip,
        [](auto &o) {
            o.changeExt = true;
            o.newExt = u"bak"_s;
        },
        u"Trip.2024"_s);
    row(
        "folder-extension-split", trip,
        [](auto &o) {
            o.folderExtensions = true;
            o.pattern = u"{name}_{ext}_{name:1:4}"_s;
        },
        u"Trip_2024_Trip.2024"_s);
    row(
        "folder-extension-changed", trip,
        [](auto &o) {
            o.folderExtensions = true;
            o.changeExt = true;
            o.newExt = u"bak"_s;
        },
        u"Trip.bak"_s);
}

void TestNameBuilder::buildsNames()
{
    QFETCH(QString, path);
    QFETCH(OptionsEdit, edit);
    QFETCH(QString, expected);

    RenameOptions options;
    edit(options);
    RenameItem named = item(path.endsWith(u'/') ? path.chopped(1) : path);
    named.isFolder = path.endsWith(u'/');
    QCOMPARE(NameBuilder(options, {}).build(named, 0), expected);
}

void TestNameBuilder::fixedDateForms()
{
    RenameOptions options;
    options.pattern = u"{date}-{time}"_s;
    const auto expected = [](const QDateTime &moment) {
        return moment.toString(u"yyyyMMdd-HHmmss"_s);
    };
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = NameBuilder(options, {}).build(item(u"/d/a"_s), 0);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY2(name == expected(before) || name == expected(after), qPrintable(name));
}

void TestNameBuilder::createdDateUsesLocalOffset()
{
    RenameItem late = item(u"/d/a.txt"_s);
    setItemFacts(late,
                 {10, fileTimeFromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC)),
                  fileTimeFromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(21, 30), Qt::UTC))});
    RenameOptions options;
    options.pattern = u"{created}_{modified}"_s;
    QCOMPARE(NameBuilder(options, {}).build(late, 0), u"20260302_20260301.txt"_s);
}

void TestNameBuilder::importedNamesAndList()
{
    RenameItems list = items({u"/d/a.txt"_s, u"/d/b.txt"_s, u"/d/c.txt"_s});
    RenameOptions options;
    options.pattern = u"{name}={list}"_s;
    RecordingMessages messages;
    QVERIFY(previewNames(list, options, {u"x"_s, u" "_s}, messages));
    QCOMPARE(newNames(list), (QStringList{u"x=x.txt"_s, u"b= .txt"_s, u"c=.txt"_s}));
    QVERIFY(messages.entries.isEmpty());
}

void TestNameBuilder::previewNumbersByPosition_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("expected"); // one name per file: a.txt, b.txt, ...

    QTest::newRow("initial") << u"1"_s << u"3"_s << u"1"_s
                             << QStringList{u"001_a.txt"_s, u"002_b.txt"_s};
    QTest::newRow("digits-above-10")
        << u"1"_s << u"12"_s << u"1"_s << QStringList{u"0000000001_a.txt"_s, u"0000000002_b.txt"_s};
    QTest::newRow("digits-zero") << u"9"_s << u"0"_s << u"1"_s
                                 << QStringList{u"9_a.txt"_s, u"10_b.txt"_s};
    QTest::newRow("digits-not-a-number")
        << u"1"_s << u"x"_s << u"1"_s << QStringList{u"001_a.txt"_s, u"002_b.txt"_s};
    QTest::newRow("negative-start")
        << u"-1"_s << u"2"_s << u"1"_s << QStringList{u"-01_a.txt"_s, u"00_b.txt"_s};
    QTest::newRow("start-not-a-number")
        << u"abc"_s << u"1"_s << u"1"_s << QStringList{u"1_a.txt"_s, u"2_b.txt"_s};
    QTest::newRow("step-ten") << u"10"_s << u"3"_s << u"10"_s
                              << QStringList{u"010_a.txt"_s, u"020_b.txt"_s, u"030_c.txt"_s};
    QTest::newRow("count-down-past-zero")
        << u"3"_s << u"1"_s << u"-1"_s
        << QStringList{u"3_a.txt"_s, u"2_b.txt"_s, u"1_c.txt"_s, u"0_d.txt"_s, u"-1_e.txt"_s};
    QTest::newRow("negative-step-below-zero-padded")
        << u"0"_s << u"3"_s << u"-25"_s
        << QStringList{u"000_a.txt"_s, u"-025_b.txt"_s, u"-050_c.txt"_s};
    QTest::newRow("step-zero-counts-by-one")
        << u"1"_s << u"3"_s << u"0"_s << QStringList{u"001_a.txt"_s, u"002_b.txt"_s};
    QTest::newRow("step-not-a-number-counts-by-one")
        << u"1"_s << u"3"_s << u"two"_s << QStringList{u"001_a.txt"_s, u"002_b.txt"_s};
    QTest::newRow("step-empty-counts-by-one")
        << u"1"_s << u"3"_s << QString() << QStringList{u"001_a.txt"_s, u"002_b.txt"_s};
    QTest::newRow("step-hexadecimal-and-blanks")
        << u"1"_s << u"2"_s << u" 0x10"_s << QStringList{u"01_a.txt"_s, u"17_b.txt"_s};
    QTest::newRow("largest-start-and-step")
        << u"2147483647"_s << u"1"_s << u"2147483647"_s
        << QStringList{u"2147483647_a.txt"_s, u"4294967294_b.txt"_s};
}

void TestNameBuilder::previewNumbersByPosition()
{
    QFETCH(QString, start);
    QFETCH(QString, digits);
    QFETCH(QString, step);
    QFETCH(QStringList, expected);

    QStringList paths;
    for (qsizetype i = 0; i < expected.size(); ++i)
        paths.append(u"/d/%1.txt"_s.arg(QChar(char16_t(u'a' + i))));
    RenameItems list = items(paths);
    RenameOptions options;
    options.pattern = u"{counter}_{name}"_s;
    options.counterStart = start;
    options.digits = digits;
    options.counterStep = step;
    RecordingMessages messages;
    QVERIFY(previewNames(list, options, {}, messages));
    QCOMPARE(newNames(list), expected);
}

void TestNameBuilder::restartsInEachFolder_data()
{
    QTest::addColumn<bool>("perFolder");
    QTest::addColumn<QStringList>("expected");

    // Folders interleaved in the list; a subfolder is a folder of its own; "/p" reached
    // through a text of its own is still "/p".
    QTest::newRow("one-counter") << false << QStringList{u"10_a"_s, u"15_b"_s, u"20_c"_s, u"25_d"_s,
                                                         u"30_e"_s, u"35_f"_s, u"40_g"_s};
    QTest::newRow("restart-per-folder")
        << true
        << QStringList{u"10_a"_s, u"10_b"_s, u"15_c"_s, u"10_d"_s, u"15_e"_s, u"20_f"_s, u"25_g"_s};
}

void TestNameBuilder::restartsInEachFolder()
{
    QFETCH(bool, perFolder);
    QFETCH(QStringList, expected);

    RenameItems list =
        items({u"/p/a"_s, u"/q/b"_s, u"/p/c"_s, u"/p/sub/d"_s, u"/q/e"_s, u"/p/f"_s, u"/p/g"_s});
    // The last two share the folder text of the row before, as a folder's listing does.
    setItemPlace(list[6], list[5].folder, u"g"_s);
    RenameOptions options;
    options.pattern = u"{counter}_{name}"_s;
    options.counterStart = u"10"_s;
    options.counterStep = u"5"_s;
    options.digits = u"2"_s;
    options.counterPerFolder = perFolder;
    RecordingMessages messages;
    QVERIFY(previewNames(list, options, {}, messages));
    QCOMPARE(newNames(list), expected);
}

void TestNameBuilder::previewOfEmptyListReports()
{
    RenameItems list;
    RecordingMessages messages;
    QVERIFY(!previewNames(list, RenameOptions(), {}, messages));
    QCOMPARE(messages.entries, (QList<RecordingMessages::Entry>{
                                   {u"info"_s, u"No files loaded. Add files first."_s}}));
}

void TestNameBuilder::invalidRegexChangesNothing()
{
    RenameItems list = items({u"/d/a.txt"_s, u"/d/b.txt"_s});
    RecordingMessages messages;
    QVERIFY(previewNames(list, RenameOptions(), {}, messages));

    RenameOptions options;
    options.regex = true;
    options.find = u"(a"_s;
    options.pattern = u"new-{name}"_s;
    QVERIFY_THROWS_EXCEPTION(TessalyError, previewNames(list, options, {}, messages));
    QCOMPARE(newNames(list), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    // With regular expressions off the same text is a plain find.
    options.regex = false;
    options.replace = u"!"_s;
    QVERIFY(previewNames(list, options, {}, messages));
    QCOMPARE(newNames(list), (QStringList{u"new-a.txt"_s, u"new-b.txt"_s}));
}

void TestNameBuilder::unreadableRulesAreAnError()
{
    // A preset edited by hand may hold rules that cannot be read: an error, rather than
    // a preview that quietly leaves them out.
    for (const QString &text :
         {u"[[\"plain\",\"a\"]]"_s, u"not json"_s, u"[[\"glob\",\"a\",\"b\"]]"_s}) {
        RenameOptions options;
        options.findRules = text;
        QVERIFY_THROWS_EXCEPTION(TessalyError, NameBuilder(options, {}));
    }
    // An invalid expression in a later rule too.
    RenameOptions options;
    options.findRules = findRulesText({{u"ok"_s, u""_s, false}, {u"(a"_s, u""_s, true}});
    QVERIFY_THROWS_EXCEPTION(TessalyError, NameBuilder(options, {}));
    // What the text holds comes back as written, quotes, tabs and line breaks included.
    const QList<FindRule> rules{{u"\"a\"\t\n\\"_s, u"b,c]"_s, true}, {u"x"_s, u""_s, false}};
    QCOMPARE(readFindRules(findRulesText(rules)).value(), rules);
    QCOMPARE(findRulesText({}), QString());
}

void TestNameBuilder::cleanup()
{
    setParallelPartsForTests(0);
}

void TestNameBuilder::longListAsOneByOne_data()
{
    QTest::addColumn<int>("parts");
    QTest::newRow("one-part") << 1;
    QTest::newRow("two-parts") << 2;
    QTest::newRow("three-parts") << 3;
    QTest::newRow("seven-parts") << 7;
    QTest::newRow("as-the-machine-splits") << 0;
}

// A long list is named in parts, as many as asked for whatever the machine has; every
// name must be the one its position gives.
void TestNameBuilder::longListAsOneByOne()
{
    QFETCH(int, parts);
    setParallelPartsForTests(parts, 16);
    if (parts > 0)
        QCOMPARE(partsFor(20001), parts);
    QStringList paths;
    QStringList imported;
    for (int i = 0; i < 20001; ++i) {
        paths.append(u"/d/IMG_%1.jpg"_s.arg(i));
        imported.append(u"n%1"_s.arg(i * 7));
    }
    RenameItems list = items(paths);
    RenameOptions options;
    options.pattern = u"{counter}_{name}_{list}"_s;
    options.regex = true;
    options.find = u"_n(\\d)"_s;
    options.replace = u"_N$1"_s;
    RecordingMessages messages;
    QVERIFY(previewNames(list, options, imported, messages));
    NameBuilder builder(options, imported);
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).newName, builder.build(list.at(i), i));
    QCOMPARE(list.at(20000).newName, u"20001_N140000_N140000.jpg"_s);
}

void TestNameBuilder::perFolderCounterAlikeInParts_data()
{
    longListAsOneByOne_data();
}

// Three folders take turns through a long list named in parts: each file's number is
// its place within its folder, whichever part names it.
void TestNameBuilder::perFolderCounterAlikeInParts()
{
    QFETCH(int, parts);
    setParallelPartsForTests(parts, 16);
    const QStringList folders{u"/a/"_s, u"/b/"_s, u"/c/"_s};
    RenameItems list;
    for (int i = 0; i < 20001; ++i) {
        RenameItem each;
        setItemPlace(each, folders.at(i % 3), u"f%1"_s.arg(i));
        list.append(each);
    }
    RenameOptions options;
    options.pattern = u"{counter}"_s;
    options.counterStart = u"100000"_s;
    options.counterStep = u"-7"_s;
    options.counterPerFolder = true;
    RecordingMessages messages;
    QVERIFY(previewNames(list, options, {}, messages));
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).newName, QString::number(100000 - 7 * (i / 3)));
}

QTEST_GUILESS_MAIN(TestNameBuilder)
#include "tst_namebuilder.moc"
