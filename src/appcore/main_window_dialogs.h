#pragma once

#include "model/project_document.h"
#include "radio/enocean_ids.h"

#include <optional>
#include <string>

namespace brevanti {

// Every modal question the main window asks goes through here: the window supplies Qt dialogs, tests a script.
class IMainWindowDialogs : public IProjectDocumentUi {
public:
    // The text entry dialog: the edited text on "OK", none on "Cancel".
    virtual std::optional<std::string> AskText(const std::string& title, const std::string& text, int maxLength) = 0;
    // The radio-ID entry dialog: the entered ID on "OK", none on "Cancel".
    virtual std::optional<TEnOceanRadioId> AskRadioId(const std::string& title, const TEnOceanRadioId& radioId) = 0;
    virtual void Beep() = 0;
};

} // namespace brevanti
