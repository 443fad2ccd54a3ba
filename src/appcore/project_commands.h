#pragma once

#include "appcore/main_window_dialogs.h"
#include "appcore/project_tree.h"
#include "model/guid.h"

#include <string>
#include <vector>

namespace brevanti {

class TProjectDocument;
class TDbDevices;
class IDeviceLibrary;

// What the window does after a command: rebuild the tree (keeping what is expanded, plus the listed tags), select a
// node, show a status text.
struct TCommandOutcome {
    bool ModelChanged = false;
    bool Rebuild = false;
    std::vector<std::string> Expand;
    std::string Select;
    std::string Status;
};

// Where a dragged item came from: the two lists, the project tree's device, channel and control point nodes, and
// the channel nodes of the "Device Links" and "Control Points" trees.
enum class TDropSource {
    dsDefaultDevice,
    dsDiscoveredController,
    dsDeviceNode,
    dsChannelNode,
    dsControlPointNode,
    dsLinkableChannel,
    dsAssignableChannel
};

// A tree node as the commands see it: its depth (the site is 1), its tag and its parent's tag.
struct TTreeNodeRef {
    int Depth = 0;
    std::string Tag;
    std::string ParentTag;
};

// The structural commands of the project tree, free of any window. Each looks its node up again by the tag and
// does nothing when the model item is gone; every change marks the document modified.
class TProjectCommands {
public:
    TProjectCommands(TProjectDocument& document, IMainWindowDialogs& dialogs);

    TCommandOutcome RenameSite(const std::string& tag);
    TCommandOutcome AddBuilding(const std::string& siteTag);
    TCommandOutcome RenameBuilding(const std::string& tag);
    TCommandOutcome DeleteBuilding(const std::string& tag);
    TCommandOutcome AddFloor(const std::string& buildingTag);
    TCommandOutcome RenameFloor(const std::string& tag);
    TCommandOutcome DeleteFloor(const std::string& tag);
    TCommandOutcome AddSpace(const std::string& floorTag);
    TCommandOutcome PasteSpace(const std::string& floorTag);
    TCommandOutcome CopySpace(const std::string& tag);
    TCommandOutcome RenameSpace(const std::string& tag);
    TCommandOutcome DeleteSpace(const std::string& tag);
    TCommandOutcome AddZone(const std::string& spaceTag);
    TCommandOutcome RenameZone(const std::string& tag);
    TCommandOutcome DeleteZone(const std::string& tag);
    TCommandOutcome AddControlPoint(const std::string& zoneTag);
    TCommandOutcome RenameControlPoint(const std::string& tag);
    TCommandOutcome RemoveAssociationToChannel(const std::string& tag);
    TCommandOutcome DeleteControlPoint(const std::string& tag);
    TCommandOutcome DeleteDevice(const std::string& tag);
    TCommandOutcome FindDevice();
    // Gives the device the radio ID, unless another project device has it already ("Duplicate Radio ID"). Clearing
    // it (00000000) is never a duplicate.
    TCommandOutcome SetDeviceRadioId(const std::string& tag, const TEnOceanRadioId& radioId);
    // Removes every link that has a channel of the device as sender or receiver, then selects the device again.
    TCommandOutcome RemoveAllLinksToDevice(const std::string& tag);
    // After the confirmation, every setting of the device takes its default; the tree stays as it is.
    TCommandOutcome RestoreDefaultSettings(const std::string& tag);

    // A drop on a tree node; discovered is the list of discovered controllers, library the device library (both may
    // be none).
    TCommandOutcome HandleDrop(TDropSource source, const std::string& sourceUid, const TTreeNodeRef& target,
                               TDbDevices* discovered, IDeviceLibrary* library);

    const TGuid& CopiedSpace() const { return fCopiedSpace; }
    // "Paste Space" is offered only while the copied space still exists.
    bool PasteSpaceEnabled() const;
    // "Remove Association to Channel" only while the control point is assigned.
    bool RemoveAssociationEnabled(const std::string& controlPointTag) const;

private:
    std::optional<std::string> AskName(const char* title, const std::string& text);
    void Changed(TCommandOutcome& outcome);
    // The display tags of the space's devices and of every device assigned to a control point in it.
    void AutosetTagsAround(const TGuid& spaceUID);

    TProjectDocument& fDocument;
    IMainWindowDialogs& fDialogs;
    TGuid fCopiedSpace;
};

} // namespace brevanti
