// What the upload checks found about an entry's upload, for the run's record
// (SORTDESK.LOG): one line for each finding, "Archive test: OK" and the like.
//
// FOR THE UPLOAD CHECKS (archive test, same contents on the board, the scanner): return
// their findings for the entry here; the record writes each line, indented, under the
// entry's own line. Until the checks exist there is nothing to say.
#include "sortdesk.h"

std::vector<std::string> uploadFindings(const UploadEntry& /*entry*/) { return {}; }
