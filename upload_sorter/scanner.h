// The sysop's virus scanner, when SORTDESK_SCAN names one ("clamdscan --fdpass
// --no-summary"): its words split at blanks, the upload's host path added as the last
// argument, run directly (no shell), one upload at a time, beside the browser. Its exit
// code reads as ClamAV's tools give it: 0 clean, 1 found (its first line of output is
// the finding), anything else a failure. One still running after SORTDESK_SCAN_TIMEOUT
// seconds (30 when not set) is stopped, with everything it started.
#pragma once

#include <string>

enum class ScanOutcome { clean, found, failed, stopped };

struct ScanResult {
    ScanOutcome outcome = ScanOutcome::clean;
    std::string words;   // the finding, or why the scan failed
};

// Whether the sysop has a scanner (SORTDESK_SCAN set to more than blanks).
bool scannerSet();
// Starts the scan of the upload (a DOS path); false, with the result, when it cannot run.
bool startScan(const std::string& upload, ScanResult& result);
// True once the running scan has its result (also once its time is up: it is stopped).
bool scanEnded(ScanResult& result);
// Stops the running scan, if any, without a result.
void stopScan();
