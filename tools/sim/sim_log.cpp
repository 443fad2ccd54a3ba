/*
 * Writes timestamped events as single-line JSON objects to stderr or to a file chosen by OpenFile,
 * flushing after each line so every event is written out at once.
 */
#include "sim_log.h"

namespace brevanti::sim {

TSimLog::TSimLog() = default;

TSimLog::~TSimLog() {
    // stderr is never closed, only a file this log opened.
    if (fOut != stderr)
        std::fclose(fOut);
}

bool TSimLog::OpenFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    // The old file is closed only after the new one has opened, so a failed open keeps logging to
    // the old target.
    if (fOut != stderr)
        std::fclose(fOut);
    fOut = file;
    return true;
}

void TSimLog::Write(const std::string& event, json fields) {
    json line = json::object();
    line["t"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart).count();
    line["event"] = event;
    // Members of fields are copied after "t" and "event", so a field with either name overwrites
    // them.
    for (auto& [key, value] : fields.items())
        line[key] = value;
    std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), fOut);
    std::fflush(fOut);
}

} // namespace brevanti::sim
