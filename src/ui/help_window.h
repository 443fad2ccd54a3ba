#pragma once

#include <QDialog>

#include <string>

class QTextBrowser;

namespace brevanti {

// The help window beside the main window: the help page shipped with the program, with the online address as a
// link that opens in the user's browser, and "OK" that hides the window.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    // onlineAddress: the preferences' help address.
    explicit THelpWindow(QWidget* parent, const std::string& onlineAddress);
    QTextBrowser* Browser() const { return fBrowser; }

private:
    QTextBrowser* fBrowser;
};

} // namespace brevanti
