// Uploads for the SORTDESK tests of D, E and the uploads nobody listed: ZIP archives made
// with the zip tool, and the run's record with its dates and times masked. (The entry
// line SORTDESK makes for an unlisted upload is madeLine, in sortdesk_bbs.h.)
#pragma once

#include "harness.h"
#include "sortdesk_bbs.h"

#include <filesystem>
#include <regex>
#include <string>

namespace sortdesk_test {

// A ZIP archive holding the members (name, bytes), made by the zip tool.
inline std::string zipHolding(const std::vector<std::pair<std::string, std::string>>& members) {
    harness::ScratchDir work;
    std::vector<std::string> argv{"/usr/bin/env", "zip", "-q", "-X", "-j", work.file("out.zip")};
    for (const auto& [name, bytes] : members) {
        work.write(name, bytes);
        argv.push_back(work.file(name));
    }
    harness::run(argv, work.path());
    return work.read("out.zip");
}

// The run's record with every date and time as "MM-DD-YYYY HH:MM:SS".
inline std::string maskedRecord(const std::string& record) {
    static const std::regex moment("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(record, moment, "MM-DD-YYYY HH:MM:SS");
}

}  // namespace sortdesk_test
