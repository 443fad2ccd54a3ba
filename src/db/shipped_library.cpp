#include "db/shipped_library.h"

#include "db/working_folder.h"
#include "model/json_file.h"

#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "db/library_check.h"

#include <filesystem>

#ifndef BREVANTI_SHIPPED_LIBRARY_DOCUMENT
#error "BREVANTI_SHIPPED_LIBRARY_DOCUMENT must name the shipped library document"
#endif

// The document is assembled into read-only data, so a plain build finds it wherever the program is started from.
asm(".section .rodata\n"
    ".balign 16\n"
    ".type brevanti_shipped_library_begin, @object\n"
    "brevanti_shipped_library_begin:\n"
    ".incbin \"" BREVANTI_SHIPPED_LIBRARY_DOCUMENT "\"\n"
    "brevanti_shipped_library_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char brevanti_shipped_library_begin[];
extern "C" const char brevanti_shipped_library_end[];

namespace brevanti {

std::string_view ShippedLibraryDocument() {
    return std::string_view(brevanti_shipped_library_begin,
                            static_cast<size_t>(brevanti_shipped_library_end - brevanti_shipped_library_begin));
}

TDbOperationResult PrepareDeviceLibrary(TdmBrevanti& application) {
    TDbOperationResult result;
    if (application.DatabasePath().empty()) {
        result.LoadFromError(kNoWorkingFolderText);
        return result;
    }
    std::error_code ec;
    if (!std::filesystem::exists(application.DatabasePath(), ec)) {
        json document;
        std::string error;
        if (!ParseJSONText(ShippedLibraryDocument(), document, error)) {
            result.LoadFromError("The shipped device library is damaged");
            return result;
        }
        TdmMigrate migrate(&application);
        result = migrate.InstallLibraryFromDocument(document, application.DatabasePath());
        if (!result.NoError)
            return result;
    }
    result = application.OpenConnection();
    if (!result.NoError) {
        // The engine's own text ("file is not a database") does not say which file it means.
        result.ErrorMessage =
            "The device library " + application.DatabasePath() + " cannot be opened: " + result.ErrorMessage;
        return result;
    }
    // A file that opens but lacks what the readers need (an empty file, say) is as unusable as a damaged one.
    try {
        TSqliteConnection connection;
        connection.Open(application.DatabasePath(), TSqliteConnection::TOpenMode::omReadOnly);
        if (const std::string missing = MissingLibrarySchema(connection); !missing.empty())
            result.LoadFromError("The device library " + application.DatabasePath() + " lacks " + missing);
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

} // namespace brevanti
