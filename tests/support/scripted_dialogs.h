/*
 * Stands in for the main window's dialogs. Each call records a line in Shown, and where the dialog
 * returns something it takes the next answer from the matching public queue, falling back to
 * cancel once that queue is empty. Both file dialogs draw from the one Files queue, so answers are
 * used in the order the dialogs appear.
 */
#pragma once

#include "appcore/main_window_dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace brevanti::test {

// The main window's dialogs answered from queues the test fills; every dialog shown is recorded. An empty queue
// answers "Cancel".
class ScriptedDialogs : public IMainWindowDialogs {
public:
    bool Confirm(const std::string& title, const std::string& message) override {
        Shown.push_back("confirm: " + title + " / " + message);
        // An empty queue answers false.
        return Pop(Confirmations, false);
    }
    void ShowError(const std::string& title, const std::string& message) override {
        Shown.push_back("error: " + title + " / " + message);
    }
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) override {
        Shown.push_back("open: " + options.Title);
        // Shares the Files queue with ChooseFileToSave.
        return Pop(Files, std::optional<std::string>());
    }
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) override {
        Shown.push_back("save: " + options.Title);
        return Pop(Files, std::optional<std::string>());
    }
    std::optional<std::string> AskText(const std::string& title, const std::string& text, int maxLength) override {
        // Example record: title "Name", text "abc" and maxLength 20 give "text: Name [abc] 20".
        Shown.push_back("text: " + title + " [" + text + "] " + std::to_string(maxLength));
        return Pop(Texts, std::optional<std::string>());
    }
    std::optional<TEnOceanRadioId> AskRadioId(const std::string& title, const TEnOceanRadioId& radioId) override {
        Shown.push_back("radio id: " + title + " [" + RadioIdToString(radioId) + "]");
        return Pop(RadioIds, std::optional<TEnOceanRadioId>());
    }
    // Only counts beeps; nothing is added to Shown.
    void Beep() override { ++Beeps; }

    std::deque<bool> Confirmations;
    std::deque<std::optional<std::string>> Files;
    std::deque<std::optional<std::string>> Texts;
    std::deque<std::optional<TEnOceanRadioId>> RadioIds;
    std::vector<std::string> Shown;
    int Beeps = 0;

private:
    // Moves the front answer out; an empty queue gives fallback and stays empty.
    template <typename T> static T Pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};

} // namespace brevanti::test
