#pragma once

#include <QDialog>

class QTextBrowser;

namespace brevanti {

inline constexpr const char* kOnlineHelpAddress = "https://brevanti.example.org/help/";

// The help window beside the main window: the help page shipped with the program, with the online address as a
// link that opens in the user's browser, and "OK" that hides the window.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return fBrowser; }

private:
    QTextBrowser* fBrowser;
};

} // namespace brevanti
