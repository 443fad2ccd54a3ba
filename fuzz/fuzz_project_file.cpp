// A project file's bytes: read (as opening a file does), and when it reads, checked, written and read again.
#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/project_invariants.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brevanti;
    json object;
    std::string error;
    if (!ParseJSONText(std::string_view(reinterpret_cast<const char*>(data), size), object, error, true) ||
        !object.is_object())
        return 0;
    TBrevantiProject project;
    if (!project.FromJSON(object))
        return 0;
    CheckProjectInvariants(project);
    // What was read is written as it was read: a second read of the text gives the same text.
    const std::string text = project.ToJSONText();
    json again;
    TBrevantiProject reread;
    if (!ParseJSONText(text, again, error) || !reread.FromJSON(again) || reread.ToJSONText() != text)
        std::abort();
    return 0;
}
