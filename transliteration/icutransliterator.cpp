#include "transliteration/icutransliterator.h"

#include "engine/scriptconversion.h"

#include <QMutex>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

class IcuAsciiTransliterator final : public AsciiTransliterator
{
public:
    QString toAscii(const QString &text) const override
    {
        icu::Transliterator *own = threadCopy();
        if (!own)
            return text;
        icu::UnicodeString value(reinterpret_cast<const UChar *>(text.utf16()),
                                 int32_t(text.size()));
        own->transliterate(value);
        return QString(reinterpret_cast<const QChar *>(value.getBuffer()), value.length());
    }

private:
    // ICU's transliterators keep state while they work, so every thread has its own
    // copy of one made once (making one reads ICU's rules: about 16 ms).
    icu::Transliterator *threadCopy() const
    {
        thread_local std::unique_ptr<icu::Transliterator> copy;
        thread_local const IcuAsciiTransliterator *copyOf = nullptr;
        if (copyOf == this)
            return copy.get();
        QMutexLocker lock(&m_mutex);
        if (!m_prototype) {
            UErrorCode status = U_ZERO_ERROR;
            m_prototype.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII",
                                                                  UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                m_prototype.reset();
        }
        copy.reset(m_prototype ? m_prototype->clone() : nullptr);
        copyOf = this;
        return copy.get();
    }

    mutable QMutex m_mutex;
    mutable std::unique_ptr<icu::Transliterator> m_prototype;
};

} // namespace

void installAsciiTransliterator()
{
    setAsciiTransliterator(std::make_shared<IcuAsciiTransliterator>());
}
