#pragma once

#include <QString>

#include <memory>

// Writes names in ASCII letters. The programs install one that knows every script
// (ICU's, in transliteration/); the engine only sees this interface, so that it builds
// and tests without it.
class AsciiTransliterator
{
public:
    virtual ~AsciiTransliterator() = default;
    // The text in ASCII where the transliterator knows a way; may be called from
    // several threads at once.
    virtual QString toAscii(const QString &text) const = 0;
};

// The transliterator that name building uses. Without one, toAscii only takes the
// accents and other marks off letters (é to e) and leaves other characters as they are.
void setAsciiTransliterator(std::shared_ptr<const AsciiTransliterator> transliterator);
std::shared_ptr<const AsciiTransliterator> currentAsciiTransliterator();
// The text through transliterator, or without marks when it is null.
QString toAscii(const QString &text, const AsciiTransliterator *transliterator);

// The text in a Unicode normalisation form (UnicodeForm::Nfc or Nfd); Keep, or any
// other value, leaves it as it is.
QString inUnicodeForm(const QString &text, int form);
