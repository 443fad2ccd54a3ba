/*
 * Modal, frameless dialogs that find a device's radio ID from received telegrams and write it onto
 * a chosen device. TDetectDialog builds the window with a title, a cycling painted picture,
 * instructions, a newest-first feedback box, Cancel and OK. Through a message monitor it listens
 * only while shown, with a target, no ID found yet and the gateway not reported lost. OnMessages
 * passes each radio telegram to the subclass's Examine until one returns an ID, which enables OK;
 * accept then looks up the target again and rejects duplicates before storing the ID. The teach
 * variant judges telegrams with EvaluateTeachIn, and the rocker variant counts RPS presses per
 * sender against a clock.
 */
#include "ui/detect_dialogs.h"

#include "appcore/main_window_dialogs.h"
#include "appcore/teach_in_detection.h"
#include "appcore/ui_texts.h"
#include "gateway/enocean_serial_interface_client.h"
#include "model/brevanti_project.h"
#include "radio/enocean_rorg.h"
#include "radio/telegram_rps.h"
#include "ui/guarded.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace brevanti {

namespace {

constexpr int kClientWidth = 444;
constexpr int kClientHeight = 376;
constexpr int kHeaderHeight = 33;
constexpr int kFooterHeight = 28;
constexpr int kPictureWidth = 200;
constexpr int kFeedbackHeight = 114;
constexpr int kButtonWidth = 80;
// Delay after each showing before the picture starts cycling.
constexpr int kAnimationDelayMs = 300;
// The picture's height leaves room for its caption above the feedback box.
constexpr int kFrameHeight = 172;
// Captions occupy the band from 144 down to the frame's 172, 28 pixels tall, with text aligned to
// its bottom.
constexpr int kCaptionTop = 144;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The pictures are drawn rather than shipped: they follow the theme's colours and stay sharp at any scale.
struct TCanvas {
    explicit TCanvas(QPixmap& pixmap) : Painter(&pixmap) {
        Painter.setRenderHint(QPainter::Antialiasing);
        // Colours come from the application palette when a frame is painted, so frames match the
        // theme active at that moment.
        const QPalette palette = QApplication::palette();
        Ink = palette.color(QPalette::WindowText);
        Body = palette.color(QPalette::Base);
        Accent = QColor(0xE1, 0x8A, 0x2A);
    }
    void Caption(const QRect& area, const QString& text) {
        Painter.setPen(Ink);
        Painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text);
    }
    // Two outline rings at radius + 6 and radius + 12 around a filled dot; radius 5 gives rings of
    // 11 and 17.
    void Press(const QPointF& at, double radius) {
        Painter.setPen(QPen(Accent, 2.5));
        Painter.setBrush(Qt::NoBrush);
        for (int ring = 1; ring <= 2; ++ring)
            Painter.drawEllipse(at, radius + 6.0 * ring, radius + 6.0 * ring);
        Painter.setBrush(Accent);
        Painter.setPen(Qt::NoPen);
        Painter.drawEllipse(at, radius, radius);
    }
    QPainter Painter;
    QColor Ink;
    QColor Body;
    QColor Accent;
};

