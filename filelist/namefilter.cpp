#include "filelist/namefilter.h"

#include "engine/parallel.h"

#include <QChar>

#include <vector>

namespace {

// The code point that starts at i, case-folded; i moves past it. A lone surrogate (a
// byte of a name that is not UTF-8) stands for itself.
char32_t foldedAt(QStringView text, qsizetype &i)
{
    const char16_t unit = text.at(i).unicode();
    ++i;
    if (QChar::isHighSurrogate(unit) && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text.at(i++).unicode()));
    return QChar::toCaseFolded(char32_t(unit));
}

} // namespace

NameFilter::NameFilter(const QString &text)
    : m_text(text)
    , m_mask(text.contains(u'*') || text.contains(u'?'))
{
    if (!m_mask)
        return;
    for (qsizetype i = 0; i < text.size();)
        m_foldedMask.push_back(foldedAt(text, i));
}

bool NameFilter::matches(QStringView name) const
{
    if (m_text.isEmpty())
        return true;
    if (!m_mask)
        return name.contains(m_text, Qt::CaseInsensitive);
    return fitsMask(name);
}

bool NameFilter::fitsMask(QStringView name) const
{
    // Left to right, going back only to the last "*" seen: that star takes one more
    // character and the rest is tried again from there. Earlier stars never need to take
    // more, so a name is read a few times at most, not once per way of splitting it.
    const std::u32string &mask = m_foldedMask;
    size_t at = 0;
    qsizetype next = 0;
    size_t afterStar = std::u32string::npos;
    qsizetype starTook = 0; // where the name stood after the last star's characters
    while (next < name.size()) {
        if (at < mask.size() && mask[at] == U'*') {
            afterStar = ++at;
            starTook = next;
            continue;
        }
        if (at < mask.size()) {
            qsizetype after = next;
            const char32_t c = foldedAt(name, after);
            if (mask[at] == U'?' || mask[at] == c) {
                ++at;
                next = after;
                continue;
            }
        }
        if (afterStar == std::u32string::npos)
            return false;
        at = afterStar;
        foldedAt(name, starTook);
        next = starTook;
    }
    while (at < mask.size() && mask[at] == U'*')
        ++at;
    return at == mask.size();
}

QList<int> matchingItems(const RenameItems &items, const NameFilter &filter)
{
    const qsizetype count = items.size();
    const int parts = partsFor(count);
    std::vector<QList<int>> found(static_cast<size_t>(parts));
    runInParts(count, parts, [&](int part, qsizetype begin, qsizetype end) {
        QList<int> &rows = found[size_t(part)];
        for (qsizetype i = begin; i < end; ++i) {
            if (filter.matches(items.at(i).fileName))
                rows.append(int(i));
        }
    });
    if (parts == 1)
        return std::move(found.front());
    qsizetype total = 0;
    for (const QList<int> &rows : found)
        total += rows.size();
    QList<int> rows;
    rows.reserve(total);
    for (const QList<int> &part : found)
        rows.append(part);
    return rows;
}
