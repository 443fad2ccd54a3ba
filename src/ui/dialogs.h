#pragma once

#include "appcore/main_window_dialogs.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brevanti {

// The shared error and confirmation window: a title line, a warning icon, the read-only message and "OK" (and
// "Cancel", the default, for a confirmation).
class TMessageDialog : public QDialog {
    Q_OBJECT
public:
    TMessageDialog(QWidget* parent, const QString& title, const QString& message, bool confirm);
    QPushButton* OkButton() const { return fOk; }
    QPushButton* CancelButton() const { return fCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* fMessage;
    QPushButton* fOk;
    QPushButton* fCancel = nullptr;
};

// A name: the field labelled "Description", pre-filled and all selected; "OK" only while it is not empty.
class TTextEntryDialog : public QDialog {
    Q_OBJECT
public:
    TTextEntryDialog(QWidget* parent, const QString& title, const QString& text, int maxLength);
    QString Text() const;
    QLineEdit* Field() const { return fField; }
    QPushButton* OkButton() const { return fOk; }

private:
    QLineEdit* fField;
    QPushButton* fOk;
};

// The radio-ID entry: eight hexadecimal digits. A keystroke or paste that would make the text anything else is
// refused whole (with a beep), wherever it lands, so a valid digit is never lost for an invalid one.
class TfrmEnterRadioIdModal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEnterRadioIdModal(QWidget* parent, std::function<void()> beep = {});

    QString DialogTitle() const;
    void SetDialogTitle(const QString& title);
    TEnOceanRadioId RadioId() const { return fRadioId; }
    void SetRadioId(const TEnOceanRadioId& radioId);

    QLineEdit* editRadioId() const { return fEdit; }
    QPushButton* btnOk() const { return fOk; }
    void accept() override;

private:
    void SetStatesUI();

    TEnOceanRadioId fRadioId{0, 0, 0, 0};
    QLabel* fTitle;
    QLineEdit* fEdit;
    QPushButton* fOk;
    std::function<void()> fBeep;
};

// The real dialogs of the main window.
class TQtMainWindowDialogs final : public IMainWindowDialogs {
public:
    explicit TQtMainWindowDialogs(QWidget* owner) : fOwner(owner) {}

    bool Confirm(const std::string& title, const std::string& message) override;
    void ShowError(const std::string& title, const std::string& message) override;
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) override;
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) override;
    std::optional<std::string> AskText(const std::string& title, const std::string& text, int maxLength) override;
    std::optional<TEnOceanRadioId> AskRadioId(const std::string& title, const TEnOceanRadioId& radioId) override;
    void Beep() override;

private:
    QWidget* fOwner;
};

} // namespace brevanti
