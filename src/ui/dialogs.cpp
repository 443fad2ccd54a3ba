/*
 * Builds the Qt windows behind the main window's dialog interface: a message or confirmation
 * window, a text-entry window and an eight-digit radio-ID entry, each laid out in code and run
 * modally. TQtMainWindowDialogs turns each interface call into one of these windows or a Qt file
 * dialog, converting std::string to QString on the way in and back on the way out, and reports a
 * cancel as an empty optional. The radio-ID window keeps the ID in fRadioId: SetRadioId fills the
 * field, accept parses the field back, so RadioId is read after exec returns.
 */
#include "ui/dialogs.h"

#include "appcore/ui_texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace brevanti {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "Name(*.bpf)|*.bpf" becomes Qt's "Name(*.bpf)".
QString QtFilter(const std::string& filter) {
    // Only the part before the first bar is kept; with no bar the whole filter passes through
    // unchanged.
    const auto bar = filter.find('|');
    return Q(bar == std::string::npos ? filter : filter.substr(0, bar));
}

} // namespace

TMessageDialog::TMessageDialog(QWidget* parent, const QString& title, const QString& message, bool confirm)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAccessibleName("Warning");
    auto* titleLabel = new QLabel(title);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    header->addWidget(icon);
    header->addWidget(titleLabel, 1);
    layout->addLayout(header);
    fMessage = new QPlainTextEdit(message);
    fMessage->setReadOnly(true);
    fMessage->setAccessibleName("Message");
    fMessage->setMinimumSize(360, 80);
    layout->addWidget(fMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fOk = new QPushButton("OK");
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    // For a confirmation Cancel is the default and OK loses auto-default, so Enter answers no
    // rather than confirming.
    if (confirm) {
        fCancel = new QPushButton("Cancel");
        connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(fCancel);
        fCancel->setDefault(true);
        fOk->setAutoDefault(false);
    } else {
        fOk->setDefault(true);
    }
    buttons->addWidget(fOk);
    layout->addLayout(buttons);
    resize(420, 200);
}

void TMessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // fCancel is only created for a confirmation, so a plain error window skips this.
    if (fCancel) {
        // The confirmation starts on its message, scrolled to its end, so the question is what is read first.
        fMessage->setFocus();
        fMessage->verticalScrollBar()->setValue(fMessage->verticalScrollBar()->maximum());
    }
}

TTextEntryDialog::TTextEntryDialog(QWidget* parent, const QString& title, const QString& text, int maxLength)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The title inside the window too: what is being named must show where the window manager draws no title bar.
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* label = new QLabel(texts::kDescriptionLabel);
    fField = new QLineEdit;
    // The limit is set before the text so a longer pre-fill is cut to maxLength rather than kept
    // whole.
    fField->setMaxLength(maxLength);
    fField->setText(text);
    fField->setAccessibleName(texts::kDescriptionLabel);
    label->setBuddy(fField);
    layout->addWidget(label);
    layout->addWidget(fField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    fOk = new QPushButton("OK");
    fOk->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(fOk);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(fField, &QLineEdit::textChanged, this, [this](const QString& t) { fOk->setEnabled(!t.isEmpty()); });
    // The textChanged connection was made after setText, so the starting state of OK is set by
    // hand: an empty pre-fill starts with OK disabled.
    fOk->setEnabled(!text.isEmpty());
    fField->selectAll();
    fField->setFocus();
    setMinimumWidth(360);
}

QString TTextEntryDialog::Text() const {
    return fField->text();
}

TfrmEnterRadioIdModal::TfrmEnterRadioIdModal(QWidget* parent, std::function<void()> beep)
    : QDialog(parent), fBeep(std::move(beep)) {
    setModal(true);
    setWindowTitle(texts::kEnterRadioIdTitle);
    setMinimumSize(312, 108);
    auto* layout = new QVBoxLayout(this);
    fTitle = new QLabel(texts::kEnterRadioIdTitle);
    fTitle->setObjectName("lblDialogTitle");
    QFont bold = fTitle->font();
    bold.setBold(true);
    fTitle->setFont(bold);
    fTitle->setMinimumHeight(33);
    layout->addWidget(fTitle);
    auto* row = new QHBoxLayout;
    auto* descr = new QLabel(texts::kRadioIdLabel);
    descr->setObjectName("lblOptionDescr");
    fEdit = new QLineEdit;
    fEdit->setObjectName("editRadioId");
    fEdit->setMaxLength(8);
    fEdit->setAccessibleName("Radio ID");
    // The pattern accepts zero to eight hex digits in either case, so partial input passes while
    // typing; an edit that would break the pattern is rejected and raises inputRejected.
    fEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,8}"), fEdit));
    descr->setBuddy(fEdit);
    row->addWidget(descr);
    row->addWidget(fEdit, 1);
    layout->addLayout(row);
    auto* footer = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel");
    cancel->setFixedWidth(80);
    fOk = new QPushButton("OK");
    fOk->setFixedWidth(80);
    fOk->setDefault(true);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(fOk);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(fEdit, &QLineEdit::textChanged, this, [this] { SetStatesUI(); });
    // A rejected edit beeps through the injected callback when one was given, otherwise through
    // the application's own beep.
    connect(fEdit, &QLineEdit::inputRejected, this, [this] {
        if (fBeep)
            fBeep();
        else
            QApplication::beep();
    });
    SetStatesUI();
}

