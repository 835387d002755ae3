#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class UserMessages;

// Every new name of the list as one line of plain text, to change the way a text editor
// does (find and replace, a column pasted from a spreadsheet). OK takes the text only
// when it still holds one line, not empty, per name: otherwise it says which line is
// wrong and the dialog stays open, so that nothing typed is lost.
class NameTextDialog : public QDialog
{
    Q_OBJECT

public:
    NameTextDialog(const QStringList &names, UserMessages &messages, QWidget *parent = nullptr);

    // The lines of the text, after OK.
    QStringList names() const { return m_names; }
    // Why lines cannot be the names of nameCount files, or an empty text when they can.
    static QString problem(const QStringList &lines, qsizetype nameCount);

    void accept() override;

private:
    QPlainTextEdit *m_text = nullptr;
    qsizetype m_nameCount = 0;
    QStringList m_names;
    UserMessages &m_messages;
};
