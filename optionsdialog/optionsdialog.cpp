#include "optionsdialog/optionsdialog.h"
#include "engine/renameoptions.h"
#include "ui_optionsdialog.h"

#include "optionsdialog/digitsonly.h"
#include "optionsdialog/twolines.h"
#include "translation/translation.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The client area at the default size.
constexpr QSize defaultSize(860, 520);

const QStringList &conflictItems()
{
    static const QStringList items{translatable(u"Skip"), translatable(u"Overwrite"),
                                   translatable(u"Auto-number")};
    return items;
}

const QStringList &unicodeFormItems()
{
    static const QStringList items{translatable(u"Keep as it is"), translatable(u"NFC (composed)"),
                                   translatable(u"NFD (decomposed, as on macOS)")};
    return items;
}

const QStringList &itemKindItems()
{
    static const QStringList items{translatable(u"Its files"), translatable(u"Its folders"),
                                   translatable(u"Its files and folders")};
    return items;
}

// Puts a drop-down list's items in the current language, keeping the one selected.
void translateItems(QComboBox *box, const QStringList &sourceTexts)
{
    const int selected = box->currentIndex();
    for (int i = 0; i < sourceTexts.size() && i < box->count(); ++i)
        box->setItemText(i, translateText(sourceTexts.at(i)));
    box->setCurrentIndex(selected);
}

} // namespace

