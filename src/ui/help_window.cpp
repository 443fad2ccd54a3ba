/*
 * Builds a non-modal help window that shows an HTML page from the compiled-in resources, with the
 * given online address escaped into its placeholder.
 */
#include "ui/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// The page is compiled into this static library; its resources must be registered before the first use.
static void InitHelpResources() {
    Q_INIT_RESOURCE(brevanti);
}

namespace brevanti {

THelpWindow::THelpWindow(QWidget* parent, const std::string& onlineAddress) : QDialog(parent) {
    setWindowTitle("Brevanti Help");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    fBrowser = new QTextBrowser;
    fBrowser->setOpenExternalLinks(true);
    fBrowser->setAccessibleName("Help page");
    InitHelpResources();
    QFile page(":/help/index.html");
    QString html;
    // If the resource cannot be opened the page stays empty and the window shows nothing.
    if (page.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(page.readAll());
    html.replace("@ONLINE_HELP@", QString::fromStdString(onlineAddress).toHtmlEscaped());
    fBrowser->setHtml(html);
    layout->addWidget(fBrowser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // OK only hides the window, so the same instance can be shown again.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    resize(560, 520);
}

} // namespace brevanti