QPixmap BlankFrame() {
    // Eight pixels narrower than the picture label, which centres it.
    QPixmap pixmap(kPictureWidth - 8, kFrameHeight);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Where teach buttons sit: behind the rocker of a wall switch, on the rim of a ceiling sensor, on the face of a
// relay module and beside the socket of a plug-in unit.
std::vector<QPixmap> TeachFrames() {
    std::vector<QPixmap> frames;
    // Four frames, one per case below, shown in this order by the frame timer.
    for (int k = 0; k < 4; ++k) {
        QPixmap pixmap = BlankFrame();
        TCanvas c(pixmap);
        c.Painter.setPen(QPen(c.Ink, 2));
        c.Painter.setBrush(c.Body);
        const QRect caption(0, kCaptionTop, pixmap.width(), kFrameHeight - kCaptionTop);
        switch (k) {
        case 0:
            c.Painter.drawRoundedRect(QRectF(46, 20, 100, 120), 8, 8);
            c.Painter.drawRoundedRect(QRectF(60, 34, 72, 92), 4, 4);
            c.Press({96, 120}, 5);
            c.Caption(caption, "Wall switch: behind the rocker");
            break;
        case 1:
            c.Painter.drawEllipse(QPointF(96, 74), 58, 58);
            c.Painter.drawEllipse(QPointF(96, 74), 22, 22);
            c.Press({96, 24}, 5);
            c.Caption(caption, "Ceiling sensor: on the rim");
            break;
        case 2:
            c.Painter.drawRect(QRectF(36, 36, 120, 84));
            for (int pin = 0; pin < 4; ++pin)
                c.Painter.drawRect(QRectF(48 + pin * 26, 28, 14, 8));
            c.Press({130, 78}, 6);
            c.Caption(caption, "Relay module: on the front");
            break;
        default:
            c.Painter.drawRoundedRect(QRectF(50, 24, 92, 112), 14, 14);
            c.Painter.drawEllipse(QPointF(96, 80), 28, 28);
            c.Press({128, 124}, 5);
            c.Caption(caption, "Plug-in unit: beside the socket");
            break;
        }
        frames.push_back(pixmap);
    }
    return frames;
}

// A switch station whose upper-left rocker is pressed once, twice, three times.
std::vector<QPixmap> RockerFrames() {
    std::vector<QPixmap> frames;
    for (int presses = 1; presses <= 3; ++presses) {
        QPixmap pixmap = BlankFrame();
        TCanvas c(pixmap);
        c.Painter.setPen(QPen(c.Ink, 2));
        c.Painter.setBrush(c.Body);
        c.Painter.drawRoundedRect(QRectF(36, 8, 120, 128), 8, 8);
        // A 2 × 2 grid of rockers: columns at x 46 and 98, rows at y 18 and 74, each 48 × 52. The
        // press at (70, 44) is the centre of the upper-left one (46 + 24, 18 + 26).
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 2; ++row)
                c.Painter.drawRoundedRect(QRectF(46 + column * 52, 18 + row * 56, 48, 52), 4, 4);
        c.Press({70, 44}, 6);
        c.Caption(QRect(0, kCaptionTop, pixmap.width(), kFrameHeight - kCaptionTop),
                  QString("Upper-left rocker: %1 of 3").arg(presses));
        frames.push_back(pixmap);
    }
    return frames;
}

} // namespace

