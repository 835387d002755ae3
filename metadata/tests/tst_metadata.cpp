#include "engine/namebuilder.h"
#include "metadata/metadatareaders.h"
#include "metadata/samplefiles.h"
#include "testsupport/testdir.h"

#include <QProcess>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SampleTags)

namespace {

const SampleTags cameraTags{
    {u"Exif.Image.Make"_s, u"Canon"_s},
    {u"Exif.Image.Model"_s, u"Canon EOS R6"_s},
    {u"Exif.Photo.DateTimeOriginal"_s, u"2025:07:14 18:03:22"_s},
    {u"Exif.Photo.OffsetTimeOriginal"_s, u"+02:00"_s},
    {u"Exif.Photo.SubSecTimeOriginal"_s, u"07"_s},
    {u"Exif.Photo.DateTimeDigitized"_s, u"2025:07:14 18:03:23"_s},
    {u"Exif.Photo.LensModel"_s, u"RF24-105mm F4 L IS USM"_s},
    {u"Exif.Photo.ISOSpeedRatings"_s, u"400"_s},
    {u"Exif.Photo.FNumber"_s, u"28/10"_s},
    {u"Exif.Photo.ExposureTime"_s, u"1/250"_s},
    {u"Exif.Photo.FocalLength"_s, u"105/1"_s},
};

SampleTags with(SampleTags tags, const SampleTags &changes)
{
    for (const auto &change : changes) {
        tags.removeIf([&](const auto &tag) { return tag.first == change.first; });
        if (!change.second.isNull())
            tags.append(change);
    }
    return tags;
}

const QString removed; // a null value: the tag is left out

} // namespace

class TestMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void photoKeywords_data();
    void photoKeywords();
    void audioKeywords_data();
    void audioKeywords();
    void brokenFilesGiveEmptyValues_data();
    void brokenFilesGiveEmptyValues();
    void cliRenamesRealFolders();

private:
    QString build(const QString &path, const QString &pattern);

    std::unique_ptr<TestDir> m_dir;
    const QStringList m_noNames = {};
};

void TestMetadata::initTestCase()
{
    // Two hours east of UTC, as the camera of the samples.
    qputenv("TZ", "XXX-2");
    tzset();
    installMetadataReader();
}

void TestMetadata::init()
{
    m_dir = std::make_unique<TestDir>();
    clearMetadataCache();
}

QString TestMetadata::build(const QString &path, const QString &pattern)
{
    RenameOptions options;
    options.pattern = pattern;
    NameBuilder builder(options, m_noNames);
    return builder.build(makeRenameItem(path), 0);
}