const QStringList &OptionsDialog::itemKindTexts()
{
    return itemKindItems();
}

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::OptionsDialog>())
{
    ui->setupUi(this);
    acceptOnlyDigits(ui->counterStartEdit);
    acceptOnlyDigits(ui->digitsEdit);
    acceptOnlyDigits(ui->counterStepEdit, SignedDigits::MinusToo);
    // Up and Down step within what the preview reads: a start of 0 or more, 1 to 10 digits,
    // a step of any value but 0.
    stepWithArrowKeys(ui->counterStartEdit, 0, std::numeric_limits<int>::max(), 1);
    stepWithArrowKeys(ui->digitsEdit, 1, 10, 3);
    stepWithArrowKeys(ui->counterStepEdit, std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max(), 1, ZeroStep::Skip);
    for (QLineEdit *edit : {ui->counterStartEdit, ui->digitsEdit, ui->counterStepEdit})
        connect(edit, &QLineEdit::returnPressed, this, &OptionsDialog::previewRequested);
    acceptOnlyDigits(ui->maxDepthEdit);
    stepWithArrowKeys(ui->maxDepthEdit, 0, 1000, 0);
    // An example, the same in every language.
    ui->includeMasksEdit->setPlaceholderText(u"*.jpg;*.png"_s);
    // The depth counts only when subfolders are walked.
    connect(ui->subfoldersCheck, &QCheckBox::toggled, ui->maxDepthEdit, &QWidget::setEnabled);
    connect(ui->subfoldersCheck, &QCheckBox::toggled, ui->maxDepthLabel, &QWidget::setEnabled);
    // Each caption belongs to the field beside it: a screen reader says it with the field.
    ui->counterStartLabel->setBuddy(ui->counterStartEdit);
    ui->digitsLabel->setBuddy(ui->digitsEdit);
    ui->counterStepLabel->setBuddy(ui->counterStepEdit);
    ui->conflictLabel->setBuddy(ui->conflictCombo);
    ui->maxDepthLabel->setBuddy(ui->maxDepthEdit);
    ui->itemKindsLabel->setBuddy(ui->itemKindsCombo);
    ui->unicodeFormLabel->setBuddy(ui->unicodeFormCombo);
    ui->includeMasksLabel->setBuddy(ui->includeMasksEdit);
    ui->excludeMasksLabel->setBuddy(ui->excludeMasksEdit);
    // Closing hides the dialog; its values live as long as the program.
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
    setUpDialog();
    // Its usual size; the layout makes it larger where a language's captions need it.
    resize(defaultSize);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::setUpDialog()
{
    ui->counterStartEdit->setText(u"1"_s);
    ui->digitsEdit->setText(u"3"_s);
    ui->counterStepEdit->setText(u"1"_s);
    ui->counterPerFolderCheck->setChecked(false);
    ui->conflictCombo->clear();
    ui->conflictCombo->addItems(conflictItems());
    ui->conflictCombo->setCurrentIndex(ConflictMode::AutoNumber);
    ui->regexCheck->setChecked(false);
    ui->findRulesEditor->setRulesText({});
    ui->transliterateCheck->setChecked(false);
    ui->unicodeFormCombo->clear();
    ui->unicodeFormCombo->addItems(unicodeFormItems());
    ui->unicodeFormCombo->setCurrentIndex(UnicodeForm::Keep);
    ui->touchModifiedNowCheck->setChecked(false);
    ui->itemKindsCombo->clear();
    ui->itemKindsCombo->addItems(itemKindItems());
    ui->itemKindsCombo->setCurrentIndex(ItemKinds::Files);
    ui->subfoldersCheck->setChecked(false);
    ui->maxDepthEdit->clear();
    ui->maxDepthEdit->setEnabled(false);
    ui->maxDepthLabel->setEnabled(false);
    ui->includeMasksEdit->clear();
    ui->excludeMasksEdit->clear();
    ui->ignoreMaskCaseCheck->setChecked(false);
    ui->leaveOutHiddenCheck->setChecked(false);
    ui->folderExtensionsCheck->setChecked(false);
}

QCheckBox *OptionsDialog::subfoldersCheck() const
{
    return ui->subfoldersCheck;
}

QComboBox *OptionsDialog::itemKindsCombo() const
{
    return ui->itemKindsCombo;
}

void OptionsDialog::execAtFolderOptions()
{
    ui->includeMasksEdit->setFocus();
    exec();
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    // A language chosen while the dialog was closed shows at its next opening.
    applyTranslatedCaptions();
    QDialog::showEvent(event);
}

void OptionsDialog::applyTranslatedCaptions()
{
    setWindowTitle(translateText(u"Settings"_s));
    ui->counterGroup->setTitle(translateText(u"Counter"_s));
    ui->counterRulesLabel->setText(translateText(
        u"If {counter} keyword is used in Pattern, then apply the following rules:"_s));
    ui->counterStartLabel->setText(translateText(u"Counter start:"_s));
    ui->digitsLabel->setText(translateText(u"Digits:"_s));
    ui->counterStepLabel->setText(translateText(u"Counter step:"_s));
    ui->counterPerFolderCheck->setText(translateText(u"Restart in each folder"_s));
    ui->conflictGroup->setTitle(translateText(u"Conflict"_s));
    ui->conflictRulesLabel->setText(
        translateText(u"If the file name already exists, then apply the following change:"_s));
    ui->conflictLabel->setText(translateText(u"Change:"_s));
    translateItems(ui->conflictCombo, conflictItems());
    ui->renamingGroup->setTitle(translateText(u"Renaming"_s));
    ui->regexCheck->setText(translateText(u"Use Regular Expressions"_s));
    ui->findRulesLabel->setText(
        translateText(u"More find and replace rules, applied in order after Find in name:"_s));
    ui->findRulesEditor->applyTranslatedCaptions();
    ui->transliterateCheck->setText(translateText(u"Transliterate to ASCII"_s));
    ui->unicodeFormLabel->setText(translateText(u"Unicode form:"_s));
    translateItems(ui->unicodeFormCombo, unicodeFormItems());
    ui->unicodeFormCombo->setAccessibleName(spokenCaption(ui->unicodeFormLabel->text()));
    ui->unicodeFormCombo->view()->setAccessibleName(ui->unicodeFormCombo->accessibleName());
    ui->transliterateCheck->setToolTip(translateText(
        u"Other scripts in Latin letters, accents left out: Ærøskøbing Привет becomes AEroskobing Privet"_s));
    ui->timestampGroup->setTitle(translateText(u"Timestamp"_s));
    ui->touchModifiedNowCheck->setText(translateText(u"Update modified date/time"_s));
    ui->foldersGroup->setTitle(translateText(u"Adding folders"_s));
    ui->foldersRulesLabel->setText(
        translateText(u"When a folder is added, take its files by the following rules:"_s));
    ui->itemKindsLabel->setText(translateText(u"Take:"_s));
    translateItems(ui->itemKindsCombo, itemKindItems());
    ui->itemKindsCombo->setAccessibleName(spokenCaption(ui->itemKindsLabel->text()));
    ui->itemKindsCombo->view()->setAccessibleName(ui->itemKindsCombo->accessibleName());
    ui->subfoldersCheck->setText(translateText(u"Include subfolders"_s));
    ui->maxDepthLabel->setText(translateText(u"Subfolder depth:"_s));
    ui->maxDepthEdit->setPlaceholderText(translateText(u"no limit"_s));
    ui->includeMasksLabel->setText(translateText(u"Include files:"_s));
    ui->excludeMasksLabel->setText(translateText(u"Exclude files:"_s));
    ui->ignoreMaskCaseCheck->setText(translateText(u"Ignore letter case in masks"_s));
    ui->leaveOutHiddenCheck->setText(translateText(u"Leave out hidden files and folders"_s));
    ui->folderExtensionsCheck->setText(translateText(u"Folder names have extensions"_s));
    ui->folderExtensionsCheck->setToolTip(translateText(
        u"Trip.2024 then has the name Trip and the extension .2024; otherwise all of it is name"_s));
    ui->closeButton->setText(translateText(u"Close"_s));
    // The fields are named by their captions; the rule above each group says when it applies.
    ui->counterStartEdit->setAccessibleName(spokenCaption(ui->counterStartLabel->text()));
    ui->digitsEdit->setAccessibleName(spokenCaption(ui->digitsLabel->text()));
    ui->counterStepEdit->setAccessibleName(spokenCaption(ui->counterStepLabel->text()));
    ui->conflictCombo->setAccessibleName(spokenCaption(ui->conflictLabel->text()));
    ui->conflictCombo->view()->setAccessibleName(ui->conflictCombo->accessibleName());
    for (QWidget *field : std::initializer_list<QWidget *>{
             ui->counterStartEdit, ui->digitsEdit, ui->counterStepEdit, ui->counterPerFolderCheck})
        field->setAccessibleDescription(ui->counterRulesLabel->text());
    ui->conflictCombo->setAccessibleDescription(ui->conflictRulesLabel->text());
    ui->maxDepthEdit->setAccessibleName(spokenCaption(ui->maxDepthLabel->text()));
    ui->includeMasksEdit->setAccessibleName(spokenCaption(ui->includeMasksLabel->text()));
    ui->excludeMasksEdit->setAccessibleName(spokenCaption(ui->excludeMasksLabel->text()));
    for (QWidget *field : std::initializer_list<QWidget *>{
             ui->itemKindsCombo, ui->subfoldersCheck, ui->maxDepthEdit, ui->includeMasksEdit,
             ui->excludeMasksEdit, ui->ignoreMaskCaseCheck, ui->leaveOutHiddenCheck})
        field->setAccessibleDescription(ui->foldersRulesLabel->text());
    for (QLabel *label :
         {ui->counterRulesLabel, ui->conflictRulesLabel, ui->foldersRulesLabel, ui->findRulesLabel})
        keepWithinTwoLines(label);
    ui->conflictCombo->setMinimumWidth(0);
    ui->conflictCombo->setMinimumWidth(ui->conflictCombo->sizeHint().width());
}
