// Random batches on small trees, carried out by the real program, plainly or under
// strace (killed at a random file call, or finding a name taken meanwhile), on one thread
// or with every list split and the folders renamed side by side, then undone.
// Whatever the names (swaps, cycles, chains, duplicates, names of other files and of
// folders, names that are not UTF-8), the mode and the conflict rule, a batch does what
// its plan printed, and the undo brings back the starting tree byte for byte, with the
// Trash emptied again. Each case comes from the seed in its row's name: run one alone
// with `tst_randombatches batchThenUndo:seed-17`, write every case out as a shell script
// with TESSALY_RANDOM_SCRIPTS=FOLDER, and choose other or more seeds for a long run with
// TESSALY_RANDOM_SEED_BASE and TESSALY_RANDOM_CASES.

#include "testsupport/testdir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// splitmix64: the same cases from a seed on every platform and standard library.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(qsizetype n) { return int(next() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    T pick(const QList<T> &list)
    {
        return list.at(below(list.size()));
    }
    template <typename T>
    void shuffle(QList<T> &list)
    {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, below(i + 1));
    }

private:
    quint64 m_state;
};

// A tree by relative path (bytes, as the system has them): "file:" and the content,
// "link:" and the target, or "folder".
using Tree = QMap<QByteArray, QByteArray>;

