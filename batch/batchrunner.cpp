#include "batch/batchrunner.h"

#include "batch/batchpaths.h"
#include "batch/batchverify.h"
#include "batch/freenames.h"
#include "batch/renameplan.h"
#include "batch/undolog.h"
#include "containers/prefetch.h"
#include "engine/parallel.h"
#include "engine/tessalyerror.h"
#include "engine/usermessages.h"
#include "translation/translation.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Where a step goes when the name the plan chose was taken after planning.
class RuntimeNames
{
public:
    RuntimeNames(const RenamePlan &plan, FileOperations &files, bool folderExtensions)
        : m_plan(plan)
        , m_files(files)
        , m_folderExtensions(folderExtensions)
    {}

    // A "base (n)ext" in folder (ending in a separator) beside name that is free now and
    // that no row of the plan is going to take: the first such, or, where names of that
    // series were handed out before, the first past the last of them.
    QString numbered(const QString &folder, const RenameItem &item)
    {
        QString base = item.newName;
        QString ext;
        if (!item.isFolder || m_folderExtensions)
            splitFileName(item.newName, &base, &ext);
        return m_free.numbered(folder, base, ext,
                               [&](const QString &name) { return taken(folder, name); });
    }

    // A free name in folder for a file on its way.
    QString steppingStone(const QString &folder)
    {
        return m_free.steppingStone(folder,
                                    [&](const QString &name) { return taken(folder, name); });
    }

private:
    bool taken(const QString &folder, const QString &name)
    {
        if (m_planned.isEmpty()) {
            for (const PlanStep &step : m_plan.steps)
                m_planned.insert(m_plan.toPath(step));
        }
        const QString candidate = folder + name;
        return m_planned.contains(candidate) || m_files.fileExists(candidate) ||
               m_files.folderExists(candidate);
    }

    const RenamePlan &m_plan;
    FileOperations &m_files;
    const bool m_folderExtensions;
    QSet<QString> m_planned;
    FreeNames m_free; // each series resumes where it stopped; the disk is asked each time
};

// Added to an error that stops a batch while files wait on stepping stones: which files,
// under which hidden names, and that the undo brings them back.
QString filesOnStones(const QHash<qsizetype, QString> &onStone, const RenameItems &items)
{
    QString text;
    for (auto it = onStone.cbegin(); it != onStone.cend(); ++it) {
        if (it->isEmpty())
            continue;
        text += u'\n' + translateText(u"%1 waits under the hidden name %2: Undo brings it back."_s)
                            .arg(items.at(it.key()).fileName, *it);
    }
    return text;
}

// Sends the file at path to the Trash with its record in the log before the move, so
// that a batch killed at any moment leaves the way back: the Trash's slot is chosen (and
// its note of the origin written) first, then recorded, then the file moves there.
void moveToTrashRecorded(const QString &path, UndoJournal &journal, FileOperations &files)
{
    if (files.entryKind(path) != FileOperations::EntryKind::File)
        return; // gone since the plan: nothing stands in the way any more
    journal.begin();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString slot = files.reserveTrash(path);
        if (slot.isEmpty()) {
            // Where the Trash picks its own names the record can only follow the move; a
            // kill in between leaves the file in the Trash, which knows its origin.
            journal.append(path, files.moveToTrash(path));
            journal.settle();
            return;
        }
        journal.append(path, slot);
        bool moved = false;
        try {
            moved = files.move(path, slot);
        } catch (const TessalyError &) {
            journal.retract();
            files.releaseTrash(slot);
            throw;
        }
        if (moved) {
            journal.settle();
            return;
        }
        // Another program put a file in the slot between its note and the move.
        journal.retract();
        files.releaseTrash(slot);
    }
    throw TessalyError(
        fileErrorText(u"The Trash cannot take the file; nothing was deleted"_s, path));
}

} // namespace

void touchModifiedTime(const QString &path, const RenameOptions &options, FileOperations &files)
{
    if (options.touchModifiedNow)
        files.touch(path);
}

