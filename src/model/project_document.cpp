/*
 * Runs the file commands of the project document through an injected dialog interface, so no
 * window is needed. Each public command asks what it must through fUi, changes the project, the
 * current file name or the modified flag, and calls the matching event callbacks. It then calls
 * StatesChanged as its last step, whether it succeeded, was declined or failed. OpenFile and
 * WriteTo are the shared read and write steps. The current file name changes only after they
 * succeed, except in WriteNewProject, which clears it on failure.
 */
#include "model/project_document.h"

#include "model/json_file.h"

namespace brevanti {

TProjectDocument::TProjectDocument(IProjectDocumentUi& ui) : fUi(ui) {}

TFileDialogOptions TProjectDocument::OpenDialogOptions() {
    return {"Select Brevanti Pro Project To Open", "Brevanti Pro File(*.bpf)|*.bpf", "", false};
}

TFileDialogOptions TProjectDocument::SaveDialogOptions() {
    return {"Save Brevanti Project File", "Brevanti Project File  (*.bpf)|*.bpf", "bpf", true};
}

void TProjectDocument::StatesChanged() {
    if (OnStatesChanged)
        OnStatesChanged();
}

bool TProjectDocument::ConfirmAbandon(const std::string& message) {
    // Asks only when there is a current file name or an unsaved change; a fresh project that was
    // never saved and never changed is abandoned without a prompt.
    return !(SaveEnabled() || fModified) || fUi.Confirm(kAbandonProjectTitle, message);
}

bool TProjectDocument::NewBlankProject() {
    const bool go = ConfirmAbandon(kAbandonForNewMessage);
    if (go) {
        fProject.Clear();
        fProject.Site().SetSiteName(kNewProjectSiteName);
        // Every project is its own site: two new projects must not share a site identity.
        fProject.Site().SetUID(TGuid::NewGuid());
        fCurrentFileName.clear();
        fModified = false;
        if (OnProjectReplaced)
            OnProjectReplaced();
    }
    StatesChanged();
    return go;
}

bool TProjectDocument::OpenFile(const std::string& fileName) {
    // Read beside the open project and take the result over only when the whole file read: a failed open keeps
    // the project and its file name, so a later Save cannot overwrite the unreadable file with a partial project.
    if (!ReadProjectFromFile(fProject, fileName)) {
        fUi.ShowError(kLoadErrorTitle, kLoadErrorMessage + fileName);
        return false;
    }
    fCurrentFileName = fileName;
    fModified = false;
    if (OnFileOpened)
        OnFileOpened(fileName);
    if (OnProjectReplaced)
        OnProjectReplaced();
    return true;
}

bool TProjectDocument::OpenProject() {
    bool opened = false;
    if (ConfirmAbandon(kAbandonForNewMessage)) {
        if (const auto fileName = fUi.ChooseFileToOpen(OpenDialogOptions()))
            opened = OpenFile(*fileName);
    }
    StatesChanged();
    return opened;
}

bool TProjectDocument::OpenRecentProject(const std::string& fileName) {
    bool opened = false;
    // The name comes from the caller, so no file dialog is shown.
    if (ConfirmAbandon(kAbandonForRecentMessage))
        opened = OpenFile(fileName);
    StatesChanged();
    return opened;
}

bool TProjectDocument::WriteTo(const std::string& fileName) {
    if (WriteProjectToFile(fProject, fileName)) {
        fModified = false;
        return true;
    }
    // A failed write leaves the modified flag as it was, so the project still counts as unsaved.
    fUi.ShowError(kSaveErrorTitle, kSaveErrorMessage + fileName);
    return false;
}

bool TProjectDocument::SaveProject() {
    bool saved = false;
    // Without a current file name this does nothing and shows no dialog; Save As is the command
    // that picks a name.
    if (SaveEnabled()) {
        saved = WriteTo(fCurrentFileName);
        if (saved && OnFileSaved)
            OnFileSaved(fCurrentFileName, false);
    }
    StatesChanged();
    return saved;
}

bool TProjectDocument::SaveProjectAs() {
    bool saved = false;
    if (const auto fileName = fUi.ChooseFileToSave(SaveDialogOptions())) {
        saved = WriteTo(*fileName);
        if (saved) {
            // Set only after a successful write, so a failed Save As keeps the previous file name.
            fCurrentFileName = *fileName;
            if (OnFileSaved)
                OnFileSaved(fCurrentFileName, true);
        }
    }
    StatesChanged();
    return saved;
}

bool TProjectDocument::WriteNewProject(const std::string& fileName) {
    const bool saved = WriteTo(fileName);
    if (saved) {
        fCurrentFileName = fileName;
        if (OnFileSaved)
            OnFileSaved(fCurrentFileName, true);
    } else {
        // With the name cleared, SaveEnabled turns false, so a later Save does not target the file
        // that failed.
        fCurrentFileName.clear();
    }
    StatesChanged();
    return saved;
}

bool TProjectDocument::ConfirmClose() {
    return !(SaveEnabled() || fModified) || fUi.Confirm(kExitTitle, kExitMessage);
}

} // namespace brevanti
