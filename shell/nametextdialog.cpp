#include "shell/nametextdialog.h"

#include "engine/usermessages.h"
#include "text/textlines.h"
#include "translation/translation.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NameTextDialog::NameTextDialog(const QStringList &names, UserMessages &messages, QWidget *parent)
    : QDialog(parent)
    , m_nameCount(names.size())
    , m_messages(messages)
{
    setObjectName(u"nameTextDialog"_s);
    setWindowTitle(translateText(u"Edit names as text"_s));
    auto *layout = new QVBoxLayout(this);
    auto *caption =
        new QLabel(translateText(u"One new name per line, in the order of the list."_s));
    caption->setObjectName(u"nameTextCaption"_s);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"nameTextEdit"_s);
    // A name runs on to the right rather than into the next line, which would read as
    // a name of its own; a fixed-pitch font lines up names that differ by a character.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(names.join(u'\n'));
    caption->setBuddy(m_text);
    m_text->setAccessibleName(caption->text());
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(u"nameTextButtons"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 480);
}

QString NameTextDialog::problem(const QStringList &lines, qsizetype nameCount)
{
    if (lines.size() != nameCount)
        return translateText(u"The text has %1 lines; the list has %2 files."_s)
            .arg(QLocale().toString(lines.size()), QLocale().toString(nameCount));
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (lines.at(line).isEmpty())
            return translateText(u"Line %1 is empty."_s).arg(QLocale().toString(line + 1));
    }
    return QString();
}

void NameTextDialog::accept()
{
    // A last line end, as editors add one, ends the last name rather than starting one.
    const QStringList lines = splitTextLines(m_text->toPlainText());
    if (const QString wrong = problem(lines, m_nameCount); !wrong.isEmpty()) {
        m_messages.warning(wrong);
        m_text->setFocus();
        return;
    }
    m_names = lines;
    QDialog::accept();
}
