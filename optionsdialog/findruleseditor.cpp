#include "optionsdialog/findruleseditor.h"

#include "engine/findrules.h"
#include "translation/translation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum Column { FindColumn, ReplaceColumn, RegexColumn, ColumnCount };

} // namespace

FindRulesEditor::FindRulesEditor(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableWidget(0, ColumnCount, this))
    , m_addButton(new QPushButton(this))
    , m_removeButton(new QPushButton(this))
    , m_upButton(new QPushButton(this))
    , m_downButton(new QPushButton(this))
{
    m_table->setObjectName(u"findRulesTable"_s);
    m_addButton->setObjectName(u"addFindRuleButton"_s);
    m_removeButton->setObjectName(u"removeFindRuleButton"_s);
    m_upButton->setObjectName(u"moveFindRuleUpButton"_s);
    m_downButton->setObjectName(u"moveFindRuleDownButton"_s);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(FindColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(ReplaceColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(RegexColumn, QHeaderView::ResizeToContents);
    m_table->setMinimumSize(160, 110);
    // The table takes the height its column of the dialog leaves.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Tab leaves the table for the buttons; the arrow keys move between its cells.
    m_table->setTabKeyNavigation(false);

    // The buttons in a column beside the table, where captions of any length fit.
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : {m_addButton, m_removeButton, m_upButton, m_downButton})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(m_addButton, &QPushButton::clicked, this, &FindRulesEditor::addRule);
    connect(m_removeButton, &QPushButton::clicked, this, &FindRulesEditor::removeRules);
    connect(m_upButton, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { moveRule(1); });
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            emit rulesChanged();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &FindRulesEditor::enableButtons);
    applyTranslatedCaptions();
    enableButtons();
}

QString FindRulesEditor::rulesText() const
{
    QList<FindRule> rules;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto text = [&](int column) {
            const QTableWidgetItem *item = m_table->item(row, column);
            return item ? item->text() : QString();
        };
        const QTableWidgetItem *regex = m_table->item(row, RegexColumn);
        rules.append(
            {text(FindColumn), text(ReplaceColumn), regex && regex->checkState() == Qt::Checked});
    }
    return findRulesText(rules);
}

void FindRulesEditor::setRulesText(const QString &text)
{
    if (text == rulesText())
        return;
    m_filling = true;
    m_table->setRowCount(0);
    for (const FindRule &rule : readFindRules(text).value_or(QList<FindRule>()))
        appendRow(rule.find, rule.replace, rule.regex);
    m_filling = false;
    enableButtons();
    emit rulesChanged();
}

void FindRulesEditor::applyTranslatedCaptions()
{
    // A short caption for the narrow column of check boxes; its tip says it in full.
    m_table->setHorizontalHeaderLabels(
        {translateText(u"Find"_s), translateText(u"Replace"_s), translateText(u"Regex"_s)});
    m_table->horizontalHeaderItem(RegexColumn)->setToolTip(translateText(u"Regular expression"_s));
    m_table->setAccessibleName(translateText(u"More find and replace rules"_s));
    m_addButton->setText(translateText(u"Add Rule"_s));
    m_removeButton->setText(translateText(u"Remove"_s));
    m_upButton->setText(translateText(u"Move Up"_s));
    m_downButton->setText(translateText(u"Move Down"_s));
}

void FindRulesEditor::appendRow(const QString &find, const QString &replace, bool regex)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, FindColumn, new QTableWidgetItem(find));
    m_table->setItem(row, ReplaceColumn, new QTableWidgetItem(replace));
    auto *regexItem = new QTableWidgetItem;
    regexItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    regexItem->setCheckState(regex ? Qt::Checked : Qt::Unchecked);
    m_table->setItem(row, RegexColumn, regexItem);
}

void FindRulesEditor::addRule()
{
    m_filling = true;
    appendRow({}, {}, false);
    m_filling = false;
    const int row = m_table->rowCount() - 1;
    m_table->setCurrentCell(row, FindColumn);
    m_table->editItem(m_table->item(row, FindColumn));
    emit rulesChanged();
}

void FindRulesEditor::removeRules()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        m_table->removeRow(row);
    enableButtons();
    emit rulesChanged();
}

void FindRulesEditor::moveRule(int by)
{
    const int row = m_table->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= m_table->rowCount())
        return;
    m_filling = true;
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *moving = m_table->takeItem(row, column);
        m_table->setItem(row, column, m_table->takeItem(target, column));
        m_table->setItem(target, column, moving);
    }
    m_filling = false;
    m_table->setCurrentCell(target, m_table->currentColumn());
    emit rulesChanged();
}

void FindRulesEditor::enableButtons()
{
    const int row = m_table->currentRow();
    const bool selected = !m_table->selectionModel()->selectedRows().isEmpty();
    m_removeButton->setEnabled(selected);
    m_upButton->setEnabled(selected && row > 0);
    m_downButton->setEnabled(selected && row >= 0 && row < m_table->rowCount() - 1);
}
