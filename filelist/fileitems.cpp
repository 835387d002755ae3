#include "filelist/fileitems.h"

#include "engine/filenamecodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <vector>

FolderSelection folderSelection(const RenameOptions &options)
{
    const Qt::CaseSensitivity cs = options.ignoreMaskCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return {.includeSubfolders = options.includeSubfolders,
            .maxDepth = readDepthLimit(options.maxDepth).value_or(-1),
            .leaveOutHidden = options.leaveOutHidden,
            .include = WildcardMasks(options.includeMasks, cs),
            .exclude = WildcardMasks(options.excludeMasks, cs),
            .itemKinds = options.items};
}

std::optional<int> readDepthLimit(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    const std::optional<int> depth = readInteger(trimmed, IntegerDigits::DecimalOnly, {});
    if (!depth || *depth < 0 || trimmed.front() == u'+' || trimmed.front() == u'-')
        return std::nullopt;
    return depth;
}

#ifdef Q_OS_LINUX

namespace {

constexpr unsigned WantedFacts = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

qint64 unixMs(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Which folders the walk is inside, so that a link back to one of them is not entered.
struct FolderId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderId &) const = default;
};

// What one statx says about a file or folder, kept small: a walk holds one per entry of
// a folder.
struct Facts
{
    qint64 size = -1;
    FileTime created{};
    FileTime modified{};
    FolderId id;
};

