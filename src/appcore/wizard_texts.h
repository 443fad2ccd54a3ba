#pragma once

// The fixed texts of the new-project wizard, the device-type editor and the settings-duplication window, character
// for character (some carry two blanks).
namespace brevanti::texts {

inline constexpr const char* kProductCaption = "Brevanti Pro";
inline constexpr const char* kQuickStartSaveTitle = "Enter a file name and select a file location";
inline constexpr const char* kDefaultBuildingName = "Main Building";

// Wizard pages.
inline constexpr const char* kBuildingsPageTitle = "Enter a Site Name and Edit Buildings";
inline constexpr const char* kFloorsPageTitle = "Create Floors for Each Building";
inline constexpr const char* kDeviceTypesPageTitle = "Select Device Types for the Project";
inline constexpr const char* kSiteNameLabel = "Site Name:";
inline constexpr int kSiteNameMaxLength = 99;
inline constexpr const char* kBuildingsGridLabel = "List of Buildings on the Site";
inline constexpr const char* kSelectBuildingLabel = "Select a Building";
inline constexpr const char* kFloorsGridLabel = "Floor for Selected Building";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kNextButton = "Next";
inline constexpr const char* kBackButton = "Back";
inline constexpr const char* kFinishedButton = "Finished";
inline constexpr const char* kOkButton = "OK";

// Wizard dialogs (title / message).
inline constexpr const char* kDuplicateEntryTitle = "Duplicate Entry";
inline constexpr const char* kDuplicateBuildingPrefix = "The building name ";
inline constexpr const char* kDuplicateFloorPrefix = "The floor name ";
inline constexpr const char* kDuplicateNameSuffix = " has already been used";
inline constexpr const char* kInvalidBuildingsTitle = "Invalid Entries for Building Names";
inline constexpr const char* kInvalidBuildingsMessage = "Building names cannot be duplicated or be blank";
inline constexpr const char* kEmptyEntryTitle = "Empty Entry";
inline constexpr const char* kEmptyFloorMessage = "The floor name cannot be blank";

// The two device-type lists (wizard page 3 and the type editor).
inline constexpr const char* kDeviceDatabaseLabel = "Device Database";
inline constexpr const char* kOnlyCurrentTypes = "Only Display Current Device Types";
inline constexpr const char* kProjectDeviceTypesLabel = "Project Device Types";
inline constexpr const char* kVersionPrefix = "Version ";
inline constexpr const char* kWizardLibraryHint = "Drag Devices to the Device Types Used in Project List";
inline constexpr const char* kEditorLibraryHint = "Drag Devices to the Project Device Types List";
inline constexpr const char* kProjectListHint = "Drag Back To Available Types to Remove From Project List";

// The device-type editor.
inline constexpr const char* kManageTypesTitle = "Manage Project Device Types";
// A chosen type whose default device the library cannot supply is reported, not left out without a word.
inline constexpr const char* kTypesNotAddedTitle = "Device Types Not Added";
inline constexpr const char* kTypesNotAddedMessage =
    "The default device of a chosen device type could not be read from the device library: ";

// The settings-duplication window.
inline constexpr const char* kDuplicateSettingsTitle = "Duplicate Device Settings";
inline constexpr const char* kSourceDevicePrefix = "Source Device:  ";
inline constexpr const char* kLocationPrefix = "Location:  ";
inline constexpr const char* kSettingsNotCopiedTitle = "Settings Not Copied";
inline constexpr const char* kSettingsNotCopiedMessage = "The settings could not be copied to: ";

} // namespace brevanti::texts
