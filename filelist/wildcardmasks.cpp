#include "filelist/wildcardmasks.h"

namespace {

// The code point at i and how many code units it takes; a lone surrogate (a byte of a
// name that was not UTF-8) is a character of its own.
struct CodePoint
{
    char32_t value;
    qsizetype length;
};

CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

WildcardMasks::WildcardMasks(QStringView masks, Qt::CaseSensitivity cs)
    : m_caseless(cs == Qt::CaseInsensitive)
{
    for (qsizetype start = 0; start <= masks.size();) {
        qsizetype end = masks.indexOf(u';', start);
        if (end < 0)
            end = masks.size();
        QStringView mask = masks.sliced(start, end - start);
        while (!mask.isEmpty() && isBlank(mask.front()))
            mask = mask.sliced(1);
        while (!mask.isEmpty() && isBlank(mask.back()))
            mask.chop(1);
        if (!mask.isEmpty())
            addMask(mask);
        start = end + 1;
    }
}

void WildcardMasks::addMask(QStringView mask)
{
    Mask added{quint32(m_tokens.size()), 0};
    for (qsizetype i = 0; i < mask.size();) {
        const CodePoint c = codePointAt(mask, i);
        i += c.length;
        if (c.value == U'*') {
            // A run of stars is one star: the match below then never tries a run twice.
            if (m_tokens.size() == added.begin || m_tokens.back().kind != Kind::AnyRun)
                m_tokens.push_back({Kind::AnyRun});
            continue;
        }
        if (c.value == U'?') {
            m_tokens.push_back({Kind::AnyOne});
            continue;
        }
        if (c.value == U'[') {
            qsizetype j = i;
            Kind kind = Kind::Set;
            if (j < mask.size() && (mask.at(j) == u'!' || mask.at(j) == u'^')) {
                kind = Kind::NotSet;
                ++j;
            }
            const quint32 rangeBegin = quint32(m_ranges.size());
            bool closed = false;
            // A "]" right after the opening (and its "!") is a member, as in fnmatch.
            for (bool first = true; j < mask.size(); first = false) {
                const CodePoint member = codePointAt(mask, j);
                if (member.value == U']' && !first) {
                    ++j;
                    closed = true;
                    break;
                }
                j += member.length;
                Range range{member.value, member.value};
                if (j + 1 < mask.size() && mask.at(j) == u'-' && mask.at(j + 1) != u']') {
                    const CodePoint last = codePointAt(mask, j + 1);
                    range.last = last.value;
                    j += 1 + last.length;
                }
                m_ranges.push_back(range);
            }
            if (closed) {
                m_tokens.push_back({kind, 0, rangeBegin, quint32(m_ranges.size())});
                i = j;
                continue;
            }
            m_ranges.resize(rangeBegin); // no "]": the "[" is a plain character
        }
        m_tokens.push_back({Kind::Character, m_caseless ? QChar::toCaseFolded(c.value) : c.value});
    }
    added.end = quint32(m_tokens.size());
    m_masks.push_back(added);
}

bool WildcardMasks::inSet(const Token &token, char32_t c) const
{
    for (quint32 r = token.rangeBegin; r < token.rangeEnd; ++r) {
        if (c >= m_ranges[r].first && c <= m_ranges[r].last)
            return true;
    }
    return false;
}

bool WildcardMasks::matchesToken(const Token &token, char32_t c) const
{
    switch (token.kind) {
    case Kind::Character:
        return token.character == (m_caseless ? QChar::toCaseFolded(c) : c);
    case Kind::AnyOne:
        return true;
    case Kind::Set:
    case Kind::NotSet: {
        // "[A-Z]" without case takes "a" too: the character in each of its cases.
        bool found = inSet(token, c);
        if (!found && m_caseless) {
            found = inSet(token, QChar::toLower(c)) || inSet(token, QChar::toUpper(c)) ||
                    inSet(token, QChar::toCaseFolded(c));
        }
        return found == (token.kind == Kind::Set);
    }
    case Kind::AnyRun:
        break;
    }
    return false;
}

bool WildcardMasks::matchesMask(const Mask &mask, QStringView name) const
{
    // Left to right, going back only to the last star: with stars taking any run, the
    // last one can always stretch in place of an earlier one, so the match is at most
    // (name length x mask length) steps and needs no stack.
    quint32 t = mask.begin;
    qsizetype n = 0;
    bool starSeen = false;
    quint32 starToken = 0;  // the token after the last star
    qsizetype starName = 0; // where the name stood when the star was met, plus its stretch
    while (n < name.size()) {
        if (t < mask.end) {
            const Token &token = m_tokens[t];
            if (token.kind == Kind::AnyRun) {
                if (t + 1 == mask.end)
                    return true; // a closing star takes the rest
                starSeen = true;
                starToken = ++t;
                starName = n;
                continue;
            }
            const CodePoint c = codePointAt(name, n);
            if (matchesToken(token, c.value)) {
                ++t;
                n += c.length;
                continue;
            }
        }
        if (!starSeen)
            return false;
        starName += codePointAt(name, starName).length;
        n = starName;
        t = starToken;
    }
    while (t < mask.end && m_tokens[t].kind == Kind::AnyRun)
        ++t;
    return t == mask.end;
}

bool WildcardMasks::matches(QStringView name) const
{
    for (const Mask &mask : m_masks) {
        if (matchesMask(mask, name))
            return true;
    }
    return false;
}
