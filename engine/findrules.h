#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class RegexReplacer;
struct RenameOptions;

// One find/replace rule: find is plain text or, with regex, a regular expression.
struct FindRule
{
    QString find;
    QString replace;
    bool regex = false;

    bool operator==(const FindRule &) const = default;
};

// The rules after the first as RenameOptions::findRules holds them: a JSON array of
// ["plain" or "regex", find, replace] arrays, so that any text survives a preset file.
// An empty list gives an empty text.
QString findRulesText(const QList<FindRule> &rules);
// Nothing when the text is not one findRulesText() writes; an empty text is no rules.
std::optional<QList<FindRule>> readFindRules(const QString &text);

// Every rule of the options in the order they apply: the first (find, replace, regex),
// then those of findRules; rules with an empty find are left out. Throws TessalyError
// when findRules cannot be read.
QList<FindRule> findRulesOf(const RenameOptions &options);

// Applies rules in order, each to the text the one before it left: plain rules replace
// every occurrence, regular expressions every match. The expressions are compiled
// once, here; a chain keeps match state, so each thread needs its own.
class FindRuleChain
{
public:
    // Throws TessalyError for an expression that does not compile.
    explicit FindRuleChain(const QList<FindRule> &rules);
    ~FindRuleChain();

    QString apply(QString text);

private:
    struct Step
    {
        QString find;
        QString replace;
        std::unique_ptr<RegexReplacer> regex;
    };
    std::vector<Step> m_steps;
};