void TestMetadata::photoKeywords_data()
{
    QTest::addColumn<SampleTags>("tags");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const QString all = u"{exif:camera}|{exif:lens}|{exif:iso}|{exif:fnumber}|{exif:exposure}|"
                        "{exif:focal}|{exif:width}x{exif:height}"_s;
    QTest::newRow("every-field")
        << cameraTags << all
        << u"Canon EOS R6_RF24-105mm F4 L IS USM_400_2.8_1_250_105_120x80.jpg"_s;
    QTest::newRow("taken") << cameraTags << u"{exif:taken:yyyy-MM-dd_HH-mm-ss.zzz}_{exif:camera}"_s
                           << u"2025-07-14_18-03-22.070_Canon EOS R6.jpg"_s;
    QTest::newRow("taken-default-format") << cameraTags << u"{exif:taken}"_s << u"20250714.jpg"_s;
    QTest::newRow("taken-offset-east")
        << with(cameraTags, {{u"Exif.Photo.OffsetTimeOriginal"_s, u"+09:00"_s}})
        << u"{exif:taken:hh-nn-ss}"_s << u"11-03-22.jpg"_s;
    QTest::newRow("taken-offset-west-next-day")
        << with(cameraTags, {{u"Exif.Photo.OffsetTimeOriginal"_s, u"-05:30"_s}})
        << u"{exif:taken:yyyymmdd_hhnn}"_s << u"20250715_0133.jpg"_s;
    QTest::newRow("taken-no-offset-as-written")
        << with(cameraTags, {{u"Exif.Photo.OffsetTimeOriginal"_s, removed}})
        << u"{exif:taken:hh-nn-ss}"_s << u"18-03-22.jpg"_s;
    QTest::newRow("create-date-when-no-original")
        << with(cameraTags, {{u"Exif.Photo.DateTimeOriginal"_s, removed}})
        << u"{exif:taken:hh-nn-ss}"_s << u"18-03-23.jpg"_s;
    QTest::newRow("xmp-date-with-zone")
        << SampleTags{{u"Xmp.exif.DateTimeOriginal"_s, u"2025-07-14T18:03:22Z"_s}}
        << u"{exif:taken:hh-nn-ss}"_s << u"20-03-22.jpg"_s;
    QTest::newRow("unset-date-empty")
        << SampleTags{{u"Exif.Photo.DateTimeOriginal"_s, u"0000:00:00 00:00:00"_s}}
        << u"[{exif:taken:yyyy}]"_s << u"[].jpg"_s;
    QTest::newRow("no-tags-empty")
        << SampleTags{} << all + u"{exif:taken}"_s << u"______120x80.jpg"_s;
    QTest::newRow("make-repeated-by-first-word")
        << SampleTags{{u"Exif.Image.Make"_s, u"NIKON CORPORATION"_s},
                      {u"Exif.Image.Model"_s, u"NIKON D850"_s}}
        << u"{exif:camera}"_s << u"NIKON D850.jpg"_s;
    QTest::newRow("make-not-repeated")
        << SampleTags{{u"Exif.Image.Make"_s, u"FUJIFILM"_s}, {u"Exif.Image.Model"_s, u"X-T4 "_s}}
        << u"{exif:camera}"_s << u"FUJIFILM X-T4.jpg"_s;
    QTest::newRow("long-exposure-and-apex")
        << SampleTags{{u"Exif.Photo.ExposureTime"_s, u"5/2"_s},
                      {u"Exif.Photo.ApertureValue"_s, u"6/1"_s}}
        << u"{exif:exposure}s f{exif:fnumber}"_s << u"2.5s f8.jpg"_s;
    QTest::newRow("orientation-turns-size") << SampleTags{{u"Exif.Image.Orientation"_s, u"6"_s}}
                                            << u"{exif:width}x{exif:height}"_s << u"80x120.jpg"_s;
    QTest::newRow("any-key-caseless")
        << with(cameraTags, {{u"Iptc.Application2.City"_s, u"Zürich"_s},
                             {u"Xmp.dc.title"_s, u"lang=\"x-default\" Lake"_s}})
        << u"{exif:exif.photo.LENSMODEL}-{exif:Iptc.Application2.City}-{exif:Xmp.dc.title}"_s
        << u"RF24-105mm F4 L IS USM-Zürich-Lake.jpg"_s;
    QTest::newRow("odd-characters")
        << SampleTags{{u"Exif.Image.Model"_s, u"Cam/Pro: {counter}*"_s},
                      {u"Exif.Image.ImageDescription"_s, u"two\nlines"_s}}
        << u"{exif:camera}_{exif:Exif.Image.ImageDescription}"_s
        << u"Cam_Pro_ {counter}__two lines.jpg"_s;
}

void TestMetadata::photoKeywords()
{
    QFETCH(SampleTags, tags);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    const QString path = m_dir->filePath(u"IMG_0001.jpg"_s);
    QVERIFY(writeSampleJpeg(path, QSize(120, 80), tags));
    QCOMPARE(build(path, pattern), expected);
}

void TestMetadata::audioKeywords_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<SampleTags>("properties");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const SampleTags album{
        {u"ARTIST"_s, u"Artist"_s},    {u"TITLE"_s, u"Title"_s},
        {u"ALBUM"_s, u"Album"_s},      {u"ALBUMARTIST"_s, u"Various"_s},
        {u"TRACKNUMBER"_s, u"7/12"_s}, {u"DISCNUMBER"_s, u"2/3"_s},
        {u"DATE"_s, u"2019-05-03"_s},  {u"GENRE"_s, u"Jazz"_s},
    };
    const QString usual = u"{audio:track:2} - {audio:artist} - {audio:title}"_s;
    const QString rest = u"{audio:album}|{audio:albumartist}|{audio:disc}|{audio:year}|"
                         "{audio:genre}|{audio:length}|{audio:track}"_s;
    for (const QString &format : {u"mp3"_s, u"flac"_s, u"ogg"_s}) {
        QTest::addRow("%s-usual", qPrintable(format))
            << format << 3 << album << usual << u"07 - Artist - Title."_s + format;
        QTest::addRow("%s-rest", qPrintable(format))
            << format << 65 << album << rest << u"Album_Various_2_2019_Jazz_1-05_7."_s + format;
        QTest::addRow("%s-untagged", qPrintable(format))
            << format << 1 << SampleTags{} << usual + u"|"_s + rest
            << u" -  - ______0-01_."_s + format;
    }
    QTest::newRow("odd-characters")
        << u"flac"_s << 1 << SampleTags{{u"ARTIST"_s, u"AC/DC"_s}, {u"TITLE"_s, u"What?\t{name}"_s}}
        << u"{audio:artist} - {audio:title}"_s << u"AC_DC - What_ {name}.flac"_s;
}

void TestMetadata::audioKeywords()
{
    QFETCH(QString, format);
    QFETCH(int, seconds);
    QFETCH(SampleTags, properties);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    const QString path = m_dir->filePath(u"track."_s + format);
    const bool written = format == u"mp3"_s    ? writeSilentMp3(path, seconds)
                         : format == u"flac"_s ? writeSilentFlac(path, seconds)
                                               : writeSilentOgg(path, seconds);
    QVERIFY(written);
    if (!properties.isEmpty())
        QVERIFY(writeAudioTags(path, properties));
    QCOMPARE(build(path, pattern), expected);
}