Facts factsOf(const struct statx &sx)
{
    Facts facts;
    if (sx.stx_mask & STATX_SIZE)
        facts.size = qint64(sx.stx_size);
    if (sx.stx_mask & STATX_MTIME) {
        facts.modified = fileTimeFromUnixMs(unixMs(sx.stx_mtime));
        // Not every file system records a creation time; the last write is the closest
        // moment it still knows.
        facts.created = facts.modified;
    }
    if (sx.stx_mask & STATX_BTIME)
        facts.created = fileTimeFromUnixMs(unixMs(sx.stx_btime));
    facts.id = {(quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor, quint64(sx.stx_ino)};
    return facts;
}

void setFacts(RenameItem &item, const Facts &facts)
{
    setItemFacts(item, {facts.size, facts.created, facts.modified});
}

enum class EntryKind : quint8 { Folder, RegularFile, Other };

// About how many entries an open folder holds, from its size: tmpfs counts 20 bytes a
// name, ext4, btrfs and XFS more, so this is rarely too few. Lists are given that much
// room before the read instead of growing, and copying themselves, as it goes on: room
// that is never written costs address space, not memory. Capped, since a folder that
// once held many files keeps its size on some file systems.
qsizetype expectedEntries(int fd)
{
    struct stat folder;
    if (::fstat(fd, &folder) != 0 || folder.st_size <= 0)
        return 0;
    return qsizetype(std::min<off_t>(folder.st_size / 20, 1 << 20));
}

struct Entry
{
    QString name;
    EntryKind kind = EntryKind::Other;
    bool looked = false;
    bool isLink = false; // a link to a folder is entered but never an item itself
    Facts facts;         // for a folder its id, for a regular file its size and times
};

// Whether a folder entry of a walk is an item of its own.
bool takesAsFolder(const FolderSelection &selection, const Entry &entry)
{
    return selection.takesFolders() && !entry.isLink && selection.takesName(entry.name);
}

// One folder walk, depth first, for both the path list and the item list; folder ends
// in a separator and its text is handed to every file found in it, so that all share
// it. A folder's entries are all read (and, when readFacts, looked at with one statx
// each, relative to the open folder) before its subfolders are entered, so only one
// folder is open at a time however deep the tree. Without subfolders the entries go to
// onFile as they are read.
// The selection is applied as entries are read, the cheap tests first: a hidden name
// on its bytes, before it is decoded; masks on the name before the statx that a
// regular file's type does not need; nothing of a left-out file is kept. The listing
// still gets every name, since a plan must know all that a folder holds.
template <bool readFacts, typename OnFile>
void walkFolder(const QString &folder, const FolderSelection &selection, int depth,
                std::vector<FolderId> &walk, OnFile &onFile,
                std::optional<FolderListing> *listing = nullptr,
                FolderListings *everyListing = nullptr)
{
    // Where every folder's listing is kept, this one's is read here and handed on whole.
    std::optional<FolderListing> ownListing;
    if (everyListing)
        listing = &ownListing;
    const bool includeSubfolders = selection.descendsFrom(depth);
    const int fd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const qsizetype expected = expectedEntries(fd);
    if (listing) {
        listing->emplace();
        const long nameMax = ::fpathconf(fd, _PC_NAME_MAX);
        if (nameMax > 0)
            (*listing)->maxNameBytes = int(std::min<long>(nameMax, 1 << 20));
        (*listing)->files.reserve(expected * 16); // most names are shorter
        (*listing)->fileInodes.reserve(expected);
    }
    if constexpr (requires { onFile.expect(expected); })
        onFile.expect(expected);
    std::vector<Entry> entries;
    if (includeSubfolders)
        entries.reserve(size_t(expected));
    Entry entry;
    while (const dirent *found = readdir(dir)) {
        const char *name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const bool leftOutAsHidden = name[0] == '.' && selection.leaveOutHidden;
        const bool listed = listing && *listing;
        if (leftOutAsHidden && !listed)
            continue;
        entry.name = decodeFileName(name);
        const unsigned char type = found->d_type;
        if (listed) {
            // A link is an entry of its own there, whatever it leads to.
            if (type == DT_UNKNOWN)
                listing->reset();
            else if (type == DT_DIR)
                (*listing)->addFolder(entry.name);
            else
                (*listing)->addFile(entry.name, quint64(found->d_ino));
        }
        if (leftOutAsHidden)
            continue;
        // The type alone says it is no folder: the masks can decide before any statx.
        const bool typeKnown = type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
        if (typeKnown && (!selection.takesFiles() || !selection.takesName(entry.name)))
            continue;
        entry.kind = type == DT_DIR                 ? EntryKind::Folder
                     : type == DT_REG && !readFacts ? EntryKind::RegularFile
                                                    : EntryKind::Other;
        entry.looked = false;
        const bool mustLook = readFacts || type == DT_LNK || type == DT_UNKNOWN ||
                              (type == DT_DIR && includeSubfolders);
        struct statx sx;
        if (mustLook && statx(fd, name, AT_STATX_SYNC_AS_STAT, WantedFacts | STATX_INO, &sx) == 0 &&
            (sx.stx_mask & STATX_TYPE)) {
            // Links count as what they lead to.
            entry.looked = true;
            entry.facts = factsOf(sx);
            if (S_ISDIR(sx.stx_mode))
                entry.kind = EntryKind::Folder;
            else if (S_ISREG(sx.stx_mode))
                entry.kind = EntryKind::RegularFile;
        }
        if (!typeKnown && entry.kind != EntryKind::Folder && !selection.takesName(entry.name))
            continue;
        if (entry.kind != EntryKind::Folder && !selection.takesFiles())
            continue;
        entry.isLink = type == DT_LNK;
        if (type == DT_UNKNOWN && entry.kind == EntryKind::Folder) {
            struct stat own;
            entry.isLink =
                ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(own.st_mode);
        }
        if (!includeSubfolders) {
            if (entry.kind != EntryKind::Folder || takesAsFolder(selection, entry))
                onFile(folder, std::move(entry.name), entry);
        } else {
            entries.push_back(std::move(entry));
        }
    }
    closedir(dir);
    if (everyListing && ownListing)
        everyListing->append({folder, std::move(*ownListing)});

    for (Entry &entry : entries) {
        if (entry.kind != EntryKind::Folder) {
            onFile(folder, std::move(entry.name), entry);
            continue;
        }
        if (takesAsFolder(selection, entry))
            onFile(folder, QString(entry.name), entry);
        // Where folders are items, a link would give the folders it leads to twice.
        if (entry.looked && !(entry.isLink && selection.takesFolders())) {
            const FolderId id = entry.facts.id;
            if (std::find(walk.begin(), walk.end(), id) != walk.end())
                continue;
            walk.push_back(id);
            walkFolder<readFacts>(folder + entry.name + QDir::separator(), selection, depth + 1,
                                  walk, onFile, nullptr, everyListing);
            walk.pop_back();
        }
    }
}

// Starts a walk at folder; false when folder is not an existing folder.
template <bool readFacts, typename OnFile>
bool walkFrom(const QString &folder, const FolderSelection &selection, OnFile &onFile,
              std::optional<FolderListing> *listing = nullptr,
              FolderListings *everyListing = nullptr)
{
    struct statx sx;
    if (folder.isEmpty() || folder.contains(QChar(0)) ||
        statx(AT_FDCWD, encodeFileName(folder).constData(), AT_STATX_SYNC_AS_STAT,
              STATX_TYPE | STATX_INO, &sx) != 0 ||
        !S_ISDIR(sx.stx_mode))
        return false;
    std::vector<FolderId> walk{factsOf(sx).id};
    const QString separated = isPathSeparator(folder.back()) ? folder : folder + QDir::separator();
    walkFolder<readFacts>(separated, selection, 0, walk, onFile,
                          selection.descendsFrom(0) ? nullptr : listing, everyListing);
    return true;
}

} // namespace

