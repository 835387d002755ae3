#pragma once

#include "engine/dateformat.h"
#include "engine/findrules.h"
#include "engine/metadatakeywords.h"
#include "engine/regexreplace.h"
#include "engine/renameitem.h"
#include "engine/renameoptions.h"
#include "engine/scriptconversion.h"
#include "engine/textoperations.h"

#include <QString>
#include <QStringList>

#include <memory>

class UserMessages;

// The characters that file names cannot hold; each becomes "_".
inline constexpr QStringView ForbiddenNameCharacters = u"<>:\"/\\|?*";

// The counter at position (0 for the first file it numbers): start + position * step in
// decimal, zero-padded to at least digits digits, a minus before the zeros ("-005").
// Worked in 64 bits, where no 32-bit start, step and position can overflow.
QString formatCounter(int start, int step, int position, int digits);

// The place {counter} gives each row of a list: the row itself, or with
// counterPerFolder the row's place among its folder's rows in list order (0, 1, ... per
// folder; a folder's rows need not be neighbours). Counted in one pass before a list
// is named, in parts or not, so that no row's number depends on who names it.
class CounterPositions
{
public:
    CounterPositions(const RenameItems &items, const RenameOptions &options);
    int at(qsizetype row) const { return m_inFolder.isEmpty() ? int(row) : m_inFolder.at(row); }

private:
    QList<int> m_inFolder;
};

// Builds new names for one set of options. Everything that does not depend on the
// item (numbers, the compiled regular expression) is prepared once here.
class NameBuilder
{
public:
    // Throws TessalyError when a regular expression of the find/replace rules does not
    // compile, or when the rules cannot be read.
    NameBuilder(const RenameOptions &options, const QStringList &importedNames);
    ~NameBuilder();

    // The new name of the item at index, numbered by its position.
    QString build(const RenameItem &item, int index) { return build(item, index, index); }
    // The same with {counter} at counterPosition: a list's rows take theirs from
    // CounterPositions.
    QString build(const RenameItem &item, int index, int counterPosition);
    // Whether names are made from what the files hold (metadata keywords).
    bool readsFileContents() const { return m_metadataPattern.hasKeywords(); }

private:
    template <typename CounterText>
    QString buildWith(const RenameItem &item, int index, CounterText counterText);
    template <typename CounterText>
    QString expandKeywords(const QString &pattern, const RenameItem &item, int index,
                           CounterText &counterText);

    QString m_pattern;
    MetadataPattern m_metadataPattern;
    bool m_keepExt;
    QString m_newExtPart; // the extension part to append when not keeping: "" or ".xyz"
    FindRuleChain m_findRules;
    int m_caseMode;
    bool m_toAscii;
    std::shared_ptr<const AsciiTransliterator> m_transliterator;
    int m_unicodeForm;
    bool m_turkic;
    const LocaleFormat &m_locale;
    int m_counterStart;
    int m_counterStep;
    int m_digits;
    NameOperations m_operations;
    const QStringList &m_importedNames;
    FolderNames m_folderNames;
};

// Sets the NewName of every item (a long list that nothing else holds in two halves at
// the same time); items whose NewName stays are not written to, so a shared list is
// copied only when a name changes. An empty list is reported through messages and
// gives false. A failure (an invalid regular expression) is thrown; the items before
// the failing one keep their new names.
bool previewNames(RenameItems &items, const RenameOptions &options,
                  const QStringList &importedNames, UserMessages &messages);