namespace {

HistoryEntry historyEntryOf(const RenamePlan &plan, const RenameOptions &options, qsizetype files,
                            const QString &redoOf)
{
    HistoryEntry entry;
    entry.operation = options.batchMode == BatchMode::CopyToFolder   ? u"copy"_s
                      : options.batchMode == BatchMode::MoveToFolder ? u"move"_s
                                                                     : u"rename"_s;
    entry.pattern = options.pattern;
    entry.destination = plan.destination;
    entry.conflict = options.conflict;
    entry.files = files;
    for (const PlanStep &step : plan.steps) {
        if (step.kind != PlanStep::Trash) {
            entry.folder = plan.folders.at(step.fromFolder);
            if (entry.folder.size() > 1)
                entry.folder.chop(1);
            break;
        }
    }
    entry.redoOf = redoOf;
    return entry;
}

// What the steps of a batch share, whether they run on one thread or in several folders
// at once (lanes).
struct BatchRun
{
    RenameItems &items;
    const RenamePlan &plan;
    const RenameOptions &options;
    UndoJournal &journal;
    RuntimeNames &names;
    const ItemMovedHandler &itemMoved;
    const BatchProgress &progress;
    qsizetype total = 0;
    QHash<QString, QString> &movedFolders;
    // Several lanes: guards names, the callbacks and reported.
    std::mutex *together = nullptr;
    std::atomic<qsizetype> finished{0}; // rows done or passed over, counted for progress
    qsizetype reported = 0;             // the count progress was last told
    // A lane failed, or a stop was asked for: every lane ends at its next row boundary.
    std::atomic<bool> failed{false};
    std::atomic<bool> stopAsked{false};

    std::unique_lock<std::mutex> lockTogether()
    {
        return together ? std::unique_lock(*together) : std::unique_lock<std::mutex>();
    }
};

// Runs steps of the plan one after the other: all of them, or, in a batch that renames in
// several folders at once, the steps of the folders one thread takes. What it did
// (doneRows, done, differed) is its own; the log and the items are shared.
class StepLane
{
public:
    StepLane(BatchRun &run, FileOperations &files)
        : m_run(run)
        , m_files(files)
    {}

    // Runs the steps stepAt(0) ... stepAt(count - 1), in that order. false: stopped, as
    // asked, between rows.
    template <typename StepAt>
    bool runSteps(qsizetype count, StepAt stepAt);

    DoneRows doneRows;
    qsizetype done = 0;
    qsizetype differed = 0;

private:
    bool stopHere();
    void setOpen(qsizetype row, bool open);
    void rowFinished(qsizetype row);
    void reportFinished(qsizetype row);
    void passOver(qsizetype row);
    bool isPassedOver(qsizetype row) const { return !m_passedOver.isEmpty() && m_passedOver[row]; }
    void runStep(const PlanStep &step, quint32 index);

