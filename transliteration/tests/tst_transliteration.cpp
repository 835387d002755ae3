#include "engine/namebuilder.h"
#include "engine/parallel.h"
#include "testsupport/recordingmessages.h"
#include "transliteration/icutransliterator.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTransliteration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installAsciiTransliterator(); }
    void toAscii_data();
    void toAscii();
    void namesInPartsAlikeOneByOne();
    void cleanupTestCase() { setAsciiTransliterator(nullptr); }
};

void TestTransliteration::toAscii_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("latin-cyrillic")
        << u"Ærøskøbing Čapek Привет.txt"_s << u"AEroskobing Capek Privet.txt"_s;
    QTest::newRow("german") << u"Straße Übermäßig.txt"_s << u"Strasse Ubermassig.txt"_s;
    QTest::newRow("greek") << u"Ελλάδα.jpg"_s << u"Ellada.jpg"_s;
    QTest::newRow("decomposed-input") << u"Cafe\u0301.txt"_s << u"Cafe.txt"_s;
    QTest::newRow("korean") << u"한국어.txt"_s << u"hangug-eo.txt"_s;
    QTest::newRow("ascii-stays") << u"IMG_0042 (1).JPG"_s << u"IMG_0042 (1).JPG"_s;
    // A slash that a fraction becomes is a character names cannot hold.
    QTest::newRow("fraction-slash-replaced") << u"½ cup.txt"_s << u" 1_2 cup.txt"_s;
}

void TestTransliteration::toAscii()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    RenameOptions options;
    options.transliterateToAscii = true;
    options.unicodeForm = UnicodeForm::Nfd; // the ASCII option wins
    QCOMPARE(NameBuilder(options, {}).build(makeRenameItem(u"/d/"_s + name), 0), expected);
}

// Each thread works with a copy of its own: a long list named in parts gives the
// names one thread gives.
void TestTransliteration::namesInPartsAlikeOneByOne()
{
    RenameItems items;
    const QStringList words{u"Привет"_s, u"Ærø"_s, u"Ελλάδα"_s, u"Čapek"_s};
    for (int i = 0; i < 20000; ++i)
        items.append(makeRenameItem(u"/d/%1 %2.txt"_s.arg(words.at(i % words.size())).arg(i)));
    RenameOptions options;
    options.transliterateToAscii = true;
    RecordingMessages messages;
    setParallelPartsForTests(4, 1000);
    RenameItems inParts = items;
    inParts.detach();
    QVERIFY(previewNames(inParts, options, {}, messages));
    setParallelPartsForTests(1);
    QVERIFY(previewNames(items, options, {}, messages));
    setParallelPartsForTests(0);
    for (qsizetype i = 0; i < items.size(); ++i)
        QCOMPARE(inParts.at(i).newName, items.at(i).newName);
    QCOMPARE(items.at(0).newName, u"Privet 0.txt"_s);
}

QTEST_GUILESS_MAIN(TestTransliteration)
#include "tst_transliteration.moc"
