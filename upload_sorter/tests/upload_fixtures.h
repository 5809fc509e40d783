// Uploads for the SORTDESK tests of D, E and the uploads nobody listed: ZIP archives made
// with the zip tool, the entry line SORTDESK makes for an unlisted upload, and the run's
// record with its dates and times masked.
#pragma once

#include "harness.h"
#include "sortdesk_bbs.h"

#include <ctime>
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

// The date of a time as MM-DD-YY in local time, as the listing writes it.
inline std::string listingDate(std::filesystem::file_time_type when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(when)));
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    return text;
}

// The entry line made for an unlisted upload of that size, dated as Bbs::upload dates it:
// the name in columns 1 to 12, the size ending in column 21, the date in 24 to 31.
inline std::string madeLine(const std::string& name, std::size_t size) {
    std::string line = name;
    line.resize(12, ' ');
    const std::string digits = std::to_string(size);
    line += std::string(9 - digits.size(), ' ') + digits + "  " + listingDate(uploadTime);
    return line;
}

// The run's record with every date and time as "MM-DD-YYYY HH:MM:SS".
inline std::string maskedRecord(const std::string& record) {
    static const std::regex moment("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(record, moment, "MM-DD-YYYY HH:MM:SS");
}

}  // namespace sortdesk_test