QString TfrmEnterRadioIdModal::DialogTitle() const {
    return fTitle->text();
}

void TfrmEnterRadioIdModal::SetDialogTitle(const QString& title) {
    fTitle->setText(title);
    setWindowTitle(title);
}

void TfrmEnterRadioIdModal::SetRadioId(const TEnOceanRadioId& radioId) {
    fRadioId = radioId;
    // kNoRadioId is shown as an empty field rather than as digits, so OK starts disabled until
    // eight digits are typed.
    fEdit->setText(radioId == kNoRadioId ? QString() : QString::fromStdString(RadioIdToString(radioId)));
    fEdit->selectAll();
    fEdit->setFocus();
    SetStatesUI();
}

void TfrmEnterRadioIdModal::SetStatesUI() {
    // Exactly eight characters, which the validator limits to hex digits; seven digits, for
    // example, keep OK disabled.
    fOk->setEnabled(fEdit->text().size() == 8);
}

void TfrmEnterRadioIdModal::accept() {
    const QString text = fEdit->text();
    // The ID is parsed from the field with a '$' placed before the digits; any length other than
    // eight yields kNoRadioId. This runs before QDialog::accept so RadioId is current once exec
    // returns.
    fRadioId = text.size() == 8 ? StringToRadioId("$" + text.toStdString()) : kNoRadioId;
    QDialog::accept();
}

bool TQtMainWindowDialogs::Confirm(const std::string& title, const std::string& message) {
    // An empty title falls back to the shared confirmation title; only OK, which accepts, returns
    // true, and closing the window counts as no.
    TMessageDialog dialog(fOwner, Q(title.empty() ? texts::kConfirmTitle : title), Q(message), true);
    return dialog.exec() == QDialog::Accepted;
}

void TQtMainWindowDialogs::ShowError(const std::string& title, const std::string& message) {
    // The same window without Cancel; an empty title uses the error title and the result of exec
    // is ignored.
    TMessageDialog dialog(fOwner, Q(title.empty() ? texts::kErrorTitle : title), Q(message), false);
    dialog.exec();
}

std::optional<std::string> TQtMainWindowDialogs::ChooseFileToOpen(const TFileDialogOptions& options) {
    const QString file = QFileDialog::getOpenFileName(fOwner, Q(options.Title), QString(), QtFilter(options.Filter));
    // A cancelled open dialog returns an empty name, reported as no choice.
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

std::optional<std::string> TQtMainWindowDialogs::ChooseFileToSave(const TFileDialogOptions& options) {
    QFileDialog dialog(fOwner, Q(options.Title), QString(), QtFilter(options.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix is added when the typed name has none, and the overwrite question is
    // suppressed only when the options ask not to prompt.
    dialog.setDefaultSuffix(Q(options.DefaultExt));
    if (!options.PromptOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> TQtMainWindowDialogs::AskText(const std::string& title, const std::string& text,
                                                         int maxLength) {
    TTextEntryDialog dialog(fOwner, Q(title), Q(text), maxLength);
    // Cancel gives no text; OK returns the field as typed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Text().toStdString();
}

std::optional<TEnOceanRadioId> TQtMainWindowDialogs::AskRadioId(const std::string& title,
                                                                const TEnOceanRadioId& radioId) {
    // The window's rejected keystrokes call this object's Beep.
    TfrmEnterRadioIdModal dialog(fOwner, [this] { Beep(); });
    // Title and ID are set after construction, the ID last so the field is filled, selected and
    // focused when exec shows it.
    dialog.SetDialogTitle(Q(title));
    dialog.SetRadioId(radioId);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.RadioId();
}

void TQtMainWindowDialogs::Beep() {
    QApplication::beep();
}

} // namespace brevanti
