#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class OptionsDialog;
}

// The options dialog: the counter, conflict, find/replace rules, script and timestamp
// options, and which files an added folder gives.
// Its controls are the options themselves (there is no OK or Cancel), so it is made
// once at start-up and closing only hides it; every reader takes the values from it at
// the moment of use.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    // Sets the captions and the conflict items in the current language, keeping the
    // selected conflict rule.
    void applyTranslatedCaptions();

    // The dialog's own "Include subfolders" box, which the window keeps in step with
    // the File menu's (the option itself lives in the window).
    QCheckBox *subfoldersCheck() const;
    // What an added folder gives (ItemKinds), which the File menu offers too.
    QComboBox *itemKindsCombo() const;
    // The items of that choice, untranslated, in ItemKinds order.
    static const QStringList &itemKindTexts();
    // Opens the dialog with the options of which files a folder gives in focus.
    void execAtFolderOptions();

signals:
    // Enter in one of the number fields: the user asks for a preview.
    void previewRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpDialog();

    std::unique_ptr<Ui::OptionsDialog> ui;
};