std::optional<RenameItem> readRenameItem(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    struct statx sx;
    if (statx(AT_FDCWD, encodeFileName(path).constData(), AT_STATX_SYNC_AS_STAT, WantedFacts,
              &sx) != 0 ||
        !(sx.stx_mask & STATX_TYPE) || !S_ISREG(sx.stx_mode))
        return std::nullopt;
    RenameItem item = makeRenameItem(path);
    setFacts(item, factsOf(sx));
    return item;
}

QStringList collectFolderFiles(const QString &folder, const FolderSelection &selection)
{
    QStringList files;
    auto onFile = [&files](const QString &folder, QString &&name, const Entry &) {
        files.append(folder + name);
    };
    walkFrom<false>(folder, selection, onFile);
    return files;
}

namespace {

RenameItems collectItems(const QString &folder, const FolderSelection &selection, bool readFacts,
                         std::optional<FolderListing> *listing, FolderListings *everyListing)
{
    if (listing)
        listing->reset();
    struct OnFile
    {
        RenameItems items;
        // Room for the first folder's items. The folders after it in a tree leave the
        // list to grow as items come: growing moves the items by realloc, in place where
        // the system can, while reserving copies every item to fresh memory.
        void expect(qsizetype count)
        {
            if (items.isEmpty())
                items.reserve(count);
        }
        void operator()(const QString &folder, QString &&name, const Entry &entry)
        {
            if (entry.kind == EntryKind::Other)
                return;
            RenameItem &item = items.emplace_back();
            item.folder = folder;
            item.fileName = std::move(name);
            item.isFolder = entry.kind == EntryKind::Folder;
            if (entry.looked)
                setFacts(item, entry.facts);
        }
    } onFile;
    if (readFacts)
        walkFrom<true>(folder, selection, onFile, listing, everyListing);
    else
        walkFrom<false>(folder, selection, onFile, listing, everyListing);
    // Room reserved for a folder that turned out to hold far fewer files goes back.
    if (onFile.items.capacity() > 2 * onFile.items.size() + 1024)
        onFile.items.squeeze();
    return std::move(onFile.items);
}

} // namespace

RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection,
                               bool readFacts, std::optional<FolderListing> *listing)
{
    return collectItems(folder, selection, readFacts, listing, nullptr);
}

RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection,
                               FolderListings &listings)
{
    return collectItems(folder, selection, false, nullptr, &listings);
}

#else // Portable fallback through Qt's file information.

namespace {

QString joinPath(const QString &folder, const QString &name)
{
    if (!folder.isEmpty() && isPathSeparator(folder.back()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace

std::optional<RenameItem> readRenameItem(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;

    RenameItem item = makeRenameItem(path);
    setItemFacts(item, readFileFacts(path));
    return item;
}

namespace {

void collect(const QString &folder, const FolderSelection &selection, int depth, QStringList &walk,
             QStringList &files)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || walk.contains(canonical))
        return;
    walk.append(canonical);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (selection.leaveOutHidden && name.startsWith(u'.'))
            continue;
        const QString path = joinPath(folder, name);
        if (!entry.isDir()) {
            if (selection.takesFiles() && selection.takesName(name))
                files.append(path);
            continue;
        }
        if (selection.takesFolders() && !entry.isSymLink() && selection.takesName(name))
            files.append(path);
        if (selection.descendsFrom(depth) && !(entry.isSymLink() && selection.takesFolders()))
            collect(path, selection, depth + 1, walk, files);
    }
    walk.removeLast();
}

} // namespace

QStringList collectFolderFiles(const QString &folder, const FolderSelection &selection)
{
    QStringList files;
    if (!QFileInfo(folder).isDir())
        return files;
    QStringList walk;
    collect(folder, selection, 0, walk, files);
    return files;
}

RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection,
                               FolderListings &)
{
    return collectFolderItems(folder, selection, false, nullptr);
}

RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection, bool,
                               std::optional<FolderListing> *listing)
{
    if (listing)
        listing->reset();
    RenameItems items;
    for (const QString &path : collectFolderFiles(folder, selection)) {
        if (std::optional<RenameItem> item = readRenameItem(path)) {
            items.append(std::move(*item));
        } else if (QFileInfo(path).isDir()) {
            RenameItem &folderItem = items.emplace_back(makeRenameItem(path));
            folderItem.isFolder = true;
            setItemFacts(folderItem, readFileFacts(path));
        }
    }
    return items;
}

#endif