QByteArray readContent(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return "<unreadable>";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

void readTreeInto(Tree &tree, const QByteArray &root, const QByteArray &relative)
{
    DIR *dir = ::opendir((relative.isEmpty() ? root : root + '/' + relative).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray full = root + '/' + path;
        struct stat info;
        if (::lstat(full.constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t size = ::readlink(full.constData(), target.data(), target.size());
            tree.insert(path, "link:" + target.left(std::max<ssize_t>(size, 0)));
        } else if (S_ISDIR(info.st_mode)) {
            tree.insert(path, "folder");
            readTreeInto(tree, root, path);
        } else {
            tree.insert(path, "file:" + readContent(full));
        }
    }
    ::closedir(dir);
}

// Removes a tree by its bytes: QTemporaryDir cannot reach names that are not UTF-8.
void removeTree(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR *dir = ::opendir(path.constData())) {
            QByteArrayList names;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            for (const QByteArray &name : names)
                removeTree(path + '/' + name);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

Tree readTree(const QByteArray &root)
{
    Tree tree;
    readTreeInto(tree, root, QByteArray());
    return tree;
}

// A path or content for a message: as text when it is UTF-8, else with \xNN escapes.
QString shown(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        return text;
    QString escaped;
    for (char c : bytes) {
        if (uchar(c) < 0x80)
            escaped += QLatin1Char(c);
        else
            escaped += u"\\x%1"_s.arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

QString differences(const Tree &actual, const Tree &expected)
{
    QStringList lines;
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines.append(u"%1 appeared (%2)"_s.arg(shown(it.key()), shown(it.value())));
        else if (expected.value(it.key()) != it.value())
            lines.append(u"%1 holds %2 instead of %3"_s.arg(shown(it.key()), shown(it.value()),
                                                            shown(expected.value(it.key()))));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines.append(u"%1 is missing (%2)"_s.arg(shown(it.key()), shown(it.value())));
    }
    return lines.join(u"; "_s);
}

// An undo leaves the folders a batch made for its copies and moves: empty ones that
// were not there at the start are not counted against it.
Tree withoutNewEmptyFolders(Tree tree, const Tree &start)
{
    for (auto it = tree.begin(); it != tree.end();) {
        const bool empty =
            std::next(it) == tree.end() || !std::next(it).key().startsWith(it.key() + '/');
        if (it.value() == "folder" && !start.contains(it.key()) && empty)
            it = tree.erase(it);
        else
            ++it;
    }
    return tree;
}

// One word for bash, with every byte outside plain ASCII written as \xNN, so that the
// command lines run here are also the reproduction.
QByteArray shellWord(const QByteArray &word)
{
    const bool plain = !word.isEmpty() && std::all_of(word.cbegin(), word.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '/' || c == '-' || c == '_' || c == '=' || c == ':' || c == ',';
    });
    if (plain)
        return word;
    QByteArray quoted = "$'";
    for (char c : word) {
        const uchar u = uchar(c);
        if (c == '\'' || c == '\\')
            quoted += QByteArray("\\") + c;
        else if (u >= 0x20 && u < 0x7f)
            quoted += c;
        else
            quoted += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return quoted + '\'';
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/'));
}

// What one seed makes: a tree below t/, a name list, the options of the batch, and the
// choices of a killed run. Paths are relative to the case's folder.
struct Case
{
    QByteArrayList setup;  // shell lines that make the tree and the name list
    QByteArrayList listed; // in list order
    QStringList names;     // the new name of each listed file
    QByteArray mode;
    QByteArray destination; // empty for a rename
    QByteArray conflict;
    int killAt = 0;     // per mille of the calls the batch makes
    bool taken = false; // instead of a kill, a rename or link there finds its target taken
    int undoKill = 0;   // the renameat2 call the first undo is killed at; 0: not killed
    bool prior = false; // a batch on another file comes first
    // Every list is split in two parts, however short, and a batch renames in its
    // folders side by side.
    bool inParts = false;

    QByteArray arguments() const
    {
        // No extension of its own: each line of the list is a whole new name.
        QByteArray line =
            "--pattern '{list}' --new-ext '' --name-list names.txt --conflict " + conflict;
        if (mode != "rename")
            line += " --mode " + mode + " --destination " + shellWord(destination);
        for (const QByteArray &path : listed)
            line += ' ' + shellWord(path);
        return line;
    }
};

Case makeCase(quint64 seed, bool killed)
{
    Random random(seed * 2 + (killed ? 1 : 0));
    Case made;
    Tree entries; // what setup makes, by path: as readTree will read it
    const auto addFile = [&](const QByteArray &path) {
        entries.insert(path, "file:" + path);
        made.setup.append("printf %s " + shellWord(path) + " > " + shellWord(path));
    };
    const auto addFolder = [&](const QByteArray &path) {
        entries.insert(path, "folder");
        made.setup.append("mkdir " + shellWord(path));
    };
    addFolder("t");

    // 2-8 files with names that number and split differently, some in a subfolder
    // that holds names of the top folder too, and whose own name may not be UTF-8.
    const QByteArrayList pool{"a.txt", "b.txt",     "c.txt",       "d.jpg",
                              "e",     "f (1).txt", "Photo 1.png", "g.tar.gz"};
    QByteArrayList topNames = pool;
    QByteArrayList subNames = pool;
    random.shuffle(topNames);
    random.shuffle(subNames);
    const bool sub = random.chance(40);
    const QByteArray subFolder = random.chance(60) ? "t/s\xe9"
                                                     "b"
                                                   : "t/sub";
    if (sub)
        addFolder(subFolder);
    QByteArrayList files;
    const int count = 2 + random.below(7);
    for (int i = 0; i < count; ++i)
        files.append(sub && random.chance(40) ? subFolder + '/' + subNames.takeFirst()
                                              : "t/" + topNames.takeFirst());
    if (random.chance(25)) {
        files[random.below(files.size())] = "t/caf\xe9.txt"; // Latin-1, not UTF-8
        if (random.chance(40))
            addFile("t/caf\xef\xbf\xbd.txt"); // its twin, as Qt decodes its name
    }
    for (const QByteArray &file : files)
        addFile(file);
    // The folder whose name Qt's lossy decoding gives the one that is not UTF-8, with
    // files of the same names.
    if (sub && subFolder != "t/sub" && random.chance(50)) {
        const QByteArray twin = "t/s\xef\xbf\xbd"
                                "b";
        addFolder(twin);
        for (const QByteArray &file : files) {
            if (folderOf(file) == subFolder)
                addFile(twin + '/' + fileNameOf(file));
        }
    }
    QByteArrayList listable = files;
    if (random.chance(25)) {
        const QByteArray target = fileNameOf(files.first());
        const QByteArray link = folderOf(files.first()) + "/link.txt";
        entries.insert(link, "link:" + target);
        made.setup.append("ln -s " + shellWord(target) + ' ' + shellWord(link));
        listable.append(link);
    }
    if (random.chance(25))
        addFile("t/.tessaly-1"); // a stepping stone left by someone else
    if (random.chance(25)) {
        addFolder("t/dir.txt");
        if (random.chance(50))
            addFile("t/dir.txt/in.txt");
    }

    const int modeChoice = random.below(4);
    made.mode = modeChoice < 2 ? "rename" : modeChoice == 2 ? "copy" : "move";
    if (made.mode != "rename") {
        const int where = random.below(sub ? 4 : 3);
        made.destination = where == 0   ? "t"
                           : where == 1 ? "t/out"
                           : where == 2 ? "t/dest"
                                        : subFolder;
        if (where == 2) {
            addFolder("t/dest");
            for (const QByteArray &name : QByteArrayList{"a.txt", "n1.txt", "b.txt"}) {
                if (random.chance(40)) {
                    addFile("t/dest/" + name);
                    listable.append("t/dest/" + name); // a file already where the rows go
                }
            }
        }
    }
    made.conflict = random.pick(QByteArrayList{"skip", "overwrite", "number"});

    // Files of the subfolder stay out of the list more often, as names to run into.
    for (const QByteArray &path : listable) {
        if (random.chance(folderOf(path) == subFolder ? 50 : 75))
            made.listed.append(path);
    }
    if (made.listed.isEmpty())
        made.listed.append(random.pick(listable));
    random.shuffle(made.listed);

    // The names: those of other listed files (swaps, cycles, chains), of files and
    // folders outside the list, another row's (duplicates), its own, or new ones.
    QStringList ownNames;
    for (const QByteArray &path : made.listed)
        ownNames.append(QString::fromUtf8(fileNameOf(path)));
    QStringList outside;
    QHash<QByteArray, QStringList> outsideIn; // by folder: the names a row meets there
    QStringList folders;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key() == "t" || made.listed.contains(it.key()))
            continue;
        const QString name = QString::fromUtf8(fileNameOf(it.key()));
        (it.value() == "folder" ? folders : outside).append(name);
        if (it.value() != "folder")
            outsideIn[folderOf(it.key())].append(name);
    }
    const QStringList fresh{u"n1.txt"_s,        u"n2.txt"_s,     u"n3"_s,
                            u"New name.txt"_s,  u"\u00fc.txt"_s, u"a (1).txt"_s,
                            u"caf\ufffd.txt"_s, u".tessaly-1"_s, u".tessaly-2"_s};
    const bool permuted = made.listed.size() > 1 && random.chance(45);
    if (permuted) {
        made.names = ownNames;
        random.shuffle(made.names);
    }
    for (qsizetype row = 0; row < made.listed.size(); ++row) {
        if (permuted && !random.chance(25))
            continue;
        QString name;
        while (name.isEmpty()) {
            const int kind = random.below(100);
            if (kind < 12)
                name = ownNames.at(row);
            else if (kind < 40 && ownNames.size() > 1)
                name = random.pick(ownNames);
            else if (kind < 55 && !outside.isEmpty())
                name = random.pick(random.chance(50)
                                       ? outside
                                       : outsideIn.value(made.mode == "rename"
                                                             ? folderOf(made.listed.at(row))
                                                             : made.destination,
                                                         outside));
            else if (kind < 63 && !folders.isEmpty())
                name = random.pick(folders);
            else if (kind < 73 && row > 0)
                name = made.names.at(random.below(row));
            else if (kind >= 73)
                name = random.pick(fresh);
        }
        if (permuted)
            made.names[row] = name;
        else
            made.names.append(name);
    }
    made.setup.append("printf %s " + shellWord(made.names.join(u'\n').toUtf8() + '\n') +
                      " > names.txt");
    made.killAt = random.below(1000);
    made.undoKill = random.chance(40) ? 1 + random.below(3) : 0;
    made.prior = random.chance(40);
    made.taken = killed && random.chance(35);
    made.inParts = random.chance(50);
    return made;
}

// One case's folder, on tmpfs where there is one: the tree in t/, a batch done before in
// prior/, a home of its own (undo log and Trash) in home/, and the programs run there
// through bash, in parts when the case says so.
class CaseFolder
{
public:
    struct Result
    {
        int code = -1;
        bool killed = false;
        QByteArray out;
        QByteArray err;
    };

    CaseFolder(QByteArrayList &script, bool inParts)
        : m_dir((QFileInfo(u"/dev/shm"_s).isWritable() ? u"/dev/shm"_s : QDir::tempPath()) +
                u"/tst_randombatches-XXXXXX"_s)
        , m_script(script)
    {
        m_root = QFile::encodeName(m_dir.path());
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(u"APPDATA"_s);
        m_environment.insert(u"HOME"_s, m_dir.filePath(u"home"_s));
        m_environment.insert(u"XDG_DATA_HOME"_s, m_dir.filePath(u"home/.local/share"_s));
        m_environment.insert(u"CLI"_s, QStringLiteral(TESSALY_CLI));
        if (inParts) {
            m_environment.insert(u"TESSALY_PARTS"_s, u"2"_s);
            m_environment.insert(u"TESSALY_SPLIT_FROM"_s, u"1"_s);
        }
        // LeakSanitizer cannot work under ptrace and would end a traced run.
        const QString sanitizer = m_environment.value(u"ASAN_OPTIONS"_s);
        m_environment.insert(u"ASAN_OPTIONS"_s, sanitizer + (sanitizer.isEmpty() ? u""_s : u":"_s) +
                                                    u"detect_leaks=0"_s);
    }

    ~CaseFolder() { removeTree(m_root); }

    QByteArray root() const { return m_root; }

    // Runs a bash command line in the folder; recorded for the reproduction when asked.
    Result run(const QByteArray &line, bool recorded = true)
    {
        if (recorded)
            m_script.append(line);
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_dir.path());
        process.start(u"/bin/bash"_s, {u"-c"_s, QString::fromLatin1(line)});
        process.waitForFinished(60000);
        // bash reports a child killed by SIGKILL as 128 + 9.
        const bool killed =
            process.exitStatus() == QProcess::CrashExit || process.exitCode() == 137;
        return {process.exitCode(), killed, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // The tree outside home/.
    Tree tree() const
    {
        Tree tree = readTree(m_root);
        for (auto it = tree.begin(); it != tree.end();)
            it =
                it.key() == "home" || it.key().startsWith("home/") ? tree.erase(it) : std::next(it);
        return tree;
    }

    // What the Trash holds: its files, and its notes of where they came from.
    QByteArrayList trashed() const
    {
        QByteArrayList contents;
        const Tree trash = readTree(m_root + "/home/.local/share/Trash");
        for (auto it = trash.cbegin(); it != trash.cend(); ++it) {
            if (it.key().startsWith("files/") && !it.key().mid(6).contains('/'))
                contents.append(it.value());
        }
        std::sort(contents.begin(), contents.end());
        return contents;
    }
    qsizetype trashNotes() const
    {
        const Tree info = readTree(m_root + "/home/.local/share/Trash/info");
        return info.size();
    }

    QByteArray file(const QByteArray &relative) const
    {
        return readContent(m_root + '/' + relative);
    }

private:
    TestDir m_dir;
    QByteArrayList &m_script;
    QByteArray m_root;
    QProcessEnvironment m_environment;
};

struct PlannedRow
{
    QByteArray source;
    QByteArray final;
    QByteArray status;
    bool acts = false;
};

struct Plan
{
    QList<PlannedRow> rows;
    bool blocked = false;
    bool acts = false; // some row changes something
};

// A printed path back in bytes, relative to the case's folder. Paths are printed with
// U+FFFD for bytes that are not UTF-8; new names are UTF-8, so only the folder of a
// row's own file (a subfolder whose name is not) can have such bytes.
QByteArray pathFromPlan(const QByteArray &printed, const QByteArray &root, const Case &made,
                        const QByteArray &source)
{
    const QString relative = QString::fromUtf8(printed).mid(root.size() + 1);
    for (const QByteArray &folder : {folderOf(source), made.destination}) {
        const QString prefix = QString::fromUtf8(folder) + u'/';
        if (!folder.isEmpty() && relative.startsWith(prefix) &&
            !relative.mid(prefix.size()).contains(u'/'))
            return folder + '/' + relative.mid(prefix.size()).toUtf8();
    }
    return relative.toUtf8();
}

// Reads the plan that `--plan -x` printed before it carried it out.
QString readPlan(const CaseFolder::Result &result, const Case &made, const QByteArray &root,
                 Plan &plan)
{
    if (result.killed)
        return u"--plan -x was killed"_s;
    const QList<QByteArray> lines = result.out.split('\n');
    if (lines.size() != made.listed.size() + 1 || !lines.last().isEmpty())
        return u"--plan printed %1 lines for %2 files (exit %3): %4"_s.arg(lines.size() - 1)
            .arg(made.listed.size())
            .arg(result.code)
            .arg(QString::fromUtf8(result.err));
    for (qsizetype row = 0; row < made.listed.size(); ++row) {
        const QList<QByteArray> columns = lines.at(row).split('\t');
        const QByteArray source = made.listed.at(row);
        if (columns.size() != 3 ||
            QString::fromUtf8(columns.at(0)) != QString::fromUtf8(root + '/' + source))
            return u"--plan line %1 is not about %2: %3"_s.arg(row + 1).arg(shown(source),
                                                                            shown(lines.at(row)));
        PlannedRow planned{source, source, columns.at(2)};
        planned.acts = planned.status == "rename" || planned.status == "numbered" ||
                       planned.status == "overwrite";
        plan.blocked = plan.blocked || planned.status == "duplicate" ||
                       planned.status == "folder" || planned.status == "invalid" ||
                       planned.status == "no-preview";
        if (planned.acts) {
            if (!columns.at(1).startsWith(root + '/'))
                return u"--plan sends %1 outside the folder: %2"_s.arg(shown(source),
                                                                       shown(columns.at(1)));
            planned.final = pathFromPlan(columns.at(1), root, made, source);
        }
        plan.acts = plan.acts || planned.acts;
        plan.rows.append(planned);
    }
    return {};
}

// A copy of a link is a file with the content the link leads to.
QByteArray copied(const Tree &start, const QByteArray &source)
{
    const QByteArray entry = start.value(source);
    if (!entry.startsWith("link:"))
        return entry;
    return start.value(folderOf(source) + '/' + entry.mid(5));
}

// The tree the plan promises, and what it sends to the Trash; a problem when the plan
// contradicts itself (a row not at its final path, a copy's source gone, a file
// replaced by a row that is not an overwrite).
QString predict(const Plan &plan, const Case &made, const Tree &start, Tree &expected,
                QByteArrayList &trashed)
{
    expected = start;
    const bool copying = made.mode == "copy";
    for (const PlannedRow &row : plan.rows) {
        if (row.acts && !copying)
            expected.remove(row.source);
    }
    for (const PlannedRow &row : plan.rows) {
        if (!row.acts)
            continue;
        if (expected.contains(row.final)) {
            if (row.status != "overwrite" || expected.value(row.final) == "folder")
                return u"the plan's %1 row %2 ends on %3, which is taken"_s.arg(
                    QString::fromLatin1(row.status), shown(row.source), shown(row.final));
            trashed.append(expected.take(row.final));
        }
        for (QByteArray folder = folderOf(row.final); !expected.contains(folder);
             folder = folderOf(folder))
            expected.insert(folder, "folder");
        expected.insert(row.final, copying ? copied(start, row.source) : start.value(row.source));
    }
    std::sort(trashed.begin(), trashed.end());
    for (const PlannedRow &row : plan.rows) {
        const QByteArray content =
            copying && row.acts ? copied(start, row.source) : start.value(row.source);
        if (expected.value(row.final) != content)
            return u"the plan says %1 ends at %2, where another file ends"_s.arg(shown(row.source),
                                                                                 shown(row.final));
        // A listed source that another row's copy replaces (Overwrite) is fine once its
        // own copy holds its content, which the line above checks.
    }
    return {};
}

// The strace call that kills the batch, or that finds its target taken: one of the
// file calls it makes once it has read its name list, chosen from the trace of the same
// case in another folder.
QByteArray injection(const QByteArray &trace, const Case &made)
{
    const QByteArrayList placing{"renameat2", "rename", "renameat", "linkat"};
    struct Call
    {
        QByteArray name;
        int number; // in its thread: strace counts each thread's calls apart
    };
    QList<Call> batchCalls;
    QList<Call> stoneCalls; // the renames to and from stepping stones, for a taken name
    QHash<QByteArray, int> counts;
    bool started = false;
    for (const QByteArray &line : trace.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const qsizetype parenthesis = line.indexOf('(');
        if (space < 0 || parenthesis < space)
            continue; // a signal, an exit
        // strace pads the process number, so a resumed call may follow more than one
        // space; only a plain system call's name counts.
        const QByteArray name = line.mid(space, parenthesis - space).trimmed();
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            }))
            continue;
        const int number = ++counts[line.left(space) + ' ' + name];
        started = started || line.contains("names.txt");
        if (started && (!made.taken || placing.contains(name)))
            batchCalls.append({name, number});
        if (started && made.taken && placing.contains(name) && line.contains("\".tessaly-"))
            stoneCalls.append({name, number});
    }
    // Half the taken names are on the way through a stepping stone.
    const QList<Call> &calls =
        made.killAt % 2 == 0 && !stoneCalls.isEmpty() ? stoneCalls : batchCalls;
    if (calls.isEmpty())
        return {};
    const Call &call = calls.at(made.killAt * calls.size() / 1000);
    const QByteArray when = QByteArray::number(call.number);
    // A name is taken for the call and the one after it: the program looks again
    // before it gives up a name.
    return made.taken ? "inject=" + call.name + ":error=EEXIST:when=" + when + ".." +
                            QByteArray::number(call.number + 1)
                      : "inject=" + call.name + ":signal=KILL:when=" + when;
}

} // namespace

