#include "optionsdialog/digitsonly.h"

#include "engine/renameoptions.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

class DigitsOnlyFilter : public QObject
{
public:
    DigitsOnlyFilter(QLineEdit *edit, SignedDigits sign)
        : QObject(edit)
        , m_edit(edit)
        , m_sign(sign)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Shortcuts (Ctrl+Z, Ctrl+V) type nothing and pass.
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
                return QObject::eventFilter(watched, event);
            const QString text = key->text();
            // Control characters (editing keys) pass; printable text must be digits.
            for (const QChar c : text) {
                if (c.unicode() >= 0x20 && c.unicode() != 0x7F && (c < u'0' || c > u'9') &&
                    !(c == u'-' && minusFitsHere()))
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A minus goes before everything else, and only once.
    bool minusFitsHere() const
    {
        if (m_sign != SignedDigits::MinusToo)
            return false;
        const bool selected = m_edit->hasSelectedText();
        const qsizetype at = selected ? m_edit->selectionStart() : m_edit->cursorPosition();
        const qsizetype end = selected ? m_edit->selectionEnd() : at;
        return at == 0 && (!m_edit->text().startsWith(u'-') || end > 0);
    }

    QLineEdit *m_edit;
    SignedDigits m_sign;
};

class ArrowKeyStepper : public QObject
{
public:
    ArrowKeyStepper(QLineEdit *edit, int minimum, int maximum, int fallback, ZeroStep zero)
        : QObject(edit)
        , m_edit(edit)
        , m_minimum(minimum)
        , m_maximum(maximum)
        , m_fallback(fallback)
        , m_zero(zero)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                    stepNumber(m_edit, key->key() == Qt::Key_Up ? 1 : -1, m_minimum, m_maximum,
                               m_fallback, m_zero);
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_edit;
    int m_minimum;
    int m_maximum;
    int m_fallback;
    ZeroStep m_zero;
};

} // namespace

void acceptOnlyDigits(QLineEdit *edit, SignedDigits sign)
{
    edit->installEventFilter(new DigitsOnlyFilter(edit, sign));
}

void stepNumber(QLineEdit *edit, int steps, int minimum, int maximum, int fallback, ZeroStep zero)
{
    int value = intOrDefault(edit->text(), fallback);
    if (zero == ZeroStep::Skip && value == 0)
        value = fallback;
    value = std::clamp(value, minimum, maximum);
    // In 64 bits, so that a step past the largest int cannot overflow.
    qint64 stepped = qint64(value) + steps;
    if (zero == ZeroStep::Skip && stepped == 0)
        stepped += steps;
    stepped = std::clamp<qint64>(stepped, minimum, maximum);
    // As typing would: the edit's own undo and textEdited follow.
    edit->selectAll();
    edit->insert(QString::number(stepped));
}

void stepWithArrowKeys(QLineEdit *edit, int minimum, int maximum, int fallback, ZeroStep zero)
{
    edit->installEventFilter(new ArrowKeyStepper(edit, minimum, maximum, fallback, zero));
}