// loopMs is the length of one full cycle through all frames, not the time per frame.
TDetectDialog::TDetectDialog(QWidget* parent, const QString& title, const QString& instructions,
                             std::vector<QPixmap> frames, int loopMs)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      fMessageMonitor(std::make_unique<TEnOceanMessageMonitor>()), fFrames(std::move(frames)) {
    setModal(true);
    setWindowTitle(title);
    setFixedSize(kClientWidth, kClientHeight);

    // Without a border from the window manager the frame draws its own edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    frame->setObjectName("detectFrame");
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    fTitle = new QLabel(title);
    fTitle->setObjectName("lblDialogTitle");
    fTitle->setAlignment(Qt::AlignCenter);
    fTitle->setFixedHeight(kHeaderHeight);
    fTitle->setAutoFillBackground(true);
    fTitle->setBackgroundRole(QPalette::AlternateBase);
    QFont bold = fTitle->font();
    bold.setBold(true);
    fTitle->setFont(bold);
    layout->addWidget(fTitle);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    fAnimation = new QLabel;
    fAnimation->setObjectName("rectTeachBtns");
    fAnimation->setFixedWidth(kPictureWidth);
    fAnimation->setAlignment(Qt::AlignCenter);
    // The first frame is shown at once so the picture is not blank during the start delay.
    if (!fFrames.empty())
        fAnimation->setPixmap(fFrames.front());
    top->addWidget(fAnimation);
    auto* text = new QPlainTextEdit(instructions);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setFocusPolicy(Qt::NoFocus);
    text->setBackgroundRole(QPalette::Window);
    text->viewport()->setAutoFillBackground(false);
    text->setAccessibleName("Instructions");
    top->addWidget(text, 1);
    body->addLayout(top, 1);
    fFeedback = new QPlainTextEdit;
    fFeedback->setObjectName("memoFeedback");
    fFeedback->setAccessibleName("Feedback");
    fFeedback->setReadOnly(true);
    fFeedback->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fFeedback->setFixedHeight(kFeedbackHeight);
    body->addWidget(fFeedback);
    layout->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 4);
    fCancel = new QPushButton("Cancel");
    fOk = new QPushButton("OK");
    for (QPushButton* button : {fCancel, fOk}) {
        button->setFixedWidth(kButtonWidth);
        button->setFixedHeight(kFooterHeight - 4);
    }
    fOk->setDefault(true);
    footer->addWidget(fCancel);
    footer->addStretch(1);
    footer->addWidget(fOk);
    layout->addLayout(footer);
    // Cancel rejects directly; OK goes through accept, which does nothing until an ID has been
    // found.
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fOk, &QPushButton::clicked, this, [this] { RunCommand([&] { accept(); }); });

    fFrameTimer = new QTimer(this);
    // Per-frame interval: teach 8000 / 4 = 2000 ms, rocker 6000 / 3 = 2000 ms. With no frames the
    // tick returns early.
    fFrameTimer->setInterval(fFrames.empty() ? loopMs : loopMs / static_cast<int>(fFrames.size()));
    connect(fFrameTimer, &QTimer::timeout, this, [this] {
        if (fFrames.empty())
            return;
        fFrame = (fFrame + 1) % fFrames.size();
        fAnimation->setPixmap(fFrames[fFrame]);
    });

    // The monitor's notification goes through RunCommand to OnMessages.
    fMessageMonitor->OnMessageReceived = [this](TEnOceanSerialInterfaceClient&) { RunCommand([&] { OnMessages(); }); };
    SetStatesUI();
}

TDetectDialog::~TDetectDialog() {
    // First of all: once detached, no notification still queued for the UI thread can reach a half-destroyed dialog.
    fMessageMonitor->Detach();
}

QString TDetectDialog::DialogTitle() const {
    return fTitle->text();
}

void TDetectDialog::SetDialogTitle(const QString& title) {
    fTitle->setText(title);
    setWindowTitle(title);
}

void TDetectDialog::SetEnOceanInterface(TEnOceanSerialInterface* serialInterface) {
    fEnOceanInterface = serialInterface;
    fMessageMonitor->SetEnOceanSerialInterface(serialInterface);
}

void TDetectDialog::SetGatewayConnected(bool connected) {
    // fGatewayConnected is an optional that stays empty until the first call; that first call
    // always counts as a change.
    const bool changed = fGatewayConnected != connected;
    fGatewayConnected = connected;
    if (!changed || !isVisible())
        return;
    // After an identification the air is no longer needed, and a line about it would only distract.
    if (fDiscoveredRadioId == kNoRadioId && Target() != nullptr)
        InsertLine(connected ? texts::kDetectGatewayConnected : texts::kDetectGatewayLost);
    UpdateListening();
}

void TDetectDialog::UpdateListening() {
    // An unknown gateway state is treated as connected, so listening is not held back before the
    // first report.
    fMessageMonitor->SetListening(isVisible() && Target() != nullptr && fDiscoveredRadioId == kNoRadioId &&
                                  fGatewayConnected.value_or(true));
}

// Only the UID is kept; Target looks the device up again each time, so a removed device yields
// null instead of a dangling pointer.
void TDetectDialog::SetTargetDevice(const TDbDevice* device) {
    if (device)
        fTargetUid = device->GetDeviceUID();
    else
        fTargetUid.reset();
}

TDbDevice* TDetectDialog::Target() const {
    if (fProject == nullptr || !fTargetUid)
        return nullptr;
    return fProject->Devices().DeviceByUID(*fTargetUid);
}

void TDetectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts from scratch: previous refusals and any found ID are forgotten.
    ResetDetection();
    fRefused.clear();
    fDiscoveredRadioId = kNoRadioId;
    if (Target() != nullptr && fGatewayConnected == false)
        InsertLine(texts::kDetectNoGateway);
    UpdateListening();
    fFrame = 0;
    if (!fFrames.empty())
        fAnimation->setPixmap(fFrames.front());
    // fFrameTimer is the context object, and the visibility check stops the animation from
    // starting if the dialog was hidden within the delay.
    QTimer::singleShot(kAnimationDelayMs, fFrameTimer, [this] {
        if (isVisible())
            fFrameTimer->start();
    });
    SetStatesUI();
}

// Every close path, accept and reject alike, ends here, so listening and the animation always stop
// together.
void TDetectDialog::done(int result) {
    fMessageMonitor->SetListening(false);
    fFrameTimer->stop();
    QDialog::done(result);
}

void TDetectDialog::accept() {
    // Before any ID is found, OK and Enter are ignored.
    if (fDiscoveredRadioId == kNoRadioId)
        return;
    // The target is looked up again: a device that is gone is never written.
    TDbDevice* target = Target();
    if (target == nullptr) {
        reject();
        return;
    }
    // Offered IDs were free when heard; checked once more where the ID is set, so a duplicate can never be stored.
    if (AssignedToAnotherDevice(fDiscoveredRadioId, *target)) {
        if (fDialogs)
            fDialogs->ShowError(texts::kDuplicateRadioIdTitle, texts::kDuplicateRadioIdMessage);
        return;
    }
    target->SetBaseRadioId(fDiscoveredRadioId);
    QDialog::accept();
}

void TDetectDialog::RefuseDuplicate(const TEnOceanRadioId& radioId) {
    // Each ID is refused at most once per showing. The error is raised from a zero-delay timer, so
    // it opens after OnMessages has finished with the locked queue rather than in the middle of
    // it.
    if (fDialogs == nullptr || std::find(fRefused.begin(), fRefused.end(), radioId) != fRefused.end())
        return;
    fRefused.push_back(radioId);
    QTimer::singleShot(0, this, [this] {
        RunCommand([&] { fDialogs->ShowError(texts::kDuplicateRadioIdTitle, texts::kDuplicateRadioIdMessage); });
    });
}

void TDetectDialog::SetStatesUI() {
    fOk->setEnabled(fDiscoveredRadioId != kNoRadioId);
}

// Matches are compared by UID, so the target's own current ID does not count as a duplicate.
// fProject is dereferenced; callers reach this only after Target returned non-null, which needs a
// project.
bool TDetectDialog::AssignedToAnotherDevice(const TEnOceanRadioId& radioId, const TDbDevice& target) const {
    const TDbDevices& devices = fProject->Devices();
    for (int i = 0; i < devices.Count(); ++i) {
        const TDbDevice& device = devices.Items(i);
        if (device.GetBaseRadioId() == radioId && !(device.GetDeviceUID() == target.GetDeviceUID()))
            return true;
    }
    return false;
}

void TDetectDialog::InsertParagraph(const QString& text) {
    InsertLine(QString());
    InsertLine(text);
}

// The newest text goes at the top. A newline is added only when the box already has text, so no
// trailing blank line is left. InsertParagraph on "A" gives "\nA", then "B\n\nA".
void TDetectDialog::InsertLine(const QString& text) {
    QTextCursor cursor(fFeedback->document());
    cursor.movePosition(QTextCursor::Start);
    const bool empty = fFeedback->document()->isEmpty();
    cursor.insertText(empty ? text : text + "\n");
    fFeedback->moveCursor(QTextCursor::Start);
}