    BatchRun &m_run;
    FileOperations &m_files;
    QList<bool> m_passedOver; // sized on first use
    // Rows between their first and last step (a file off to a stepping stone, a replaced
    // file in the Trash): a stop waits for them, so that no row is left half done.
    QList<bool> m_openRows; // sized on first use
    qsizetype m_openCount = 0;
    qsizetype m_sinceAsked = 0;
    static constexpr int ReportEvery = 64;
    int m_sinceReported = 0;
    // Rows whose file waits on a stepping stone, and the stone's name in the step's
    // folder: the stone actually taken, which is not the planned one when something took
    // that name meanwhile. A file found at a planned stone is never ours to move.
    QHash<qsizetype, QString> m_onStone;
    // The first steps of those rows, which left where their files were before.
    QHash<qsizetype, quint32> m_firstSteps;
};

bool StepLane::stopHere()
{
    if (m_openCount > 0)
        return false;
    if (!m_run.together)
        return m_run.progress.stopRequested && m_run.progress.stopRequested();
    if (m_run.failed.load(std::memory_order_relaxed) ||
        m_run.stopAsked.load(std::memory_order_relaxed))
        return true;
    // Asked now and then, as the callback is shared.
    if (!m_run.progress.stopRequested || ++m_sinceAsked < 64)
        return false;
    m_sinceAsked = 0;
    const auto lock = m_run.lockTogether();
    if (!m_run.progress.stopRequested())
        return false;
    m_run.stopAsked.store(true, std::memory_order_relaxed);
    return true;
}

void StepLane::setOpen(qsizetype row, bool open)
{
    if (m_openRows.isEmpty()) {
        if (!open)
            return;
        m_openRows.resize(m_run.items.size());
    }
    if (std::exchange(m_openRows[row], open) != open)
        m_openCount += open ? 1 : -1;
}

void StepLane::rowFinished(qsizetype row)
{
    if (!m_run.progress.fileDone)
        return;
    const qsizetype finished = ++m_run.finished;
    if (!m_run.together) {
        const RenameItem &item = m_run.items.at(row);
        m_run.progress.fileDone(finished, m_run.total, item.folder, item.fileName);
        return;
    }
    // Side by side each lane tells every so many rows, and the last row, with the count
    // of all lanes: a lock per row would keep the lanes waiting on each other.
    if (++m_sinceReported < ReportEvery && finished < m_run.total)
        return;
    m_sinceReported = 0;
    reportFinished(row);
}

void StepLane::reportFinished(qsizetype row)
{
    const auto lock = m_run.lockTogether();
    const qsizetype finished = m_run.finished.load();
    if (finished <= m_run.reported)
        return;
    m_run.reported = finished;
    const RenameItem &item = m_run.items.at(row);
    m_run.progress.fileDone(finished, m_run.total, item.folder, item.fileName);
}

void StepLane::passOver(qsizetype row)
{
    if (m_passedOver.isEmpty())
        m_passedOver.resize(m_run.items.size());
    m_passedOver[row] = true;
    ++differed;
    setOpen(row, false); // none of its steps is left to run
    rowFinished(row);
}

template <typename StepAt>
bool StepLane::runSteps(qsizetype count, StepAt stepAt)
{
    const QList<PlanStep> &steps = m_run.plan.steps;
    const RenameItems &items = m_run.items;
    for (qsizetype k = 0; k < count; ++k) {
        // In stages, each reading only what the one before fetched: three steps ahead
        // the step, two ahead its row's item, one ahead the texts they point to.
        if (k + 3 < count) {
            prefetch(&steps.at(stepAt(k + 3)).fromName);
            prefetch(&steps.at(stepAt(k + 3)).toName);
        }
        if (k + 2 < count)
            prefetch(&items.at(steps.at(stepAt(k + 2)).row).fileName);
        if (k + 1 < count) {
            const PlanStep &next = steps.at(stepAt(k + 1));
            prefetch(next.fromName.constData());
            prefetch(next.toName.constData());
            prefetch(items.at(next.row).fileName.constData());
        }
        const quint32 index = quint32(stepAt(k));
        const PlanStep &step = steps.at(index);
        if (isPassedOver(step.row))
            continue;
        if (stopHere())
            return false;
        setOpen(step.row, !step.last);
        runStep(step, index);
    }
    return true;
}

void StepLane::runStep(const PlanStep &step, quint32 index)
{
    const RenamePlan &plan = m_run.plan;
    const RenameOptions &options = m_run.options;
    RenameItems &items = m_run.items;
    UndoJournal &journal = m_run.journal;
    const bool copying = options.batchMode == BatchMode::CopyToFolder;
    if (step.kind == PlanStep::Trash) {
        moveToTrashRecorded(plan.fromPath(step), journal, m_files);
        return;
    }
    const bool fromSteppingStone = step.fromStone;
    const QString &sourceFolder = plan.folders.at(step.fromFolder);
    const QString &targetFolder = plan.folders.at(step.toFolder);
    const QString *stone = fromSteppingStone ? &m_onStone[step.row] : nullptr;
    const QString &sourceName = stone && !stone->isEmpty() ? *stone : step.fromName;
    QString targetName = step.toName; // in targetFolder, whatever happens
    bool otherTarget = false;
    const bool isFolder = items.at(step.row).isFolder;
    std::optional<quint64> folderInode;
    if (isFolder)
        folderInode = step.row < plan.sourceInodes.size() ? plan.sourceInodes.at(step.row) : 0;
    for (bool renumbered = false;;) {
        const UndoJournal::Record record =
            journal.append(sourceFolder, sourceName, targetFolder, targetName, folderInode);
        bool placed = false;
        try {
            placed = step.kind == PlanStep::Copy
                         ? m_files.copy(sourceFolder + sourceName, targetFolder + targetName)
                         : m_files.moveNamed(sourceFolder, sourceName, targetFolder, targetName);
        } catch (const TessalyError &error) {
            journal.retract(record);
            const QString source = sourceFolder + sourceName;
            if (isFolder ? m_files.folderExists(source) : m_files.fileExists(source))
                throw TessalyError(error.message() + filesOnStones(m_onStone, items));
            passOver(step.row); // the file went away after planning
            break;
        }
        if (placed) {
            journal.settle(record);
            break;
        }
        journal.retract(record);
        // Something took the name after planning. It is never replaced: a stepping
        // stone takes another name, and a file numbers or stays where it is.
        otherTarget = true;
        if (!step.last) {
            const auto lock = m_run.lockTogether();
            targetName = m_run.names.steppingStone(targetFolder);
            continue;
        }
        if (fromSteppingStone || options.conflict == ConflictMode::AutoNumber ||
            plan.rows.at(step.row).status == PlanStatus::Numbered) {
            const auto lock = m_run.lockTogether();
            targetName = m_run.names.numbered(targetFolder, items.at(step.row));
            if (!std::exchange(renumbered, true))
                ++differed;
            continue;
        }
        passOver(step.row);
        break;
    }
    if (isPassedOver(step.row)) {
        m_onStone.remove(step.row);
        return;
    }
    if (!step.last) {
        m_onStone[step.row] = targetName; // stones stay in the folder they were taken in
        m_firstSteps.insert(step.row, index);
        return;
    }
    if (stone)
        m_onStone.remove(step.row);
    if (options.touchModifiedNow)
        touchModifiedTime(targetFolder + targetName, options, m_files);
    quint32 firstStep = copying ? DoneRow::sourceStays : index;
    if (const auto first = m_firstSteps.constFind(step.row); first != m_firstSteps.cend()) {
        if (!copying)
            firstStep = *first;
        m_firstSteps.erase(first);
    }
    if (otherTarget)
        doneRows.otherTargets.insert(doneRows.rows.size(), targetName);
    doneRows.rows.append({firstStep, index});
    if (isFolder && !copying) {
        const PlanStep &first = plan.steps.at(firstStep);
        m_run.movedFolders.insert(plan.fromPath(first) + QDir::separator(),
                                  targetFolder + targetName + QDir::separator());
    }
    if (!copying) {
        const ItemMovedHandler &itemMoved = m_run.itemMoved;
        const QString source = itemMoved ? items.at(step.row).originalPath() : QString();
        setItemPlace(items[step.row], targetFolder, targetName);
        if (itemMoved) {
            const auto lock = m_run.lockTogether();
            itemMoved(step.row, source);
        }
    }
    ++done;
    rowFinished(step.row);
}

// The steps of the plan by folder, when the batch can rename in several folders at once:
// every step renames a file within its folder (no folders among the rows, nothing into
// another folder, to the Trash or copied), the folders are distinct folders, and there are
// enough steps. Each folder's steps keep their order; folders share no names, so their
// steps can run side by side. Empty: one step after the other.
struct FolderSteps
{
    QList<quint32> steps;    // the plan's step indexes, folder after folder
    QList<qsizetype> starts; // where each folder's steps begin in steps, and the end
    qsizetype folderCount() const { return starts.size() - 1; }
};

FolderSteps stepsByFolder(const RenamePlan &plan, const RenameItems &items, int lanes)
{
    if (lanes < 2 || plan.steps.size() < splitFrom(FileCallsSplitFrom) || plan.folders.size() < 2 ||
        !plan.folderMoves.isEmpty() ||
        plan.steps.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return {};
    QList<qsizetype> perFolder(plan.folders.size() + 1, 0);
    for (const PlanStep &step : plan.steps) {
        if (step.kind != PlanStep::Move || step.fromFolder != step.toFolder ||
            items.at(step.row).isFolder)
            return {};
        ++perFolder[step.fromFolder + 1];
    }
    QStringList used;
    for (qsizetype folder = 0; folder < plan.folders.size(); ++folder) {
        if (perFolder.at(folder + 1) > 0)
            used.append(plan.folders.at(folder));
    }
    if (used.size() < 2 || !distinctFolders(used))
        return {};
    for (qsizetype folder = 1; folder < perFolder.size(); ++folder)
        perFolder[folder] += perFolder.at(folder - 1);
    FolderSteps result;
    result.steps.resize(plan.steps.size());
    QList<qsizetype> next = perFolder;
    for (qsizetype i = 0; i < plan.steps.size(); ++i)
        result.steps[next[plan.steps.at(i).fromFolder]++] = quint32(i);
    result.starts.reserve(used.size() + 1);
    for (qsizetype folder = 0; folder + 1 < perFolder.size(); ++folder) {
        if (perFolder.at(folder + 1) > perFolder.at(folder))
            result.starts.append(perFolder.at(folder));
    }
    result.starts.append(plan.steps.size());
    return result;
}

// Runs every step on this thread, in the plan's order. false: stopped, as asked.
bool runInOrder(BatchRun &run, FileOperations &files, BatchOutcome &outcome, DoneRows &doneRows)
{
    StepLane lane(run, files);
    lane.doneRows.rows.reserve(outcome.total);
    // Counted however the steps end: the history counts what a failed batch did.
    const auto counted = qScopeGuard([&] {
        outcome.done = lane.done;
        outcome.differed = lane.differed;
    });
    const bool whole = lane.runSteps(run.plan.steps.size(), [](qsizetype k) { return k; });
    doneRows = std::move(lane.doneRows);
    return whole;
}

// Runs each folder's steps in order, the folders side by side, one lane per thread, each
// lane taking the next folder no lane has taken yet. false: stopped, as asked.
bool runSideBySide(BatchRun &run, const FolderSteps &byFolder,
                   const std::vector<std::unique_ptr<FileOperations>> &laneFiles,
                   BatchOutcome &outcome, DoneRows &doneRows)
{
    std::mutex together;
    run.together = &together;
    run.journal.shareBetweenThreads();
    run.items.detach(); // rows change on several threads: no copy of the list may share them
    std::vector<std::unique_ptr<StepLane>> lanes;
    for (const std::unique_ptr<FileOperations> &own : laneFiles)
        lanes.push_back(std::make_unique<StepLane>(run, *own));
    const auto counted = qScopeGuard([&] {
        for (const std::unique_ptr<StepLane> &lane : lanes) {
            outcome.done += lane->done;
            outcome.differed += lane->differed;
        }
    });
    std::atomic<qsizetype> nextFolder{0};
    std::atomic<bool> stopped{false};
    const auto runLane = [&](int part, qsizetype, qsizetype) {
        StepLane &lane = *lanes[size_t(part)];
        try {
            for (qsizetype folder = nextFolder++; folder < byFolder.folderCount();
                 folder = nextFolder++) {
                const qsizetype begin = byFolder.starts.at(folder);
                const qsizetype end = byFolder.starts.at(folder + 1);
                if (!lane.runSteps(end - begin, [&](qsizetype k) {
                        return qsizetype(byFolder.steps.at(begin + k));
                    })) {
                    stopped = true;
                    return;
                }
            }
        } catch (...) {
            run.failed = true; // the other lanes end at their next row
            throw;
        }
    };
    runInParts(qsizetype(lanes.size()), int(lanes.size()), runLane);
    qsizetype rowCount = 0;
    for (const std::unique_ptr<StepLane> &lane : lanes)
        rowCount += lane->doneRows.rows.size();
    doneRows.rows.reserve(rowCount);
    for (const std::unique_ptr<StepLane> &lane : lanes) {
        const qsizetype offset = doneRows.rows.size();
        for (auto it = lane->doneRows.otherTargets.cbegin();
             it != lane->doneRows.otherTargets.cend(); ++it)
            doneRows.otherTargets.insert(offset + it.key(), it.value());
        doneRows.rows.append(lane->doneRows.rows);
    }
    return !stopped;
}

} // namespace

BatchOutcome executePlan(RenameItems &items, const RenamePlan &plan, const RenameOptions &options,
                         UserMessages &messages, FileOperations &files,
                         const ItemMovedHandler &itemMoved, const BatchProgress &progress,
                         UndoLogLock *heldLock, const QString &redoOf)
{
    Q_ASSERT(plan.purpose == PlanPurpose::Batch);
    BatchOutcome outcome;
    outcome.total = plan.actingCount();
    // The log first: it keeps any other batch or undo away before anything is touched.
    UndoJournal journal(undoLogPath(), heldLock);
    journal.keepInHistory(historyEntryOf(plan, options, outcome.total, redoOf), &outcome.done);
    if (!plan.destination.isEmpty() && !files.folderExists(plan.destination))
        files.makeFolders(plan.destination);
    const FoldersClosedAtEnd closeFolders(files);
    RuntimeNames names(plan, files, options.folderExtensions);
    BatchRun run{items,    plan,          options,
                 journal,  names,         itemMoved,
                 progress, outcome.total, outcome.movedFolders};
    DoneRows doneRows;
    // Several folders at once where the batch may, each lane with operations of its own;
    // the names for taken targets go through the caller's, one lane at a time.
    const FolderSteps byFolder = stepsByFolder(plan, items, parallelParts());
    std::vector<std::unique_ptr<FileOperations>> laneFiles;
    if (byFolder.folderCount() >= 2) {
        const int lanes = int(std::min<qsizetype>(parallelParts(), byFolder.folderCount()));
        for (int lane = 0; lane < lanes; ++lane) {
            std::unique_ptr<FileOperations> own = files.forAnotherThread();
            if (!own)
                break;
            laneFiles.push_back(std::move(own));
        }
        if (laneFiles.size() < size_t(lanes))
            laneFiles.clear();
    }
    outcome.cancelled = laneFiles.empty()
                            ? !runInOrder(run, files, outcome, doneRows)
                            : !runSideBySide(run, byFolder, laneFiles, outcome, doneRows);
    laneFiles.clear(); // their folders closed
    qsizetype &differed = outcome.differed;
    QHash<QString, QString> &movedFolders = outcome.movedFolders;

    // The rows inside the folders that moved are where those took them, and so are the
    // folders the read-back reads.
    QStringList foldersAfter;
    if (!movedFolders.isEmpty()) {
        QHash<QString, QString> folderAfter;
        for (qsizetype row = 0; row < items.size(); ++row) {
            RenameItem &item = items[row];
            auto after = folderAfter.constFind(item.folder);
            if (after == folderAfter.cend())
                after = folderAfter.insert(item.folder,
                                           pathAfterFolderMoves(movedFolders, item.folder));
            if (*after == item.folder)
                continue;
            const QString source = item.originalPath();
            item.folder = *after;
            if (itemMoved)
                itemMoved(row, source);
        }
        for (const QString &folder : plan.folders)
            foldersAfter.append(pathAfterFolderMoves(movedFolders, folder));
    }
    // Every row the system reported done is read back before the batch is called done: a
    // file system that reports success for a rename it did not make is caught here. The
    // log's last sync runs while the folders are read.
    const QList<qsizetype> notDone = verifyDoneRows(
        plan, doneRows,
        [&] {
            if (!items.isEmpty())
                journal.finish();
        },
        foldersAfter);
    outcome.batchId = journal.historyId();
    if (heldLock)
        heldLock->release();
    QString done = batchCompletedText();
    if (outcome.cancelled) {
        done = translateText(u"Stopped after %1 of %2 files. Undo brings them back."_s)
                   .arg(QLocale().toString(outcome.done), QLocale().toString(outcome.total));
    }
    if (differed > 0) {
        const QString text = translateText(
            u"%1 files ended otherwise than planned: names or files changed meanwhile."_s);
        done += u'\n' + text.arg(QLocale().toString(differed));
    }
    if (!notDone.isEmpty()) {
        outcome.done -= notDone.size();
        QString text =
            translateText(
                u"%1 files did not get their new names although the system reported success:"_s)
                .arg(QLocale().toString(notDone.size()));
        for (const qsizetype at : notDone) {
            const DoneRow &doneRow = doneRows.rows.at(at);
            const qsizetype row = plan.steps.at(doneRow.lastStep).row;
            outcome.unverified.append(row);
            // The list shows each file where it is: these stayed where they were.
            if (doneRow.firstStep != DoneRow::sourceStays) {
                const PlanStep &first = plan.steps.at(doneRow.firstStep);
                setItemPlace(items[row],
                             foldersAfter.isEmpty() ? plan.folders.at(first.fromFolder)
                                                    : foldersAfter.at(first.fromFolder),
                             first.fromName);
            }
            if (outcome.unverified.size() <= 5)
                text += u"\n"_s + items.at(row).originalPath();
        }
        messages.warning(done + u'\n' + text + u'\n' +
                         translateText(u"Undo brings back the files that were renamed."_s));
        return outcome;
    }
    messages.information(done);
    return outcome;
}