class TestRandomBatches : public QObject
{
    Q_OBJECT

private slots:
    void batchThenUndo_data();
    void batchThenUndo();

private:
    QString runCase(const Case &made, bool killed, QByteArrayList &script);
};

void TestRandomBatches::batchThenUndo_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<bool>("killed"); // or, for a third of them, finding a name taken

    bool ok = false;
    quint64 base = qEnvironmentVariable("TESSALY_RANDOM_SEED_BASE").toULongLong(&ok);
    if (!ok)
        base = 1;
    qsizetype cases = qEnvironmentVariable("TESSALY_RANDOM_CASES").toLongLong(&ok);
    if (!ok)
        cases = 150;
    // Killed runs take several traced runs each: fewer of them.
    const quint64 killedCases = quint64(cases) * 2 / 5;
    for (quint64 seed = base; seed < base + cases; ++seed)
        QTest::addRow("seed-%llu", seed) << seed << false;
    for (quint64 seed = base; seed < base + killedCases; ++seed)
        QTest::addRow("killed-seed-%llu", seed) << seed << true;
    // Seeds from longer runs that showed a fault the first ones do not: a move under
    // Overwrite onto a listed file that stays, a folder whose name is not UTF-8 beside its
    // U+FFFD twin under Overwrite, a stepping stone taken for two tries.
    for (quint64 seed : {4002, 5205}) {
        if (seed < base || seed >= base + cases)
            QTest::addRow("seed-%llu", seed) << seed << false;
    }
    for (quint64 seed : {5047}) {
        if (seed < base || seed >= base + killedCases)
            QTest::addRow("killed-seed-%llu", seed) << seed << true;
    }
}

