// For the SORTDESK tests of D, E, the uploads nobody listed and the checks: a scanner
// stand-in, and the run's record with its dates and times masked. (The entry line
// SORTDESK makes for an unlisted upload is madeLine, in sortdesk_bbs.h; ZIP archives are
// made by zip_fixtures.h.)
#pragma once

#include "harness.h"
#include "sortdesk_bbs.h"

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

namespace sortdesk_test {

// The run's record with every date and time as "MM-DD-YYYY HH:MM:SS".
inline std::string maskedRecord(const std::string& record) {
    static const std::regex moment("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(record, moment, "MM-DD-YYYY HH:MM:SS");
}

// A scanner stand-in: clean, or by the upload's name it flags (exit 1), fails (exit 2)
// or hangs with a child of its own (its process group written to HANG.PID); every run
// appends its arguments to scans.log.
struct ScannerBbs {
    Bbs bbs;
    std::string scanner = bbs.path("scan.sh");
    std::string log = bbs.path("scans.log");

    ScannerBbs() {
        bbs.dir.write("scan.sh",
                      "#!/bin/sh\n"
                      "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log + "'; done; echo >> '" + log + "'\n"
                      "case \"$3\" in\n"
                      "  *EICAR*) echo \"$3: Eicar-Test-Signature FOUND\"; echo '----------- SCAN SUMMARY'; exit 1;;\n"
                      "  *BROKEN*) echo 'ERROR: Could not connect to clamd' >&2; exit 2;;\n"
                      "  *HANG*) echo $$ > '" + bbs.path("HANG.PID") + "'; sleep 1000 & sleep 1000;;\n"
                      "esac\n"
                      "echo \"$3: OK\"; exit 0\n");
        chmod(scanner.c_str(), 0755);
    }

    std::vector<std::string> env() const {
        return bbs.env({"SORTDESK_SCAN=" + scanner + "  --fdpass --no-summary", "SORTDESK_SCAN_TIMEOUT=1"});
    }
};

}  // namespace sortdesk_test
