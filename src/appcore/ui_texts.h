/*
 * Holds the fixed captions, menu items, dialog titles and messages, and status and feedback lines
 * as compile-time constants, along with two integer length limits. Several texts are pieces meant
 * to be joined with run-time values, so their leading and trailing blanks belong to the text.
 * EvaluateTeachIn joins the teach-in pieces this way. Each constant stands on its own, even where
 * two hold the same words.
 */
#pragma once

// The fixed texts of the main window and its tree commands, character for character (some carry two blanks).
namespace brevanti::texts {

// One fixed string; no part of it is filled in at run time.
inline constexpr const char* kMainWindowTitle = "Brevanti Pro - 3.0.3.4";
// Title and message shown as a pair when the local database cannot be opened.
inline constexpr const char* kDatabaseErrorTitle = "Database Connection Error";
inline constexpr const char* kDatabaseErrorMessage = "Unable to connect to the local Brevanti database.";
// Bare captions that carry no message text of their own.
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kConfirmTitle = "Confirm";
inline constexpr const char* kDescriptionLabel = "Description";
inline constexpr const char* kEnterRadioIdTitle = "Enter Radio ID";
// Ends in a colon with no blank, unlike kRadioIdPrefix, which carries two blanks because a value
// follows it directly.
inline constexpr const char* kRadioIdLabel = "Radio ID:";
// A number, not a text: a maximum length of 50, kept beside the strings.
inline constexpr int kNameMaxLength = 50;

// Menus and commands.
inline constexpr const char* kFileMenu = "File";
inline constexpr const char* kNewBlankProject = "New Blank Project";
inline constexpr const char* kNewProjectQuickStart = "New Project Quick Start";
inline constexpr const char* kOpenProject = "Open Project";
inline constexpr const char* kOpenRecent = "Open Recent";
inline constexpr const char* kSaveProject = "Save Project";
// The trailing "..." is part of the text, following the usual menu convention for a command that
// opens a dialog.
inline constexpr const char* kSaveProjectAs = "Save Project As...";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kViewMenu = "View";
// Three separate texts, one for each level of device settings.
inline constexpr const char* kBasicSettings = "Basic Device Settings";
inline constexpr const char* kIntermediateSettings = "Intermediate Device Settings";
inline constexpr const char* kAdvancedSettings = "Advanced Device Settings";
inline constexpr const char* kMetricUnits = "Metric Units";
// The two themes have separate texts; neither is derived from the other.
inline constexpr const char* kDarkTheme = "Dark Theme";
inline constexpr const char* kLightTheme = "Light Theme";
inline constexpr const char* kToolsMenu = "Tools";
inline constexpr const char* kUpdateDatabase = "Update Database";
inline constexpr const char* kHelpMenu = "Help";
inline constexpr const char* kOnlineHelp = "Online Help";

// Pages and work tabs.
inline constexpr const char* kDashboardPage = "Dashboard";
// Pages come first, then the work tabs; kManage, kIdentify and kFindRefresh are bare button words.
inline constexpr const char* kProjectStructurePage = "Project Structure";
inline constexpr const char* kProjectDeviceTypesTab = "Project Device Types";
inline constexpr const char* kDiscoveredControllersTab = "Discovered Controllers";
inline constexpr const char* kDeviceInfoTab = "Device Info";
inline constexpr const char* kDeviceLinksTab = "Device Links";
inline constexpr const char* kSettingsTab = "Settings";
inline constexpr const char* kControlPointsTab = "Control Points";
inline constexpr const char* kManage = "Manage";
inline constexpr const char* kIdentify = "Identify";
inline constexpr const char* kFindRefresh = "Find/Refresh";

// Tree context menus.
inline constexpr const char* kRenameSite = "Rename Site";
// Holds the same words as kAddBuildingTitle but is a different constant, so changing one leaves
// the other as it is.
inline constexpr const char* kAddBuilding = "Add Building";
inline constexpr const char* kFindDevice = "Find Device in Project Browser";
inline constexpr const char* kRenameBuilding = "Rename Building";
inline constexpr const char* kAddFloor = "Add Floor";
inline constexpr const char* kDeleteBuilding = "Delete Building";
inline constexpr const char* kRenameFloor = "Rename Floor";
inline constexpr const char* kAddSpace = "Add Space";
inline constexpr const char* kPasteSpace = "Paste Space";
inline constexpr const char* kDeleteFloor = "Delete Floor";
inline constexpr const char* kCopySpace = "Copy Space";
inline constexpr const char* kRenameSpace = "Rename Space";
inline constexpr const char* kAddZone = "Add Zone";
inline constexpr const char* kDeleteSpace = "Delete Space";
inline constexpr const char* kRenameZone = "Rename Zone";
inline constexpr const char* kAddControlPoint = "Add Control Point";
inline constexpr const char* kDeleteZone = "Delete Zone";
inline constexpr const char* kRenameControlPoint = "Rename Control Point";
// Differs from kRemoveAssociationToControlPoint only in its final word; the two must stay
// distinct.
inline constexpr const char* kRemoveAssociation = "Remove Association to Channel";
inline constexpr const char* kDeleteControlPoint = "Delete Control Point";
inline constexpr const char* kIdentifyDevice = "Identify Device";
inline constexpr const char* kRemoveAllLinks = "Remove All Links to Device";
inline constexpr const char* kDownloadLinks = "Download Links";
inline constexpr const char* kDownloadSettings = "Download Settings";
inline constexpr const char* kRestoreDefaults = "Restore Default Settings";
inline constexpr const char* kUploadLinksAndSettings = "Upload Links and Settings";
inline constexpr const char* kDuplicateSettings = "Duplicate Device Settings";
inline constexpr const char* kSendLearn = "Send Learn Command";
inline constexpr const char* kDeleteDevice = "Delete Device";

// Name dialogs (title) and their failures (title / message).
inline constexpr const char* kSiteNameTitle = "Site Name";
inline constexpr const char* kAddBuildingTitle = "Add Building";
inline constexpr const char* kBuildingNameTitle = "Building Name";
inline constexpr const char* kAddFloorTitle = "Add Floor";
inline constexpr const char* kFloorNameTitle = "Floor Name";
inline constexpr const char* kAddSpaceTitle = "Add Space";
inline constexpr const char* kSpaceNameTitle = "Space Name";
// Says "Lighting Zone", while kAddZone says only "Add Zone"; the two texts are independent.
inline constexpr const char* kAddZoneTitle = "Add Lighting Zone";
inline constexpr const char* kZoneNameTitle = "Lighting Zone Name";
inline constexpr const char* kAddControlPointTitle = "Add Control Point";
inline constexpr const char* kControlPointNameTitle = "Control Point Name";
inline constexpr const char* kFindDeviceTitle = "Find Device By Radio ID";

// Each create or rename failure is a title and message pair: create messages read "The ... name
// specified", rename messages read "The new ... name specified".
inline constexpr const char* kCreateBuildingFailTitle = "Unable to Create Building";
inline constexpr const char* kCreateBuildingFailMessage = "The building name specified is invalid or already in use.";
inline constexpr const char* kRenameBuildingFailTitle = "Unable to Rename Building";
inline constexpr const char* kRenameBuildingFailMessage =
    "The new building name specified is invalid or already in use.";
inline constexpr const char* kCreateFloorFailTitle = "Unable to Create Floor";
inline constexpr const char* kCreateFloorFailMessage = "The floor name specified is invalid or already in use.";
inline constexpr const char* kRenameFloorFailTitle = "Unable to Rename Floor";
inline constexpr const char* kRenameFloorFailMessage = "The new floor name specified is invalid or already in use.";
inline constexpr const char* kCreateSpaceFailTitle = "Unable to Create Space";
inline constexpr const char* kCreateSpaceFailMessage = "The space name specified is invalid or already in use.";
inline constexpr const char* kRenameSpaceFailTitle = "Unable to Rename Space";
inline constexpr const char* kRenameSpaceFailMessage = "The new space name specified is invalid or already in use.";
inline constexpr const char* kCreateZoneFailTitle = "Unable to Create Zone";
inline constexpr const char* kCreateZoneFailMessage = "The zone name specified is invalid or already in use.";
inline constexpr const char* kRenameZoneFailTitle = "Unable to Rename Zone";
inline constexpr const char* kRenameZoneFailMessage = "The new zone name specified is invalid or already in use.";
inline constexpr const char* kCreateControlPointFailTitle = "Unable to Create Control Point";
inline constexpr const char* kCreateControlPointFailMessage =
    "The control point name specified is invalid or already in use.";
inline constexpr const char* kRenameControlPointFailTitle = "Unable to Rename Control Point";
inline constexpr const char* kRenameControlPointFailMessage =
    "The new control point name specified is invalid or already in use.";
inline constexpr const char* kPasteSpaceFailTitle = "Unable to Paste Space";
inline constexpr const char* kPasteSpaceFailMessage =
    "An error was encountered attempting to paste a copy of the space to this floor";
inline constexpr const char* kDeleteBuildingConfirmTitle = "Delete Building";
// Confirmation messages name everything the delete takes with it: a building takes its floors,
// spaces and devices, and a floor takes its spaces, zones and devices.
inline constexpr const char* kDeleteBuildingConfirmMessage =
    "Please confirm that you want to delete this building and all of its floors, spaces and devices";
inline constexpr const char* kDeleteFloorConfirmTitle = "Delete Floor";
inline constexpr const char* kDeleteFloorConfirmMessage =
    "Please confirm that you want to delete this floor and all of its spaces, zones and devices";
inline constexpr const char* kDuplicateRadioIdTitle = "Duplicate Radio ID";
// Pairs with kDuplicateRadioIdTitle.
inline constexpr const char* kDuplicateRadioIdMessage = "The radio ID entered is already assigned to another device";

// The "Device Links" and "Control Points" tabs.
inline constexpr const char* kRemoveLink = "Remove Link";
inline constexpr const char* kRemoveAssociationToControlPoint = "Remove Association to Control Point";
// Captions the message built from the three pieces that follow.
inline constexpr const char* kLinkTableFullTitle = "Link Table Full";
// "The link table of " + device + " holds " + capacity + kLinkTableFullEnd
inline constexpr const char* kLinkTableFullStart = "The link table of ";
// Has blanks on both sides because it sits between the device name and the capacity. For example,
// device "Dimmer 1" with 32 reads "The link table of Dimmer 1 holds 32 entries, and this link
// would need one more. ...".
inline constexpr const char* kLinkTableFullMiddle = " holds ";
inline constexpr const char* kLinkTableFullEnd =
    " entries, and this link would need one more. Remove a link to the device before adding this one.";
// kPasteLinksLeftOutStart, then per device "\n" + device + ": " + N + " link(s)" + kPasteLinksLeftOutHolds + capacity
// + kPasteLinksLeftOutEnd
inline constexpr const char* kPasteLinksLeftOutStart =
    "The space was pasted without the links that these devices' link tables could not hold:";
// Worked line: "\n" + "Lamp A" + ": " + "2" + " link(s)" + this + "16" + kPasteLinksLeftOutEnd
// gives "Lamp A: 2 link(s) left out (the table holds 16 entries)" on a new line.
inline constexpr const char* kPasteLinksLeftOutHolds = " left out (the table holds ";
inline constexpr const char* kPasteLinksLeftOutEnd = " entries)";
// Adjacent literals join into one string; the blank at the end of the first piece separates
// "project" from "tree".
inline constexpr const char* kDeviceLinksHint = "Drag a channel from here onto the channel selected in the project "
                                                "tree, or that channel onto one here, to link them.";
inline constexpr const char* kControlPointsHint =
    "Drag a channel from here onto the control point selected in the project tree, or the control point onto a channel "
    "here, to assign it.";

// Status line feedback of "Find Device" when nothing matches.
inline constexpr const char* kFindDeviceNotFound = "No device in the project has the radio ID ";

inline constexpr const char* kResetSettingsConfirmTitle = "Reset All Device Settings";
// Pairs with kResetSettingsConfirmTitle; the capitalised ALL is part of the text.
inline constexpr const char* kResetSettingsConfirmMessage =
    "Please confirm that you want to reset ALL device settings to their default values";

// The "Device Info" tab.
inline constexpr const char* kRadioIdPrefix = "Radio ID:  ";
// A plain word with no leading blank.
inline constexpr const char* kRadioIdUnknown = "Unknown";
inline constexpr const char* kEnterRadioIdLabel = "Enter Radio ID:";

// The teach-in detection dialog's feedback.
inline constexpr const char* kValidTeachInFrom = "Received valid teach-in message from ";
inline constexpr const char* kTeachInFrom = "Received teach-in message from ";
// Leading blank keeps this text apart from the radio ID before it.
inline constexpr const char* kTeachInAlreadyAssigned = " but it is already assigned to another project device";
inline constexpr const char* kTeachInNotCompatible = " but it is not compatible with the target device type.";

// The detection dialogs.
inline constexpr const char* kTeachDetectTitle = "Identify Device";
inline constexpr const char* kTeachDetectInstructions =
    "Press the Teach button on the device you want to identify. The location of the Teach button varies according to "
    "device. Refer to the images provided.";
inline constexpr const char* kRockerDetectTitle = "Identify Switch Station";
// The lone "\n" between two line-ending literals leaves an empty line between the two paragraphs.
inline constexpr const char* kRockerDetectInstructions =
    "Press the upper-left rocker or switch button three times quickly to identify the switch station.\n"
    "\n"
    "For a keycard switch, insert and remove the keycard three times quickly.";
// Built like the teach-in pieces: each start piece ends in a blank and each end piece begins with
// one, so an address fits between them.
inline constexpr const char* kSwitchAddress = "Switch address ";
inline constexpr const char* kSwitchAlreadyAssigned = " but is already assigned to another project device";
inline constexpr const char* kSwitchWithAddress = "Switch with address ";
inline constexpr const char* kSwitchIdentified = " identified";
// Feedback lines of both detection windows on the gateway's state.
inline constexpr const char* kDetectNoGateway = "No gateway connected: nothing can be heard.";
inline constexpr const char* kDetectGatewayConnected = "Gateway connected: listening.";
inline constexpr const char* kDetectGatewayLost = "Gateway connection lost: nothing can be heard until it is back.";

// The rest of the "Device Info" tab.
inline constexpr const char* kDeviceInfoTypePrefix = "Device Type: ";
inline constexpr const char* kDeviceInfoFirmwarePrefix = "Firmware: ";
inline constexpr const char* kDeviceInfoVersionPrefix = "Version: ";
inline constexpr const char* kDeviceLabelCaption = "Device Label";
// A number, not a text: a maximum length of 75, longer than kNameMaxLength.
inline constexpr int kDeviceLabelMaxLength = 75;
// Caption over the three ways to set a radio ID; the next three texts name them.
inline constexpr const char* kSetRadioIdMethod = "Set Radio ID Method";
inline constexpr const char* kManualEntry = "Manual Entry";
inline constexpr const char* kTeachButton = "Teach Button";
inline constexpr const char* kSwitchPress = "Switch Press";
// Each hint describes one of the radio ID methods.
inline constexpr const char* kTeachButtonHint = "Identify the device using the Teach button";
inline constexpr const char* kSwitchPressHint = "Identify the device by pressing the switch";
inline constexpr const char* kDiscoveredHint = "Identify the device from a list of discovered lighting controllers.";
inline constexpr const char* kBeginButton = "Begin";
inline constexpr const char* kNoPicture = "No picture";

// The "Settings" tab.
inline constexpr const char* kInvalidSettingTitle = "Invalid Setting Value";
// Pairs with kInvalidSettingTitle.
inline constexpr const char* kInvalidSettingMessage = "The numeric setting entered is invalid";
// The semicolon sentence says the setting is stored in the project only, not sent to the device at
// once.
inline constexpr const char* kSettingSavedStatus =
    "Setting saved in the project; it reaches the device with the next upload";
// Each label ends in a colon with no blank.
inline constexpr const char* kCurrentValueLabel = "Current Value:";
inline constexpr const char* kDefaultValueLabel = "Default Value:";
inline constexpr const char* kMaximumValueLabel = "Maximum Value:";
inline constexpr const char* kMinimumValueLabel = "Minimum Value:";
inline constexpr const char* kUseButton = "Use";
inline constexpr const char* kApplyButton = "Apply";
// Texts shown for boolean setting values.
inline constexpr const char* kTrueText = "True";
inline constexpr const char* kFalseText = "False";
inline constexpr const char* kAffectedGroups = "Affected Groups";
inline constexpr const char* kSelectNone = "Select None";
inline constexpr const char* kSelectAll = "Select All";

// Begins with a blank and leaves its parenthesis open: it is a piece for joining, not a text shown
// on its own.
inline constexpr const char* kDeviceTypeVersionPrefix = " (Version ";

} // namespace brevanti::texts
