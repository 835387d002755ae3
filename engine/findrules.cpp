#include "engine/findrules.h"

#include "engine/regexreplace.h"
#include "engine/renameoptions.h"
#include "engine/tessalyerror.h"
#include "engine/textoperations.h"
#include "translation/translation.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

QString findRulesText(const QList<FindRule> &rules)
{
    if (rules.isEmpty())
        return {};
    QJsonArray array;
    for (const FindRule &rule : rules)
        array.append(QJsonArray{rule.regex ? u"regex"_s : u"plain"_s, rule.find, rule.replace});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QList<FindRule>> readFindRules(const QString &text)
{
    QList<FindRule> rules;
    if (text.trimmed().isEmpty())
        return rules;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    for (const QJsonValue &value : document.array()) {
        const QJsonArray fields = value.toArray();
        if (fields.size() != 3 || !fields.at(0).isString() || !fields.at(1).isString() ||
            !fields.at(2).isString())
            return std::nullopt;
        const QString kind = fields.at(0).toString();
        if (kind != u"plain"_s && kind != u"regex"_s)
            return std::nullopt;
        rules.append({fields.at(1).toString(), fields.at(2).toString(), kind == u"regex"_s});
    }
    return rules;
}

QList<FindRule> findRulesOf(const RenameOptions &options)
{
    QList<FindRule> rules;
    if (!options.find.isEmpty())
        rules.append({options.find, options.replace, options.regex});
    const std::optional<QList<FindRule>> more = readFindRules(options.findRules);
    if (!more)
        throw TessalyError(translateText(u"The find and replace rules cannot be read: %1"_s)
                               .arg(options.findRules));
    for (const FindRule &rule : *more) {
        if (!rule.find.isEmpty())
            rules.append(rule);
    }
    return rules;
}

FindRuleChain::FindRuleChain(const QList<FindRule> &rules)
{
    m_steps.reserve(size_t(rules.size()));
    for (const FindRule &rule : rules) {
        Step step{rule.find, rule.replace, nullptr};
        if (rule.regex)
            step.regex = std::make_unique<RegexReplacer>(rule.find, rule.replace);
        m_steps.push_back(std::move(step));
    }
}

FindRuleChain::~FindRuleChain() = default;

QString FindRuleChain::apply(QString text)
{
    for (Step &step : m_steps)
        text =
            step.regex ? step.regex->replaceAll(text) : plainReplace(text, step.find, step.replace);
    return text;
}
