#pragma once

#include <QWidget>

class QPushButton;
class QTableWidget;

// The find/replace rules after the main window's Find/Replace, as an ordered table: a
// find, a replacement and whether the find is a regular expression, one rule per row,
// with buttons to add, remove and move rules. Its value is the text
// RenameOptions::findRules holds (its user property, which the option controls read
// and write like a line edit's text).
class FindRulesEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString rulesText READ rulesText WRITE setRulesText NOTIFY rulesChanged USER true)

public:
    explicit FindRulesEditor(QWidget *parent = nullptr);

    QString rulesText() const;
    // A text that cannot be read leaves the table empty.
    void setRulesText(const QString &text);

    // The column captions and buttons in the current language.
    void applyTranslatedCaptions();

signals:
    // A rule was added, removed, moved or edited.
    void rulesChanged();

private:
    void addRule();
    void removeRules();
    void moveRule(int by);
    void appendRow(const QString &find, const QString &replace, bool regex);
    void enableButtons();

    QTableWidget *m_table;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QPushButton *m_upButton;
    QPushButton *m_downButton;
    bool m_filling = false;
};
