#include "engine/scriptconversion.h"

#include "engine/renameoptions.h"

#include <QMutex>

namespace {

struct Installed
{
    QMutex mutex;
    std::shared_ptr<const AsciiTransliterator> transliterator;
};

Installed &installed()
{
    static Installed instance;
    return instance;
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Accents off: the text decomposed, its combining marks left out, composed again.
QString withoutMarks(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result += c;
    }
    return result.normalized(QString::NormalizationForm_C);
}

} // namespace

void setAsciiTransliterator(std::shared_ptr<const AsciiTransliterator> transliterator)
{
    Installed &i = installed();
    QMutexLocker lock(&i.mutex);
    i.transliterator = std::move(transliterator);
}

std::shared_ptr<const AsciiTransliterator> currentAsciiTransliterator()
{
    Installed &i = installed();
    QMutexLocker lock(&i.mutex);
    return i.transliterator;
}

QString toAscii(const QString &text, const AsciiTransliterator *transliterator)
{
    if (isAscii(text))
        return text;
    return transliterator ? transliterator->toAscii(text) : withoutMarks(text);
}

QString inUnicodeForm(const QString &text, int form)
{
    if ((form != UnicodeForm::Nfc && form != UnicodeForm::Nfd) || isAscii(text))
        return text;
    return text.normalized(form == UnicodeForm::Nfc ? QString::NormalizationForm_C
                                                    : QString::NormalizationForm_D);
}