void TestRandomBatches::batchThenUndo()
{
    QFETCH(quint64, seed);
    QFETCH(bool, killed);

    if (killed && QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace is not installed");
    const Case made = makeCase(seed, killed);
    QByteArrayList script{"#!/bin/bash",
                          "# " + QByteArray(QTest::currentDataTag()) +
                              " of tst_randombatches; CLI names tessaly-cli",
                          "cd \"$(mktemp -d /dev/shm/repro-XXXXXX)\" && pwd",
                          "export HOME=$PWD/home XDG_DATA_HOME=$PWD/home/.local/share",
                          "unset APPDATA",
                          "CLI=${CLI:-tessaly-cli}"};
    if (made.inParts)
        script.append("export TESSALY_PARTS=2 TESSALY_SPLIT_FROM=1");
    const QString problem = runCase(made, killed, script);
    script.append("find . -path ./home/.local/share/Quenwick -prune -o -print | sort");
    const QString folder = qEnvironmentVariable("TESSALY_RANDOM_SCRIPTS");
    if (!folder.isEmpty()) {
        QFile file(folder + u'/' + QString::fromLatin1(QTest::currentDataTag()) + u".sh"_s);
        if (file.open(QIODevice::WriteOnly))
            file.write(script.join('\n') + '\n');
    }
    QVERIFY2(problem.isEmpty(),
             qPrintable(problem + u"\nTo reproduce:\n"_s + QString::fromLatin1(script.join('\n'))));
}

// Runs one case and says what went wrong, if anything.
QString TestRandomBatches::runCase(const Case &made, bool killed, QByteArrayList &script)
{
    QByteArrayList preparation{"mkdir -p home/.local/share prior",
                               "printf %s prior/p.txt > prior/p.txt"};
    preparation += made.setup;
    // Sometimes a batch before this one, whose log a batch that changes nothing must
    // leave alone.
    if (made.prior)
        preparation.append("\"$CLI\" -x --pattern q prior/p.txt > /dev/null");
    CaseFolder folder(script, made.inParts);
    folder.run(preparation.join('\n'));
    const Tree start = folder.tree();
    Tree original = start; // before the batch before
    if (made.prior) {
        if (!start.contains("prior/q.txt"))
            return u"the batch before the case did not rename prior/p.txt"_s;
        original.insert("prior/p.txt", original.take("prior/q.txt"));
    }

    // A killed case takes its plan, and the calls to kill at, from a run in another
    // folder; a plain one reads the plan printed by the run itself.
    const QByteArray execute = "\"$CLI\" --plan -x " + made.arguments();
    Plan plan;
    QByteArray injected;
    if (killed) {
        QByteArrayList unused;
        CaseFolder mirror(unused, made.inParts);
        mirror.run(preparation.join('\n'), false);
        const QByteArray calls =
            "renameat2,rename,renameat,linkat,openat,unlink,unlinkat,write,mkdir";
        const CaseFolder::Result traced =
            mirror.run("strace -f -o home/trace -e trace=" + calls + ' ' + execute, false);
        if (QString problem = readPlan(traced, made, mirror.root(), plan); !problem.isEmpty())
            return problem;
        if (plan.acts && !plan.blocked)
            injected = injection(mirror.file("home/trace"), made);
    }
    const CaseFolder::Result batch = folder.run(
        injected.isEmpty() ? execute : "strace -f -o /dev/null -e " + injected + ' ' + execute);
    const bool interrupted = batch.killed || (made.taken && !injected.isEmpty());
    if (!killed) {
        if (QString problem = readPlan(batch, made, folder.root(), plan); !problem.isEmpty())
            return problem;
    }
    Tree expected;
    QByteArrayList trashed;
    if (!plan.blocked) {
        if (QString problem = predict(plan, made, start, expected, trashed); !problem.isEmpty())
            return problem;
    }
    const QString said = QString::fromUtf8(batch.err).trimmed();
    const Tree after = folder.tree();

    if (batch.killed) {
        // Halfway, every file is somewhere: at a name of the tree or in the Trash.
        QSet<QByteArray> held;
        for (const QByteArray &content : after)
            held.insert(content);
        for (const QByteArray &content : folder.trashed())
            held.insert(content);
        for (auto it = start.cbegin(); it != start.cend(); ++it) {
            if (!held.contains(it.value()))
                return u"killed halfway, %1 is nowhere: %2"_s.arg(shown(it.key()),
                                                                  differences(after, start));
        }
        if (made.undoKill > 0) {
            folder.run("strace -f -o /dev/null -e inject=renameat2:signal=KILL:when=" +
                       QByteArray::number(made.undoKill) + " \"$CLI\" --undo");
        }
    } else if (interrupted) {
        // A name taken meanwhile is never replaced: the file numbers, steps to another
        // stone or stays; either way it ends on a name of its own, not on a stone.
        if (batch.code != 0 && batch.code != 1)
            return u"with a name taken meanwhile the batch ended with %1: %2"_s.arg(batch.code)
                .arg(said);
        QHash<QByteArray, int> held;
        for (const QByteArray &content : after)
            ++held[content];
        for (const QByteArray &content : folder.trashed())
            ++held[content];
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!start.contains(it.key()) && fileNameOf(it.key()).startsWith(".tessaly-"))
                return u"with a name taken meanwhile, %1 is left on a stepping stone: %2"_s.arg(
                    shown(it.value()), differences(after, start));
        }
        for (auto it = start.cbegin(); it != start.cend(); ++it) {
            const int count = held.value(it.value());
            if (it.value() != "folder" && (count == 0 || (made.mode != "copy" && count > 1)))
                return u"with a name taken meanwhile, %1 is held %2 times: %3"_s.arg(
                    shown(it.key()), QString::number(count), differences(after, start));
        }
    } else if (plan.blocked) {
        if (batch.code != 1)
            return u"a blocked batch ended with %1"_s.arg(batch.code);
        if (const QString changed = differences(after, start); !changed.isEmpty())
            return u"a blocked batch changed files: "_s + changed;
    } else {
        if (batch.code != 0 && batch.code != 1)
            return u"the batch ended with %1: %2"_s.arg(batch.code).arg(said);
        if (const QString changed = differences(after, expected); !changed.isEmpty())
            return u"the batch did not do what its plan said (%1): %2"_s.arg(said, changed);
        if (folder.trashed() != trashed || folder.trashNotes() != trashed.size())
            return u"the Trash holds %1 files and %2 notes instead of %3"_s
                .arg(folder.trashed().size())
                .arg(folder.trashNotes())
                .arg(trashed.size());
    }

    const CaseFolder::Result undo = folder.run("\"$CLI\" --undo");
    if (undo.killed || undo.code != 0)
        return u"the undo ended with %1: %2"_s.arg(undo.code).arg(QString::fromUtf8(undo.err));
    const Tree undone = withoutNewEmptyFolders(folder.tree(), start);
    if (interrupted) {
        // Stopped before its log took the place of the last one, the batch changed
        // nothing (but perhaps made its destination folder), and the undo took back
        // the batch before it.
        if (undone != start &&
            !(withoutNewEmptyFolders(after, start) == start && undone == original))
            return u"the undo after an interrupted batch did not restore the start: "_s +
                   differences(undone, start);
    } else if (plan.acts && !plan.blocked) {
        if (undone != start)
            return u"the undo did not restore the start: "_s + differences(undone, start);
    } else if (undone != original) {
        return u"after a batch that changed nothing, the undo did not take back the batch "
               "before it: "_s +
               differences(undone, original);
    }
    if (!folder.trashed().isEmpty() || folder.trashNotes() != 0)
        return u"after the undo the Trash still holds %1 files and %2 notes"_s
            .arg(folder.trashed().size())
            .arg(folder.trashNotes());
    return {};
}

QTEST_GUILESS_MAIN(TestRandomBatches)
#include "tst_randombatches.moc"
