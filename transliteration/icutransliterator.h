#pragma once

// Installs ICU's transliteration to ASCII ("Any-Latin; Latin-ASCII": other scripts in
// Latin letters, then the Latin letters without accents, Æ as AE) as the one name
// building uses. Each thread works with a copy of its own.
void installAsciiTransliterator();
