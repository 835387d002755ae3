#pragma once

#include "engine/folderlisting.h"
#include "engine/renameitem.h"
#include "engine/renameoptions.h"
#include "filelist/wildcardmasks.h"

#include <QString>
#include <QStringList>

#include <optional>

// A new item for the file at path with its size and times read from the file system,
// or nothing when path does not name an existing file (folders do not count).
// Unreadable sizes give -1; unreadable times give 0.
std::optional<RenameItem> readRenameItem(const QString &path);

// Which files a folder gives when it is walked. Only a walk chooses: a file the user
// names directly is taken as named, as find takes its starting points, and so is the
// folder a walk starts from, hidden or not.
struct FolderSelection
{
    bool includeSubfolders = false;
    // With includeSubfolders, how many levels below the folder the walk goes: 0 the
    // folder's own files, 1 those and the files of its direct subfolders; -1 no limit.
    int maxDepth = -1;
    // Leaves out files and folders whose names start with "."; a hidden folder is
    // then not entered either.
    bool leaveOutHidden = false;
    // A file is taken when its name matches an include mask (any name when there is
    // none) and no exclude mask. Folders are entered whatever their names.
    WildcardMasks include = {};
    WildcardMasks exclude = {};
    // What a walked folder gives (ItemKinds): its files, the subfolders themselves of each
    // folder it visits, or both, a folder before what it holds. Masks and hidden names
    // choose folders as they choose files. Taking folders, a walk neither takes nor
    // enters links to folders.
    int itemKinds = ItemKinds::Files;

    bool takesFiles() const { return itemKinds != ItemKinds::Folders; }
    bool takesFolders() const
    {
        return itemKinds == ItemKinds::Folders || itemKinds == ItemKinds::Both;
    }

    // Whether a walk takes a file of this name that is not hidden (or where hidden
    // files are taken).
    bool takesName(QStringView name) const
    {
        return (include.isEmpty() || include.matches(name)) &&
               (exclude.isEmpty() || !exclude.matches(name));
    }
    // Whether the walk goes below a folder depth levels under its start.
    bool descendsFrom(int depth) const
    {
        return includeSubfolders && (maxDepth < 0 || depth < maxDepth);
    }
};

// The selection the options ask for; a depth limit that is not a whole number of 0
// or more is no limit, as other number options fall back to their default.
FolderSelection folderSelection(const RenameOptions &options);

// A depth limit's text: -1 (no limit) for an empty or blank text, N for a whole
// decimal number N >= 0 with blanks around it; nothing for any other text.
std::optional<int> readDepthLimit(QStringView text);

// The paths of the files (and folders) in folder that selection takes, in the order the
// file system lists them. Walking subfolders, each subfolder's files follow at the subfolder's
// place (depth first); a folder already on the walk is not entered again. A folder
// that cannot be read contributes nothing.
QStringList collectFolderFiles(const QString &folder, const FolderSelection &selection);
inline QStringList collectFolderFiles(const QString &folder, bool includeSubfolders)
{
    return collectFolderFiles(folder, FolderSelection{.includeSubfolders = includeSubfolders});
}

// The files and folders of the same walk as items, read as readRenameItem reads them (each
// looked at once, while its folder is open); entries that are neither are left out. Without
// readFacts, the folder's own listing tells files apart wherever it can, and sizes and
// times are read later, when asked for.
// With listing, a walk without subfolders also gives every name the folder holds, as a
// plan lists them (FileSystemView::listFolder), those the selection leaves out
// included, unless the folder could not tell its entries' kinds.
RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection,
                               bool readFacts = true,
                               std::optional<FolderListing> *listing = nullptr);
// Each folder a walk read, with every name it holds, for a plan.
using FolderListings = QList<std::pair<QString, FolderListing>>;
// The same walk, giving the listing of every folder it read (the start and each
// subfolder entered, each path ending in a separator) to listings; a folder that could
// not tell its entries' kinds is left out of them.
RenameItems collectFolderItems(const QString &folder, const FolderSelection &selection,
                               FolderListings &listings);
inline RenameItems collectFolderItems(const QString &folder, bool includeSubfolders,
                                      bool readFacts = true,
                                      std::optional<FolderListing> *listing = nullptr)
{
    return collectFolderItems(folder, FolderSelection{.includeSubfolders = includeSubfolders},
                              readFacts, listing);
}
