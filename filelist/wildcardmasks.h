#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// A list of wildcard masks such as "*.jpg; *.jpeg; IMG_????.png", matched against whole
// file names: "*" stands for any run of characters (none included), "?" for one
// character, "[abc]", "[a-z]" for one of a set and "[!abc]" or "[^abc]" for one outside
// it ("[*]" is a plain star). A "[" without its "]" is a plain character. Masks are
// separated by ";"; blanks around a mask are ignored and empty masks are dropped.
// A character is a code point: "?" takes both halves of a surrogate pair.
//
// Made once for a whole folder walk: matching allocates nothing. Without case
// sensitivity letters are compared by their simple case folding (one code point to
// one), so "*.jpg" takes "IMG.JPG" and "straße" stays apart from "STRASSE".
class WildcardMasks
{
public:
    WildcardMasks() = default;
    explicit WildcardMasks(QStringView masks, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // No mask at all (an empty or blank text).
    bool isEmpty() const { return m_masks.empty(); }
    // Whether name matches at least one of the masks.
    bool matches(QStringView name) const;

private:
    enum class Kind : quint8 { Character, AnyOne, AnyRun, Set, NotSet };
    struct Token
    {
        Kind kind = Kind::Character;
        char32_t character = 0; // Character: the code point (folded without case)
        quint32 rangeBegin = 0; // Set and NotSet: their ranges in m_ranges
        quint32 rangeEnd = 0;
    };
    struct Range
    {
        char32_t first = 0;
        char32_t last = 0;
    };
    struct Mask
    {
        quint32 begin = 0; // its tokens in m_tokens
        quint32 end = 0;
    };

    void addMask(QStringView mask);
    bool matchesMask(const Mask &mask, QStringView name) const;
    bool matchesToken(const Token &token, char32_t c) const;
    bool inSet(const Token &token, char32_t c) const;

    std::vector<Mask> m_masks;
    std::vector<Token> m_tokens;
    std::vector<Range> m_ranges;
    bool m_caseless = false;
};
