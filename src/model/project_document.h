#pragma once

#include "model/brevanti_project.h"

#include <functional>
#include <optional>
#include <string>

namespace brevanti {

struct TFileDialogOptions {
    std::string Title;
    std::string Filter;
    std::string DefaultExt;
    bool PromptOverwrite = false;
};

// The dialogs the file commands need; the main window supplies real ones, tests supply scripted ones.
class IProjectDocumentUi {
public:
    virtual ~IProjectDocumentUi() = default;
    // "OK"/"Cancel" with "Cancel" the default: true only for "OK".
    virtual bool Confirm(const std::string& title, const std::string& message) = 0;
    virtual void ShowError(const std::string& title, const std::string& message) = 0;
    // The chosen file's full path, or none when cancelled.
    virtual std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) = 0;
};

// The project document with its current file name and the file commands (new, open, open recent, save, save as,
// the quick-start write, close), free of any window: the main window binds its actions to these and reacts to the
// events. Abandoning the project or closing asks while there is a current file name (it may have changed) and
// whenever a command has changed the project since it was last created, opened or saved, so that a project that was
// never saved is not lost without a word.
class TProjectDocument {
public:
    explicit TProjectDocument(IProjectDocumentUi& ui);

    TBrevantiProject& Project() { return fProject; }
    const TBrevantiProject& Project() const { return fProject; }
    const std::string& GetCurrentFileName() const { return fCurrentFileName; }
    bool SaveEnabled() const { return !fCurrentFileName.empty(); }
    // Set by every command that changes the project; cleared by new, open and a successful save.
    bool IsModified() const { return fModified; }
    void SetModified(bool value = true) { fModified = value; }

    // Each returns true when it replaced the project or wrote the file.
    bool NewBlankProject();
    bool OpenProject();
    bool OpenRecentProject(const std::string& fileName);
    bool SaveProject();
    bool SaveProjectAs();
    // The quick-start wizard's write: on success the file becomes current; on failure the save error is shown
    // and the current file name is cleared.
    bool WriteNewProject(const std::string& fileName);
    // Whether the main window may close (asks while there is a current file name or unsaved changes).
    bool ConfirmClose();

    // After New and a successful open: rebuild the tree and refill the lists.
    std::function<void()> OnProjectReplaced;
    // After a successful open: make the file most recent, save the preferences, empty the discovered list.
    std::function<void(const std::string& fileName)> OnFileOpened;
    // After a successful write: make the file most recent and save the preferences (Save As also rebuilds the
    // tree keeping its expansion and selection).
    std::function<void(const std::string& fileName, bool fileNameChanged)> OnFileSaved;
    // At the end of every command: refresh the enabled states.
    std::function<void()> OnStatesChanged;

    static TFileDialogOptions OpenDialogOptions();
    static TFileDialogOptions SaveDialogOptions();

private:
    bool ConfirmAbandon(const std::string& message);
    bool OpenFile(const std::string& fileName);
    bool WriteTo(const std::string& fileName);
    void StatesChanged();

    IProjectDocumentUi& fUi;
    TBrevantiProject fProject;
    std::string fCurrentFileName;
    bool fModified = false;
};

inline constexpr const char* kAbandonProjectTitle = "Abandon Current Project";
inline constexpr const char* kAbandonForNewMessage =
    "Open a new project and abandon the current one?  Any unsaved changes made to the project will be lost.  "
    "Continue?";
inline constexpr const char* kAbandonForRecentMessage =
    "Open recent project and abandon the current one?  Any unsaved changes made to the project will be lost.  "
    "Continue?";
inline constexpr const char* kLoadErrorTitle = "Error Loading Project";
inline constexpr const char* kLoadErrorMessage = "Unable to read the file: ";
inline constexpr const char* kSaveErrorTitle = "Error Saving File";
inline constexpr const char* kSaveErrorMessage = "Unable to save project to file: ";
inline constexpr const char* kExitTitle = "Confirm Application Exit";
inline constexpr const char* kExitMessage = "Any unsaved changes made to the project will be lost.  Continue?";

} // namespace brevanti