void TestMetadata::brokenFilesGiveEmptyValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fileName");

    // The rows are cut from real files; init() has not run yet for them.
    QTemporaryDir models;
    const QString photo = models.filePath(u"model.jpg"_s);
    QVERIFY(writeSampleJpeg(photo, QSize(64, 48), cameraTags, true));
    QFile file(photo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    const QString music = models.filePath(u"model.mp3"_s);
    QVERIFY(writeSilentMp3(music, 1));
    QVERIFY(writeAudioTags(music, {{u"ARTIST"_s, u"Artist"_s}}));
    QFile musicFile(music);
    QVERIFY(musicFile.open(QIODevice::ReadOnly));
    const QByteArray mp3 = musicFile.readAll();

    QTest::newRow("empty") << QByteArray() << u"a.jpg"_s;
    QTest::newRow("text") << QByteArray("not a picture") << u"a.jpg"_s;
    QTest::newRow("jpeg-header-only") << jpeg.left(20) << u"a.jpg"_s;
    QTest::newRow("jpeg-cut-in-exif") << jpeg.left(200) << u"a.jpg"_s;
    QTest::newRow("mp3-cut-in-tag") << mp3.left(15) << u"a.mp3"_s;
    QTest::newRow("jpeg-named-mp3") << jpeg.left(200) << u"a.mp3"_s;
    QTest::newRow("mp3-named-flac") << mp3.left(30) << u"a.flac"_s;
    QTest::newRow("flac-marker-only") << QByteArray("fLaC") << u"a.flac"_s;
    QTest::newRow("ogg-marker-only") << QByteArray("OggS") << u"a.ogg"_s;
    // An ASF header sends Exiv2 0.27 into its video reader, which loops on this file.
    QTest::newRow("asf-header-before-jpeg")
        << QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c") + jpeg.left(1200) << u"a.jpg"_s;
    QTest::newRow("tiff-marker-only") << QByteArray("II*\0", 4) << u"a.tif"_s;
}

void TestMetadata::brokenFilesGiveEmptyValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fileName);

    const QString path = m_dir->file(fileName, content);
    const QString pattern = u"[{exif:taken}{exif:camera}{exif:Exif.Image.Make}{audio:artist}"
                            "{audio:title}]"_s;
    const QString name = build(path, pattern);
    QCOMPARE(name.section(u'.', 0, 0), u"[]"_s);
}

void TestMetadata::cliRenamesRealFolders()
{
    // The real program, as a user runs it on a folder of photos and one of music.
    const QString photos = m_dir->folder(u"photos"_s);
    QVERIFY(writeSampleJpeg(photos + u"/IMG_0001.JPG"_s, QSize(160, 120), cameraTags, true));
    QVERIFY(writeSampleJpeg(
        photos + u"/IMG_0002.JPG"_s, QSize(160, 120),
        with(cameraTags, {{u"Exif.Photo.DateTimeOriginal"_s, u"2025:07:14 18:05:01"_s}}), true));
    const QString music = m_dir->folder(u"music"_s);
    QVERIFY(writeSilentFlac(music + u"/01.flac"_s, 2));
    QVERIFY(writeAudioTags(
        music + u"/01.flac"_s,
        {{u"ARTIST"_s, u"Artist"_s}, {u"TITLE"_s, u"Title"_s}, {u"TRACKNUMBER"_s, u"7"_s}}));

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"APPDATA"_s, m_dir->filePath(u"appdata"_s));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TESSALY_CLI),
              {u"--pattern"_s, u"{exif:taken:yyyy-MM-dd_HH-mm-ss}_{exif:camera}"_s, photos});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    lines.sort(); // in the folder's order
    QCOMPARE(lines, QStringList({u""_s, u"IMG_0001.JPG -> 2025-07-14_18-03-22_Canon EOS R6.JPG"_s,
                                 u"IMG_0002.JPG -> 2025-07-14_18-05-01_Canon EOS R6.JPG"_s}));

    // Numbered newest first by the time the tags give.
    cli.start(QStringLiteral(TESSALY_CLI),
              {u"--sort=taken"_s, u"--reverse"_s, u"--pattern={counter}"_s, photos});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             u"IMG_0002.JPG -> 001.JPG\nIMG_0001.JPG -> 002.JPG\n"_s);

    cli.start(QStringLiteral(TESSALY_CLI),
              {u"--pattern"_s, u"{audio:track:2} - {audio:artist} - {audio:title}"_s,
               u"--execute"_s, music});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(QFile::exists(music + u"/07 - Artist - Title.flac"_s));
}

QTEST_GUILESS_MAIN(TestMetadata)
#include "tst_metadata.moc"