void TDetectDialog::OnMessages() {
    {
        // The inner block limits how long the queue lock is held: it is released before
        // SetStatesUI.
        auto queue = fMessageMonitor->GetMessages().Lock();
        const TDbDevice* target = Target();
        // The loop also ends as soon as an identification turns listening off, so at most one ID
        // is taken from a batch.
        for (int i = 0; i < queue.Count() && target != nullptr && fMessageMonitor->GetListening(); ++i) {
            const TEnOceanMessage& message = queue.GetMessages(i);
            // Only radio telegrams with a payload and a real sender are examined; other messages
            // are skipped and then cleared with the rest.
            if (message.GetMessageType() != TEnOceanMessageType::emtRadioTelegram || message.GetTelegram() == nullptr ||
                message.GetSenderId() == kNoRadioId)
                continue;
            if (const auto identified = Examine(message, *target)) {
                fMessageMonitor->SetListening(false);
                fDiscoveredRadioId = *identified;
            }
        }
        // The rest is dropped: after an identification nothing more is wanted, and every unread message was offered.
        queue.Clear();
    }
    SetStatesUI();
}

TfrmBrevantiTeachDetectDialog::TfrmBrevantiTeachDetectDialog(QWidget* parent)
    : TDetectDialog(parent, texts::kTeachDetectTitle, texts::kTeachDetectInstructions, TeachFrames(), 8000) {}

std::optional<TEnOceanRadioId> TfrmBrevantiTeachDetectDialog::Examine(const TEnOceanMessage& message,
                                                                      const TDbDevice& target) {
    const TEnOceanRadioId sender = message.GetSenderId();
    // The verdict can carry feedback text, a duplicate flag and acceptance independently; each is
    // acted on separately below.
    const TTeachInVerdict verdict =
        EvaluateTeachIn(message.GetTelegram()->GetTelegramBytes(), sender, Project()->Devices(), target);
    if (!verdict.Feedback.empty())
        InsertParagraph(Q(verdict.Feedback));
    if (verdict.AssignedToAnotherDevice)
        RefuseDuplicate(sender);
    if (verdict.Accepted)
        return sender;
    return std::nullopt;
}

TfrmBrevantiRockerDetectDialog::TfrmBrevantiRockerDetectDialog(QWidget* parent, std::shared_ptr<ISteadyClock> clock)
    : TDetectDialog(parent, texts::kRockerDetectTitle, texts::kRockerDetectInstructions, RockerFrames(), 6000),
      fClock(std::move(clock)) {}

std::optional<TEnOceanRadioId> TfrmBrevantiRockerDetectDialog::Examine(const TEnOceanMessage& message,
                                                                       const TDbDevice& target) {
    const TDynamicByteArray& bytes = message.GetTelegram()->GetTelegramBytes();
    // The first telegram byte is the RORG; anything other than RPS is ignored.
    if (bytes.empty() || static_cast<TEnOceanRORG>(bytes[0]) != TEnOceanRORG::roRPS)
        return std::nullopt;
    TTelegramRPS rps;
    rps.SetTelegramBytes(bytes);
    // A press, not a release (nor a repeated-switch telegram too short to say).
    if (!rps.GetValid() || rps.GetNU() != TEnOceanNU::nuNormal)
        return std::nullopt;
    const TEnOceanRadioId sender = message.GetSenderId();
    // The press time is in milliseconds since the injected clock's epoch, so the clock can be
    // replaced.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(fClock->Now().time_since_epoch()).count();
    // Counted before the device check: the same switch's next press within the window reports it again.
    if (!fPresses.AddPress(sender, now))
        return std::nullopt;
    const QString id = Q(RadioIdToString(sender));
    // A switch already bound to another device is reported in the feedback and refused, and is not
    // returned.
    if (AssignedToAnotherDevice(sender, target)) {
        InsertParagraph(texts::kSwitchAddress + id + texts::kSwitchAlreadyAssigned);
        RefuseDuplicate(sender);
        return std::nullopt;
    }
    // Written as a single line rather than a paragraph, because listening stops right after this
    // and no further feedback follows.
    InsertLine(texts::kSwitchWithAddress + id + texts::kSwitchIdentified);
    return sender;
}

} // namespace brevanti
