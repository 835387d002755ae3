#include "filelist/wildcardmasks.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWildcardMasks : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void agreesWithRegularExpressions();
};

void TestWildcardMasks::matches_data()
{
    QTest::addColumn<QString>("masks");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("extension") << u"*.jpg"_s << false << u"IMG_1.jpg"_s << true;
    QTest::newRow("extension-other-case") << u"*.jpg"_s << false << u"IMG_1.JPG"_s << false;
    QTest::newRow("extension-ignoring-case") << u"*.jpg"_s << true << u"IMG_1.JPG"_s << true;
    QTest::newRow("whole-name-not-part") << u"*.jp"_s << false << u"a.jpg"_s << false;
    QTest::newRow("star-takes-nothing") << u"a*b"_s << false << u"ab"_s << true;
    QTest::newRow("stars-in-a-row") << u"**.txt"_s << false << u"x.txt"_s << true;
    QTest::newRow("star-goes-back") << u"*ab*abc"_s << false << u"xabababc"_s << true;
    QTest::newRow("star-not-enough") << u"*abc*abc"_s << false << u"abcab"_s << false;
    QTest::newRow("question-one-character")
        << u"IMG_????.png"_s << false << u"IMG_0042.png"_s << true;
    QTest::newRow("question-not-none") << u"a?"_s << false << u"a"_s << false;
    QTest::newRow("question-takes-a-surrogate-pair") << u"?.txt"_s << false << u"😀.txt"_s << true;
    QTest::newRow("set") << u"[abc].txt"_s << false << u"b.txt"_s << true;
    QTest::newRow("range") << u"[0-9]*"_s << false << u"7up"_s << true;
    QTest::newRow("range-other-case") << u"[A-Z]*"_s << false << u"apple"_s << false;
    QTest::newRow("range-ignoring-case") << u"[A-Z]*"_s << true << u"apple"_s << true;
    QTest::newRow("negated-bang") << u"[!0-9]*"_s << false << u"7up"_s << false;
    QTest::newRow("negated-caret") << u"[^0-9]*"_s << false << u"up7"_s << true;
    QTest::newRow("bracket-first-in-set") << u"[]x]"_s << false << u"]"_s << true;
    QTest::newRow("star-in-set-is-plain") << u"a[*]"_s << false << u"a*"_s << true;
    QTest::newRow("star-in-set-only-star") << u"a[*]"_s << false << u"ab"_s << false;
    QTest::newRow("unclosed-bracket-plain") << u"a[b"_s << false << u"a[b"_s << true;
    QTest::newRow("dash-at-end-of-set") << u"[a-]"_s << false << u"-"_s << true;
    QTest::newRow("second-mask") << u"*.png;*.jpg"_s << false << u"x.jpg"_s << true;
    QTest::newRow("blanks-around-masks") << u"  *.png ;\t*.jpg  "_s << false << u"x.jpg"_s << true;
    QTest::newRow("blank-inside-kept") << u"a b*"_s << false << u"a b.txt"_s << true;
    QTest::newRow("empty-masks-dropped") << u";;a;;"_s << false << u""_s << false;
    QTest::newRow("plain-name") << u"README"_s << false << u"README"_s << true;
    QTest::newRow("dot-name-by-star") << u"*"_s << false << u".hidden"_s << true;
    // Simple case folding keeps one code point per code point.
    QTest::newRow("sharp-s-not-ss") << u"stra\u00DFe"_s << true << u"STRASSE"_s << false;
    QTest::newRow("greek-final-sigma") << u"\u03C3*"_s << true << u"\u03A3x"_s << true;
    QTest::newRow("lone-surrogate-byte") << u"caf?.txt"_s << false << u"caf\xDCE9.txt"_s << true;
}

void TestWildcardMasks::matches()
{
    QFETCH(QString, masks);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    const WildcardMasks compiled(masks, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    QCOMPARE(compiled.matches(name), expected);
}

void TestWildcardMasks::agreesWithRegularExpressions()
{
    // The matcher goes back to the last star only; Qt's wildcard conversion is a plain
    // regular expression with full backtracking. They must agree on every pair.
    const QStringList maskParts{u"a"_s, u"b"_s,    u"."_s,    u"*"_s,
                                u"?"_s, u"[ab]"_s, u"[!a]"_s, u"B"_s};
    const QString nameLetters = u"abAB."_s;
    QRandomGenerator random(26);
    for (int round = 0; round < 20000; ++round) {
        QString mask;
        for (int i = random.bounded(1, 7); i > 0; --i)
            mask += maskParts.at(random.bounded(maskParts.size()));
        QString name;
        for (int i = random.bounded(0, 9); i > 0; --i)
            name += nameLetters.at(random.bounded(nameLetters.size()));
        for (const bool ignoreCase : {false, true}) {
            const QRegularExpression oracle(QRegularExpression::wildcardToRegularExpression(mask),
                                            ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                       : QRegularExpression::NoPatternOption);
            const WildcardMasks masks(mask, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
            QVERIFY2(
                masks.matches(name) == oracle.match(name).hasMatch(),
                qPrintable(u"%1 against %2, ignoring case: %3"_s.arg(mask, name).arg(ignoreCase)));
        }
    }
}

QTEST_GUILESS_MAIN(TestWildcardMasks)
#include "tst_wildcardmasks.moc"
